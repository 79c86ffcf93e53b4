/*
 * Runs the update check from timer or user to alert and browser. The status doubles as the lock:
 * check() starts only when none is in flight, and finishCheck() takes an answer only while the
 * status is checking. The fetcher's two signals and the deadline all end in finishCheck(), so the
 * first to arrive settles the check and later ones are dropped. Checks that the user did not start
 * stay silent unless there is a release to offer.
 */
#include "update/UpdateChecker.h"

#include <utility>

#include <QPointer>
#include <QSettings>

#include "core/ProductInfo.h"
#include "update/DownloadAddress.h"
#include "update/DownloadOpener.h"
#include "update/FeedFetcher.h"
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
    // The order of the buttons matters: offer() takes index 0 as the wish to download.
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

UpdateChecker::UpdateChecker(Scheduler& scheduler, FeedFetcher& fetcher, QSettings& settings,
                             UpdateAlertPresenter& alerts, DownloadOpener& opener, UpdateFeed feed, QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_fetcher(fetcher), m_settings(settings), m_alerts(alerts),
      m_opener(opener), m_feed(std::move(feed)),
      m_currentVersion(ProductInfo::version.isEmpty() ? u"0"_s : ProductInfo::version)
{
    connect(&m_fetcher, &FeedFetcher::fetched, this, [this](const QByteArray& body) { finishCheck(body); });
    connect(&m_fetcher, &FeedFetcher::failed, this, [this] { finishCheck(std::nullopt); });
}

UpdateChecker::~UpdateChecker()
{
    m_timer.cancel();
    m_requestDeadline.cancel();
    // A check in flight is abandoned without a word.
    if (m_status.kind() == UpdateStatus::Kind::checking)
        m_fetcher.cancel();
}

void UpdateChecker::start()
{
    if (m_timer.isActive())
        return;
    // Queued, so that start() returns before the first check changes the status. The active timer
    // makes a second start() do nothing.
    QMetaObject::invokeMethod(
        this, [this] { check(false); }, Qt::QueuedConnection);
    m_timer = m_scheduler.every(checkInterval, [this] { check(false); });
}

void UpdateChecker::check(bool userInitiated)
{
    // A request during a check is dropped, and the running check keeps its own userInitiated: a
    // user's request does not turn a background check into one that reports its result.
    if (m_status.kind() == UpdateStatus::Kind::checking)
        return;
    setStatus(UpdateStatus::checking());
    m_userInitiated = userInitiated;
    // The fetcher answers in a later turn of the event loop, so the deadline below is armed before
    // an answer can come.
    m_fetcher.fetch(m_feed.feedUrl, maxFeedBytes);
    // One deadline for the whole exchange, so a server that trickles bytes cannot hold
    // the check (and with it every later check) open.
    m_requestDeadline = m_scheduler.after(requestTimeout, this, [this] {
        m_fetcher.cancel();
        finishCheck(std::nullopt);
    });
}

void UpdateChecker::finishCheck(const std::optional<QByteArray>& body)
{
    // Only a check in flight takes an answer.
    if (m_status.kind() != UpdateStatus::Kind::checking)
        return;
    m_requestDeadline.cancel();
    // Copied, because once the status leaves checking a new check may start and overwrite the
    // member, even while an alert is open.
    const bool userInitiated = m_userInitiated;
    // Whatever a fetcher promises, a feed past the limit is no feed.
    const std::optional<Release> release = body && body->size() <= maxFeedBytes ? decodeRelease(*body) : std::nullopt;

    // A failed fetch, an oversized body and one that does not decode all end here alike.
    if (!release) {
        setStatus(UpdateStatus::failed());
        if (userInitiated)
            m_alerts.runModal(failureAlert());
        return;
    }
    // An offer needs both a newer version and an acceptable address.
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
    // In the background each new version is offered once: with 1.4 remembered, finding 1.4 again
    // stays silent and 1.5 prompts. A check by the user shows the offer regardless.
    if (!userInitiated && m_settings.value(promptedVersionKey).toString() == release.version)
        return;
    // Remember the offer before showing it, so a background check never repeats it,
    // whatever the answer and even if Quilby ends while the alert is up.
    m_settings.setValue(promptedVersionKey, release.version);
    m_settings.sync();

    // The event loop runs while the alert is open, so the checker may be destroyed before
    // runModal() returns; the guard is then null and no member is touched.
    const QPointer<UpdateChecker> guard(this);
    const int pressed = m_alerts.runModal(offerAlert(release, m_currentVersion, m_feed.installInstructions));
    if (guard && pressed == 0)
        openDownload();
}

void UpdateChecker::openDownload()
{
    // Works from the current status, not from the release in the alert, since another check may
    // have run meanwhile. Without a release in it nothing opens.
    if (!m_status.release())
        return;
    if (const std::optional<QUrl> address = acceptableDownloadUrl(m_status.release()->url, m_feed.allowedDownloadHosts))
        m_opener.openInBrowser(*address);
}
