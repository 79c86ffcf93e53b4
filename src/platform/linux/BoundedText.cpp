#include "platform/linux/BoundedText.h"

namespace BoundedText {

namespace {

QByteArrayView beforeNul(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.first(nul);
}

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

QString fromUtf8(QByteArrayView bytes)
{
    bytes = beforeNul(bytes);
    if (bytes.size() > maxBytes) {
        // Step back to the start of the character the limit falls into, so the cut leaves
        // no broken sequence at the end.
        qsizetype end = maxBytes;
        while (end > 0 && isContinuationByte(bytes[end]))
            --end;
        bytes = bytes.first(end);
    }
    return QString::fromUtf8(bytes);
}

QString fromLatin1(QByteArrayView bytes)
{
    bytes = beforeNul(bytes);
    return QString::fromLatin1(bytes.first(std::min(bytes.size(), maxBytes)));
}

} // namespace BoundedText
