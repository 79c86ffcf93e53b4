// Quilby and Workrave, a desktop program of the same kind, started together on the same
// display and left idle: how long each takes to show its first window, and how much memory
// and CPU each then holds, first with Quilby's popover open as it opens at launch, then
// with the popover dismissed. Run by hand on an X display with a window manager:
//
//   scripts/with-display build/bench/bench_side_by_side [seconds] [--alone]
//
// Each phase lasts the given seconds (60). With --alone only Quilby runs, for its own
// figures without a second program starting on the same cores. Both run in a private
// session (folders and bus of their own); a program's figures cover its whole process tree.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include "ProcessFigures.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Watches the window manager's client list for a program's first window on screen.
class WindowWatch
{
public:
    WindowWatch() : m_xcb(xcb_connect(nullptr, &m_screen))
    {
        // xcb_connect never returns null, so failure shows only through the error check. It runs
        // first, so the EWMH atoms are never requested over a broken connection.
        if (xcb_connection_has_error(m_xcb) ||
            !xcb_ewmh_init_atoms_replies(&m_ewmh, xcb_ewmh_init_atoms(m_xcb, &m_ewmh), nullptr))
            m_open = false;
    }
    ~WindowWatch()
    {
        // The EWMH data exists only if the constructor got through its setup. The connection
        // itself is released either way, because xcb_connect hands back an object to free even on
        // failure.
        if (m_open)
            xcb_ewmh_connection_wipe(&m_ewmh);
        xcb_disconnect(m_xcb);
    }
    // The object owns the connection and the EWMH data, so a copy would release both twice.
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    [[nodiscard]] bool isOpen() const { return m_open; }

    // Whether a managed window of this process is mapped and viewable.
    [[nodiscard]] bool showsWindowOf(qint64 pid)
    {
        xcb_ewmh_get_windows_reply_t clients{};
        // The list is a property kept by the window manager. Without it the answer is simply
        // false, and the caller's polling loop asks again.
        if (!xcb_ewmh_get_client_list_reply(&m_ewmh, xcb_ewmh_get_client_list(&m_ewmh, m_screen), &clients, nullptr))
            return false;
        bool shown = false;
        // Ends at the first viewable window by its condition instead of returning, so the wipe
        // below is always reached.
        for (uint32_t i = 0; i < clients.windows_len && !shown; ++i) {
            const xcb_window_t window = clients.windows[i];
            uint32_t windowPid = 0;
            // The process ID is a property the program sets on its own window; a window without
            // one is skipped, as is one belonging to another process.
            if (!xcb_ewmh_get_wm_pid_reply(&m_ewmh, xcb_ewmh_get_wm_pid(&m_ewmh, window), &windowPid, nullptr) ||
                windowPid != pid)
                continue;
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
                xcb_get_window_attributes_reply(m_xcb, xcb_get_window_attributes(m_xcb, window), nullptr), &free);
            // The reply is null if the window vanished after the list was read, which counts as
            // not shown. A mapped window with an unmapped ancestor is not viewable and does not
            // count either.
            shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        }
        xcb_ewmh_get_windows_reply_wipe(&clients);
        return shown;
    }

    // Presses Escape in the viewable pop-up windows of this process, as a user dismissing
    // them would; true when there was one.
    bool pressEscapeInPopupsOf(qint64 pid)
    {
        // Events carry keycodes, which depend on the keyboard layout, so the keysym for Escape is
        // looked up in the server's current mapping.
        const std::optional<xcb_keycode_t> escape = keycodeOf(0xff1b);
        if (!escape)
            return false;
        const xcb_window_t root = m_ewmh.screens[m_screen]->root;
        // Pop-ups bypass the window manager and so are missing from the client list that
        // showsWindowOf reads. They are looked for among the root window's direct children
        // instead.
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(m_xcb, xcb_query_tree(m_xcb, root), nullptr), &free);
        if (!tree)
            return false;
        bool pressed = false;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t window = children[i];
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
                xcb_get_window_attributes_reply(m_xcb, xcb_get_window_attributes(m_xcb, window), nullptr), &free);
            uint32_t windowPid = 0;
            // Override-redirect is what marks a pop-up here, so a window under the window
            // manager's control never gets the key. The process ID is asked for last, sparing a
            // round trip for windows already ruled out.
            if (!attributes || !attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
                !xcb_ewmh_get_wm_pid_reply(&m_ewmh, xcb_ewmh_get_wm_pid(&m_ewmh, window), &windowPid, nullptr) ||
                windowPid != pid)
                continue;
            // A press is followed by its release, so that the program is not left with a key that
            // seems held down.
            for (const uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
                xcb_key_press_event_t key{};
                key.response_type = type;
                key.detail = *escape;
                key.root = root;
                key.event = window;
                key.same_screen = 1;
                // Sent straight to the window without propagation, so it works whichever window
                // has the keyboard focus. The mask picks the clients that selected this kind of
                // event on the window.
                xcb_send_event(m_xcb, 0, window,
                               type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                               reinterpret_cast<const char*>(&key));
            }
            // Means that the events were sent, not that the pop-up has closed. The loop goes on,
            // so every matching pop-up gets the key.
            pressed = true;
        }
        // Requests wait in a buffer on this side, and the caller sleeps next; without the flush
        // the last key events could stay there through the sleep.
        xcb_flush(m_xcb);
        return pressed;
    }

