// The island idling on a real display: the mascot breathes, blinks and looks around while
// nothing else happens. Measures this process's CPU share over a window of wall time and
// where the island repainted. Run by hand on an X display (scripts/with-display):
//
//   bench_island_idle [seconds] [--look-around] [--sway]
//
// By default the mascot only breathes and blinks (the store's looking around is turned
// off after the warm-up); with --look-around it also glances around as it does when the
// store has been idle for a while. With --sway the island runs on a headless sway of its
// own instead, drawn on a layer surface by the wlroots backend, as in a sway session;
// run both and compare the CPU lines.

#include <cstdio>

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTimer>

#include "StoreFixture.h"
#include "SwaySession.h"
#include "core/QtScheduler.h"
#include "platform/linux/wayland/WaylandConnection.h"
#include "platform/linux/wayland/WlrootsPlatform.h"
#include "ui/animation/AnimationClock.h"
#include "ui/display/DynamicIslandPanelController.h"
#include "ui/display/DynamicIslandView.h"
#include "ui/display/QuilbyView.h"

using namespace Qt::StringLiterals;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts the island's paint events and checks each stays within the mascot's widget.
class PaintWatch final : public QObject
{
public:
    explicit PaintWatch(const QuilbyView& mascot) : m_mascot(mascot) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_counting && event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            const QRect painted =
                static_cast<QPaintEvent*>(event)->rect().translated(widget->mapTo(widget->window(), QPoint(0, 0)));
            const QRect mascot =
                m_mascot.geometry().translated(m_mascot.parentWidget()->mapTo(m_mascot.window(), QPoint(0, 0)));
            ++paints;
            if (!mascot.contains(painted))
                ++outside;
            largest = std::max(largest, painted.width() * painted.height());
        }
        return false;
    }

    void start() { m_counting = true; }

    int paints = 0;
    int outside = 0;
    int largest = 0;

private:
    const QuilbyView& m_mascot;
    bool m_counting = false;
};

} // namespace

int main(int argc, char* argv[])
{
    bool onSway = false;
    for (int i = 1; i < argc; ++i)
        onSway = onSway || qstrcmp(argv[i], "--sway") == 0;
    std::unique_ptr<SwaySession> sway;
    if (onSway) {
        sway = std::make_unique<SwaySession>();
        if (!sway->isRunning()) {
            std::fprintf(stderr, "bench_island_idle: %s\n", qPrintable(sway->failure()));
            return 1;
        }
        qputenv("WAYLAND_DISPLAY", QFile::encodeName(sway->waylandSocket()));
        qputenv("QT_QPA_PLATFORM", "wayland");
        qunsetenv("DISPLAY");
    }
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool lookAround = arguments.contains(u"--look-around"_s);
    int seconds = 60;
    for (const QString& argument : arguments.mid(1)) {
        bool ok = false;
        if (const int value = argument.toInt(&ok); ok && value > 0)
            seconds = value;
    }

    // The island as the application shows it: a real clock, the store's own idle
    // looking-around, and the mascot's breathing and blinking.
    QtScheduler scheduler;
    FakePlatform platform;
    FocusSessionStore store(scheduler, platform, std::make_unique<FakeJudge>());
    // The mascot moves whatever the desktop says: moving is what is measured.
    AnimationClock clock(scheduler, [] { return false; });
    std::unique_ptr<WlrootsPlatform> wlroots;
    if (sway)
        wlroots = std::make_unique<WlrootsPlatform>(std::make_unique<WaylandConnection>());
    DynamicIslandPanelController island(store, clock, wlroots.get());
    island.show();

    PaintWatch watch(island.view().mascot());
    island.view().installEventFilter(&watch);
    island.view().mascot().installEventFilter(&watch);
    island.panel().installEventFilter(&watch);

    double cpuStart = 0;
    quint64 wakesStart = 0;
    QElapsedTimer wall;
    // Warm up first: the window maps, fonts load, the store starts looking around.
    QTimer::singleShot(3000, &app, [&] {
        if (!lookAround)
            store.setLookingAround(false);
        cpuStart = cpuSeconds();
        wakesStart = clock.wakeCount();
        wall.start();
        watch.start();
        QTimer::singleShot(seconds * 1000, &app, [&] {
            const double cpu = cpuSeconds() - cpuStart;
            const double elapsed = double(wall.elapsed()) / 1000;
            const quint64 wakes = clock.wakeCount() - wakesStart;
            std::printf("island idle on %s for %.1f s\n",
                        sway ? "sway (layer surface)" : qPrintable(QGuiApplication::platformName()), elapsed);
            std::printf("  CPU            %.3f s = %.2f %% of one core (goal <= 0.5 %%)\n", cpu, 100 * cpu / elapsed);
            std::printf("  clock wakes    %llu (%.1f per second)\n", static_cast<unsigned long long>(wakes),
                        double(wakes) / elapsed);
            std::printf("  paint events   %d (%.1f per second)\n", watch.paints, double(watch.paints) / elapsed);
            std::printf("  largest paint  %d square points; outside the mascot's %dx%d rectangle: %d\n", watch.largest,
                        island.view().mascot().width(), island.view().mascot().height(), watch.outside);
            std::printf("  looking around %s\n", store.isLookingAround() ? "yes" : "no");
            QCoreApplication::quit();
        });
    });
    return QApplication::exec();
}
