#include "update/network/NetworkFeedFetcher.h"

#include <utility>

#include <QNetworkReply>
#include <QNetworkRequest>

#include "core/ProductInfo.h"

using namespace Qt::StringLiterals;

NetworkFeedFetcher::NetworkFeedFetcher(Scheduler& scheduler, std::chrono::milliseconds timeout, QObject* parent)
    : FeedFetcher(parent), m_scheduler(scheduler), m_timeout(timeout)
{}

NetworkFeedFetcher::~NetworkFeedFetcher()
{
    stopReply();
}

bool NetworkFeedFetcher::isFetchable(const QUrl& url)
{
    return url.isValid() && (url.scheme() == u"https"_s || url.scheme() == u"http"_s) && !url.host().isEmpty();
}

void NetworkFeedFetcher::fetch(const QUrl& url, qsizetype maxBytes)
{
    stopReply();
    m_body.start(maxBytes);
    if (!isFetchable(url)) {
        // Never a file or anything else Qt could read. Refused later all the same, as every
        // fetch is answered, unless a later fetch or cancel() has taken its place.
        QMetaObject::invokeMethod(
            this,
            [this, number = m_fetchNumber] {
                if (number == m_fetchNumber)
                    fail(u"only http and https addresses are fetched"_s);
            },
            Qt::QueuedConnection);
        return;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString(u"Quilby/"_s + ProductInfo::version));
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &NetworkFeedFetcher::readBody);
    connect(m_reply, &QNetworkReply::finished, this, &NetworkFeedFetcher::replyFinished);
    // One deadline for the whole exchange, so a server that trickles bytes cannot hold the
    // fetch open.
    m_deadline = m_scheduler.after(m_timeout, this, [this] {
        fail(u"no answer within %1 seconds"_s.arg(std::chrono::duration_cast<std::chrono::seconds>(m_timeout).count()));
    });
}

void NetworkFeedFetcher::cancel()
{
    stopReply();
}

void NetworkFeedFetcher::readBody()
{
    // The transfer stops as soon as the body is known to be too large.
    if (!m_body.readFrom(*m_reply))
        fail(m_body.tooLarge());
}

void NetworkFeedFetcher::replyFinished()
{
    // A server that answered is named by its answer; Qt calls a 404 an error too.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && status != 200) {
        fail(u"the server answered %1"_s.arg(status));
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError || status != 200) {
        fail(m_reply->errorString());
        return;
    }
    if (!m_body.readFrom(*m_reply)) {
        fail(m_body.tooLarge());
        return;
    }
    stopReply();
    // Whoever hears this may start the next fetch at once.
    Q_EMIT fetched(m_body.take());
}

void NetworkFeedFetcher::fail(const QString& reason)
{
    stopReply();
    m_body.clear();
    // The reason may come from the server's side; one short line of it is enough.
    Q_EMIT failed(reason.left(300).simplified());
}

void NetworkFeedFetcher::stopReply()
{
    ++m_fetchNumber;
    m_deadline.cancel();
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    if (!reply)
        return;
    reply->disconnect(this);
    reply->abort();
    // Possibly from within one of its own signals.
    reply->deleteLater();
}
