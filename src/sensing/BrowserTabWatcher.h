#pragma once

#include <chrono>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include "core/Scheduler.h"

class FocusSessionStore;
class Platform;
class TabReader;

// Looks every 1.5 seconds at what the user is looking at: the focused window's title for
// the store, and during a session the active tab of a supported browser in front for the
// browser guardrail. One tab read runs at a time; a tick that finds one still running
// skips its read.
class BrowserTabWatcher final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds pollInterval{1500};

    // The watcher never keeps the store alive; platform, tab reader and scheduler must
    // outlive it.
    BrowserTabWatcher(FocusSessionStore* store, Platform& platform, TabReader& tabReader, Scheduler& scheduler,
                      QObject* parent = nullptr);
    ~BrowserTabWatcher() override;
    Q_DISABLE_COPY_MOVE(BrowserTabWatcher)

    // (Re)starts polling; the first poll comes one interval later.
    void start();
    void stop();
    [[nodiscard]] bool isPolling() const { return m_pollTimer.isActive(); }
    void poll();
    // A browser said its tab changed. The first report after a quiet interval is read at
    // once; the rest of a burst (a page that retitles itself every few milliseconds) is left
    // to the regular polls, or without them to one read an interval later, which read the
    // latest report: a flood costs one read per interval.
    void reportArrived();

    [[nodiscard]] const QSet<QString>& supportedBrowserBundleIDs() const { return m_supportedBrowserBundleIDs; }

private:
    QPointer<FocusSessionStore> m_store;
    Platform& m_platform;
    TabReader& m_tabReader;
    Scheduler& m_scheduler;
    TaskHandle m_pollTimer;
    TaskHandle m_burstRead;
    const QSet<QString> m_supportedBrowserBundleIDs;
    bool m_readInFlight = false;
    std::optional<Scheduler::TimePoint> m_lastReport;
};
