// The GNOME backend against a real headless GNOME Shell running Quilby's extension (the
// legacy format), with real Qt windows of other programs.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

#include "FakeJudge.h"
#include "GnomeShellSession.h"
#include "WaylandFixtureWindow.h"
#include "XdgSandbox.h"
#include "core/FocusSessionStore.h"
#include "core/QtScheduler.h"
#include "platform/linux/gnome/GnomeShellExtension.h"
#include "platform/linux/gnome/GnomeShellPlatform.h"
#include "sensing/AppWatcher.h"

using namespace Qt::StringLiterals;

namespace {

// Drives one GnomeShellPlatform against one live shell: a fixture window opens, changes or closes,
// the extension's news of it crosses the session bus, and the tests read the result from the
// platform's state and signals. News arrives only while events are processed, so checks that
// depend on it poll with the QTRY macros for at most waitMs milliseconds. initTestCase makes the
// platform the tests share, and Qt Test runs the slots in the order they are declared, which lets
// the last one kill the shell. The desktop entries written in main decide the ID and name a window
// is reported under.
constexpr int waitMs = 10000;

QByteArray entry(const QByteArray& name, const QByteArray& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
}

QString bundleIDOf(const QVariantList& signal)
{
    return signal.at(0).value<FrontmostApplication>().bundleID;
}

} // namespace

class TestGnomeShellPlatform final : public QObject
{
    Q_OBJECT

public:
    TestGnomeShellPlatform(XdgSandbox& sandbox, GnomeShellSession& shell) : m_sandbox(sandbox), m_shell(shell) {}

private:
    XdgSandbox& m_sandbox;
    GnomeShellSession& m_shell;
    QtScheduler m_scheduler;
    // Made in initTestCase and not in the constructor, so that a shell that failed to start is
    // reported first.
    std::unique_ptr<GnomeShellPlatform> m_platform;

    // Nothing in front gives the ID of a default FrontmostApplication, so callers can poll this
    // without handling an empty optional. m_platform must exist by then.
    [[nodiscard]] QString frontBundleID() const
    {
        return m_platform->frontmostApplication().value_or(FrontmostApplication{}).bundleID;
    }

    // Runs a program on the shell's session bus; its exit status, and what it said.
    int run(const QString& program, const QStringList& arguments, QByteArray* said = nullptr)
    {
        QProcess process;
        process.setProcessEnvironment(m_shell.clientEnvironment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        // A program that cannot start or runs longer than waitMs gives -1, which no normal exit
        // status equals, and leaves said unchanged.
        if (!process.waitForFinished(waitMs))
            return -1;
        if (said)
            *said = process.readAll();
        return process.exitCode();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the other tests, so the shell's own reason is shown
        // instead of a row of timeouts.
        QVERIFY2(m_shell.isRunning(), qPrintable(m_shell.failure()));
        m_platform = std::make_unique<GnomeShellPlatform>(QDBusConnection::sessionBus());
        QVERIFY(GnomeShellPlatform::shellRuns(QDBusConnection::sessionBus()));
        QVERIFY(GnomeShellPlatform::extensionAnswers(QDBusConnection::sessionBus()));
        const std::optional<QString> failure = m_platform->start(std::chrono::seconds(5));
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QCOMPARE(m_platform->name(), u"gnome"_s);
        QVERIFY(m_platform->canReadWindowTitles());
    }

    void activationsReachTheStoreInOrder()
    {
        FocusSessionStore store(m_scheduler, *m_platform, std::make_unique<FakeJudge>());
        AppWatcher watcher(&store, *m_platform, m_scheduler);
        watcher.start();
        // The spy listens before the first window opens, so that the order checked at the end is
        // complete.
        QSignalSpy activated(m_platform.get(), &Platform::applicationActivated);

        // The shell gives each new window the focus.
        WaylandFixtureWindow writer(m_shell.waylandSocket(), u"org.example.Writer"_s, u"Chapter 1"_s);
        QVERIFY(writer.isReady());
        // Each window must be in front before the next one opens; otherwise an activation could be
        // skipped or come in another order.
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"org.example.Writer"_s, waitMs);
        QCOMPARE(store.activeAppName(), u"Writer"_s);

        WaylandFixtureWindow detour(m_shell.waylandSocket(), u"DetourWindows"_s);
        QVERIFY(detour.isReady());
        // The window calls itself DetourWindows. detour.desktop gives that as its StartupWMClass,
        // so the ID becomes detour and the name is the entry's, Detour Browser.
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"detour"_s, waitMs);
        QCOMPARE(store.activeAppName(), u"Detour Browser"_s);

