// Quilby's island and panels on a real headless sway: drawn on the compositor's layers by
// our own connection, where they belong, with clicks and typing from a virtual pointer and
// keyboard, while the application the user is in keeps the focus.

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "FakeJudge.h"
#include "SwaySession.h"
#include "VirtualInput.h"
#include "WaylandFixtureWindow.h"
#include "XdgSandbox.h"
#include "core/FocusSessionStore.h"
#include "core/QtScheduler.h"
#include "platform/linux/wayland/LayerSurfaces.h"
#include "platform/linux/wayland/WaylandConnection.h"
#include "platform/linux/wayland/WlrootsPlatform.h"
#include "ui/animation/AnimationClock.h"
#include "ui/dialogs/AppApprovalModalView.h"
#include "ui/dialogs/AppApprovalPanelController.h"
#include "ui/dialogs/SessionRecapPanelController.h"
#include "ui/dialogs/SessionRecapView.h"
#include "ui/dialogs/StickyNotePanelController.h"
#include "ui/display/DynamicIslandPanelController.h"
#include "ui/display/DynamicIslandView.h"
#include "ui/kit/FloatingPanel.h"
#include "ui/kit/PaintedButton.h"
#include "ui/kit/PlainTextField.h"
#include <linux/input-event-codes.h>

using namespace Qt::StringLiterals;

