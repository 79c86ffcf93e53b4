/*
 * Switches the front application back and forth and turns the store's change signal into manual
 * iteration times. A local flag links the two sides: the signal handler sets it while events are
 * processed, and the loop clears it before the next request. The samples are sorted at the end for
 * the counters.
 */
#include "ActivationRounds.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "core/FocusSessionStore.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

void timeActivations(benchmark::State& state, FocusSessionStore& store,
                     const std::function<bool(const QString& bundleID)>& bringForward, const QString& one,
                     const QString& two)
{
    bool arrived = false;
    const QMetaObject::Connection heard =
        QObject::connect(&store, &FocusSessionStore::activeAppBundleIDChanged, &store, [&arrived] { arrived = true; });
    // The newest window may still be on its way to the front; the first request brings the
    // other one.
    const QDeadlineTimer known(10s);
    while (store.activeAppBundleID().isEmpty() && !known.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const QString ids[] = {one, two};
    // With one already in front, asking for it would be no change to wait for, so the order
    // becomes two, one, two.
    std::size_t next = store.activeAppBundleID() == one ? 1 : 0;
    std::vector<double> samples;
    for (auto _ : state) {
        arrived = false;
        const auto start = std::chrono::steady_clock::now();
        const QString& id = ids[next++ % 2];
        if (!bringForward(id)) {
            state.SkipWithError(qPrintable(u"no window of %1 to bring forward"_s.arg(id)));
            break;
        }
        const QDeadlineTimer deadline(5s);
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
    // The handler writes to a local variable and the store outlives this call, so it must not stay
    // connected.
    QObject::disconnect(heard);
    // Empty when the first request failed; the indexing below needs at least one sample.
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    // 300 samples give index 285, the 286th smallest.
    state.counters["p95_ms"] = samples[samples.size() * 95 / 100];
}