private:
    // Finds the first keycode that produces the keysym in any column (plain, shifted and so on),
    // or nothing if the layout lacks it.
    std::optional<xcb_keycode_t> keycodeOf(xcb_keysym_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(m_xcb);
        // Both ends are valid keycodes, hence the 1: a range of 8 to 255 gives 248 codes.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&free)> mapping(
            xcb_get_keyboard_mapping_reply(m_xcb, xcb_get_keyboard_mapping(m_xcb, setup->min_keycode, uint8_t(count)),
                                           nullptr),
            &free);
        if (!mapping)
            return std::nullopt;
        // A flat table with one row of keysyms_per_keycode entries for each keycode, starting at
        // min_keycode. With 7 per row and a minimum of 8, entries 7 to 13 belong to keycode 9.
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        for (int code = 0; code < count; ++code) {
            for (int column = 0; column < mapping->keysyms_per_keycode; ++column) {
                if (keysyms[code * mapping->keysyms_per_keycode + column] == keysym)
                    return xcb_keycode_t(setup->min_keycode + code);
            }
        }
        return std::nullopt;
    }

    xcb_connection_t* m_xcb;
    int m_screen = 0;
    xcb_ewmh_connection_t m_ewmh{};
    bool m_open = true;
};

// One program's figures over one phase.
struct PhaseFigures
{
    // The reading at the start of the phase; only its CPU time is used, as the baseline for
    // cpuPercent.
    ProcessFigures start;
    // Sums over the samples, which printPhase divides by their number to get the means.
    double rssSum = 0;
    double rssMax = 0;
    double pssSum = 0;
    int samples = 0;
    double cpuPercent = 0;
};

struct Contender
{
    QString name;
    QString program;
    std::unique_ptr<QProcess> process;
    // Empty until the first window has been seen, which also tells the polling loop in main whom
    // it is still waiting for. It stays empty if no window appears in time, and is printed as
    // "none".
    std::optional<qint64> startupMs;
    // One entry for each measurePhase call, in order: 0 with the popover open, 1 after the attempt
    // to dismiss it.
    std::vector<PhaseFigures> phases;
};

// Samples every program once a second for the given time.
void measurePhase(std::vector<Contender>& contenders, int seconds)
{
    // Adds a new phase to every program and takes its CPU baseline before the clock starts. Memory
    // is sampled as it goes, while CPU time is a running total and needs only its two ends.
    for (Contender& contender : contenders) {
        contender.phases.emplace_back();
        contender.phases.back().start = treeFigures(contender.process->processId());
    }
    QElapsedTimer idle;
    idle.start();
    for (int second = 0; second < seconds; ++second) {
        std::this_thread::sleep_for(1s);
        for (Contender& contender : contenders) {
            PhaseFigures& phase = contender.phases.back();
            // Read after the sleep, so a phase of n seconds gives n samples and the mean is never
            // divided by zero as long as seconds is positive.
            const ProcessFigures now = treeFigures(contender.process->processId());
            phase.rssSum += now.rssMiB;
            phase.rssMax = std::max(phase.rssMax, now.rssMiB);
            phase.pssSum += now.pssMiB;
            ++phase.samples;
        }
    }
    // The measured time rather than the nominal seconds, since taking the samples lengthens each
    // round. For example, 0.3 s of CPU over 60 s is 0.5 % of one core; several busy cores can
    // exceed 100 %.
    const double idleSeconds = double(idle.elapsed()) / 1000;
    for (Contender& contender : contenders) {
        PhaseFigures& phase = contender.phases.back();
        const ProcessFigures end = treeFigures(contender.process->processId());
        phase.cpuPercent = 100 * (end.cpuSeconds - phase.start.cpuSeconds) / idleSeconds;
    }
}

