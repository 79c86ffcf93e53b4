// From an activation on a headless KWin to the store's handleAppActivated running, through
// Quilby's KWin script, the D-Bus hop into Quilby, the KWin backend, the AppWatcher and the
// Qt event loop. It starts its own KWin on a private session bus, with two windows of other
// programs, and a second connection (with a script of its own) brings them forward in turn,
// as the user would; the time counted starts with that request, so it holds one more D-Bus
// hop than the user's click would:
//   build/bench/bench_activation_kwin
// Google Benchmark reports the mean; the median and the 95th percentile are the counters.

#include <chrono>

#include <QTemporaryDir>

#include "ActivationRounds.h"
#include "FakeJudge.h"
#include "KWinSession.h"
#include "WaylandFixtureWindow.h"
#include "core/FocusSessionStore.h"
#include "core/QtScheduler.h"
#include "platform/linux/kwin/KWinPlatform.h"
#include "sensing/AppWatcher.h"
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

void activationToStore(benchmark::State& state)
{
    KWinSession kwin;
    if (!kwin.isRunning()) {
        state.SkipWithError("KWin did not start");
        return;
    }
    WaylandFixtureWindow one(kwin.waylandSocket(), u"org.example.BenchOne"_s);
    WaylandFixtureWindow two(kwin.waylandSocket(), u"org.example.BenchTwo"_s);
    if (!one.isReady() || !two.isReady()) {
        state.SkipWithError("the fixture windows did not come up");
        return;
    }

    QTemporaryDir folders;
    QtScheduler scheduler;
    KWinPlatform platform(QDBusConnection::connectToBus(kwin.busAddress(), u"quilby"_s), folders.path() + u"/q"_s);
    KWinPlatform hand(QDBusConnection::connectToBus(kwin.busAddress(), u"hand"_s), folders.path() + u"/h"_s);
    if (platform.start(10s) || hand.start(10s)) {
        state.SkipWithError("KWin did not run the script");
        return;
    }
    FocusSessionStore store(scheduler, platform, std::make_unique<FakeJudge>());
    AppWatcher watcher(&store, platform, scheduler);
    watcher.start();
    timeActivations(
        state, store, [&hand](const QString& id) { return hand.activateRunningApplication(id); },
        u"org.example.BenchOne"_s, u"org.example.BenchTwo"_s);
}

} // namespace

BENCHMARK(activationToStore)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
