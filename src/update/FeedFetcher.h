#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

// Fetches the update feed for the update checker. The checker owns the policy (when to
// check, how long to wait, what to make of the body); a fetcher only moves the bytes, in
// this process or in another, so the running Quilby need not carry a network stack.
//
// One fetch at a time: fetch() ends any fetch in flight without a word. Each fetch ends in
// exactly one of fetched() or failed(), always in a later turn of the event loop than the
// fetch() that started it, unless cancel() ends it first without a word.
class FeedFetcher : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    Q_DISABLE_COPY_MOVE(FeedFetcher)

    // Fetches url. A body of more than maxBytes is a failure, never a shortened feed, and
    // the transfer stops once it is known to be too large.
    virtual void fetch(const QUrl& url, qsizetype maxBytes) = 0;
    // Ends the fetch in flight, if any: neither signal follows.
    virtual void cancel() = 0;

Q_SIGNALS:
    // The server answered 200 with this body, at most maxBytes long.
    void fetched(const QByteArray& body);
    // Anything else; reason is one short line for a log or a terminal.
    void failed(const QString& reason);
};