// The phase must already have been measured for every program: at() throws for an index that is
// not there.
void printPhase(const std::vector<Contender>& contenders, std::size_t index, const char* title)
{
    std::printf("\n%s\n", title);
    std::printf("%-9s %12s %14s %12s %12s %10s\n", "", "first window", "RSS mean (max)", "PSS mean", "CPU", "");
    for (const Contender& contender : contenders) {
        const PhaseFigures& phase = contender.phases.at(index);
        const QString startup = contender.startupMs ? u"%1 ms"_s.arg(*contender.startupMs) : u"none"_s;
        std::printf("%-9s %12s %7.1f (%4.1f) MiB %8.1f MiB %9.2f %% of a core\n", qPrintable(contender.name),
                    qPrintable(startup), phase.rssSum / phase.samples, phase.rssMax, phase.pssSum / phase.samples,
                    phase.cpuPercent);
    }
    if (contenders.size() > 1) {
        // Relies on the order main sets up, Quilby at 0 and Workrave at 1. The ratio is left out
        // when Workrave used no measurable CPU time, as there is nothing to divide by: 0.3 %
        // against 0.6 % prints 0.50.
        const double workrave = contenders[1].phases.at(index).cpuPercent;
        if (workrave > 0)
            std::printf("CPU ratio Quilby/Workrave: %.2f\n", contenders[0].phases.at(index).cpuPercent / workrave);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool alone = arguments.contains(u"--alone"_s);
    int seconds = 60;
    for (const QString& argument : arguments.mid(1)) {
        // Text that is not a number converts to 0, so options such as --alone are passed over. The
        // last positive number wins, and seconds stays above zero, which the means in printPhase
        // depend on.
        if (const int value = argument.toInt(); value > 0)
            seconds = value;
    }
    const QString workrave = QStandardPaths::findExecutable(u"workrave"_s);
    if (workrave.isEmpty() && !alone) {
        std::fprintf(stderr, "bench_side_by_side: workrave is not installed (scripts/bootstrap installs it)\n");
        return 1;
    }
    WindowWatch watch;
    if (!qEnvironmentVariableIsSet("DISPLAY") || !watch.isOpen()) {
        std::fprintf(stderr, "bench_side_by_side: needs an X display with a window manager (scripts/with-display)\n");
        return 1;
    }
    // Declared before the contenders, so it is destroyed after them: on an early return the
    // QProcess destructors kill the programs while their session still exists.
    PrivateSession session;
    if (!session.start())
        return 1;

    std::vector<Contender> contenders(alone ? 1 : 2);
    contenders[0].name = u"Quilby"_s;
    contenders[0].program = QStringLiteral(QUILBY_EXECUTABLE);
    if (!alone) {
        contenders[1].name = u"Workrave"_s;
        contenders[1].program = workrave;
    }
    // One clock for all programs, started before the first launch, so each startup time also
    // includes launching those before it in the list.
    QElapsedTimer sinceStart;
    sinceStart.start();
    for (Contender& contender : contenders) {
        contender.process = std::make_unique<QProcess>();
        contender.process->setProcessEnvironment(session.environment());
        contender.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Keeps the programs' output out of the printed results, while their errors still reach
        // this program's standard error.
        contender.process->setStandardOutputFile(QProcess::nullDevice());
        // Returns without waiting for the program, so both are launched before the loop below
        // waits for either.
        contender.process->start(contender.program, {});
    }
    for (Contender& contender : contenders) {
        if (!contender.process->waitForStarted(5000)) {
            std::fprintf(stderr, "bench_side_by_side: %s did not start\n", qPrintable(contender.program));
            return 1;
        }
    }

    // The first window on screen, looked for every half millisecond for up to 20 seconds.
    while (sinceStart.elapsed() < 20000) {
        bool waiting = false;
        for (Contender& contender : contenders) {
            // A program whose window has been found is not asked about again, so its first time
            // stands while the other is still awaited.
            if (!contender.startupMs && contender.process->processId() > 0 &&
                watch.showsWindowOf(contender.process->processId()))
                contender.startupMs = sinceStart.elapsed();
            waiting = waiting || !contender.startupMs;
        }
        if (!waiting)
            break;
        std::this_thread::sleep_for(500us);
    }

    // Settle first: the popover opens, fonts and icons load, caches fill.
    std::this_thread::sleep_for(5s);
    measurePhase(contenders, seconds);
    // Then as the user leaves Quilby all day: its popover dismissed.
    const bool dismissed = watch.pressEscapeInPopupsOf(contenders[0].process->processId());
    // The key events are sent without waiting for an effect; this gives the popover time to close
    // before the second phase takes its baseline.
    std::this_thread::sleep_for(2s);
    measurePhase(contenders, seconds);

    std::printf("started %s on %s, then idle for %d s with Quilby's popover open and %d s with it %s\n",
                alone ? "alone" : "together", qgetenv("DISPLAY").constData(), seconds, seconds,
                dismissed ? "dismissed" : "open still (no pop-up found to dismiss)");
    printPhase(contenders, 0, "popover open");
    printPhase(contenders, 1, "popover dismissed");
    std::printf("\ngoals: Quilby's island within 250 ms; idle RSS <= 40 MiB; idle CPU at most Workrave's with the\n"
                "       popover dismissed and <= 0.5 %% of a core with it open\n");

    // All are asked to quit before any is waited for, so they shut down side by side; one still
    // running after its 3 s wait is killed.
    for (Contender& contender : contenders)
        contender.process->terminate();
    for (Contender& contender : contenders) {
        if (!contender.process->waitForFinished(3000))
            contender.process->kill();
    }
    return 0;
}
