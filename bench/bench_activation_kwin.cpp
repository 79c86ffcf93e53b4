// From an activation on a headless KWin to the store's handleAppActivated running, through
// Quilby's KWin script, the D-Bus hop into Quilby, the KWin backend, the AppWatcher and the
// Qt event loop. It starts its own KWin on a private session bus, with two windows of other
// programs, and a second connection (with a script of its own) brings them forward in turn,
// as the user would; the time counted starts with that request, so it holds one more D-Bus
// hop than the user's click would:
//   build/bench/bench_activation_kwin
// Google Benchmark reports the mean; the median and the 95th percentile are the counters.

#include <algorithm>
#include <chrono>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include "AppWatcher.h"
#include "FakeJudge.h"
#include "FocusSessionStore.h"
#include "KWinPlatform.h"
#include "KWinSession.h"
#include "QtScheduler.h"
#include "WaylandFixtureWindow.h"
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
    bool arrived = false;
    QObject::connect(&store, &FocusSessionStore::activeAppBundleIDChanged, &store, [&] { arrived = true; });

    const QString ids[] = {u"org.example.BenchOne"_s, u"org.example.BenchTwo"_s};
    std::vector<double> samples;
    std::size_t next = store.activeAppBundleID() == ids[0] ? 1 : 0;
    for (auto _ : state) {
        arrived = false;
        const auto start = std::chrono::steady_clock::now();
        const QString& id = ids[next++ % 2];
        if (!hand.activateRunningApplication(id)) {
            state.SkipWithError("the hand sees no window to bring forward");
            break;
        }
        QDeadlineTimer deadline(5s);
        while (!arrived && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (!arrived) {
            state.SkipWithError(qPrintable(
                u"%1 was not seen in front within 5 s; the store has %2"_s.arg(id, store.activeAppBundleID())));
            break;
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        samples.push_back(elapsed.count() * 1000.0);
    }
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p95_ms"] = samples[samples.size() * 95 / 100];
}

} // namespace

BENCHMARK(activationToStore)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
