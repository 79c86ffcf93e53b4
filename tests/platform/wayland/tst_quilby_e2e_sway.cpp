// Quilby as a whole on a real headless sway: the shell built by AppDelegate with the
// platform the session offers (the wlroots backend), Qt on its Wayland platform, real
// windows of two other applications, and every click and key from the compositor's own
// virtual pointer and keyboard. The flow is the X11 one, from locking in to checking the
// sticky note off, and each way of declining a detour.

#include <QApplication>
#include <QTest>

#include "SandboxServices.h"
#include "SwaySession.h"
#include "VirtualInput.h"
#include "WaylandFixtureWindow.h"
#include "XdgSandbox.h"
#include "app/AppDelegate.h"
#include "core/FocusSessionStore.h"
#include "core/ProductInfo.h"
#include "core/QtScheduler.h"
#include "platform/linux/PlatformFactory.h"
#include "platform/linux/wayland/LayerSurfaces.h"
#include "platform/linux/wayland/WlrootsPlatform.h"
#include "ui/dialogs/AppApprovalModalView.h"
#include "ui/dialogs/AppApprovalPanelController.h"
#include "ui/dialogs/SessionRecapPanelController.h"
#include "ui/dialogs/StickyNotePanelController.h"
#include "ui/dialogs/StickyNoteView.h"
#include "ui/display/DynamicIslandPanelController.h"
#include "ui/kit/FloatingPanel.h"
#include "ui/kit/PaintedButton.h"
#include "ui/kit/PlainTextField.h"
#include <linux/input-event-codes.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int waitMs = 10000;
// Where the pointer rests between clicks: over the user's windows, away from Quilby's.
constexpr QPoint restingPlace(100, 700);

QByteArray entry(const QByteArray& name)
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n";
}

// Where a widget inside one of Quilby's floating windows is on the screen: those windows
// are placed by their position, which the compositor follows.
QPoint centreOnScreen(const QWidget& widget)
{
    return widget.window()->pos() + widget.mapTo(widget.window(), widget.rect().center());
}

} // namespace

class TestQuilbyOnSway final : public QObject
{
    Q_OBJECT

public:
    TestQuilbyOnSway(XdgSandbox& sandbox, SwaySession& sway) : m_sandbox(sandbox), m_sway(sway) {}

private:
    XdgSandbox& m_sandbox;
    SwaySession& m_sway;
    QtScheduler m_scheduler;
    std::unique_ptr<DesktopBackend> m_platform;
    // The user's hand on the desktop: a second connection that brings windows forward.
    std::unique_ptr<DesktopBackend> m_otherDesktopUser;
    std::unique_ptr<VirtualInput> m_input;
    SandboxServices m_services{m_sandbox};
    std::unique_ptr<AppDelegate> m_delegate;

    [[nodiscard]] QString frontmostBundleID() const
    {
        return m_otherDesktopUser->frontmostApplication().value_or(FrontmostApplication{}).bundleID;
    }

    [[nodiscard]] bool isOnLayer(QWidget& widget) const
    {
        const LayerSurfaceHost* host = static_cast<WlrootsPlatform&>(*m_platform).layerSurfaces().hostOf(widget);
        return host && host->isMapped();
    }

