/*
 * Passes the platform's activation and termination signals on to the session store. start() writes
 * the application now in front straight into the store, then connects both signals; from then on
 * each signal is posted through the scheduler as a task of its own. The store is held weakly, so
 * each task tests it again when it runs.
 */
#include "sensing/AppWatcher.h"

#include <chrono>

#include "core/FocusSessionStore.h"
#include "core/Platform.h"
#include "core/Scheduler.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

AppWatcher::AppWatcher(FocusSessionStore* store, Platform& platform, Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_store(store), m_platform(platform), m_scheduler(scheduler)
{}

void AppWatcher::start()
{
    stop();
    const std::optional<FrontmostApplication> front = m_platform.frontmostApplication();
    if (front && m_store) {
        m_store->setActiveAppName(front->name.isEmpty() ? u"Unknown"_s : front->name);
        m_store->setActiveAppBundleID(front->bundleID);
    }
    m_observer = connect(&m_platform, &Platform::applicationActivated, this, &AppWatcher::onApplicationActivated);
    m_terminationObserver =
        connect(&m_platform, &Platform::applicationTerminated, this, &AppWatcher::onApplicationTerminated);
}

void AppWatcher::stop()
{
    for (QMetaObject::Connection* connection : {&m_observer, &m_terminationObserver}) {
        // An unset handle tests false, so stop() may come before the first start() or twice in a
        // row.
        if (*connection)
            disconnect(*connection);
        *connection = {};
    }
}

void AppWatcher::onApplicationActivated(const FrontmostApplication& application)
{
    const QString name = application.name.isEmpty() ? u"Unknown App"_s : application.name;
    // The store runs in a later turn of the event loop than the desktop's notification, so
    // whatever the store does (raising a panel, activating an application) never happens
    // inside the window system's event handling.
    m_scheduler.after(0ms, this, [this, name, bundleID = application.bundleID] {
        if (m_store)
            m_store->handleAppActivated(name, bundleID);
    });
}

void AppWatcher::onApplicationTerminated(const QString& bundleID)
{
    // The task holds a copy of bundleID, because the reference need not stay valid until the task
    // runs.
    m_scheduler.after(0ms, this, [this, bundleID] {
        if (m_store)
            m_store->handleAppTerminated(bundleID);
    });
}
