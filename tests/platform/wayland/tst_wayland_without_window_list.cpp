// A Wayland compositor that shows ordinary clients no other windows (weston): the Null
// platform is chosen, and the user is told where they look.

#include <QApplication>
#include <QProcess>
#include <QTest>

#include "FakeJudge.h"
#include "ManualScheduler.h"
#include "WestonSession.h"
#include "XdgSandbox.h"
#include "app/InstanceCommands.h"
#include "app/SingleInstance.h"
#include "core/FocusSessionStore.h"
#include "platform/linux/NullPlatform.h"
#include "platform/linux/PlatformFactory.h"
#include "sensing/PermissionsManager.h"
#include "ui/dialogs/PermissionRow.h"
#include "ui/dialogs/PermissionsCard.h"
#include "ui/kit/WrappedTextLabel.h"

using namespace Qt::StringLiterals;

namespace {

// An upper bound in milliseconds for each wait on a child process; a wait ends as soon as its
// condition holds, so a passing run seldom takes this long.
constexpr int waitMs = 10000;

// Builds on this process's own environment, so whatever is set here reaches the child too; only
// the variables that describe the desktop session are replaced.
QProcessEnvironment quilbyEnvironment(const QString& waylandSocket)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"WAYLAND_DISPLAY"_s, waylandSocket);
    environment.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
    environment.insert(u"XDG_CURRENT_DESKTOP"_s, u"Weston"_s);
    // Qt in the child draws offscreen, while WAYLAND_DISPLAY still names weston's socket.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // An inherited X11 display would otherwise describe a second desktop to the child.
    environment.remove(u"DISPLAY"_s);
    return environment;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and that order matters: the first test
// sets the session variables for the whole process, and createPlatform() in the second runs under
// them. The third relies only on the environment it hands to its child.
class TestWaylandWithoutWindowList final : public QObject
{
    Q_OBJECT

public:
    explicit TestWaylandWithoutWindowList(WestonSession& weston) : m_weston(weston) {}

private:
    // Owned by main(), which declares it before the test object, so it outlives every slot.
    WestonSession& m_weston;

private Q_SLOTS:
    // A failure here makes Qt Test skip the tests, so none of them runs with an empty socket path.
    void initTestCase() { QVERIFY2(m_weston.isRunning(), qPrintable(m_weston.failure())); }

    void theNullPlatformSaysWhyInTheSetupWindowAndAtLockIn()
    {
        // Set before createPlatform() is called, and left set afterwards.
        qputenv("WAYLAND_DISPLAY", QFile::encodeName(m_weston.waylandSocket()));
        qputenv("XDG_SESSION_TYPE", "wayland");
        qputenv("XDG_CURRENT_DESKTOP", "Weston");
        const std::unique_ptr<DesktopBackend> platform = createPlatform();
        QVERIFY(qobject_cast<NullPlatform*>(platform.get()));
        QCOMPARE(platform->name(), u"none"_s);
        const QString reason = platform->sensingUnavailableReason();
        QVERIFY2(reason.contains(u"Weston (Wayland)"_s), qPrintable(reason));

        // The setup window's desktop row: not granted, with the sentence.
        ManualScheduler scheduler;
        PermissionsManager permissions(*platform, scheduler);
        PermissionsCard card(permissions);
        PermissionRow& row = card.windowTitlesRow();
        QVERIFY(!row.isGranted());
        QStringList texts;
        // The search covers labels at any depth below the row.
        for (const WrappedTextLabel* label : row.findChildren<WrappedTextLabel*>())
            texts << label->text();
        // QStringList::contains() compares whole entries, so one label has to show the full
        // sentence, not just a part of it.
        QVERIFY2(texts.contains(reason), qPrintable(texts.join(u" | "_s)));

        // Locking in: the session runs, one PLATFORM event says why, and so does the island.
        FocusSessionStore store(scheduler, *platform, std::make_unique<FakeJudge>());
        store.setGoal(u"Write"_s);
        store.startSession();
        QVERIFY(store.sessionActive());
        const QList<GuardrailEvent> log = store.eventLog();
        QCOMPARE(
            std::count_if(log.cbegin(), log.cend(), [](const GuardrailEvent& e) { return e.tag == u"PLATFORM"_s; }), 1);
        QCOMPARE(store.islandSubtitle(), FocusSessionStore::appSwitchesUnseenSubtitle());
    }

    void quilbyStatusAndStandardErrorSaySo()
    {
        // A Quilby of ours runs on weston; `quilby status` and a second launch reach it.
        const std::unique_ptr<DesktopBackend> platform = createPlatform();
        ManualScheduler scheduler;
        FocusSessionStore store(scheduler, *platform, std::make_unique<FakeJudge>());
        InstanceCommands commands;
        commands.setStore(&store, platform->name());
        // The handler refers to commands, which refers to the store; running is declared after
        // both and so is destroyed first.
        SingleInstance running(scheduler, [&](const QByteArray& request) { return commands.answer(request); });
        QVERIFY2(running.listen(), qPrintable(running.errorString()));
        const QProcessEnvironment environment = quilbyEnvironment(m_weston.waylandSocket());

        QProcess status;
        status.setProcessEnvironment(environment);
        status.start(QStringLiteral(QUILBY_EXECUTABLE), {u"status"_s});
        // Waits with the event loop turning, because the instance that answers lives in this very
        // thread; a blocking waitForFinished() would keep it from replying.
        QTRY_VERIFY_WITH_TIMEOUT(status.state() == QProcess::NotRunning, waitMs);
        QCOMPARE(status.exitCode(), 0);
        const QByteArray line = status.readAllStandardOutput();
        QVERIFY2(line.contains(R"("platform":"none")"), line.constData());

        // Every start says it on standard error.
        QProcess second;
        second.setProcessEnvironment(environment);
        // No arguments makes this an ordinary launch, which finds the listening instance and ends
        // with status 0.
        second.start(QStringLiteral(QUILBY_EXECUTABLE), {});
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, waitMs);
        QCOMPARE(second.exitCode(), 0);
        const QByteArray errors = second.readAllStandardError();
        QVERIFY2(errors.contains("quilby: Quilby cannot see which app is in front on Weston (Wayland)"),
                 errors.constData());
    }

    void anUnknownOverrideEndsWithStatusTwo()
    {
        QProcessEnvironment environment = quilbyEnvironment(m_weston.waylandSocket());
        environment.insert(u"QUILBY_PLATFORM"_s, u"gnome-shell"_s);
        QProcess quilby;
        quilby.setProcessEnvironment(environment);
        quilby.start(QStringLiteral(QUILBY_EXECUTABLE), {});
        // Blocking is fine here, since no instance in this process has to answer the child.
        QVERIFY(quilby.waitForFinished(waitMs));
        QCOMPARE(quilby.exitCode(), 2);
        QVERIFY(quilby.readAllStandardError().contains("QUILBY_PLATFORM=gnome-shell is not a desktop Quilby knows"));
    }
};

int main(int argc, char** argv)
{
    // Comes first so that the application and weston start inside the sandbox, and is destroyed
    // last.
    XdgSandbox sandbox;
    // QApplication picks its platform plugin while it is constructed, so this has to come before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WestonSession weston;
    TestWaylandWithoutWindowList test(weston);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland_without_window_list.moc"
