/*
 * Polls the platform for the window in front, gives its title to the store and, while a session is
 * active, asks the tab reader for the browser's tab. Ticks come from the repeating timer that
 * start() sets, and reportArrived() adds reads when a browser reports a change. Both end in
 * poll(), where m_readInFlight holds back a new tab read until the last one has answered.
 */
#include "sensing/BrowserTabWatcher.h"

#include "core/FocusSessionStore.h"
#include "core/Platform.h"
#include "core/TabReader.h"

BrowserTabWatcher::BrowserTabWatcher(FocusSessionStore* store, Platform& platform, TabReader& tabReader,
                                     Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_store(store), m_platform(platform), m_tabReader(tabReader), m_scheduler(scheduler),
      m_supportedBrowserBundleIDs(tabReader.supportedBrowserBundleIDs())
{}

BrowserTabWatcher::~BrowserTabWatcher()
{
    m_pollTimer.cancel();
    m_burstRead.cancel();
}

void BrowserTabWatcher::start()
{
    m_pollTimer.cancel();
    m_pollTimer = m_scheduler.every(pollInterval, this, [this] { poll(); });
}

void BrowserTabWatcher::stop()
{
    m_pollTimer.cancel();
    m_pollTimer = {};
}

void BrowserTabWatcher::reportArrived()
{
    const Scheduler::TimePoint now = m_scheduler.now();
    // Each report is compared with the report before it, not with the last read: reports at 0,
    // 1000 and 2000 ms are one burst, and only a pause of 1500 ms or more begins another.
    const bool newBurst = !m_lastReport || now - *m_lastReport >= pollInterval;
    m_lastReport = now;
    if (!newBurst) {
        // Without the regular rhythm, the rest of a burst is read once an interval is
        // over: still the latest report, still one read per interval.
        if (!isPolling() && !m_burstRead.isActive())
            m_burstRead = m_scheduler.after(pollInterval, this, [this] { poll(); });
        return;
    }
    poll();
    // The regular rhythm starts over from this read, so a burst costs one read per interval.
    if (isPolling())
        start();
}

void BrowserTabWatcher::poll()
{
    if (!m_store)
        return;
    const std::optional<FrontmostApplication> front = m_platform.frontmostApplication();
    if (!front)
        return;

    // The title goes to the store with or without a session; only the tab read further down needs
    // one.
    if (m_platform.canReadWindowTitles()) {
        const std::optional<QString> title = m_platform.focusedWindowTitle();
        if (title && !title->isEmpty())
            m_store->setActiveWindowTitle(*title);
    }

    if (!m_store->sessionActive() || !m_supportedBrowserBundleIDs.contains(front->bundleID) || m_readInFlight)
        return;
    // Set before the call, so that a reader answering from within readActiveTab() still leaves the
    // flag cleared.
    m_readInFlight = true;
    // The answer may come after the watcher or the store has gone, so the callback holds both
    // weakly. It clears the flag even when no tab came back, or no later poll would read again.
    m_tabReader.readActiveTab(front->bundleID, [self = QPointer<BrowserTabWatcher>(this), store = m_store,
                                                appName = front->name](std::optional<BrowserTab> tab) {
        if (self)
            self->m_readInFlight = false;
        if (tab && store)
            store->handleBrowserTabUpdate(tab->url, tab->title, appName);
    });
}
