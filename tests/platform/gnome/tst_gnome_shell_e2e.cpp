// Quilby as a whole on a real headless GNOME Shell running its extension: the shell built by
// AppDelegate with the platform the factory picks for a GNOME session, Quilby's windows on
// the shell through Qt's Wayland platform, and real windows of two other applications. The
// flow from locking in to checking the sticky note off, and each way of declining a detour.
// The headless shell has no keyboard or pointer to give its clients (the remote desktop's
// virtual devices do not reach them), so clicks and keys go to Quilby's windows from Qt's
// side; where they go is the shell's choice, checked before each: the window it made
// active, the island never.

#include <string_view>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTest>
#include <QWindow>

#include "GnomeShellSession.h"
#include "SandboxServices.h"
#include "WatchedScheduler.h"
#include "WaylandFixtureWindow.h"
#include "XdgSandbox.h"
#include "app/AppDelegate.h"
#include "core/FocusSessionStore.h"
#include "core/ProductInfo.h"
#include "platform/linux/PlatformFactory.h"
#include "platform/linux/gnome/GnomeShellExtension.h"
#include "platform/linux/gnome/GnomeShellPlatform.h"
#include "ui/dialogs/AppApprovalModalView.h"
#include "ui/dialogs/AppApprovalPanelController.h"
#include "ui/dialogs/SessionRecapPanelController.h"
#include "ui/dialogs/StickyNotePanelController.h"
#include "ui/dialogs/StickyNoteView.h"
#include "ui/display/DynamicIslandPanelController.h"
#include "ui/kit/FloatingPanel.h"
#include "ui/kit/PaintedButton.h"
#include "ui/kit/PlainTextField.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int waitMs = 10000;

QByteArray entry(const QByteArray& name)
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n";
}

} // namespace

class TestGnomeShellEndToEnd final : public QObject
{
    Q_OBJECT

public:
    TestGnomeShellEndToEnd(XdgSandbox& sandbox, GnomeShellSession& shell) : m_sandbox(sandbox), m_shell(shell) {}

private:
    XdgSandbox& m_sandbox;
    GnomeShellSession& m_shell;
    WatchedScheduler m_scheduler;
    std::unique_ptr<DesktopBackend> m_platform;
    // The user's hand on the desktop: what brings windows forward.
    std::unique_ptr<GnomeShellPlatform> m_hand;
    SandboxServices m_services{m_sandbox};
    std::unique_ptr<AppDelegate> m_delegate;

    [[nodiscard]] QString frontmostBundleID() const
    {
        return m_hand->frontmostApplication().value_or(FrontmostApplication{}).bundleID;
    }

    struct ShellWindow
    {
        quint64 id = 0;
        quint32 pid = 0;
        bool focused = false;
    };

