// From an activation on the X server to the store's handleAppActivated running, through
// the real X11 platform, the AppWatcher and the Qt event loop. Run it on a display:
//   scripts/with-display build/bench/bench_activation
// Google Benchmark reports the mean; the median and the 95th percentile are the counters.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <xcb/xcb.h>

#include <QCoreApplication>

#include "FakeJudge.h"
#include "core/FocusSessionStore.h"
#include "core/QtScheduler.h"
#include "platform/linux/X11Platform.h"
#include "sensing/AppWatcher.h"
#include <benchmark/benchmark.h>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return result;
}

xcb_window_t createWindow(xcb_connection_t* connection, xcb_window_t root, const char* wmClass, std::size_t size,
                          uint32_t processID)
{
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(size), wmClass);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                        32, 1, &processID);
    return window;
}

void activationToStore(benchmark::State& state)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        state.SkipWithError("needs an X display");
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t activeWindow = atom(connection, "_NET_ACTIVE_WINDOW");
    // Two applications of processes that do not exist here, so each switch is a change of
    // application and the lookup goes all the way to the executable.
    const xcb_window_t windows[] = {
        createWindow(connection, root, "benchone\0BenchOne", sizeof "benchone\0BenchOne", 0x7ffffff0),
        createWindow(connection, root, "benchtwo\0BenchTwo", sizeof "benchtwo\0BenchTwo", 0x7ffffff1)};
    xcb_flush(connection);

    QtScheduler scheduler;
    X11Platform platform;
    FocusSessionStore store(scheduler, platform, std::make_unique<FakeJudge>());
    AppWatcher watcher(&store, platform, scheduler);
    watcher.start();
    bool arrived = false;
    QObject::connect(&store, &FocusSessionStore::activeAppBundleIDChanged, &store, [&] { arrived = true; });

    std::vector<double> samples;
    std::size_t next = 0;
    for (auto _ : state) {
        arrived = false;
        const xcb_window_t window = windows[next++ % 2];
        const auto start = std::chrono::steady_clock::now();
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, activeWindow, XCB_ATOM_WINDOW, 32, 1, &window);
        xcb_flush(connection);
        while (!arrived)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        samples.push_back(elapsed.count() * 1000.0);
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p95_ms"] = samples[samples.size() * 95 / 100];
    xcb_disconnect(connection);
}

} // namespace

BENCHMARK(activationToStore)->UseManualTime()->Iterations(500)->Unit(benchmark::kMillisecond);
