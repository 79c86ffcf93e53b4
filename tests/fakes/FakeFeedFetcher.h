#pragma once

#include <QList>
#include <QUrl>

#include "update/FeedFetcher.h"

// An update feed fetcher in the test's hands: it records what it is asked and answers
// when the test says so, or, told to, fails every fetch a turn later, as a fetch from a
// server that is not there would.
class FakeFeedFetcher final : public FeedFetcher
{
    Q_OBJECT

public:
    FakeFeedFetcher() = default;
    Q_DISABLE_COPY_MOVE(FakeFeedFetcher)

    // Every fetch asked for, in order.
    QList<QUrl> fetches;
    // The limit of the latest fetch.
    qsizetype maxBytes = 0;
    // Fetches cancelled while in flight.
    int cancels = 0;

    void fetch(const QUrl& url, qsizetype limit) override;
    void cancel() override;

    // Fails every later fetch in the next turn of the event loop.
    void failEveryFetch() { m_failEveryFetch = true; }
    [[nodiscard]] bool isFetching() const { return m_fetching; }
    // End the fetch in flight.
    void answer(const QByteArray& body);
    void fail(const QString& reason = QStringLiteral("no answer"));

private:
    void end();

    bool m_fetching = false;
    bool m_failEveryFetch = false;
    // Counts the fetches ended, so a failure queued for an earlier one stays unsaid.
    quint64 m_ended = 0;
};
