#include "update/UpdateChecker.h"

#include <utility>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

#include "core/ProductInfo.h"
#include "update/DownloadAddress.h"
#include "update/DownloadOpener.h"
#include "update/UpdateAlertPresenter.h"
#include "update/VersionComparison.h"

using namespace Qt::StringLiterals;

namespace {

UpdateAlert offerAlert(const Release& release, const QString& currentVersion, const QString& installInstructions)
{
    QString details = u"You have version "_s + currentVersion + u"."_s;
    if (release.notes && !release.notes->isEmpty())
        details += u"\n\n"_s + *release.notes;
    details += u"\n\n"_s + installInstructions;
    return UpdateAlert{
        u"Quilby "_s + release.version + u" is available"_s, details, {u"Download Update"_s, u"Later"_s}};
}

UpdateAlert upToDateAlert(const QString& currentVersion)
{
    return UpdateAlert{u"Quilby is up to date"_s, u"You have the latest version ("_s + currentVersion + u")."_s, {}};
}

UpdateAlert failureAlert()
{
    return UpdateAlert{u"Couldn't check for updates"_s, u"Check your internet connection and try again."_s, {}};
}

} // namespace

UpdateChecker::UpdateChecker(Scheduler& scheduler, QNetworkAccessManager& network, QSettings& settings,
                             UpdateAlertPresenter& alerts, DownloadOpener& opener, UpdateFeed feed, QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_network(network), m_settings(settings), m_alerts(alerts),
      m_opener(opener), m_feed(std::move(feed)),
      m_currentVersion(ProductInfo::version.isEmpty() ? u"0"_s : ProductInfo::version)
{}

UpdateChecker::~UpdateChecker()
{
    m_timer.cancel();
    m_requestDeadline.cancel();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void UpdateChecker::start()
{
    if (m_timer.isActive())
        return;
    QMetaObject::invokeMethod(
        this, [this] { check(false); }, Qt::QueuedConnection);
    m_timer = m_scheduler.every(checkInterval, [this] { check(false); });
}

void UpdateChecker::check(bool userInitiated)
{
    if (m_status.kind() == UpdateStatus::Kind::checking)
        return;
    setStatus(UpdateStatus::checking());

    QNetworkRequest request(m_feed.feedUrl);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString(u"Quilby/"_s + m_currentVersion));
    m_body.clear();
    QNetworkReply* reply = m_network.get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &UpdateChecker::readFeed);
    connect(reply, &QNetworkReply::finished, this, [this, userInitiated] { finishCheck(userInitiated); });
    // One deadline for the whole exchange, so a server that trickles bytes cannot hold
    // the check (and with it every later check) open.
    m_requestDeadline = m_scheduler.after(requestTimeout, reply, [reply] { reply->abort(); });
}

void UpdateChecker::readFeed()
{
    // Never hold more than one byte past the limit, and stop the transfer as soon as
    // the body is known to be too large.
    m_body += m_reply->read(maxFeedBytes + 1 - m_body.size());
    if (m_body.size() > maxFeedBytes)
        m_reply->abort();
}

void UpdateChecker::finishCheck(bool userInitiated)
{
    m_requestDeadline.cancel();
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    reply->disconnect(this);
    reply->deleteLater();

    const bool received = reply->error() == QNetworkReply::NoError &&
                          reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    if (received)
        m_body += reply->read(maxFeedBytes + 1 - m_body.size());
    const QByteArray body = std::exchange(m_body, {});
    const std::optional<Release> release = received && body.size() <= maxFeedBytes ? decodeRelease(body) : std::nullopt;

    if (!release) {
        setStatus(UpdateStatus::failed());
        if (userInitiated)
            m_alerts.runModal(failureAlert());
        return;
    }
    if (isVersionNewer(release->version, m_currentVersion) &&
        acceptableDownloadUrl(release->url, m_feed.allowedDownloadHosts)) {
        setStatus(UpdateStatus::available(*release));
        offer(*release, userInitiated);
        return;
    }
    setStatus(UpdateStatus::upToDate());
    if (userInitiated)
        m_alerts.runModal(upToDateAlert(m_currentVersion));
}

void UpdateChecker::offer(const Release& release, bool userInitiated)
{
    if (!userInitiated && m_settings.value(promptedVersionKey).toString() == release.version)
        return;
    // Remember the offer before showing it, so a background check never repeats it,
    // whatever the answer and even if Quilby ends while the alert is up.
    m_settings.setValue(promptedVersionKey, release.version);
    m_settings.sync();

    const QPointer<UpdateChecker> guard(this);
    const int pressed = m_alerts.runModal(offerAlert(release, m_currentVersion, m_feed.installInstructions));
    if (guard && pressed == 0)
        openDownload();
}

void UpdateChecker::openDownload()
{
    if (!m_status.release())
        return;
    if (const std::optional<QUrl> address = acceptableDownloadUrl(m_status.release()->url, m_feed.allowedDownloadHosts))
        m_opener.openInBrowser(*address);
}
