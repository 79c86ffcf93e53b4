// From an activation on a headless GNOME Shell to the store's handleAppActivated running,
// through Quilby's Shell extension, the session bus, the GNOME backend, the AppWatcher and
// the Qt event loop. It starts its own GNOME Shell with the extension installed for this
// program and two windows of other programs, and brings them forward in turn through the
// extension; the time counted starts with that request, so it holds the request's round
// trip, which the user's click would not:
//   build/bench/bench_activation_gnome
// Google Benchmark reports the mean; the median and the 95th percentile are the counters.

#include <chrono>

#include <QDBusConnection>

#include "ActivationRounds.h"
#include "FakeJudge.h"
#include "GnomeShellSession.h"
#include "WaylandFixtureWindow.h"
#include "core/FocusSessionStore.h"
#include "core/QtScheduler.h"
#include "platform/linux/gnome/GnomeShellPlatform.h"
#include "sensing/AppWatcher.h"
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

void activationToStore(benchmark::State& state)
{
    GnomeShellSession shell;
    if (!shell.isRunning()) {
        state.SkipWithError(qPrintable(u"GNOME Shell did not start: "_s + shell.failure().left(300)));
        return;
    }
    WaylandFixtureWindow one(shell.waylandSocket(), u"org.example.BenchOne"_s);
    WaylandFixtureWindow two(shell.waylandSocket(), u"org.example.BenchTwo"_s);
    if (!one.isReady() || !two.isReady()) {
        state.SkipWithError("the fixture windows did not come up");
        return;
    }

    QtScheduler scheduler;
    GnomeShellPlatform platform(QDBusConnection::sessionBus());
    if (const std::optional<QString> failure = platform.start(5s)) {
        state.SkipWithError(qPrintable(*failure));
        return;
    }
    FocusSessionStore store(scheduler, platform, std::make_unique<FakeJudge>());
    AppWatcher watcher(&store, platform, scheduler);
    watcher.start();
    timeActivations(
        state, store, [&platform](const QString& id) { return platform.activateRunningApplication(id); },
        u"org.example.BenchOne"_s, u"org.example.BenchTwo"_s);
}

} // namespace

BENCHMARK(activationToStore)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
