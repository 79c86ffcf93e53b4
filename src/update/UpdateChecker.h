#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "core/ObservableProperty.h"
#include "core/Scheduler.h"
#include "update/Release.h"
#include "update/UpdateFeed.h"
#include "update/UpdateStatus.h"

class DownloadOpener;
class FeedFetcher;
class QSettings;
class UpdateAlertPresenter;

// Finds out whether a newer Quilby has been published and offers it. It never downloads
// or installs anything itself: the offer opens the release's address in the browser.
// Checks run on the main thread without blocking it and never overlap.
class UpdateChecker final : public QObject
{
    Q_OBJECT

    QUILBY_OBSERVABLE(UpdateStatus, status, setStatus)
    Q_PROPERTY(std::optional<Release> availableRelease READ availableRelease NOTIFY statusChanged)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)

public:
    static constexpr std::chrono::seconds checkInterval{21600};
    static constexpr std::chrono::seconds requestTimeout{15};
    // The feed is a few hundred bytes; anything past this is not a feed.
    static constexpr qsizetype maxFeedBytes = 64 * 1024;
    // The last version a background check offered, kept across runs.
    static inline const QString promptedVersionKey = QStringLiteral("quilby.update.promptedVersion");

    // Every reference must outlive the checker. settings is the application's settings file;
    // the fetcher serves this checker alone.
    UpdateChecker(Scheduler& scheduler, FeedFetcher& fetcher, QSettings& settings, UpdateAlertPresenter& alerts,
                  DownloadOpener& opener, UpdateFeed feed = {}, QObject* parent = nullptr);
    ~UpdateChecker() override;
    Q_DISABLE_COPY_MOVE(UpdateChecker)

    // The release of an available status; nothing in every other status.
    [[nodiscard]] std::optional<Release> availableRelease() const { return m_status.release(); }
    [[nodiscard]] const QString& currentVersion() const noexcept { return m_currentVersion; }

    // Checks once, in a later turn of the event loop, then every checkInterval.
    void start();
    // Fetches the feed and updates the status. A check asked for by the user answers with
    // an alert whatever the outcome; a background check offers each version only once
    // and otherwise stays silent. A call while a check is in flight does nothing.
    void check(bool userInitiated);
    // Opens the available release's download address in the browser; does nothing when
    // no release that may be opened is available.
    void openDownload();

private:
    void finishCheck(const std::optional<QByteArray>& body);
    void offer(const Release& release, bool userInitiated);

    Scheduler& m_scheduler;
    FeedFetcher& m_fetcher;
    QSettings& m_settings;
    UpdateAlertPresenter& m_alerts;
    DownloadOpener& m_opener;
    const UpdateFeed m_feed;
    const QString m_currentVersion;

    TaskHandle m_timer;
    TaskHandle m_requestDeadline;
    bool m_userInitiated = false;
};
