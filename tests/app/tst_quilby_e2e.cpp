// Quilby as a whole on a real X server with openbox: the shell built by AppDelegate with
// the real Linux platform, real windows of two other applications, and a detour from
// locking in to checking the sticky note off. The quilby program itself is the build's,
// or the one QUILBY_E2E_PROGRAM names (an installed /usr/bin/quilby).

#include <QApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include "FixtureWindow.h"
#include "SandboxServices.h"
#include "XdgSandbox.h"
#include "app/AppDelegate.h"
#include "app/InstanceCommands.h"
#include "app/SingleInstance.h"
#include "core/FocusSessionStore.h"
#include "core/QtScheduler.h"
#include "platform/linux/PlatformFactory.h"
#include "ui/dialogs/AppApprovalModalView.h"
#include "ui/dialogs/AppApprovalPanelController.h"
#include "ui/dialogs/PermissionRow.h"
#include "ui/dialogs/PermissionsCard.h"
#include "ui/dialogs/SessionSetupView.h"
#include "ui/dialogs/SessionSetupWindowController.h"
#include "ui/dialogs/StickyNotePanelController.h"
#include "ui/dialogs/StickyNoteView.h"
#include "ui/display/DynamicIslandPanelController.h"
#include "ui/kit/FloatingPanel.h"
#include "ui/kit/PaintedButton.h"
#include "ui/kit/PlainTextField.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int waitMs = 10000;

template<typename Widget> Widget* visibleTopLevel()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* widget = qobject_cast<Widget*>(window); widget && widget->isVisible())
            return widget;
    }
    return nullptr;
}

QString program()
{
    return qEnvironmentVariable("QUILBY_E2E_PROGRAM", QStringLiteral(QUILBY_EXECUTABLE));
}

QByteArray entry(const QByteArray& name, const QByteArray& windowClass)
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\nStartupWMClass=" + windowClass + "\n";
}

} // namespace

class TestQuilbyEndToEnd final : public QObject
{
    Q_OBJECT

public:
    explicit TestQuilbyEndToEnd(XdgSandbox& sandbox) : m_sandbox(sandbox) {}

private:
    XdgSandbox& m_sandbox;
    QtScheduler m_scheduler;
    std::unique_ptr<DesktopBackend> m_platform;
    std::unique_ptr<DesktopBackend> m_otherDesktopUser;
    SandboxServices m_services{m_sandbox};
    std::unique_ptr<AppDelegate> m_delegate;

