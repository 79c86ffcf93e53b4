// From an activation on a headless sway to the store's handleAppActivated running, through
// the wlroots backend, the AppWatcher and the Qt event loop. It starts its own sway (as
// nobody under root) with two windows of other programs, and a second connection brings
// them forward in turn, as the user would:
//   build/bench/bench_activation_sway
// Google Benchmark reports the mean; the median and the 95th percentile are the counters.

#include <chrono>

#include <QFile>

#include "ActivationRounds.h"
#include "FakeJudge.h"
#include "SwaySession.h"
#include "WaylandFixtureWindow.h"
#include "core/FocusSessionStore.h"
#include "core/QtScheduler.h"
#include "platform/linux/wayland/WaylandConnection.h"
#include "platform/linux/wayland/WlrootsPlatform.h"
#include "sensing/AppWatcher.h"
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

void activationToStore(benchmark::State& state)
{
    SwaySession sway;
    if (!sway.isRunning()) {
        state.SkipWithError("sway did not start");
        return;
    }
    const QByteArray socket = QFile::encodeName(sway.waylandSocket());
    WaylandFixtureWindow one(sway, u"org.example.BenchOne"_s);
    WaylandFixtureWindow two(sway, u"org.example.BenchTwo"_s);
    if (!one.isReady() || !two.isReady()) {
        state.SkipWithError("the fixture windows did not come up");
        return;
    }

    QtScheduler scheduler;
    WlrootsPlatform platform(std::make_unique<WaylandConnection>(socket));
    FocusSessionStore store(scheduler, platform, std::make_unique<FakeJudge>());
    AppWatcher watcher(&store, platform, scheduler);
    watcher.start();
    // The user's hand: a connection of its own that brings the windows forward.
    WlrootsPlatform hand(std::make_unique<WaylandConnection>(socket));
    timeActivations(
        state, store, [&hand](const QString& id) { return hand.activateRunningApplication(id); },
        u"org.example.BenchOne"_s, u"org.example.BenchTwo"_s);
}

} // namespace

BENCHMARK(activationToStore)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
