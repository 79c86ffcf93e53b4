#pragma once

#include "FakeJudge.h"
#include "FakePlatform.h"
#include "FocusSessionStore.h"
#include "ManualScheduler.h"

#include <chrono>

// A store on virtual time with a fake desktop and a judge the test answers by hand.
struct StoreFixture
{
    ManualScheduler scheduler;
    FakePlatform platform;
    FakeJudge* judge = new FakeJudge;
    FocusSessionStore store{scheduler, platform, std::unique_ptr<AIJudge>(judge)};

    void advance(std::chrono::milliseconds delta) { scheduler.advance(delta); }
};
