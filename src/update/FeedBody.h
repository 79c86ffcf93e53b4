#pragma once

#include <utility>

#include <QByteArray>
#include <QString>

class QIODevice;

// The body of one fetch as it arrives, for a fetcher that reads it from a device. It never
// holds more than one byte past the limit, so a body that is too large is known as soon as
// it is, and its transfer can stop there.
class FeedBody final
{
public:
    // Starts an empty body of at most maxBytes.
    void start(qsizetype maxBytes)
    {
        m_maxBytes = maxBytes;
        m_bytes.clear();
    }
    // Reads what device has; false once the body is past the limit.
    [[nodiscard]] bool readFrom(QIODevice& device);
    // Why a body past the limit is no feed.
    [[nodiscard]] QString tooLarge() const;
    [[nodiscard]] QByteArray take() { return std::exchange(m_bytes, {}); }
    void clear() { m_bytes = {}; }

private:
    qsizetype m_maxBytes = 0;
    QByteArray m_bytes;
};
