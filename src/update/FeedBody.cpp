/*
 * Asks for one byte past the limit at most, enough to tell a full body from an oversized one.
 */
#include "update/FeedBody.h"

#include <QIODevice>

using namespace Qt::StringLiterals;

bool FeedBody::readFrom(QIODevice& device)
{
    m_bytes += device.read(m_maxBytes + 1 - m_bytes.size());
    return m_bytes.size() <= m_maxBytes;
}

QString FeedBody::tooLarge() const
{
    return u"the feed is larger than %1 bytes"_s.arg(m_maxBytes);
}
