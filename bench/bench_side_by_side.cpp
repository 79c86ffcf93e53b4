// Quilby and Workrave, a desktop program of the same kind, started together on the same
// display and left idle: how long each takes to show its first window, and how much memory
// and CPU each then holds. Run by hand on an X display with a window manager:
//
//   scripts/with-display build/bench/bench_side_by_side [seconds] [--alone]
//
// With --alone only Quilby runs, for its own figures without a second program starting
// on the same cores.
// Both run with a private home, configuration and runtime folder, on a session bus of
// their own, so nothing of the user's is read or changed. A program's figures cover its
// whole process tree (the bus is nobody's). RSS counts shared libraries in full; PSS
// shares them out among the processes mapping them.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// What /proc says about one process.
struct ProcessFigures
{
    double cpuSeconds = 0;
    double rssMiB = 0;
    double pssMiB = 0;
};

QByteArray readProcFile(qint64 pid, const char* name)
{
    QFile file(u"/proc/%1/%2"_s.arg(pid).arg(QLatin1StringView(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value in kB of a "Key:   123 kB" line, in MiB.
double kibLineMiB(const QByteArray& text, const QByteArray& key)
{
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(QByteArray(key + ':')))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// The fields of /proc/<pid>/stat after the command name, which may hold spaces.
QList<QByteArray> statFields(qint64 pid)
{
    const QByteArray stat = readProcFile(pid, "stat");
    const qsizetype end = stat.lastIndexOf(')');
    return end < 0 ? QList<QByteArray>() : stat.mid(end + 2).split(' ');
}

ProcessFigures figuresOf(qint64 pid)
{
    ProcessFigures figures;
    const QList<QByteArray> fields = statFields(pid);
    // utime and stime are fields 14 and 15 of stat; the list starts at field 3.
    if (fields.size() > 12)
        figures.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
    figures.rssMiB = kibLineMiB(readProcFile(pid, "status"), "VmRSS");
    figures.pssMiB = kibLineMiB(readProcFile(pid, "smaps_rollup"), "Pss");
    return figures;
}

// The process and every process descended from it.
QList<qint64> processTree(qint64 root)
{
    QHash<qint64, QList<qint64>> children;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() > 1)
            children[fields[1].toLongLong()] << pid;
    }
    QList<qint64> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree << children.value(tree[i]);
    return tree;
}

ProcessFigures treeFigures(qint64 root)
{
    ProcessFigures total;
    for (const qint64 pid : processTree(root)) {
        const ProcessFigures figures = figuresOf(pid);
        total.cpuSeconds += figures.cpuSeconds;
        total.rssMiB += figures.rssMiB;
        total.pssMiB += figures.pssMiB;
    }
    return total;
}

// Watches the window manager's client list for a program's first window on screen.
class WindowWatch
{
public:
    WindowWatch() : m_xcb(xcb_connect(nullptr, &m_screen))
    {
        if (xcb_connection_has_error(m_xcb) ||
            !xcb_ewmh_init_atoms_replies(&m_ewmh, xcb_ewmh_init_atoms(m_xcb, &m_ewmh), nullptr))
            m_open = false;
    }
    ~WindowWatch()
    {
        if (m_open)
            xcb_ewmh_connection_wipe(&m_ewmh);
        xcb_disconnect(m_xcb);
    }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    [[nodiscard]] bool isOpen() const { return m_open; }

    // Whether a managed window of this process is mapped and viewable.
    [[nodiscard]] bool showsWindowOf(qint64 pid)
    {
        xcb_ewmh_get_windows_reply_t clients{};
        if (!xcb_ewmh_get_client_list_reply(&m_ewmh, xcb_ewmh_get_client_list(&m_ewmh, m_screen), &clients, nullptr))
            return false;
        bool shown = false;
        for (uint32_t i = 0; i < clients.windows_len && !shown; ++i) {
            const xcb_window_t window = clients.windows[i];
            uint32_t windowPid = 0;
            if (!xcb_ewmh_get_wm_pid_reply(&m_ewmh, xcb_ewmh_get_wm_pid(&m_ewmh, window), &windowPid, nullptr) ||
                windowPid != pid)
                continue;
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
                xcb_get_window_attributes_reply(m_xcb, xcb_get_window_attributes(m_xcb, window), nullptr), &free);
            shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        }
        xcb_ewmh_get_windows_reply_wipe(&clients);
        return shown;
    }

private:
    xcb_connection_t* m_xcb;
    int m_screen = 0;
    xcb_ewmh_connection_t m_ewmh{};
    bool m_open = true;
};

struct Contender
{
    QString name;
    QString program;
    std::unique_ptr<QProcess> process;
    std::optional<qint64> startupMs;
    ProcessFigures idleStart;
    double rssSum = 0;
    double rssMax = 0;
    double pssSum = 0;
    int samples = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool alone = arguments.contains(u"--alone"_s);
    int seconds = 60;
    for (const QString& argument : arguments.mid(1)) {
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

    // Private folders and a private session bus, shared by both.
    QTemporaryDir sandbox;
    for (const QString& folder : {u"home"_s, u"config"_s, u"data"_s, u"cache"_s, u"run"_s})
        QDir().mkpath(sandbox.filePath(folder));
    QFile::setPermissions(sandbox.filePath(u"run"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, sandbox.filePath(u"home"_s));
    environment.insert(u"XDG_CONFIG_HOME"_s, sandbox.filePath(u"config"_s));
    environment.insert(u"XDG_DATA_HOME"_s, sandbox.filePath(u"data"_s));
    environment.insert(u"XDG_CACHE_HOME"_s, sandbox.filePath(u"cache"_s));
    environment.insert(u"XDG_RUNTIME_DIR"_s, sandbox.filePath(u"run"_s));
    QProcess bus;
    bus.setProcessEnvironment(environment);
    bus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address"_s});
    if (!bus.waitForReadyRead(5000)) {
        std::fprintf(stderr, "bench_side_by_side: dbus-daemon did not start\n");
        return 1;
    }
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, QString::fromUtf8(bus.readLine().trimmed()));

    std::vector<Contender> contenders(alone ? 1 : 2);
    contenders[0].name = u"Quilby"_s;
    contenders[0].program = QStringLiteral(QUILBY_EXECUTABLE);
    if (!alone) {
        contenders[1].name = u"Workrave"_s;
        contenders[1].program = workrave;
    }
    QElapsedTimer sinceStart;
    sinceStart.start();
    for (Contender& contender : contenders) {
        contender.process = std::make_unique<QProcess>();
        contender.process->setProcessEnvironment(environment);
        contender.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        contender.process->setStandardOutputFile(QProcess::nullDevice());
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
    for (Contender& contender : contenders)
        contender.idleStart = treeFigures(contender.process->processId());
    QElapsedTimer idle;
    idle.start();
    for (int second = 0; second < seconds; ++second) {
        std::this_thread::sleep_for(1s);
        for (Contender& contender : contenders) {
            const ProcessFigures now = treeFigures(contender.process->processId());
            contender.rssSum += now.rssMiB;
            contender.rssMax = std::max(contender.rssMax, now.rssMiB);
            contender.pssSum += now.pssMiB;
            ++contender.samples;
        }
    }
    const double idleSeconds = double(idle.elapsed()) / 1000;

    std::printf("started %s on %s, then idle for %.1f s\n", alone ? "alone" : "together",
                qgetenv("DISPLAY").constData(), idleSeconds);
    std::printf("%-9s %12s %14s %12s %12s %10s\n", "", "first window", "RSS mean (max)", "PSS mean", "CPU", "");
    for (Contender& contender : contenders) {
        const ProcessFigures end = treeFigures(contender.process->processId());
        const double cpuPercent = 100 * (end.cpuSeconds - contender.idleStart.cpuSeconds) / idleSeconds;
        const QString startup = contender.startupMs ? u"%1 ms"_s.arg(*contender.startupMs) : u"none"_s;
        std::printf("%-9s %12s %7.1f (%4.1f) MiB %8.1f MiB %9.2f %% of a core\n", qPrintable(contender.name),
                    qPrintable(startup), contender.rssSum / contender.samples, contender.rssMax,
                    contender.pssSum / contender.samples, cpuPercent);
        contender.process->terminate();
    }
    std::printf("goals: Quilby's island within 250 ms; idle RSS <= 50 MiB and at most half of Workrave's;\n"
                "       idle CPU <= 0.5 %% of a core and below Workrave's\n");

    for (Contender& contender : contenders) {
        if (!contender.process->waitForFinished(3000))
            contender.process->kill();
    }
    bus.terminate();
    bus.waitForFinished(3000);
    return 0;
}
