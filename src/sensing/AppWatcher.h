#pragma once

#include <QObject>
#include <QPointer>

#include "core/FrontmostApplication.h"

class FocusSessionStore;
class Platform;
class Scheduler;

// Tells the session store which application the user has just brought to the front, and
// which application has gone. Every change goes to the store unfiltered; the store decides
// what it means.
class AppWatcher final : public QObject
{
    Q_OBJECT

public:
    // The watcher never keeps the store alive; platform and scheduler must outlive it.
    AppWatcher(FocusSessionStore* store, Platform& platform, Scheduler& scheduler, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(AppWatcher)

    // Seeds the store with the application in front now (without raising a guardrail) and
    // starts listening. Starting again leaves one registration.
    void start();
    void stop();
    [[nodiscard]] bool isStarted() const { return bool(m_observer); }

private:
    void onApplicationActivated(const FrontmostApplication& application);
    void onApplicationTerminated(const QString& bundleID);

    QPointer<FocusSessionStore> m_store;
    Platform& m_platform;
    Scheduler& m_scheduler;
    QMetaObject::Connection m_observer;
    QMetaObject::Connection m_terminationObserver;
};
