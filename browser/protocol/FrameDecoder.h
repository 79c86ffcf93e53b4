#pragma once

#include <optional>
#include <variant>

#include <QByteArray>
#include <QByteArrayView>

#include "BridgeProtocol.h"

// Cuts a byte stream into frames, whatever pieces it arrives in. A frame announced as
// empty or longer than the limit is refused; the bytes of a long one are skipped as they
// arrive, never kept, so the next frame is still found.
class FrameDecoder final
{
public:
    explicit FrameDecoder(qsizetype maxPayloadBytes = BridgeProtocol::maxMessageBytes);

    void append(QByteArrayView bytes);
    // The next whole payload, or a refusal, or nothing until more bytes arrive.
    [[nodiscard]] std::optional<std::variant<QByteArray, BridgeProtocol::Refusal>> next();
    // Whether part of a frame is waiting for the rest: the stream ending now cut a message.
    [[nodiscard]] bool isMidFrame() const;

private:
    qsizetype m_maxPayloadBytes;
    QByteArray m_buffer;
    // Bytes of m_buffer already handed out.
    qsizetype m_consumed = 0;
    // Bytes of a refused frame still to come.
    qsizetype m_toSkip = 0;
};
