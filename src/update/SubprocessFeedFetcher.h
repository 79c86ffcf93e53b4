#pragma once

#include <QProcess>
#include <QString>

#include "update/FeedBody.h"
#include "update/FeedFetcher.h"

// Fetches in a short-lived child process instead of in this one. Quilby runs all day and
// checks for updates a few times a day: fetched here, the network and TLS libraries a
// fetch loads would stay resident for the rest of the day.
//
// A fetch runs `program URL`. The child writes the body to its standard output and exits
// with 0 when the server answered 200, with anything else when it did not; whatever it
// says on its standard error goes nowhere. The child is killed as soon as its output
// passes the limit, when the fetch is cancelled and when the fetcher goes.
class SubprocessFeedFetcher final : public FeedFetcher
{
    Q_OBJECT

public:
    explicit SubprocessFeedFetcher(QString program, QObject* parent = nullptr);
    ~SubprocessFeedFetcher() override;
    Q_DISABLE_COPY_MOVE(SubprocessFeedFetcher)

    void fetch(const QUrl& url, qsizetype maxBytes) override;
    void cancel() override;

private:
    void readBody();
    void childFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void fail(const QString& reason);
    // Kills the child, if any, and forgets it; the fetch is then over.
    void stopChild();

    const QString m_program;
    // The child of the fetch in flight, a child object of the fetcher; null between fetches.
    QProcess* m_process = nullptr;
    FeedBody m_body;
};