    // The windows as the shell lists them now, asked on the bus as Quilby asks. The answer
    // comes after everything the shell told Quilby before it.
    [[nodiscard]] std::vector<ShellWindow> shellWindows() const
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QString::fromUtf16(GnomeShellExtension::busName),
                                           QString::fromUtf16(GnomeShellExtension::objectPath),
                                           QString::fromUtf16(GnomeShellExtension::interfaceName), u"Subscribe"_s),
            QDBus::Block, waitMs);
        std::vector<ShellWindow> windows;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
            return windows;
        const QDBusArgument list = reply.arguments().at(1).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            ShellWindow window;
            QString appID;
            QString wmClass;
            QString title;
            list.beginStructure();
            list >> window.id >> appID >> wmClass >> title >> window.pid >> window.focused;
            list.endStructure();
            windows.push_back(window);
        }
        list.endArray();
        return windows;
    }

    // The shell's window of Quilby's that has the keyboard; 0 when none has.
    [[nodiscard]] quint64 ownWindowWithTheKeyboard() const
    {
        for (const ShellWindow& window : shellWindows()) {
            if (window.focused && window.pid == quint32(QCoreApplication::applicationPid()))
                return window.id;
        }
        return 0;
    }

    [[nodiscard]] bool shellLists(quint64 id) const
    {
        const std::vector<ShellWindow> windows = shellWindows();
        return std::any_of(windows.cbegin(), windows.cend(), [id](const ShellWindow& w) { return w.id == id; });
    }

    // The user brings the detour forward in a session: Quilby asks why, on a panel the shell
    // gives the keyboard, and the island, pinned, never took it. Gives the shell's window of
    // the panel.
    void bringTheDetourForward(quint64& panelWindow)
    {
        const FloatingPanel& panel = m_delegate->approvalPanelController()->panel();
        QVERIFY(m_hand->activateRunningApplication(u"detour"_s));
        QTRY_VERIFY_WITH_TIMEOUT(panel.isVisible(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(panel.windowHandle()->isActive(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->approvalPanelController()->view().isInputFocused(), waitMs);
        QVERIFY(!m_delegate->dynamicIslandController()->panel().windowHandle()->isActive());
        QTRY_VERIFY_WITH_TIMEOUT((panelWindow = ownWindowWithTheKeyboard()) != 0, waitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_shell.isRunning(), qPrintable(m_shell.failure()));
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"primary.desktop"_s, entry("Writer"));
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"detour.desktop"_s, entry("Detour"));
        m_platform = createPlatform();
        QCOMPARE(m_platform->name(), u"gnome"_s);
        m_hand = std::make_unique<GnomeShellPlatform>(QDBusConnection::sessionBus());
        QVERIFY(!m_hand->start(std::chrono::seconds(5)));
        m_delegate = std::make_unique<AppDelegate>(m_services.forDesktop(m_scheduler, *m_platform));
    }

    void cleanupTestCase() { m_delegate.reset(); }

    // What the shell said, for a failure.
    void cleanup()
    {
        if (QTest::currentTestFailed())
            qInfo("GNOME Shell said: %s", qPrintable(m_shell.output().right(3000)));
    }

    // The island, pinned by the extension and never given the keyboard, then the popover a
    // moment later; the panels wait until the store opens them.
    void launchShowsTheIslandThenThePopover()
    {
        m_delegate->applicationDidFinishLaunching();
        QWidget& island = m_delegate->dynamicIslandController()->panel();
        QVERIFY(island.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->popover()->isVisible(), waitMs);
        // The shell shows it as a new window, with the keyboard.
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->popover()->windowHandle()->isActive(), waitMs);
        QVERIFY(!island.windowHandle()->isActive());
        for (QWidget* panel : {static_cast<QWidget*>(&m_delegate->approvalPanelController()->panel()),
                               static_cast<QWidget*>(&m_delegate->stickyNoteController()->panel()),
                               static_cast<QWidget*>(&m_delegate->recapPanelController()->panel())}) {
            QVERIFY2(!panel->isVisible(), qPrintable(panel->objectName()));
        }
    }

    void detourFromLockInToCheckOff()
    {
        WaylandFixtureWindow primary(m_shell.waylandSocket(), u"primary"_s, u"Chapter 3"_s);
        WaylandFixtureWindow detour(m_shell.waylandSocket(), u"detour"_s, u"Docs — 資料"_s);
        QVERIFY(primary.isReady() && detour.isReady());
        FocusSessionStore& store = m_delegate->store();
        // The user is in the detour.
        QVERIFY(m_hand->activateRunningApplication(u"detour"_s));
        QTRY_COMPARE_WITH_TIMEOUT(frontmostBundleID(), u"detour"_s, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"detour"_s, waitMs);
        chooseWriter(m_delegate->store());

        // Lock in from the popover's button: the session starts and the primary comes forward.
        if (!m_delegate->popover()->isVisible())
            m_delegate->showPopover();
        auto* lockIn = m_delegate->popover()->findChild<QWidget*>(u"lockInButton"_s);
        QVERIFY(lockIn && lockIn->isVisible());
        QTest::mouseClick(lockIn, Qt::LeftButton, {}, lockIn->rect().center());
        QVERIFY(store.sessionActive());
        QTRY_COMPARE_WITH_TIMEOUT(frontmostBundleID(), u"primary"_s, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"primary"_s, waitMs);

        // The user brings the detour forward: Quilby asks why, and the shell hands the
        // panel the keyboard.
        quint64 panelWindow = 0;
        bringTheDetourForward(panelWindow);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(store.pendingAppName(), u"Detour"_s);
        AppApprovalModalView& approval = m_delegate->approvalPanelController()->view();

        // A reason typed and Return, judged by local rules: approved, pinned, and the detour
        // in front.
        QWindow& panel = *m_delegate->approvalPanelController()->panel().windowHandle();
        for (const char key : std::string_view("read the style guide"))
            QTest::keyClick(&panel, key);
        QCOMPARE(approval.reasonField().text(), u"read the style guide"_s);
        QTest::keyClick(&panel, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->stickyNoteController()->panel().isVisible(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_delegate->approvalPanelController()->panel().isVisible(), waitMs);
        QCOMPARE(store.tempAppName(), u"Detour"_s);
        QTRY_COMPARE_WITH_TIMEOUT(frontmostBundleID(), u"detour"_s, waitMs);
        QCOMPARE(m_platform->focusedWindowTitle().value_or(QString()), u"Docs — 資料"_s);

        // Ticking the note closes the detour politely and brings the primary back.
        StickyNoteView& note = m_delegate->stickyNoteController()->view();
        QTest::mouseClick(&note, Qt::LeftButton, {}, note.checkBoxCentre().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(detour.said(u"closed"_s), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!detour.isRunning(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_delegate->stickyNoteController()->panel().isVisible(), waitMs);
        QCOMPARE(store.eventLog().first().tag, u"COMPLETED"_s);
        QCOMPARE(store.eventLog().first().message, u"Checked off sticky note, quit Detour, returned to Writer."_s);
        QTRY_COMPARE_WITH_TIMEOUT(frontmostBundleID(), u"primary"_s, waitMs);
        QVERIFY(primary.isRunning());
        store.resetSession();
    }

    // Escape, "Stay in …" and the close button each end the request for
    // good, with the primary in front, whatever the shell does with the keyboard as the
    // panel goes. Opening the detour again later asks again; and a detour that closes while
    // its reason is asked for takes its question along.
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
        WaylandFixtureWindow primary(m_shell.waylandSocket(), u"primary"_s, u"Chapter 3"_s);
        auto detour = std::make_unique<WaylandFixtureWindow>(m_shell.waylandSocket(), u"detour"_s, u"Feed — 新闻"_s);
        QVERIFY(primary.isReady() && detour->isReady());
        QVERIFY(m_hand->activateRunningApplication(u"detour"_s));
        QTRY_COMPARE_WITH_TIMEOUT(frontmostBundleID(), u"detour"_s, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"detour"_s, waitMs);
        chooseWriter(m_delegate->store());
        store.startSession();
        // Quilby itself has seen the primary come forward: a switch back and forth faster
        // than its reading would otherwise look like no switch at all.
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"primary"_s, waitMs);
        const FloatingPanel& panel = m_delegate->approvalPanelController()->panel();
        QVERIFY(!panel.isVisible());

        quint64 panelWindow = 0;
        bringTheDetourForward(panelWindow);
        if (QTest::currentTestFailed())
            return;
        AppApprovalModalView& approval = m_delegate->approvalPanelController()->view();
        const std::size_t declining = m_scheduler.mark();
        if (way == u"escape")
            QTest::keyClick(panel.windowHandle(), Qt::Key_Escape);
        else if (way == u"stay")
            QTest::mouseClick(&approval.stayButton(), Qt::LeftButton, {}, approval.stayButton().rect().center());
        else
            QTest::mouseClick(&approval.closeButton(), Qt::LeftButton, {}, approval.closeButton().rect().center());
        // The answer is given at once: what it set off is scheduled by now.
        const std::size_t declined = m_scheduler.mark();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.isVisible(), waitMs);

        // Once the shell has let go of the panel, all it did with the keyboard meanwhile has
        // reached Quilby; once what declining set off for the next two seconds has played out,
        // a return of the detour no longer counts as part of closing the panel. The answer
        // stands through both.
        QTRY_VERIFY_WITH_TIMEOUT(!shellLists(panelWindow), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_scheduler.settled(declining, declined, 2s), waitMs);
        QVERIFY(!panel.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(frontmostBundleID(), u"primary"_s, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"primary"_s, waitMs);
        QVERIFY(!panel.isVisible());
        QCOMPARE(store.eventLog().first().tag, u"STAYED"_s);
        QCOMPARE(store.eventLog().first().message, u"Declined Detour — stayed focused in Writer."_s);

        bringTheDetourForward(panelWindow);
        if (QTest::currentTestFailed())
            return;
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
    XdgSandbox sandbox;
    // The shell comes first: Quilby runs in its session, as it would after a GNOME login.
    GnomeShellSession shell;
    QDir().mkpath(sandbox.path() + u"/run"_s);
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(shell.waylandSocket()));
    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    qputenv("QT_QPA_PLATFORM", "wayland");
    // Quilby keeps the places it gives its windows, as it does in a GNOME session.
    qputenv("QT_WAYLAND_DISABLE_FIXED_POSITIONS", "1");
    qunsetenv("DISPLAY");
    qunsetenv("QUILBY_PLATFORM");
    // GNOME's settings, which the platform's choice reads, with the sandbox's data folders.
    qputenv("GSETTINGS_SCHEMA_DIR", "/usr/share/glib-2.0/schemas");
    QApplication app(argc, argv);
    // Quilby's own windows go by its application ID, as in the program.
    QGuiApplication::setDesktopFileName(ProductInfo::bundleID);
    TestGnomeShellEndToEnd test(sandbox, shell);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gnome_shell_e2e.moc"
