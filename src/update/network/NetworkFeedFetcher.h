#pragma once

#include <chrono>

#include <QNetworkAccessManager>

#include "core/Scheduler.h"
#include "update/FeedBody.h"
#include "update/FeedFetcher.h"

class QNetworkReply;

// Fetches over HTTP in this process, with Qt's network stack. The running Quilby never
// does: this is for quilby-update-fetch, the child its update check starts.
//
// A GET that always asks the server afresh (no cache on the way may answer it) and says
// it comes from Quilby. Only a 200 is a body; other answers, a body over the limit and no
// complete answer within the timeout are failures.
class NetworkFeedFetcher final : public FeedFetcher
{
    Q_OBJECT

public:
    // The scheduler must outlive the fetcher.
    NetworkFeedFetcher(Scheduler& scheduler, std::chrono::milliseconds timeout, QObject* parent = nullptr);
    ~NetworkFeedFetcher() override;
    Q_DISABLE_COPY_MOVE(NetworkFeedFetcher)

    // Only an http or https address with a host is fetched; anything else fails.
    [[nodiscard]] static bool isFetchable(const QUrl& url);

    void fetch(const QUrl& url, qsizetype maxBytes) override;
    void cancel() override;

private:
    void readBody();
    void replyFinished();
    void fail(const QString& reason);
    // Ends the fetch in flight, if any, and forgets it.
    void stopReply();

    Scheduler& m_scheduler;
    const std::chrono::milliseconds m_timeout;
    QNetworkAccessManager m_network;
    QNetworkReply* m_reply = nullptr;
    TaskHandle m_deadline;
    // Counts the fetches ended, so an answer queued for an earlier one is known as such.
    quint64 m_fetchNumber = 0;
    FeedBody m_body;
};
