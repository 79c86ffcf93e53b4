// Quilby's island and panels on a real headless GNOME Shell: ordinary Wayland windows of
// this program that Quilby's extension keeps above the others where Quilby placed them
// (below the shell's top bar), the island never taking the keyboard from the application
// the user is in, the approval panel taking it for the reason.

#include <QApplication>
#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "FakeJudge.h"
#include "GnomeShellSession.h"
#include "WaylandFixtureWindow.h"
#include "XdgSandbox.h"
#include "core/FocusSessionStore.h"
#include "core/QtScheduler.h"
#include "platform/linux/gnome/GnomeShellPlatform.h"
#include "ui/animation/AnimationClock.h"
#include "ui/dialogs/AppApprovalModalView.h"
#include "ui/dialogs/AppApprovalPanelController.h"
#include "ui/dialogs/StickyNotePanelController.h"
#include "ui/display/DynamicIslandPanelController.h"
#include "ui/kit/FloatingPanel.h"
#include "ui/kit/PlainTextField.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int waitMs = 10000;
const QRect screen(0, 0, GnomeShellSession::width, GnomeShellSession::height);

// The user's application paints itself in this colour.
constexpr QRgb userColour = qRgb(0x33, 0x66, 0xcc);

// Where the screen now shows something other than the bare desktop or the user's
// application. Which of those two shows does not count: on a busy machine GNOME Shell 43
// may hand the maximised application its earlier, smaller size for a moment.
QRect drawnOver(const QImage& desktop, const QImage& now)
{
    if (desktop.size() != now.size())
        return {};
    QRect area;
    for (int y = 0; y < desktop.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(desktop.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(now.constScanLine(y));
        for (int x = 0; x < desktop.width(); ++x) {
            if (b[x] != a[x] && b[x] != userColour)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

QString describe(const QRect& rect)
{
    return u"%1,%2 %3x%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

class TestGnomeShellSurfaces final : public QObject
{
    Q_OBJECT

public:
    TestGnomeShellSurfaces(XdgSandbox& sandbox, GnomeShellSession& shell) : m_sandbox(sandbox), m_shell(shell) {}

private:
    XdgSandbox& m_sandbox;
    GnomeShellSession& m_shell;
    QtScheduler m_scheduler;
    std::unique_ptr<GnomeShellPlatform> m_platform;
    std::unique_ptr<FocusSessionStore> m_store;
    std::unique_ptr<AnimationClock> m_clock;
    std::unique_ptr<WaylandFixtureWindow> m_userApp;
    QImage m_desktop;
    int m_barHeight = 0;

    [[nodiscard]] QString frontBundleID() const
    {
        return m_platform->frontmostApplication().value_or(FrontmostApplication{}).bundleID;
    }

    [[nodiscard]] QImage screenshot() { return m_shell.screenshot().convertToFormat(QImage::Format_RGB32); }

    // What the screen shows now beyond the desktop and the user's application, below the
    // shell's top bar (which names the application in front and tells the time).
    [[nodiscard]] QRect changedNow()
    {
        const QRect below(0, m_barHeight, screen.width(), screen.height() - m_barHeight);
        return drawnOver(m_desktop.copy(below), screenshot().copy(below)).translated(below.topLeft());
    }

    // The same, once it has settled where it is told to be.
    [[nodiscard]] QRect drawnArea(const std::function<bool(const QRect&)>& settled)
    {
        QRect area;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                area = changedNow();
                return !area.isEmpty() && settled(area);
            },
            waitMs));
        return area;
    }

    // Whether area is what Quilby drew in frame, moved below the shell's top bar.
    [[nodiscard]] bool belowTheBar(const QRect& area, const QRect& frame) const
    {
        const QRect placed = frame.translated(0, m_barHeight);
        return placed.contains(area) && area.contains(placed.center());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_shell.isRunning(), qPrintable(m_shell.failure()));
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"writer.desktop"_s,
                             "[Desktop Entry]\nType=Application\nName=Writer\nExec=true\n");
        m_platform = std::make_unique<GnomeShellPlatform>(QDBusConnection::sessionBus());
        const std::optional<QString> failure = m_platform->start(std::chrono::seconds(5));
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        m_store = std::make_unique<FocusSessionStore>(m_scheduler, *m_platform, std::make_unique<FakeJudge>());
        m_clock = std::make_unique<AnimationClock>(m_scheduler);

        // The bare desktop, once two pictures agree.
        QImage previous;
        const bool settled = QTest::qWaitFor(
            [&] {
                const QImage shot = screenshot();
                const bool same = shot.size() == screen.size() && shot == previous;
                previous = shot;
                return same;
            },
            waitMs);
        QVERIFY2(settled, "the desktop did not settle");
        m_desktop = previous;
        // The shell's top bar, of one colour where it shows no text.
        while (m_barHeight < 100 && m_desktop.pixel(1100, m_barHeight) == m_desktop.pixel(1100, 0))
            ++m_barHeight;

        // The user works in an application that fills the screen; Quilby's windows appear
        // over it.
        m_userApp = std::make_unique<WaylandFixtureWindow>(m_shell.waylandSocket(), u"writer"_s, u"Draft"_s);
        QVERIFY(m_userApp->isReady());
        m_userApp->send("maximize");
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"writer"_s, waitMs);
        const bool filled = QTest::qWaitFor(
            [&] {
                const QImage shot = screenshot();
                return shot.size() == screen.size() && shot.pixel(640, 400) == userColour &&
                       shot.pixel(10, screen.height() - 10) == userColour &&
                       shot.pixel(screen.width() - 10, screen.height() - 10) == userColour;
            },
            waitMs);
        QVERIFY2(filled, "the user's application did not fill the screen");
        QVERIFY2(m_barHeight > 0 && m_barHeight < 100, qPrintable(QString::number(m_barHeight)));
    }

    void theIslandIsPinnedAboveWithoutTakingTheFocus()
    {
        QSignalSpy activated(m_platform.get(), &Platform::applicationActivated);
        DynamicIslandPanelController island(*m_store, *m_clock, m_platform.get());
        island.show();
        const QRect frame = island.frameFor(screen);
        const QRect drawn = drawnArea([&](const QRect& area) { return belowTheBar(area, frame); });
        QVERIFY2(belowTheBar(drawn, frame),
                 qPrintable(u"drawn "_s + describe(drawn) + u", placed "_s + describe(frame)));
        QVERIFY(!island.panel().windowHandle()->isActive());
        QCOMPARE(frontBundleID(), u"writer"_s);

        // The user's application, brought forward, stays beneath it.
        QVERIFY(m_platform->activateRunningApplication(u"writer"_s));
        QTest::qWait(300);
        const QRect still = drawnArea([&](const QRect& area) { return belowTheBar(area, frame); });
        QVERIFY2(belowTheBar(still, frame), qPrintable(describe(still)));

        // Growing into a pill places it again, still centred below the bar.
        m_store->setIslandExpanded(true);
        island.reposition();
        const QRect expanded = island.frameFor(screen);
        const QRect wide = drawnArea([&](const QRect& area) { return belowTheBar(area, expanded); });
        QVERIFY2(belowTheBar(wide, expanded), qPrintable(describe(wide)));
        m_store->setIslandExpanded(false);

        // Shown again, it is a new window to the shell, pinned again.
        island.panel().hide();
        QTRY_VERIFY_WITH_TIMEOUT(changedNow().isEmpty(), waitMs);
        island.show();
        const QRect again = drawnArea([&](const QRect& area) { return belowTheBar(area, frame); });
        QVERIFY2(belowTheBar(again, frame), qPrintable(describe(again)));

        QCOMPARE(frontBundleID(), u"writer"_s);
        QVERIFY(activated.isEmpty());
        island.panel().hide();
    }

    void theApprovalPanelTakesTheKeyboardForTheReason()
    {
        m_store->setPrimaryAppName(u"Writer"_s);
        m_store->setPrimaryAppBundleID(u"writer"_s);
        m_store->requestAppApproval(u"Detour"_s, u"detour"_s);
        AppApprovalPanelController approval(*m_store, *m_clock, m_platform.get());
        approval.setVisible(true);

        const QSize size = approval.panel().size();
        const QRect frame(FloatingPanel::centredBelowTop(AppApprovalPanelController::gapBelowTop)(screen, size), size);
        const QRect drawn = drawnArea([&](const QRect& area) { return belowTheBar(area, frame); });
        QVERIFY2(belowTheBar(drawn, frame),
                 qPrintable(u"drawn "_s + describe(drawn) + u", placed "_s + describe(frame)));

        // The shell hands it the keyboard, though the user was in another application.
        AppApprovalModalView& view = approval.view();
        QTRY_VERIFY_WITH_TIMEOUT(approval.panel().windowHandle()->isActive(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(view.isInputFocused(), waitMs);
        // Quilby's own window in front is no application switch.
        QCOMPARE(frontBundleID(), QString());
        QCOMPARE(m_store->activeAppBundleID(), QString());

        approval.setVisible(false);
        m_store->cancelAppApproval();
    }

    void theStickyNoteSitsInTheCornerWithoutTakingTheKeyboardAsItAppears()
    {
        QVERIFY(m_platform->activateRunningApplication(u"writer"_s));
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"writer"_s, waitMs);
        m_store->setTempAppName(u"Detour"_s);
        m_store->setTempAppBundleID(u"detour"_s);
        m_store->setTempReason(u"Check the docs"_s);
        StickyNotePanelController note(*m_store, *m_clock, m_platform.get());
        note.setVisible(true);

        const QSize size = note.panel().size();
        const QRect frame(StickyNotePanelController::placement()(screen, size), size);
        const QRect drawn = drawnArea([&](const QRect& area) { return belowTheBar(area, frame); });
        QVERIFY2(belowTheBar(drawn, frame),
                 qPrintable(u"drawn "_s + describe(drawn) + u", placed "_s + describe(frame)));
        QVERIFY(!note.panel().windowHandle()->isActive());
        QCOMPARE(frontBundleID(), u"writer"_s);
        note.setVisible(false);
    }
};

int main(int argc, char** argv)
{
    XdgSandbox sandbox;
    // The shell comes first: Quilby's windows go to it through Qt, as in a GNOME session.
    GnomeShellSession shell;
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(shell.waylandSocket()));
    qputenv("QT_QPA_PLATFORM", "wayland");
    // Quilby keeps the places it gives its windows, as it does in a GNOME session.
    qputenv("QT_WAYLAND_DISABLE_FIXED_POSITIONS", "1");
    // The user's application has no title bar of its own, whose look changes with the focus.
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    qunsetenv("DISPLAY");
    QApplication app(argc, argv);
    TestGnomeShellSurfaces test(sandbox, shell);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gnome_shell_surfaces.moc"