    void click(const QWidget& widget)
    {
        m_input->click(centreOnScreen(widget));
        m_input->moveTo(restingPlace);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_sway.isRunning(), qPrintable(m_sway.failure()));
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"primary.desktop"_s, entry("Writer"));
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"detour.desktop"_s, entry("Detour"));
        m_platform = createPlatform();
        QCOMPARE(m_platform->name(), u"wlroots"_s);
        m_otherDesktopUser = createPlatform();
        m_input = std::make_unique<VirtualInput>(QFile::encodeName(m_sway.waylandSocket()),
                                                 QSize(SwaySession::width, SwaySession::height));
        QVERIFY(m_input->isReady());
        m_input->moveTo(restingPlace);
        m_delegate = std::make_unique<AppDelegate>(m_services.forDesktop(m_scheduler, *m_platform));
    }

    void cleanupTestCase() { m_delegate.reset(); }

    // The island and then the popover under it, drawn on the compositor's layers, never as
    // windows; the panels wait until the store opens them.
    void launchShowsTheIslandThenThePopover()
    {
        m_delegate->applicationDidFinishLaunching();
        QTRY_VERIFY_WITH_TIMEOUT(isOnLayer(m_delegate->dynamicIslandController()->panel()), waitMs);
        QVERIFY(!m_delegate->popover()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(isOnLayer(*m_delegate->popover()), waitMs);
        const QRect island = m_delegate->dynamicIslandController()->panel().geometry();
        const QRect popover = m_delegate->popover()->geometry();
        QVERIFY2(
            popover.top() > island.bottom() && qAbs(popover.center().x() - island.center().x()) <= 1,
            qPrintable(
                u"island %1,%2, popover %3,%4"_s.arg(island.x()).arg(island.y()).arg(popover.x()).arg(popover.y())));
        for (QWidget* panel : {static_cast<QWidget*>(&m_delegate->approvalPanelController()->panel()),
                               static_cast<QWidget*>(&m_delegate->stickyNoteController()->panel()),
                               static_cast<QWidget*>(&m_delegate->recapPanelController()->panel())}) {
            QVERIFY2(!panel->isVisible() && !isOnLayer(*panel), qPrintable(panel->objectName()));
        }
        QVERIFY(!m_sway.tree().contains(R"("app_id": "app.quilby.Quilby")"));
    }

    void detourFromLockInToCheckOff()
    {
        WaylandFixtureWindow primary(m_sway, u"primary"_s, u"Chapter 3"_s);
        WaylandFixtureWindow detour(m_sway, u"detour"_s, u"Docs"_s);
        QVERIFY(primary.isReady() && detour.isReady());

        FocusSessionStore& store = m_delegate->store();
        // The newest window has the focus, and the popover gave way to it.
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"detour"_s, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_delegate->popover()->isVisible(), waitMs);
        chooseWriter(m_delegate->store());

        // Lock in from the popover's button: the session starts, the popover steps aside
        // with the keyboard it held, and the primary comes forward.
        m_delegate->showPopover();
        QTRY_VERIFY_WITH_TIMEOUT(isOnLayer(*m_delegate->popover()), waitMs);
        auto* lockInButton = m_delegate->popover()->findChild<QWidget*>(u"lockInButton"_s);
        QVERIFY(lockInButton && lockInButton->isVisible());
        click(*lockInButton);
        QTRY_VERIFY_WITH_TIMEOUT(store.sessionActive(), waitMs);
        QVERIFY(!m_delegate->popover()->isVisible() && !isOnLayer(*m_delegate->popover()));
        QTRY_COMPARE_WITH_TIMEOUT(frontmostBundleID(), u"primary"_s, waitMs);

        // The user brings the detour forward: Quilby asks why, on a panel with the keyboard.
        QVERIFY(m_otherDesktopUser->activateRunningApplication(u"detour"_s));
        const FloatingPanel& approvalPanel = m_delegate->approvalPanelController()->panel();
        QTRY_VERIFY_WITH_TIMEOUT(approvalPanel.isVisible(), waitMs);
        QCOMPARE(store.pendingAppName(), u"Detour"_s);
        AppApprovalModalView& approval = m_delegate->approvalPanelController()->view();
        QTRY_VERIFY_WITH_TIMEOUT(approval.isInputFocused(), waitMs);

        // A reason typed on the keyboard and Return, judged by local rules: approved,
        // pinned, and the detour in front.
        m_input->type(u"read the style guide"_s);
        QTRY_COMPARE_WITH_TIMEOUT(approval.reasonField().text(), u"read the style guide"_s, waitMs);
        m_input->pressKey(KEY_ENTER);
        QTRY_VERIFY_WITH_TIMEOUT(isOnLayer(m_delegate->stickyNoteController()->panel()), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!approvalPanel.isVisible(), waitMs);
        QCOMPARE(store.tempAppName(), u"Detour"_s);
        QTRY_COMPARE_WITH_TIMEOUT(frontmostBundleID(), u"detour"_s, waitMs);

        // Ticking the note closes the detour politely and brings the primary back.
        StickyNoteView& note = m_delegate->stickyNoteController()->view();
        m_input->click(note.window()->pos() + note.mapTo(note.window(), note.checkBoxCentre().toPoint()));
        m_input->moveTo(restingPlace);
        QTRY_VERIFY_WITH_TIMEOUT(detour.said(u"closed"_s), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!detour.isRunning(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_delegate->stickyNoteController()->panel().isVisible(), waitMs);
        QCOMPARE(store.eventLog().first().tag, u"COMPLETED"_s);
        QCOMPARE(store.eventLog().first().message, u"Checked off sticky note, quit Detour, returned to Writer."_s);
        QTRY_COMPARE_WITH_TIMEOUT(frontmostBundleID(), u"primary"_s, waitMs);
        QVERIFY(primary.isRunning());
    }

    // Escape, "Stay in …" and the close button each end the request for good, with the
    // primary in front, although the compositor hands the keyboard back to the detour as
    // the panel closes. Opening the detour again later asks again; and a detour that
    // closes while its reason is asked for takes its question along.
    void decliningSendsTheUserBackForGood_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape") << u"escape"_s;
        QTest::newRow("Stay") << u"stay"_s;
        QTest::newRow("close button") << u"close"_s;
    }

    void decliningSendsTheUserBackForGood()
    {
        QFETCH(QString, way);
        FocusSessionStore& store = m_delegate->store();
        store.resetSession();
        WaylandFixtureWindow primary(m_sway, u"primary"_s, u"Chapter 3"_s);
        auto detour = std::make_unique<WaylandFixtureWindow>(m_sway, u"detour"_s, u"Feed"_s);
        QVERIFY(primary.isReady() && detour->isReady());
        // The newest window has the focus, as both connections see once they have heard of
        // it (the store may still name
        // the detour of the last round); locking in brings
        // the primary forward.
        QTRY_COMPARE_WITH_TIMEOUT(frontmostBundleID(), u"detour"_s, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_platform->frontmostApplication().value_or(FrontmostApplication{}).bundleID,
                                  u"detour"_s, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"detour"_s, waitMs);
        chooseWriter(m_delegate->store());
        store.startSession();
        // Quilby itself has seen the primary come forward: a switch back and forth faster
        // than its reading would otherwise look like no switch at all.
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"primary"_s, waitMs);
        const FloatingPanel& panel = m_delegate->approvalPanelController()->panel();
        QVERIFY(!panel.isVisible());

        QVERIFY(m_otherDesktopUser->activateRunningApplication(u"detour"_s));
        QTRY_VERIFY_WITH_TIMEOUT(isOnLayer(m_delegate->approvalPanelController()->panel()), waitMs);
        AppApprovalModalView& approval = m_delegate->approvalPanelController()->view();
        QTRY_VERIFY_WITH_TIMEOUT(approval.isInputFocused(), waitMs);
        if (way == u"escape")
            m_input->pressKey(KEY_ESC);
        else if (way == u"stay")
            click(approval.stayButton());
        else
            click(approval.closeButton());

        QTRY_VERIFY_WITH_TIMEOUT(!panel.isVisible(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(frontmostBundleID(), u"primary"_s, waitMs);
        // Whatever the compositor does with the focus meanwhile, the answer stands; and
        // past the moment when a return of the detour counts as part of closing the panel.
        QTest::qWait(2000);
        QVERIFY(!panel.isVisible());
        QCOMPARE(frontmostBundleID(), u"primary"_s);
        QCOMPARE(store.eventLog().first().tag, u"STAYED"_s);
        QCOMPARE(store.eventLog().first().message, u"Declined Detour — stayed focused in Writer."_s);

        QVERIFY(m_otherDesktopUser->activateRunningApplication(u"detour"_s));
        QTRY_VERIFY_WITH_TIMEOUT(panel.isVisible(), waitMs);
        QCOMPARE(store.pendingAppName(), u"Detour"_s);

        detour.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.isVisible(), waitMs);
        QVERIFY(!store.pendingAppName());
        QCOMPARE(store.eventLog().first().message, u"Detour closed before a reason was given."_s);
        QCOMPARE(store.faceState(), QuilbyState::idle);
        store.resetSession();
    }
};

int main(int argc, char** argv)
{
    // HOME, the XDG folders and the runtime folder all point into the sandbox, before
    // anything reads them.
    XdgSandbox sandbox;
    QDir().mkpath(sandbox.path() + u"/run"_s);
    QFile::setPermissions(sandbox.path() + u"/run"_s,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(sandbox.path() + u"/run"_s));
    SwaySession sway;
    // A sway session as Quilby meets it: its Wayland display and no X11 one.
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(sway.waylandSocket()));
    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv("QT_QPA_PLATFORM", "wayland");
    qunsetenv("DISPLAY");
    qunsetenv("QUILBY_PLATFORM");
    QApplication app(argc, argv);
    // Quilby's own windows go by its application ID, as in the program.
    QGuiApplication::setDesktopFileName(ProductInfo::bundleID);
    TestQuilbyOnSway test(sandbox, sway);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quilby_e2e_sway.moc"