    [[nodiscard]] QString frontmostBundleID() const
    {
        return m_otherDesktopUser->frontmostApplication().value_or(FrontmostApplication{}).bundleID;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(program()).isExecutable(), qPrintable(program()));
        qInfo("The quilby program under test: %s", qPrintable(program()));
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"primary.desktop"_s, entry("Writer", "PrimaryClass"));
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"detour.desktop"_s, entry("Detour", "DetourClass"));
        m_platform = createPlatform();
        // The user's hand on the desktop: a second connection that brings windows forward.
        m_otherDesktopUser = createPlatform();
        m_delegate = std::make_unique<AppDelegate>(m_services.forDesktop(m_scheduler, *m_platform));
    }

    void cleanupTestCase() { m_delegate.reset(); }

    void launchShowsTheIslandThenThePopover()
    {
        m_delegate->applicationDidFinishLaunching();
        QVERIFY(m_delegate->dynamicIslandController()->panel().isVisible());
        QVERIFY(!m_delegate->popover()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->popover()->isVisible(), waitMs);
        QCOMPARE(m_delegate->statusItem()->toolTip(), u"Quilby Focus Companion"_s);

        // The popover's window follows its content, growing and shrinking back, and is
        // never taller than what it shows.
        QWidget& popover = *m_delegate->popover();
        auto* view = popover.findChild<QWidget*>(u"quilbyPopover"_s);
        QVERIFY(view);
        FocusSessionStore& store = m_delegate->store();
        store.setUnstickMessage(u"One line."_s);
        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QWidget*>(u"nudgeCard"_s)->isVisible(), waitMs);
        store.setUnstickMessage({});
        QTRY_COMPARE_WITH_TIMEOUT(popover.height(), view->sizeHint().height(), waitMs);
        const int resting = popover.height();
        store.setUnstickMessage(u"Close the docs tab.\nWrite the failing test first.\nRun it."_s);
        QTRY_VERIFY_WITH_TIMEOUT(popover.height() > resting + 40, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(popover.height(), view->sizeHint().height(), waitMs);
        store.setUnstickMessage({});
        QTRY_COMPARE_WITH_TIMEOUT(popover.height(), resting, waitMs);
    }

    void detourFromLockInToCheckOff()
    {
        FixtureWindow primary({u"--class"_s, u"primaryinst,PrimaryClass"_s, u"--title"_s, u"Chapter 3"_s});
        FixtureWindow detour({u"--class"_s, u"detourinst,DetourClass"_s, u"--title"_s, u"Docs"_s});
        QVERIFY(primary.isReady() && detour.isReady());

        FocusSessionStore& store = m_delegate->store();
        store.refreshInstalledApps();
        store.selectCustomPrimaryAppName(u"writer"_s);
        QCOMPARE(store.primaryAppBundleID(), u"primary"_s);
        store.setAiBackend(AIBackend::localRulesOnly);
        store.setHandoffMode(TempAppHandoffMode::quit);
        store.setGoal(u"Finish chapter 3"_s);

        // Lock in from the popover's button: the session starts and the primary comes forward.
        if (!m_delegate->popover()->isVisible())
            m_delegate->showPopover();
        auto* lockIn = m_delegate->popover()->findChild<QWidget*>(u"lockInButton"_s);
        QVERIFY(lockIn && lockIn->isVisible());
        QTest::mouseClick(lockIn, Qt::LeftButton, {}, lockIn->rect().center());
        QVERIFY(store.sessionActive());
        QTRY_COMPARE_WITH_TIMEOUT(frontmostBundleID(), u"primary"_s, waitMs);

        // The user brings the detour forward through the window manager: Quilby asks why.
        QVERIFY(m_otherDesktopUser->activateRunningApplication(u"detour"_s));
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->approvalPanelController()->panel().isVisible(), waitMs);
        QCOMPARE(store.pendingAppName(), u"Detour"_s);

        // A reason and Return, judged by local rules: approved, pinned, and the detour in front.
        AppApprovalModalView& approval = m_delegate->approvalPanelController()->view();
        QTRY_VERIFY_WITH_TIMEOUT(approval.isInputFocused(), waitMs);
        QTest::keyClicks(&approval.reasonField(), u"read the style guide"_s);
        QTest::keyClick(&approval.reasonField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->stickyNoteController()->panel().isVisible(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_delegate->approvalPanelController()->panel().isVisible(), waitMs);
        QCOMPARE(store.tempAppName(), u"Detour"_s);
        QTRY_COMPARE_WITH_TIMEOUT(frontmostBundleID(), u"detour"_s, waitMs);

        // Ticking the note closes the detour politely and brings the primary back.
        StickyNoteView& note = m_delegate->stickyNoteController()->view();
        QTest::mouseClick(&note, Qt::LeftButton, {}, note.checkBoxCentre().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(!detour.isRunning(), waitMs);
        QVERIFY(detour.output().contains(u"delete %1"_s.arg(detour.window())));
        QTRY_VERIFY_WITH_TIMEOUT(!m_delegate->stickyNoteController()->panel().isVisible(), waitMs);
        QCOMPARE(store.eventLog().first().tag, u"COMPLETED"_s);
        QCOMPARE(store.eventLog().first().message, u"Checked off sticky note, quit Detour, returned to Writer."_s);
        QTRY_COMPARE_WITH_TIMEOUT(frontmostBundleID(), u"primary"_s, waitMs);
    }

    // Escape, "Stay in …" and the close button each end the request for good, with the
    // primary in front, although the window manager hands the focus back to the detour as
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
        FixtureWindow primary({u"--class"_s, u"primaryinst,PrimaryClass"_s, u"--title"_s, u"Chapter 3"_s});
        auto detour = std::make_unique<FixtureWindow>(
            QStringList{u"--class"_s, u"detourinst,DetourClass"_s, u"--title"_s, u"Feed"_s});
        QVERIFY(primary.isReady() && detour->isReady());
        // The newest window has the focus; locking in brings the primary forward.
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"detour"_s, waitMs);
        store.refreshInstalledApps();
        store.selectCustomPrimaryAppName(u"writer"_s);
        store.startSession();
        // Quilby itself has seen the primary come forward: a switch back and forth faster
        // than its reading would otherwise look like no switch at all.
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"primary"_s, waitMs);
        const FloatingPanel& panel = m_delegate->approvalPanelController()->panel();
        QVERIFY(!panel.isVisible());

        QVERIFY(m_otherDesktopUser->activateRunningApplication(u"detour"_s));
        QTRY_VERIFY_WITH_TIMEOUT(panel.isVisible(), waitMs);
        AppApprovalModalView& approval = m_delegate->approvalPanelController()->view();
        QTRY_VERIFY_WITH_TIMEOUT(approval.isInputFocused(), waitMs);
        if (way == u"escape")
            QTest::keyClick(&approval.reasonField(), Qt::Key_Escape);
        else if (way == u"stay")
            QTest::mouseClick(&approval.stayButton(), Qt::LeftButton);
        else
            QTest::mouseClick(&approval.closeButton(), Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(!panel.isVisible(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(frontmostBundleID(), u"primary"_s, waitMs);
        // Whatever the window manager does with the focus meanwhile, the answer stands.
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

    // "Hide Quilby" hides the island too; what brings Quilby back shows only what the
    // store still wants shown.
    void hidingAndComingBack()
    {
        FocusSessionStore& store = m_delegate->store();
        store.setTempAppName(u"Detour"_s);
        store.setTempAppBundleID(u"detour"_s);
        m_delegate->stickyNoteController()->setVisible(true);
        QVERIFY(m_delegate->stickyNoteController()->panel().isVisible());

        m_delegate->hideQuilby();
        QVERIFY(m_delegate->isHidden());
        QVERIFY(!m_delegate->dynamicIslandController()->panel().isVisible());
        QVERIFY(!m_delegate->stickyNoteController()->panel().isVisible());
        store.completeTempAppPass(); // the note's pass ends while hidden
        m_delegate->showPopover();
        QVERIFY(m_delegate->dynamicIslandController()->panel().isVisible());
        QVERIFY(!m_delegate->stickyNoteController()->panel().isVisible());
        QVERIFY(m_delegate->popover()->isVisible());

        // A panel the store opens brings a hidden Quilby back with it.
        m_delegate->hideQuilby();
        store.requestAppApproval(u"Detour"_s, u"detour"_s);
        QVERIFY(!m_delegate->isHidden());
        QVERIFY(m_delegate->dynamicIslandController()->panel().isVisible());
        QVERIFY(m_delegate->approvalPanelController()->panel().isVisible());
        store.cancelAppApproval();
    }

    void theBrowserRowInstallsTheBridgeAndFollowsItsHosts()
    {
        m_delegate->openSetupWindow();
        PermissionRow& row = m_delegate->setupWindowController()->view()->permissionsCard().browserAutomationRow();
        QVERIFY(!row.isGranted());
        QTest::mouseClick(&row.button(), Qt::LeftButton);

        // The browsers' manifests land in this user's folders, and a box says what is next.
        QVERIFY(QFile::exists(m_sandbox.path() +
                              u"/home/.mozilla/native-messaging-hosts/app.quilby.browser_bridge.json"_s));
        QMessageBox* told = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((told = visibleTopLevel<QMessageBox>()) != nullptr, waitMs);
        QCOMPARE(told->windowTitle(), u"Browser Bridge"_s);
        QVERIFY2(told->text().contains(BrowserBridgeFiles::locate().chromiumExtension), qPrintable(told->text()));
        told->close();
        QVERIFY(!row.isGranted()); // no browser has the extension yet

        // A browser's host reaching Quilby turns the row green; its leaving turns it back.
        QLocalSocket host;
        host.connectToServer(m_sandbox.path() + u"/run/bridge"_s);
        QVERIFY(host.waitForConnected(waitMs));
        QTRY_VERIFY_WITH_TIMEOUT(row.isGranted(), waitMs);
        host.disconnectFromServer();
        QTRY_VERIFY_WITH_TIMEOUT(!row.isGranted(), waitMs);
        m_delegate->setupWindowController()->window()->close();
    }

    void theProgramInstallsTheBridgeFromItsOwnFolders()
    {
        QProcess install;
        install.start(program(), {u"--install-browser-bridge"_s});
        QTRY_VERIFY_WITH_TIMEOUT(install.state() == QProcess::NotRunning, waitMs);
        const QString told = QString::fromUtf8(install.readAllStandardOutput());
        QVERIFY2(install.exitCode() == 0, qPrintable(told + QString::fromUtf8(install.readAllStandardError())));

        // The manifest names a host that is there to start.
        QFile manifest(m_sandbox.path() + u"/home/.mozilla/native-messaging-hosts/app.quilby.browser_bridge.json"_s);
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        const QString host = QJsonDocument::fromJson(manifest.readAll()).object().value("path"_L1).toString();
        QVERIFY2(QFileInfo(host).isAbsolute() && QFileInfo(host).isExecutable(), qPrintable(host));

        // Each extension the user is told to load is there, with its manifest.
        QStringList extensions;
        const QRegularExpression pick(u"pick (/\\S+?)(/manifest\\.json)?$"_s, QRegularExpression::MultilineOption);
        for (const QRegularExpressionMatch& match : pick.globalMatch(told))
            extensions << match.captured(1);
        QCOMPARE(extensions.size(), 2);
        for (const QString& folder : extensions)
            QVERIFY2(QFile::exists(folder + u"/manifest.json"_s) && QFile::exists(folder + u"/background.js"_s),
                     qPrintable(folder));

        // An installed quilby uses what was installed beside it, never the build tree
        // it came from; a built one uses the build's.
        const QString buildTree = QStringLiteral(QUILBY_BUILD_TREE) + u'/';
        const bool built = program().startsWith(buildTree);
        for (const QString& path : QStringList{host} + extensions)
            QVERIFY2(path.startsWith(buildTree) == built, qPrintable(path));
    }

    void aSecondLaunchAndStatusReachTheRunningQuilby()
    {
        InstanceCommands commands;
        commands.setStore(&m_delegate->store(), m_platform->name());
        SingleInstance running(m_scheduler,
                               [&commands](const QByteArray& request) { return commands.answer(request); });
        QVERIFY2(running.listen(), qPrintable(running.errorString()));
        connect(&commands, &InstanceCommands::showRequested, m_delegate.get(),
                &AppDelegate::applicationShouldHandleReopen);
        m_delegate->popover()->hide();

        QProcess status;
        status.start(program(), {u"status"_s});
        QTRY_VERIFY_WITH_TIMEOUT(status.state() == QProcess::NotRunning, waitMs);
        QCOMPARE(status.exitCode(), 0);
        const QByteArray line = status.readAllStandardOutput();
        QVERIFY2(line.startsWith(R"({"activePass":null,)") && line.contains(R"("sessionActive":true)") &&
                     line.contains(R"("platform":"x11")"),
                 line);

        QProcess second;
        second.start(program(), {});
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, waitMs);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->popover()->isVisible(), waitMs);
    }

    void statusWithoutAQuilbyFailsClearly()
    {
        QProcess status;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A runtime folder of its own, where no Quilby listens.
        const QString elsewhere = m_sandbox.path() + u"/elsewhere"_s;
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(
            QFile::setPermissions(elsewhere, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        environment.insert(u"XDG_RUNTIME_DIR"_s, elsewhere);
        status.setProcessEnvironment(environment);
        status.start(program(), {u"status"_s});
        QTRY_VERIFY_WITH_TIMEOUT(status.state() == QProcess::NotRunning, waitMs);
        QCOMPARE(status.exitCode(), 1);
        QCOMPARE(status.readAllStandardError().trimmed(), QByteArray("quilby: Quilby is not running."));
    }
};

int main(int argc, char** argv)
{
    // HOME, the XDG folders and the runtime folder all point into the sandbox, before
    // anything reads them.
    XdgSandbox sandbox;
    const QByteArray runtime = QFile::encodeName(sandbox.path() + u"/run"_s);
    QDir().mkpath(sandbox.path() + u"/run"_s);
    QFile::setPermissions(sandbox.path() + u"/run"_s,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime);
    QApplication app(argc, argv);
    TestQuilbyEndToEnd test(sandbox);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quilby_e2e.moc"
