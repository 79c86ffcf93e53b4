/*
 * Bytes gather in one buffer through append(), and next() takes one frame off its front per call,
 * so a caller repeats next() until it returns nothing. Both share m_consumed, the read position,
 * and m_toSkip, the rest of a refused payload, which append() discards before storing anything.
 */
#include "FrameDecoder.h"

#include <algorithm>
#include <cstring>

#include <QtGlobal>

FrameDecoder::FrameDecoder(qsizetype maxPayloadBytes) : m_maxPayloadBytes(maxPayloadBytes)
{}

void FrameDecoder::append(QByteArrayView bytes)
{
    const qsizetype skipped = std::min(m_toSkip, bytes.size());
    m_toSkip -= skipped;
    bytes = bytes.sliced(skipped);
    if (bytes.isEmpty())
        return;
    // Drop what was handed out before growing, so the buffer holds at most one frame and a piece.
    if (m_consumed > 0) {
        m_buffer.remove(0, m_consumed);
        m_consumed = 0;
    }
    m_buffer.append(bytes);
}

std::optional<std::variant<QByteArray, BridgeProtocol::Refusal>> FrameDecoder::next()
{
    constexpr qsizetype headerBytes = sizeof(quint32);
    const qsizetype available = m_buffer.size() - m_consumed;
    if (available < headerBytes)
        return std::nullopt;
    quint32 length = 0;
    // Copied rather than cast, because a header can start at an unaligned offset.
    std::memcpy(&length, m_buffer.constData() + m_consumed, headerBytes);
    if (length == 0) {
        m_consumed += headerBytes;
        return BridgeProtocol::Refusal::emptyMessage;
    }
    if (qsizetype(length) > m_maxPayloadBytes) {
        // With a limit of 100, a header saying 150 and 30 payload bytes present, m_consumed grows
        // by 34 and append() has 120 left to drop.
        const qsizetype present = std::min(available - headerBytes, qsizetype(length));
        m_consumed += headerBytes + present;
        m_toSkip = qsizetype(length) - present;
        return BridgeProtocol::Refusal::tooLong;
    }
    // The header stays unconsumed, so a later call reads the length again.
    if (available - headerBytes < qsizetype(length))
        return std::nullopt;
    QByteArray payload = m_buffer.mid(m_consumed + headerBytes, length);
    m_consumed += headerBytes + length;
    if (m_consumed == m_buffer.size()) {
        m_buffer.clear();
        m_consumed = 0;
    }
    return payload;
}

bool FrameDecoder::isMidFrame() const
{
    return m_toSkip > 0 || m_buffer.size() > m_consumed;
}