namespace {

// This is a ceiling in milliseconds, not a delay. The QTRY macros and qWaitFor return as soon as
// their condition holds, so a large value costs time only when a check is about to fail.
constexpr int waitMs = 10000;
const QRect screen(0, 0, SwaySession::width, SwaySession::height);

// Where two pictures of the screen differ.
QRect changedArea(const QImage& before, const QImage& after)
{
    // Pictures of different sizes count as having no difference, because the loop indexes both
    // with the size of the first. A null image has size 0x0 and ends up here too, so a caller that
    // waits for a change simply keeps polling.
    if (before.size() != after.size())
        return {};
    // Starts as a null rectangle, and uniting that with a pixel gives just the pixel. The result
    // is a bounding box: pixels differing at (2,3) and (5,4) give a 4x2 rectangle at (2,3),
    // unchanged pixels in between included.
    QRect area;
    for (int y = 0; y < before.height(); ++y) {
        // Reading a row as QRgb needs 32 bits per pixel, which is why both pictures are converted
        // to Format_RGB32 before they get here.
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < before.width(); ++x) {
            if (a[x] != b[x])
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

} // namespace

// The slots share one platform, store, clock, user application and input device, all built in
// initTestCase. Each slot builds its own panel and compares the screen with the one picture in
// m_desktop, so a surface left on the screen would count as drawn in the next slot. That is why
// each test hides what it showed and undoes the store state that could disturb its successors.
class TestWlrootsSurfaces final : public QObject
{
    Q_OBJECT

public:
    TestWlrootsSurfaces(XdgSandbox& sandbox, SwaySession& sway) : m_sandbox(sandbox), m_sway(sway) {}

private:
    XdgSandbox& m_sandbox;
    SwaySession& m_sway;
    // Declaration order matters here: members are destroyed from the bottom up, so the store and
    // the clock go before the platform and the scheduler they were built on.
    QtScheduler m_scheduler;
    std::unique_ptr<WlrootsPlatform> m_platform;
    std::unique_ptr<FocusSessionStore> m_store;
    std::unique_ptr<AnimationClock> m_clock;
    std::unique_ptr<WaylandFixtureWindow> m_userApp;
    std::unique_ptr<VirtualInput> m_input;
    // The screen with only the user's application on it, taken once at the end of initTestCase. It
    // has to stay in the same pixel format as the screenshots in drawnArea.
    QImage m_desktop;

    // With nothing in front this gives an empty ID, so a comparison with an expected application
    // fails normally instead of reading an empty optional.
    [[nodiscard]] QString frontBundleID() const
    {
        return m_platform->frontmostApplication().value_or(FrontmostApplication{}).bundleID;
    }

    // A widget without a host counts as unmapped, so a check for !isMapped proves something only
    // after the same widget has been seen mapped.
    [[nodiscard]] bool isMapped(QWidget& widget) const
    {
        const LayerSurfaceHost* host = m_platform->layerSurfaces().hostOf(widget);
        return host && host->isMapped();
    }

    // What the screen shows beyond the user's application, once it has settled.
    [[nodiscard]] QRect drawnArea()
    {
        QRect area;
        // The wait ends at the first screenshot that differs from m_desktop, and qWaitFor keeps
        // handling events between tries so that the panels can draw. Its verdict can be dropped:
        // on a timeout the area stays empty, and an empty rectangle fails the callers' checks.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                const QImage shot = m_sway.screenshot().convertToFormat(QImage::Format_RGB32);
                area = changedArea(m_desktop, shot);
                return !area.isEmpty();
            },
            waitMs));
        return area;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // When a check in initTestCase fails, Qt Test skips the test slots, so none of them has to
        // cope with a missing compositor or a half-built fixture.
        QVERIFY2(m_sway.isRunning(), qPrintable(m_sway.failure()));
        // The entry's base name, writer, is the same string that the fixture window is created
        // with below and that frontBundleID is expected to return.
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"writer.desktop"_s,
                             "[Desktop Entry]\nType=Application\nName=Writer\nExec=true\n");
        auto connection = std::make_unique<WaylandConnection>(QFile::encodeName(m_sway.waylandSocket()));
        // The platform takes over the connection, and the local pointer is null from here on.
        m_platform = std::make_unique<WlrootsPlatform>(std::move(connection));
        QVERIFY(m_platform->layerSurfaces().isAvailable());
        m_store = std::make_unique<FocusSessionStore>(m_scheduler, *m_platform, std::make_unique<FakeJudge>());
        m_clock = std::make_unique<AnimationClock>(m_scheduler);
        m_input = std::make_unique<VirtualInput>(QFile::encodeName(m_sway.waylandSocket()), screen.size());
        QVERIFY(m_input->isReady());
        // The pointer rests away from where Quilby draws.
        m_input->moveTo(QPoint(100, 700));

        // The user works in a full-screen application; Quilby's windows appear over it.
        m_userApp = std::make_unique<WaylandFixtureWindow>(m_sway, u"writer"_s, u"Draft"_s);
        QVERIFY(m_userApp->isReady());
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"writer"_s, waitMs);
        // Being in front does not mean the window has finished drawing. A baseline taken too early
        // would make the application's own late pixels look like Quilby's in every later
        // comparison.
        QTest::qWait(200);
        m_desktop = m_sway.screenshot().convertToFormat(QImage::Format_RGB32);
        // The tests use screenshot pixels as screen coordinates, and changedArea reports nothing
        // when sizes differ, so a baseline of another size would make the later checks
        // meaningless.
        QCOMPARE(m_desktop.size(), screen.size());
    }

    void theIslandFloatsAtTheTopWithoutTakingTheFocus()
    {
        int taps = 0;
        DynamicIslandPanelController island(*m_store, *m_clock, m_platform.get());
        connect(&island, &DynamicIslandPanelController::quilbyTapped, this, [&taps] { ++taps; });
        island.show();
        QTRY_VERIFY_WITH_TIMEOUT(isMapped(island.panel()), waitMs);

        const QRect frame = island.frameFor(screen);
        const QRect drawn = drawnArea();
        // The drawn area may be smaller than the frame, since a pixel that leaves the desktop's
        // colour unchanged is not counted. The test therefore asks that nothing is drawn outside
        // the frame and that the drawing reaches its centre.
        QVERIFY2(
            frame.contains(drawn) && drawn.contains(frame.center()),
            qPrintable(u"drawn %1,%2 %3x%4"_s.arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));
        QCOMPARE(frontBundleID(), u"writer"_s);

        // A click on Quilby reaches the view through our own pointer, and the user's
        // application stays in front.
        m_input->click(frame.center());
        QTRY_COMPARE_WITH_TIMEOUT(taps, 1, waitMs);
        QCOMPARE(frontBundleID(), u"writer"_s);
        m_input->moveTo(QPoint(100, 700));

        // Growing into a pill resizes the surface, still centred below the top.
        m_store->setIslandExpanded(true);
        // The store is changed first, then the panel is repositioned and the frame read, so that
        // expanded describes the pill and not the small island.
        island.reposition();
        const QRect expanded = island.frameFor(screen);
        // The new size takes a while to reach the screen, and drawnArea is satisfied by the old
        // island too, so the width is polled until it exceeds the collapsed frame.
        QTRY_VERIFY_WITH_TIMEOUT(drawnArea().width() > frame.width(), waitMs);
        QVERIFY(expanded.contains(drawnArea()));
        m_store->setIslandExpanded(false);

        island.panel().hide();
        QTRY_VERIFY_WITH_TIMEOUT(!isMapped(island.panel()), waitMs);
    }

    void theApprovalPanelTakesTheKeyboardForTheReason()
    {
        m_store->setPrimaryAppName(u"Writer"_s);
        m_store->setPrimaryAppBundleID(u"writer"_s);
        m_store->requestAppApproval(u"Detour"_s, u"detour"_s);
        AppApprovalPanelController approval(*m_store, *m_clock, m_platform.get());
        approval.setVisible(true);
        QTRY_VERIFY_WITH_TIMEOUT(isMapped(approval.panel()), waitMs);

        // Centred, just below the top, as on X11.
        const QRect drawn = drawnArea();
        const QSize size = approval.panel().size();
        // centredBelowTop takes the gap and returns a placement function, which is then called
        // with the screen and the panel's size to get the top left corner.
        const QPoint expected = FloatingPanel::centredBelowTop(AppApprovalPanelController::gapBelowTop)(screen, size);
        QVERIFY2(
            QRect(expected, size).contains(drawn) && drawn.contains(QRect(expected, size).center()),
            qPrintable(u"drawn %1,%2 %3x%4"_s.arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));

        AppApprovalModalView& view = approval.view();
        // Virtual keys go to whatever holds the keyboard when they are pressed, so typing has to
        // wait until the reason field has the focus.
        QTRY_VERIFY_WITH_TIMEOUT(view.isInputFocused(), waitMs);
        // The capitals and the exclamation mark also exercise shifted keys, and the backspace that
        // follows removes exactly that last mark.
        m_input->type(u"Read the style guide, v2!"_s);
        QTRY_COMPARE_WITH_TIMEOUT(view.reasonField().text(), u"Read the style guide, v2!"_s, waitMs);
        m_input->pressKey(KEY_BACKSPACE);
        QTRY_COMPARE_WITH_TIMEOUT(view.reasonField().text(), u"Read the style guide, v2"_s, waitMs);

        approval.setVisible(false);
        QTRY_VERIFY_WITH_TIMEOUT(!isMapped(approval.panel()), waitMs);
        // The store outlives this test, so the pending request is withdrawn here.
        m_store->cancelAppApproval();
    }

    void theStickyNoteSitsInTheCornerAndNeverTakesTheKeyboard()
    {
        m_store->setTempAppName(u"Detour"_s);
        m_store->setTempAppBundleID(u"detour"_s);
        m_store->setTempReason(u"Check the docs"_s);
        StickyNotePanelController note(*m_store, *m_clock, m_platform.get());
        note.setVisible(true);
        QTRY_VERIFY_WITH_TIMEOUT(isMapped(note.panel()), waitMs);

        const QSize size = note.panel().size();
        const QRect expected(StickyNotePanelController::placement()(screen, size), size);
        const QRect drawn = drawnArea();
        QVERIFY2(
            expected.contains(drawn) && drawn.contains(expected.center()),
            qPrintable(u"drawn %1,%2 %3x%4"_s.arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));
        // Typing still goes to the user's application.
        QSignalSpy activated(m_platform.get(), &Platform::applicationActivated);
        m_input->type(u"x"_s);
        // There is no event to wait for when nothing should happen, so a short fixed pause gives a
        // wrong activation time to show up. The spy is created just before the key is typed and so
        // misses earlier activations.
        QTest::qWait(100);
        QCOMPARE(frontBundleID(), u"writer"_s);
        QVERIFY(activated.isEmpty());
        note.setVisible(false);
    }

    // The recap takes the keyboard, as the approval panel does: Escape puts it away, and
    // so does its Done button.
    void theRecapIsCentredAndAnswersKeysAndClicks()
    {
        SessionRecapPanelController recap(*m_store, *m_clock, m_platform.get());
        // The test wires the store to the panel itself. Ending a sprint then shows the recap, and
        // when Escape or Done clears the store's flag the panel follows, which is why the flag is
        // checked before the surface.
        connect(m_store.get(), &FocusSessionStore::recapVisibilityChanged, &recap,
                &SessionRecapPanelController::setVisible);
        // A failed QVERIFY in here returns from the lambda only, not from the test; the check for
        // a mapped panel after each call covers that case.
        const auto finishASprint = [this] {
            m_store->setGoal(u"Chapter 3, the part with the storm"_s);
            m_store->startSession();
            m_store->endSessionWithRecap(true);
            QVERIFY(m_store->isRecapVisible());
        };
        finishASprint();
        QTRY_VERIFY_WITH_TIMEOUT(isMapped(recap.panel()), waitMs);

        const QSize size = recap.panel().size();
        const QRect expected(FloatingPanel::centredBelowTop(SessionRecapPanelController::gapBelowTop)(screen, size),
                             size);
        const QRect drawn = drawnArea();
        QVERIFY2(
            expected.contains(drawn) && drawn.contains(expected.center()),
            qPrintable(u"drawn %1,%2 %3x%4"_s.arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));

        m_input->pressKey(KEY_ESC);
        QTRY_VERIFY_WITH_TIMEOUT(!m_store->isRecapVisible(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!isMapped(recap.panel()), waitMs);

        finishASprint();
        QTRY_VERIFY_WITH_TIMEOUT(isMapped(recap.panel()), waitMs);
        const PaintedButton& done = recap.view().doneButton();
        // The button's centre is mapped to panel coordinates and then shifted by the panel's
        // position, because the virtual pointer works in screen coordinates.
        m_input->click(recap.panel().pos() + done.mapTo(&recap.panel(), done.rect().center()));
        m_input->moveTo(QPoint(100, 700));
        QTRY_VERIFY_WITH_TIMEOUT(!m_store->isRecapVisible(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!isMapped(recap.panel()), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"writer"_s, waitMs);
        m_store->resetSession();
    }

    // The popover has the keyboard while shown, and goes away as soon as the user turns to
    // anything else: Escape, or a click on another window; a click inside it stays inside.
    void thePopoverGoesAwayWhenTheUserTurnsElsewhere()
    {
        QWidget popover(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        popover.setFixedSize(300, 200);
        popover.setAutoFillBackground(true);
        // A solid, filled background makes the popover differ from the desktop right up to its
        // edges, which the exact comparison of the drawn rectangle below depends on.
        popover.setPalette(QPalette(Qt::darkMagenta));
        // The button is a child of the popover and is deleted with it when the popover leaves
        // scope.
        auto* button = new QPushButton(u"Lock In"_s, &popover);
        button->setGeometry(50, 80, 200, 40);
        int pressed = 0;
        connect(button, &QPushButton::clicked, this, [&pressed] { ++pressed; });
        // Hosting comes before the first show, and the same hosted widget is then shown three
        // times.
        QVERIFY(m_platform->hostFloatingWindow(popover, WindowSystemHints::FloatingWindow::popover));
        const QPoint place(490, 60);

        const auto showPopover = [&] {
            popover.move(place);
            popover.show();
            QTRY_VERIFY_WITH_TIMEOUT(isMapped(popover), waitMs);
        };
        showPopover();
        const QRect drawn = drawnArea();
        QVERIFY2(
            drawn == QRect(place, popover.size()),
            qPrintable(u"drawn %1,%2 %3x%4"_s.arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));

        // The button's centre is (149,99) inside the popover, so with the popover at (490,60) the
        // click lands at (639,159) on the screen.
        m_input->click(place + button->geometry().center());
        QTRY_COMPARE_WITH_TIMEOUT(pressed, 1, waitMs);
        QVERIFY(popover.isVisible());
        m_input->pressKey(KEY_ESC);
        QTRY_VERIFY_WITH_TIMEOUT(!popover.isVisible(), waitMs);

        showPopover();
        // The popover covers x 490 to 789 and y 60 to 259, so this point is outside it and the
        // click belongs to the user's application. The count checked below shows that the button
        // did not get it.
        m_input->click(QPoint(100, 700));
        QTRY_VERIFY_WITH_TIMEOUT(!popover.isVisible(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!isMapped(popover), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"writer"_s, waitMs);
        QCOMPARE(pressed, 1);

        // Shown again right away, it stays until the user turns away again.
        showPopover();
        QTest::qWait(200);
        QVERIFY(popover.isVisible());
        m_input->pressKey(KEY_ESC);
        QTRY_VERIFY_WITH_TIMEOUT(!popover.isVisible(), waitMs);
    }
};

int main(int argc, char** argv)
{
    XdgSandbox sandbox;
    SwaySession sway;
    // Quilby draws its ordinary windows through Qt on the same compositor, as it would in
    // a sway session.
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(sway.waylandSocket()));
    // QApplication picks its platform plugin while it is being constructed, so the compositor must
    // be up and these variables set before that. DISPLAY is removed so that no X server is found
    // through it.
    qputenv("QT_QPA_PLATFORM", "wayland");
    qunsetenv("DISPLAY");
    QApplication app(argc, argv);
    // The test is declared last and so destroyed first, while the application, the compositor and
    // the sandbox it uses still exist.
    TestWlrootsSurfaces test(sandbox, sway);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wlroots_surfaces.moc"
