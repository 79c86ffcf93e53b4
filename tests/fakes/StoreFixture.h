#pragma once

#include <chrono>

#include <QStringList>

#include "FakeJudge.h"
#include "FakePlatform.h"
#include "ManualScheduler.h"
#include "core/FocusSessionStore.h"

// A store on virtual time with a fake desktop and a judge the test answers by hand.
struct StoreFixture
{
    ManualScheduler scheduler;
    FakePlatform platform;
    FakeJudge* judge = new FakeJudge;
    FocusSessionStore store{scheduler, platform, std::unique_ptr<AIJudge>(judge)};

    void advance(std::chrono::milliseconds delta) { scheduler.advance(delta); }
};

// Records the store's three panel callbacks as "approval:true", "sticky:false",
// "recap:true" and so on, in the order the store makes them.
struct PanelCallbackLog
{
    QStringList calls;

    explicit PanelCallbackLog(FocusSessionStore& store)
    {
        const auto record = [this](const char* panel) {
            return [this, panel](bool visible) {
                calls << QLatin1StringView(panel) +
                             (visible ? QLatin1StringView(":true") : QLatin1StringView(":false"));
            };
        };
        QObject::connect(&store, &FocusSessionStore::approvalPanelVisibilityChanged, &store, record("approval"));
        QObject::connect(&store, &FocusSessionStore::stickyNoteVisibilityChanged, &store, record("sticky"));
        QObject::connect(&store, &FocusSessionStore::recapVisibilityChanged, &store, record("recap"));
    }
};
