// The KWin backend against a real headless KWin on a private session bus, with real Qt
// windows of other programs: what the script reports, what it does on Quilby's behalf, who
// may call Quilby, and KWin going and coming back.

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include "FakeJudge.h"
#include "KWinSession.h"
#include "WaylandFixtureWindow.h"
#include "XdgSandbox.h"
#include "core/FocusSessionStore.h"
#include "core/QtScheduler.h"
#include "platform/linux/kwin/KWinPlatform.h"
#include "platform/linux/kwin/KWinScriptService.h"
#include "sensing/AppWatcher.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// An upper bound, not a delay: the QTRY macros go on as soon as their condition holds.
constexpr int waitMs = 10000;

// Each line in extra must bring its own newline, as in "StartupWMClass=DetourWindows\n", since it
// is appended as it stands.
QByteArray entry(const QByteArray& name, const QByteArray& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
}

// Takes one recorded emission of applicationActivated, whose first argument the spy keeps as a
// QVariant; one of another type would read as an empty ID.
QString bundleIDOf(const QVariantList& signal)
{
    return signal.at(0).value<FrontmostApplication>().bundleID;
}

} // namespace

// The slots run in the order they are declared and share one KWin and one m_platform, so the order
// is part of the test. initTestCase() makes the platform, kwinRestartedIsFollowedAgain() replaces
// KWin under it, and quittingUnloadsTheScript() destroys it. A new test that uses m_platform
// belongs before that one.
class TestKWinPlatform final : public QObject
{
    Q_OBJECT

public:
    TestKWinPlatform(XdgSandbox& sandbox, KWinSession& kwin) : m_sandbox(sandbox), m_kwin(kwin) {}

private:
    XdgSandbox& m_sandbox;
    KWinSession& m_kwin;
    QtScheduler m_scheduler;
    // Null before initTestCase() has made it and again after quittingUnloadsTheScript().
    std::unique_ptr<KWinPlatform> m_platform;

    [[nodiscard]] QString scriptFolder() const { return m_sandbox.path() + u"/run/quilby"_s; }

    // Gives an empty ID while nothing is in front, so the QTRY macros can poll it through moments
    // without a focused window instead of reading an empty optional.
    [[nodiscard]] QString frontBundleID() const
    {
        return m_platform->frontmostApplication().value_or(FrontmostApplication{}).bundleID;
    }