        WaylandFixtureWindow notes(m_shell.waylandSocket(), u"NOTES"_s);
        QVERIFY(notes.isReady());
        // NOTES differs from notes.desktop only in case, and the entry's own spelling is the ID
        // reported.
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"notes"_s, waitMs);
        QCOMPARE(store.activeAppName(), u"Nötizen 日本語"_s);

        // Without an entry the raw app_id names the application.
        WaylandFixtureWindow unknown(m_shell.waylandSocket(), u"org.example.NoEntry"_s);
        QVERIFY(unknown.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"org.example.NoEntry"_s, waitMs);
        QCOMPARE(store.activeAppName(), u"org.example.NoEntry"_s);

        QVERIFY(m_platform->activateRunningApplication(u"org.example.Writer"_s));
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"org.example.Writer"_s, waitMs);

        QStringList order;
        for (const QVariantList& signal : std::as_const(activated))
            order << bundleIDOf(signal);
        // Four new windows and one return to the first make five signals. Comparing the whole list
        // also catches a repeated or extra signal.
        QCOMPARE(order, (QStringList{u"org.example.Writer"_s, u"detour"_s, u"notes"_s, u"org.example.NoEntry"_s,
                                     u"org.example.Writer"_s}));

        // What is running, by desktop entry: the window without one is left out.
        QStringList running;
        for (const InstalledAppOption& app : m_platform->runningApplications())
            running << app.id;
        running.sort();
        QCOMPARE(running, (QStringList{u"detour"_s, u"notes"_s, u"org.example.Writer"_s}));
    }

    void theTitleInFrontIsRead()
    {
        WaylandFixtureWindow writer(m_shell.waylandSocket(), u"org.example.Writer"_s, u"Draft"_s);
        QVERIFY(writer.isReady());
        // A missing title becomes an empty string, so the wait goes on until the window is in
        // front with its title.
        QTRY_COMPARE_WITH_TIMEOUT(m_platform->focusedWindowTitle().value_or(QString()), u"Draft"_s, waitMs);
        writer.send("title Kapitel 2 — 草稿");
        QTRY_COMPARE_WITH_TIMEOUT(m_platform->focusedWindowTitle().value_or(QString()), u"Kapitel 2 — 草稿"_s, waitMs);
        // A hostile title arrives cut, and nothing breaks.
        writer.send("title " + QByteArray(100000, 'x'));
        // The title before this one starts with Kapitel, so the prefix can only come from the new
        // one.
        QTRY_VERIFY_WITH_TIMEOUT(m_platform->focusedWindowTitle().value_or(QString()).startsWith(u"xxxx"_s), waitMs);
        // Of the 100000 characters sent, at most 4096 may be kept. The dereference relies on the
        // wait above having found a title.
        QVERIFY(m_platform->focusedWindowTitle()->size() <= 4096);
    }

    void activateMinimiseAndCloseActOnTheRightWindow()
    {
        QSignalSpy terminated(m_platform.get(), &Platform::applicationTerminated);
        WaylandFixtureWindow writer(m_shell.waylandSocket(), u"org.example.Writer"_s);
        QVERIFY(writer.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"org.example.Writer"_s, waitMs);
        WaylandFixtureWindow detour(m_shell.waylandSocket(), u"DetourWindows"_s);
        QVERIFY(detour.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"detour"_s, waitMs);

        QVERIFY(m_platform->activateRunningApplication(u"org.example.Writer"_s));
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"org.example.Writer"_s, waitMs);
        QVERIFY(!m_platform->activateRunningApplication(u"org.example.NotRunning"_s));

        // GNOME minimises: the detour leaves the front, and is still running.
        QVERIFY(m_platform->activateRunningApplication(u"detour"_s));
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"detour"_s, waitMs);
        QVERIFY(m_platform->hideRunningApplication(u"detour"_s));
        // Writer was in front just before the detour, so the shell gives the focus back to it.
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"org.example.Writer"_s, waitMs);
        QVERIFY(detour.isRunning());
        QVERIFY(!m_platform->hideRunningApplication(u"org.example.NotRunning"_s));

        // Closing asks politely: the program hears it and ends by itself, and its
        // application is gone.
        QVERIFY(m_platform->quitRunningApplication(u"detour"_s));
        QTRY_VERIFY_WITH_TIMEOUT(detour.said(u"closed"_s), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!detour.isRunning(), waitMs);
        // Counts the detour's endings alone, since the spy would also record other applications
        // that end.
        const auto gone = [&terminated] {
            return std::count_if(terminated.cbegin(), terminated.cend(),
                                 [](const QVariantList& signal) { return signal.first().toString() == u"detour"_s; });
        };
        // The program's exit and the platform's signal arrive by different ways, so the signal may
        // still be on its way here.
        QTRY_COMPARE_WITH_TIMEOUT(gone(), 1, waitMs);
        QVERIFY(writer.isRunning());
        QVERIFY(!m_platform->quitRunningApplication(u"detour"_s));
    }

    // A window that opened a moment ago, before its news reached Quilby (nothing here reads
    // the bus while it starts), is acted on all the same, though the application's window
    // Quilby knew of has just closed; and a Quilby started while windows are open knows at
    // once which is in front.
    void windowsAlreadyThereAreKnownAtOnce()
    {
        WaylandFixtureWindow writer(m_shell.waylandSocket(), u"org.example.Writer"_s, u"Draft"_s);
        QVERIFY(writer.isReady());
        QVERIFY(m_platform->activateRunningApplication(u"org.example.Writer"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_platform->focusedWindowTitle().value_or(QString()), u"Draft"_s, waitMs);
        GnomeShellPlatform later(QDBusConnection::sessionBus());
        QVERIFY(!later.start(std::chrono::seconds(5)));
        // The state must be complete when start returns, so this and the next check compare once
        // and do not poll.
        QCOMPARE(later.frontmostApplication().value_or(FrontmostApplication{}).bundleID, u"org.example.Writer"_s);
        QCOMPARE(later.focusedWindowTitle().value_or(QString()), u"Draft"_s);

        WaylandFixtureWindow detour(m_shell.waylandSocket(), u"DetourWindows"_s);
        QVERIFY(detour.isReady());
        // Nothing waits for the detour to come to the front before this call, because a wait would
        // process the very news that has to be still unread.
        QVERIFY(m_platform->quitRunningApplication(u"detour"_s));
        QTRY_VERIFY_WITH_TIMEOUT(detour.said(u"closed"_s), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!detour.isRunning(), waitMs);
    }

    void quilbysOwnWindowsAreNeverReported()
    {
        WaylandFixtureWindow writer(m_shell.waylandSocket(), u"org.example.Writer"_s);
        QVERIFY(writer.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"org.example.Writer"_s, waitMs);
        QSignalSpy activated(m_platform.get(), &Platform::applicationActivated);

        WaylandFixtureWindow own(m_shell.waylandSocket(), u"app.quilby.Quilby"_s, u"Quilby"_s);
        QVERIFY(own.isReady());
        // The shell's news of a later window comes after its news of this one.
        WaylandFixtureWindow marker(m_shell.waylandSocket(), u"DetourWindows"_s);
        QVERIFY(marker.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, waitMs);
        // Had the Quilby window been reported, the first entry would hold its ID and not the
        // marker's.
        QCOMPARE(bundleIDOf(activated.first()), u"detour"_s);
        for (const InstalledAppOption& app : m_platform->runningApplications())
            QVERIFY(app.id != u"app.quilby.Quilby"_s);
    }

    void everyMethodRefusesOtherPrograms_data()
    {
        // The arguments are GVariant text, which gdbus parses, so (0, 0, 10, 10) is one tuple and
        // not four numbers.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("subscribe") << u"Subscribe"_s << QStringList();
        QTest::newRow("activate") << u"Activate"_s << QStringList{u"1"_s};
        QTest::newRow("minimise") << u"Minimize"_s << QStringList{u"1"_s};
        QTest::newRow("close") << u"Close"_s << QStringList{u"1"_s};
        QTest::newRow("pin") << u"PinOwnWindow"_s << QStringList{u"1"_s, u"Quilby"_s, u"(0, 0, 10, 10)"_s, u"0"_s};
        QTest::newRow("unpin") << u"UnpinOwnWindow"_s << QStringList{u"1"_s};
        QTest::newRow("activate own") << u"ActivateOwnWindow"_s << QStringList{u"1"_s, u"Quilby"_s, u"(10, 10)"_s};
    }

    void everyMethodRefusesOtherPrograms()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, arguments);
        // The method is named by the interface, a dot and the row's method; the arguments follow
        // it in order, as gdbus call expects.
        const QStringList call =
            QStringList{u"call"_s,          u"--session"_s,
                        u"--dest"_s,        u"org.gnome.Shell"_s,
                        u"--object-path"_s, QString::fromUtf16(GnomeShellExtension::objectPath),
                        u"--method"_s,      QString::fromUtf16(GnomeShellExtension::interfaceName) + u'.' + method} +
            arguments;
        QByteArray said;
        QVERIFY(run(u"gdbus"_s, call, &said) != 0);
        // A failed status alone could also mean that gdbus did not run, so the text has to show
        // that the call was refused.
        QVERIFY2(said.contains("AccessDenied") && said.contains("Only Quilby"), said.constData());

        // Nor does a program of the same name elsewhere pass: the check is the path.
        QTemporaryDir folder;
        const QString impostor = folder.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        // QFile::copy carries the permissions over, so the copy can be executed.
        QVERIFY(QFile::copy(u"/usr/bin/gdbus"_s, impostor));
        QVERIFY(run(impostor, call, &said) != 0);
        QVERIFY2(said.contains("AccessDenied"), said.constData());
    }

    void theExtensionTurnedOffAndOnAgainIsFollowed()
    {
        WaylandFixtureWindow writer(m_shell.waylandSocket(), u"org.example.Writer"_s);
        QVERIFY(writer.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"org.example.Writer"_s, waitMs);

        const QString uuid = QString::fromUtf16(GnomeShellExtension::uuid);
        // The empty list leaves no extension enabled. run gives gsettings the environment of the
        // test's shell, so the change is meant for that shell. An exit status of 0 says only that
        // the setting was accepted; the shell acts on it in its own time, hence the wait.
        QCOMPARE(run(u"gsettings"_s, {u"set"_s, u"org.gnome.shell"_s, u"enabled-extensions"_s, u"[]"_s}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_platform->canReadWindowTitles(), waitMs);
        QVERIFY(m_platform->sensingUnavailableReason().contains(u"turned off"_s));
        // Writer's window is still open, yet the platform must drop what it knew, since nothing
        // keeps it up to date now.
        QVERIFY(!m_platform->frontmostApplication());

        // The setting is an array of strings in GVariant text, so the UUID goes inside quotes and
        // brackets.
        QCOMPARE(
            run(u"gsettings"_s, {u"set"_s, u"org.gnome.shell"_s, u"enabled-extensions"_s, u"['"_s + uuid + u"']"_s}),
            0);
        QTRY_VERIFY_WITH_TIMEOUT(m_platform->canReadWindowTitles(), waitMs);
        QVERIFY(m_platform->sensingUnavailableReason().isEmpty());
        // No window was opened or activated in between, so the platform has to learn the present
        // state anew once the extension is back.
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"org.example.Writer"_s, waitMs);
    }

    // Last: the shell goes away.
    void aShellThatGoesAwayIsReported()
    {
        QSignalSpy lost(m_platform.get(), &DesktopBackend::desktopLost);
        m_shell.kill();
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, waitMs);
        QVERIFY(!m_platform->canReadWindowTitles());
        // Nothing is left to act on, and nothing fails loudly.
        QVERIFY(!m_platform->activateRunningApplication(u"org.example.Writer"_s));
        QVERIFY(!m_platform->frontmostApplication());
    }
};

// The order of these objects matters. The entries are written before the shell starts, so they are
// there for it to find. The test is declared last and so destroyed first, which ends its platform
// while the shell session, the application and the sandbox still exist.
int main(int argc, char** argv)
{
    XdgSandbox sandbox;
    // One entry named by its ID, one by the name its windows go by, one under another case.
    sandbox.writeEntry(sandbox.userApplications(), u"org.example.Writer.desktop"_s, entry("Writer"));
    sandbox.writeEntry(sandbox.userApplications(), u"detour.desktop"_s,
                       entry("Detour Browser", "StartupWMClass=DetourWindows\n"));
    sandbox.writeEntry(sandbox.userApplications(), u"notes.desktop"_s, entry("Nötizen 日本語"));
    QCoreApplication app(argc, argv);
    GnomeShellSession shell;
    TestGnomeShellPlatform test(sandbox, shell);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gnome_shell_platform.moc"
