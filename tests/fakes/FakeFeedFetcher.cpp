/*
 * Keeps at most one fetch in flight, which ends by cancel(), answer() or fail(); a new fetch
 * cancels the one before.
 */
#include "FakeFeedFetcher.h"

void FakeFeedFetcher::fetch(const QUrl& url, qsizetype limit)
{
    cancel();
    fetches.append(url);
    maxBytes = limit;
    m_fetching = true;
    if (!m_failEveryFetch)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, number = m_ended] {
            if (number == m_ended)
                fail();
        },
        Qt::QueuedConnection);
}

void FakeFeedFetcher::cancel()
{
    if (!m_fetching)
        return;
    ++cancels;
    ++m_ended;
    m_fetching = false;
}

void FakeFeedFetcher::answer(const QByteArray& body)
{
    // Ended before the signal goes out, so a slot can start another fetch without it counting as a
    // cancellation.
    end();
    Q_EMIT fetched(body);
}

void FakeFeedFetcher::fail(const QString& reason)
{
    end();
    Q_EMIT failed(reason);
}

void FakeFeedFetcher::end()
{
    if (!m_fetching)
        qFatal("FakeFeedFetcher: there is no fetch to end");
    ++m_ended;
    m_fetching = false;
}