    // Asks KWin over the session's own connection, not through m_platform, so it still works once
    // the platform is gone. A failed call also reads as false, so a check that the script is
    // absent needs an earlier one that it was there.
    [[nodiscard]] bool kwinHasScript(const QString& pluginName) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(u"org.kde.KWin"_s, u"/Scripting"_s,
                                                           u"org.kde.kwin.Scripting"_s, u"isScriptLoaded"_s);
        call.setArguments({pluginName});
        const QDBusReply<bool> loaded = m_kwin.bus().call(call, QDBus::Block, 5000);
        return loaded.isValid() && loaded.value();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // When initTestCase() fails, QtTest runs none of the test functions, so a KWin that did
        // not come up is reported once, with its reason.
        QVERIFY2(m_kwin.isRunning(), qPrintable(m_kwin.failure()));
        // One entry named by its ID, one by the name its windows go by, one under another case.
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"org.example.Writer.desktop"_s, entry("Writer"));
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"detour.desktop"_s,
                             entry("Detour Browser", "StartupWMClass=DetourWindows\n"));
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"notes.desktop"_s, entry("Nötizen 日本語"));

        // A window that was there before Quilby: the script's first word tells of it.
        const WaylandFixtureWindow before(m_kwin.waylandSocket(), u"DetourWindows"_s, u"Before Quilby"_s);
        // This window has to exist before m_platform starts: the platform can then learn of it
        // just from the script's opening snapshot, not from a later event.
        QVERIFY(before.isReady());

        QVERIFY(KWinPlatform::offeredBy(QDBusConnection::sessionBus()));
        m_platform = std::make_unique<KWinPlatform>(QDBusConnection::sessionBus(), scriptFolder());
        // An empty optional means success; a value is the text of what went wrong.
        const std::optional<QString> failure = m_platform->start(10s);
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QCOMPARE(frontBundleID(), u"detour"_s);
        QCOMPARE(m_platform->focusedWindowTitle().value_or(QString()), u"Before Quilby"_s);
        // Three entries were written but one window is open: the list counts applications with
        // windows, not installed ones.
        QCOMPARE(m_platform->runningApplications().size(), 1);
        QCOMPARE(m_platform->name(), u"kwin"_s);
        // Ties the test to a KWin of Plasma 5; with one of another generation this number has to
        // change.
        QCOMPARE(m_platform->plasmaGeneration(), 5);
        QVERIFY(m_platform->canReadWindowTitles());
        QVERIFY(m_platform->sensingUnavailableReason().isEmpty());
        // The script KWin reads lies in Quilby's private folder.
        QVERIFY(kwinHasScript(m_platform->scriptPluginName()));
        // Every right of group and others. A folder with mode 0700 leaves nothing after the mask,
        // while 0750 would leave ReadGroup and ExeGroup and fail.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFileInfo(scriptFolder()).permissions() & others, QFileDevice::Permissions());
    }

    void activationsReachTheStoreInOrder()
    {
        FocusSessionStore store(m_scheduler, *m_platform, std::make_unique<FakeJudge>());
        AppWatcher watcher(&store, *m_platform, m_scheduler);
        watcher.start();
        // Made before the first window opens, so the list compared at the end holds each
        // activation of this test.
        QSignalSpy activated(m_platform.get(), &Platform::applicationActivated);

        // KWin gives each new window the focus.
        WaylandFixtureWindow writer(m_kwin.waylandSocket(), u"org.example.Writer"_s, u"Chapter 1"_s);
        QVERIFY(writer.isReady());
        // The script's calls arrive on this thread, so the wait has to keep the event loop
        // running, as the QTRY macros do; a plain sleep would never see the change.
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"org.example.Writer"_s, waitMs);
        QCOMPARE(store.activeAppName(), u"Writer"_s);
        // The optional can be read directly here because the wait above has already seen an
        // application in front.
        QCOMPARE(m_platform->frontmostApplication()->processID, writer.processID());

        WaylandFixtureWindow detour(m_kwin.waylandSocket(), u"DetourWindows"_s);
        QVERIFY(detour.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"detour"_s, waitMs);
        QCOMPARE(store.activeAppName(), u"Detour Browser"_s);

        // The window calls itself NOTES and the entry is notes.desktop: the match ignores case,
        // and the reported ID is the entry's spelling.
        WaylandFixtureWindow notes(m_kwin.waylandSocket(), u"NOTES"_s);
        QVERIFY(notes.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"notes"_s, waitMs);
        QCOMPARE(store.activeAppName(), u"Nötizen 日本語"_s);

        // Without an entry the raw identifier names the application.
        WaylandFixtureWindow unknown(m_kwin.waylandSocket(), u"org.example.NoEntry"_s);
        QVERIFY(unknown.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"org.example.NoEntry"_s, waitMs);
        QCOMPARE(store.activeAppName(), u"org.example.NoEntry"_s);

        // The return value says that the request was taken; the change of focus comes back later
        // as an event, so it is waited for separately.
        QVERIFY(m_platform->activateRunningApplication(u"org.example.Writer"_s));
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"org.example.Writer"_s, waitMs);

        QStringList order;
        for (const QVariantList& signal : std::as_const(activated))
            order << bundleIDOf(signal);
        // Four windows give five activations, as Writer comes to the front twice. Comparing the
        // whole list also catches a doubled, missing or swapped report, which the waits above
        // could pass over.
        QCOMPARE(order, (QStringList{u"org.example.Writer"_s, u"detour"_s, u"notes"_s, u"org.example.NoEntry"_s,
                                     u"org.example.Writer"_s}));

        // What is running, by desktop entry: the window without one is left out.
        QStringList running;
        for (const InstalledAppOption& app : m_platform->runningApplications())
            running << app.id;
        // Sorted so that the comparison does not depend on the order in which the platform lists
        // applications.
        running.sort();
        QCOMPARE(running, (QStringList{u"detour"_s, u"notes"_s, u"org.example.Writer"_s}));
    }

    void theTitleInFrontIsRead()
    {
        WaylandFixtureWindow writer(m_kwin.waylandSocket(), u"org.example.Writer"_s, u"Draft"_s);
        QVERIFY(writer.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(m_platform->focusedWindowTitle().value_or(QString()), u"Draft"_s, waitMs);
        writer.send("title Kapitel 2 — 草稿");
        QTRY_COMPARE_WITH_TIMEOUT(m_platform->focusedWindowTitle().value_or(QString()), u"Kapitel 2 — 草稿"_s, waitMs);
        // A second window of the same title is told apart by KWin, not renamed for Quilby.
        WaylandFixtureWindow twin(m_kwin.waylandSocket(), u"org.example.Writer"_s, u"Kapitel 2 — 草稿"_s);
        QVERIFY(twin.isReady());
        // The title expected next is the one already there, so a QTRY macro would pass at once.
        // The fixed wait gives a changed title such as one with a number added time to arrive.
        QTest::qWait(200);
        QCOMPARE(m_platform->focusedWindowTitle().value_or(QString()), u"Kapitel 2 — 草稿"_s);
    }

    void activateMinimiseAndCloseActOnTheRightWindow()
    {
        WaylandFixtureWindow writer(m_kwin.waylandSocket(), u"org.example.Writer"_s);
        WaylandFixtureWindow detour(m_kwin.waylandSocket(), u"DetourWindows"_s);
        QVERIFY(writer.isReady() && detour.isReady());
        // Waits until the newer window has the focus, so that activating Writer below is a real
        // change and not a state that was already there.
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"detour"_s, waitMs);

        QVERIFY(m_platform->activateRunningApplication(u"org.example.Writer"_s));
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"org.example.Writer"_s, waitMs);
        QVERIFY(!m_platform->activateRunningApplication(u"org.example.NotRunning"_s));

        // Hiding the application in front minimises it: KWin hands the front to the other.
        QVERIFY(m_platform->hideRunningApplication(u"org.example.Writer"_s));
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"detour"_s, waitMs);
        // An application without a window is refused at once through the return value, as for
        // activating above and quitting below.
        QVERIFY(!m_platform->hideRunningApplication(u"org.example.NotRunning"_s));
        // Activating it again brings it back from the minimised.
        QVERIFY(m_platform->activateRunningApplication(u"org.example.Writer"_s));
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"org.example.Writer"_s, waitMs);

        // Closing asks politely: the program hears it and ends by itself.
        QSignalSpy terminated(m_platform.get(), &Platform::applicationTerminated);
        QVERIFY(m_platform->quitRunningApplication(u"detour"_s));
        QTRY_VERIFY_WITH_TIMEOUT(detour.said(u"closed"_s), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!detour.isRunning(), waitMs);
        // The application counts as ended once its only window is gone; the size is waited for
        // because the signal may come after the process has ended.
        QTRY_COMPARE_WITH_TIMEOUT(terminated.size(), 1, waitMs);
        QCOMPARE(terminated.first().at(0).toString(), u"detour"_s);
        QVERIFY(writer.isRunning());
        QVERIFY(!m_platform->quitRunningApplication(u"detour"_s));
    }

    void quilbysOwnWindowsAreNeverReported()
    {
        WaylandFixtureWindow writer(m_kwin.waylandSocket(), u"org.example.Writer"_s);
        QVERIFY(writer.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"org.example.Writer"_s, waitMs);
        // Made once Writer is in front, so Writer's own activation is not counted.
        QSignalSpy activated(m_platform.get(), &Platform::applicationActivated);

        WaylandFixtureWindow own(m_kwin.waylandSocket(), u"app.quilby.Quilby"_s, u"Quilby"_s);
        QVERIFY(own.isReady());
        // KWin reports in order: the next window's news comes after the own one's.
        WaylandFixtureWindow marker(m_kwin.waylandSocket(), u"DetourWindows"_s);
        QVERIFY(marker.isReady());
        // Had Quilby's own window been reported, it would be the first entry, and the check of
        // that entry below would fail even if the count was seen at exactly 1.
        QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, waitMs);
        QCOMPARE(bundleIDOf(activated.first()), u"detour"_s);
        for (const InstalledAppOption& app : m_platform->runningApplications())
            QVERIFY(app.id != u"app.quilby.Quilby"_s);
    }

    // Every process of the session reaches Quilby's interface; only KWin is heard.
    void callsFromAnyoneButKWinAreRefused_data()
    {
        // The column names and types have to match the QFETCH lines of the test, which runs once
        // for each row.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        // Uses the keys with which the script describes a window, so a refusal is down to who
        // calls and not to a malformed argument.
        const QVariantMap window{{u"id"_s, u"{00000000-0000-0000-0000-000000000001}"_s},
                                 {u"caption"_s, u"Injected"_s},
                                 {u"desktopFileName"_s, u"org.example.Injected"_s},
                                 {u"kind"_s, u"normal"_s}};
        QTest::newRow("activation") << u"WindowActivated"_s << QVariantList{window};
        QTest::newRow("new window") << u"WindowAdded"_s << QVariantList{window};
        QTest::newRow("window list") << u"Windows"_s
                                     << QVariantList{QVariantMap{{u"generation"_s, 5},
                                                                 {u"windows"_s, QVariantList{window}},
                                                                 {u"active"_s, window.value(u"id"_s)}}};
        QTest::newRow("taking Quilby's requests") << u"Commands"_s << QVariantList{};
        QTest::newRow("unknown method") << u"Anything"_s << QVariantList{};
    }

    void callsFromAnyoneButKWinAreRefused()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        WaylandFixtureWindow writer(m_kwin.waylandSocket(), u"org.example.Writer"_s);
        QVERIFY(writer.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"org.example.Writer"_s, waitMs);
        QSignalSpy activated(m_platform.get(), &Platform::applicationActivated);

        // A connection of its own gets its own unique name from the bus, so these calls come from
        // a sender other than KWin, though from the same process.
        QDBusConnection intruder = QDBusConnection::connectToBus(m_kwin.busAddress(), u"intruder"_s);
        QVERIFY(intruder.isConnected());
        // Addressed to the unique name of Quilby's connection, the same kind of name, such as
        // :1.42, that the script is given to call.
        QDBusMessage call =
            QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(), KWinScriptService::objectPath,
                                           KWinScriptService::interfaceName, method);
        call.setArguments(arguments);
        // Quilby answers on this thread: the call is waited for with the event loop running.
        QDBusPendingCall pending = intruder.asyncCall(call, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), waitMs);
        QVERIFY(pending.isError());
        QCOMPARE(pending.error().name(), u"org.freedesktop.DBus.Error.AccessDenied"_s);
        // Frees the name for the next row: connectToBus() with a name still in use would hand back
        // the old connection.
        QDBusConnection::disconnectFromBus(u"intruder"_s);

        // Nothing changed, and the script still carries Quilby's requests.
        QTest::qWait(100);
        QVERIFY(activated.isEmpty());
        QCOMPARE(frontBundleID(), u"org.example.Writer"_s);
        for (const InstalledAppOption& app : m_platform->runningApplications())
            QVERIFY(app.id != u"org.example.Injected"_s);
        WaylandFixtureWindow detour(m_kwin.waylandSocket(), u"DetourWindows"_s);
        QVERIFY(detour.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"detour"_s, waitMs);
        QVERIFY(m_platform->activateRunningApplication(u"org.example.Writer"_s));
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"org.example.Writer"_s, waitMs);
    }

    void kwinRestartedIsFollowedAgain()
    {
        // Made before KWin is killed, so the one signal expected below is the new KWin's, not the
        // first start's.
        QSignalSpy ready(m_platform.get(), &KWinPlatform::scriptReady);
        m_kwin.kill();
        // The platform hears of KWin's end through the event loop, so this is waited for; the two
        // checks after it rest on that news having arrived.
        QTRY_VERIFY_WITH_TIMEOUT(!m_platform->canReadWindowTitles(), waitMs);
        QVERIFY(!m_platform->frontmostApplication());
        QVERIFY(!m_platform->activateRunningApplication(u"org.example.Writer"_s));

        // Only KWin is started anew. The platform object stays as it is and has to find the new
        // KWin on the same bus and load its script there without being told.
        QVERIFY2(m_kwin.start(), qPrintable(m_kwin.failure()));
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, waitMs);
        QVERIFY(m_platform->canReadWindowTitles());
        QSignalSpy activated(m_platform.get(), &Platform::applicationActivated);
        // The socket is asked for again, as the new KWin listens on another path than the killed
        // one.
        WaylandFixtureWindow detour(m_kwin.waylandSocket(), u"DetourWindows"_s, u"After the restart"_s);
        QVERIFY(detour.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, waitMs);
        QCOMPARE(bundleIDOf(activated.first()), u"detour"_s);
        QCOMPARE(m_platform->focusedWindowTitle().value_or(QString()), u"After the restart"_s);
        // And Quilby's requests reach the new KWin.
        WaylandFixtureWindow writer(m_kwin.waylandSocket(), u"org.example.Writer"_s);
        QVERIFY(writer.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"org.example.Writer"_s, waitMs);
        QVERIFY(m_platform->activateRunningApplication(u"detour"_s));
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"detour"_s, waitMs);
    }

    // Last: Quilby ends, and then KWin is gone when Quilby starts.
    void quittingUnloadsTheScript()
    {
        // Kept in a variable because the platform that knows the name is destroyed before the
        // second look.
        const QString pluginName = m_platform->scriptPluginName();
        QVERIFY(kwinHasScript(pluginName));
        m_platform.reset();
        // Checked without waiting: the platform's destructor must have unloaded the script by the
        // time it returns, and removed its file from the folder as well.
        QVERIFY(!kwinHasScript(pluginName));
        QVERIFY(QDir(scriptFolder()).isEmpty());
    }

    void withoutKWinTheReasonIsGiven()
    {
        m_kwin.kill();
        // A platform of its own, as m_platform is already gone. The bus still runs, so what fails
        // here is the missing KWin and not the connection.
        KWinPlatform platform(QDBusConnection::sessionBus(), scriptFolder());
        const std::optional<QString> failure = platform.start(2s);
        QVERIFY(failure);
        QVERIFY2(failure->contains(u"KWin"_s), qPrintable(*failure));
        QVERIFY(!platform.canReadWindowTitles());
    }
};

int main(int argc, char** argv)
{
    XdgSandbox sandbox;
    // Made before the first use of QDBusConnection::sessionBus(), which connects once and keeps
    // that connection: the address has to be in the environment by then. If KWin did not start,
    // the program still goes on, and initTestCase() reports why.
    KWinSession kwin;
    // Quilby's session bus is the one KWin is on.
    qputenv("DBUS_SESSION_BUS_ADDRESS", kwin.busAddress().toUtf8());
    QCoreApplication app(argc, argv);
    // Declared last and so destroyed first: the sandbox and the KWin session it refers to outlive
    // it.
    TestKWinPlatform test(sandbox, kwin);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kwin_platform.moc"
