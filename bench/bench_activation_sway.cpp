// From an activation on a headless sway to the store's handleAppActivated running, through
// the wlroots backend, the AppWatcher and the Qt event loop. It starts its own sway (as
// nobody under root) with two windows of other programs, and a second connection brings
// them forward in turn, as the user would:
//   build/bench/bench_activation_sway
// Google Benchmark reports the mean; the median and the 95th percentile are the counters.

#include <algorithm>
#include <chrono>
#include <vector>

#include <QCoreApplication>
#include <QFile>

#include "AppWatcher.h"
#include "FakeJudge.h"
#include "FocusSessionStore.h"
#include "QtScheduler.h"
#include "SwaySession.h"
#include "WaylandConnection.h"
#include "WaylandFixtureWindow.h"
#include "WlrootsPlatform.h"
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
    bool arrived = false;
    QObject::connect(&store, &FocusSessionStore::activeAppBundleIDChanged, &store, [&] { arrived = true; });

    const QString ids[] = {u"org.example.BenchOne"_s, u"org.example.BenchTwo"_s};
    std::vector<double> samples;
    std::size_t next = store.activeAppBundleID() == ids[0] ? 1 : 0;
    for (auto _ : state) {
        arrived = false;
        const auto start = std::chrono::steady_clock::now();
        hand.activateRunningApplication(ids[next++ % 2]);
        while (!arrived)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        samples.push_back(elapsed.count() * 1000.0);
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p95_ms"] = samples[samples.size() * 95 / 100];
}

} // namespace

BENCHMARK(activationToStore)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
