// A browser that reports a thousand tab changes a second (a page retitling itself every
// millisecond) for ten seconds, against a running Quilby locked in: how much CPU Quilby
// spends above its own idle. Run by hand on an X display with a window manager:
//
//   scripts/with-display build/bench/bench_bridge_flood
//
// Quilby runs in a private session (folders and bus of its own); the benchmark speaks to
// its bridge socket as the browser's native-messaging host would.

#include <chrono>
#include <cstdio>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include "BridgeProtocol.h"
#include "ProcessFigures.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int reportsPerSecond = 1000;
constexpr int floodSeconds = 10;

// Quilby's CPU over a span of wall time, in percent of one core.
class CpuMeter
{
public:
    explicit CpuMeter(qint64 pid) : m_pid(pid), m_start(treeFigures(pid).cpuSeconds) { m_wall.start(); }
    [[nodiscard]] double percent() const
    {
        return 100 * (treeFigures(m_pid).cpuSeconds - m_start) / (double(m_wall.elapsed()) / 1000);
    }

private:
    qint64 m_pid;
    double m_start;
    QElapsedTimer m_wall;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("DISPLAY")) {
        std::fprintf(stderr, "bench_bridge_flood: needs an X display with a window manager (scripts/with-display)\n");
        return 1;
    }
    PrivateSession session;
    if (!session.start())
        return 1;
    session.enter();

    QProcess quilby;
    quilby.setProcessEnvironment(session.environment());
    quilby.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    quilby.setStandardOutputFile(QProcess::nullDevice());
    quilby.start(QStringLiteral(QUILBY_EXECUTABLE), {});
    const QString socketPath = BridgeProtocol::socketPath();
    QElapsedTimer waiting;
    waiting.start();
    while (!QFileInfo::exists(socketPath) && waiting.elapsed() < 10000)
        std::this_thread::sleep_for(20ms);
    if (!QFileInfo::exists(socketPath)) {
        std::fprintf(stderr, "bench_bridge_flood: Quilby's bridge socket did not appear at %s\n",
                     qPrintable(socketPath));
        return 1;
    }

    // Locked in, as the browser guardrail only reads tabs during a session.
    QProcess start;
    start.setProcessEnvironment(session.environment());
    start.start(QStringLiteral(QUILBY_EXECUTABLE), {u"start"_s, u"--goal"_s, u"Flood the bridge"_s, u"--open"_s});
    start.waitForFinished(10000);
    const bool lockedIn = start.exitStatus() == QProcess::NormalExit && start.exitCode() == 0;

    std::this_thread::sleep_for(3s);
    const CpuMeter idle(quilby.processId());
    std::this_thread::sleep_for(std::chrono::seconds(floodSeconds));
    const double idlePercent = idle.percent();

    QProcess host;
    host.setProcessEnvironment(session.environment());
    host.setStandardOutputFile(QProcess::nullDevice());
    host.start(QStringLiteral(QUILBY_BROWSER_HOST),
               {u"chrome-extension://"_s + BridgeProtocol::chromiumExtensionID + u'/'});
    if (!host.waitForStarted(5000)) {
        std::fprintf(stderr, "bench_bridge_flood: cannot start %s\n", QUILBY_BROWSER_HOST);
        return 1;
    }
    std::this_thread::sleep_for(1s);
    const CpuMeter flood(quilby.processId());
    const CpuMeter relay(host.processId());
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    while (clock.elapsed() < floodSeconds * 1000) {
        // Ten reports every ten milliseconds.
        const int due = int(clock.elapsed() * reportsPerSecond / 1000);
        QByteArray burst;
        for (; sent < due; ++sent)
            burst += BridgeProtocol::frame(BridgeProtocol::tabReportMessage(
                {u"https://news.example/live/%1"_s.arg(sent), u"(%1) Live — Ticker · 速報"_s.arg(sent)}));
        host.write(burst);
        host.waitForBytesWritten(100);
        std::this_thread::sleep_for(10ms);
    }
    const double floodPercent = flood.percent();
    const double relayPercent = relay.percent();

    std::printf("Quilby %s, %d reports in %d s\n", lockedIn ? "locked in" : "standing by (quilby start failed)", sent,
                floodSeconds);
    std::printf("  idle          %6.2f %% of a core\n", idlePercent);
    std::printf("  under flood   %6.2f %% of a core\n", floodPercent);
    std::printf("  above idle    %6.2f %% of a core (goal <= 1 %%)\n", floodPercent - idlePercent);
    std::printf("the browser host under flood %6.2f %% of a core\n", relayPercent);

    host.closeWriteChannel();
    host.waitForFinished(3000);
    quilby.terminate();
    if (!quilby.waitForFinished(3000))
        quilby.kill();
    return 0;
}
