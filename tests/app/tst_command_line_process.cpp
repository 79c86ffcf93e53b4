// The quilby command line as a real process, from a session without a display (over SSH,
// from a console): every command works, with and without a Quilby running, and a hostile
// peer on the socket does not disturb the running session.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "CapturedWarnings.h"
#include "StoreFixture.h"
#include "app/InstanceCommands.h"
#include "app/SingleInstance.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Starts the built quilby program as a child process and checks its exit code and what it writes
// to its two streams. The child gets a home and a runtime folder inside a temporary directory, and
// the socket path under that runtime folder is the meeting point of client and server. One test
// runs a table of commands with nothing listening. The other serves the socket from this process,
// so server, store and child output share a single event loop, and time in the session moves when
// the test advances the fixture's clock.
constexpr int waitMs = 15000;

struct Result
{
    // The defaults describe a failure, so a program that could not be started fails the checks for
    // a normal exit and for exit code 0.
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

class TestCommandLineProcess : public QObject
{
    Q_OBJECT

private:
    // Shared by both tests and deleted with the test object. The history rows expect no recorded
    // sprints, so it has to start out empty.
    QTemporaryDir m_home;

    // The child receives this folder as XDG_RUNTIME_DIR and the server listens below it; if the
    // two differed, the commands would report that Quilby is not running.
    [[nodiscard]] QString runtime() const { return m_home.filePath(u"run"_s); }

    [[nodiscard]] QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The test may itself be started from a desktop session, whose variables the child would
        // inherit. With these removed, the row without arguments gets its "there is no display"
        // answer.
        for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s, u"XAUTHORITY"_s})
            environment.remove(name);
        environment.insert(u"HOME"_s, m_home.path());
        environment.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
        environment.insert(u"XDG_DATA_HOME"_s, m_home.filePath(u"data"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime());
        return environment;
    }

    // Runs quilby to its end while this process's event loop goes on, so a Quilby served
    // from here can answer it.
    Result quilby(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        // The arguments go to the program as a list, without a shell, so spaces and non-Latin text
        // in a goal arrive unchanged.
        process.start(QStringLiteral(QUILBY_EXECUTABLE), arguments);
        Result result;
        if (!process.waitForStarted(waitMs))
            return result;
        (void)QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, waitMs);
        result.exitStatus = process.exitStatus();
        result.exitCode = process.exitCode();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(runtime()));
        // The XDG base directory rules want a runtime folder that its owner alone can access,
        // while mkpath leaves the mode to the umask.
        QVERIFY(
            QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    void withoutADisplayOrAQuilby_data()
    {
        // An empty out or err column means that the stream must be empty; any other value is text
        // that the stream must contain.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");

        QTest::newRow("version") << QStringList{u"--version"_s} << 0 << QByteArray("quilby " QUILBY_VERSION_STRING)
                                 << QByteArray();
        QTest::newRow("help") << QStringList{u"--help"_s} << 0 << QByteArray("Exit status:") << QByteArray();
        // Exit code 1 stands for no Quilby to talk to, 2 further down for a command line that
        // cannot be understood.
        QTest::newRow("status") << QStringList{u"status"_s} << 1 << QByteArray()
                                << QByteArray("quilby: Quilby is not running.");
        QTest::newRow("start") << QStringList{u"start"_s, u"--goal"_s, u"Write"_s} << 1 << QByteArray()
                               << QByteArray("quilby: Quilby is not running.");
        QTest::newRow("stop") << QStringList{u"stop"_s} << 1 << QByteArray() << QByteArray("not running");
        QTest::newRow("milestone") << QStringList{u"milestone"_s} << 1 << QByteArray() << QByteArray("not running");
        QTest::newRow("history") << QStringList{u"history"_s} << 0 << QByteArray("No sprints in the last 7 days.")
                                 << QByteArray();
        QTest::newRow("history as JSON") << QStringList{u"history"_s, u"--days"_s, u"365"_s, u"--json"_s} << 0
                                         << QByteArray() << QByteArray();
        QTest::newRow("bad minutes") << QStringList{u"start"_s, u"--minutes"_s, u"-5"_s} << 2 << QByteArray()
                                     << QByteArray("--minutes takes a whole number");
        QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << 2 << QByteArray()
                                         << QByteArray("unknown command \"frobnicate\"");
        QTest::newRow("unknown option") << QStringList{u"--frobnicate"_s} << 2 << QByteArray()
                                        << QByteArray("unknown option");
        QTest::newRow("the bridge") << QStringList{u"--install-browser-bridge"_s} << 0
                                    << QByteArray("app.quilby.browser_bridge.json") << QByteArray();
        // Quilby itself needs a display, and says so instead of aborting.
        QTest::newRow("Quilby itself") << QStringList{} << 9 << QByteArray() << QByteArray("there is no display");
    }

    void withoutADisplayOrAQuilby()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        const Result result = quilby(arguments);
        // Checked first, because the exit code means nothing after a crash.
        QCOMPARE(result.exitStatus, QProcess::NormalExit);
        QVERIFY2(result.exitCode == exitCode, result.err.constData());
        QVERIFY2(out.isEmpty() ? result.out.isEmpty() : result.out.contains(out), result.out.constData());
        QVERIFY2(err.isEmpty() ? result.err.isEmpty() : result.err.contains(err), result.err.constData());
    }

    void againstARunningQuilby()
    {
        StoreFixture f;
        f.platform.installed = {{u"org.gnome.TextEditor"_s, u"Text Editor"_s, u"/apps/te.desktop"_s}};
        // Loads the installed list into the store, so that "text editor" below can be matched,
        // whatever its case, to the Text Editor entry.
        f.store.refreshInstalledApps();
        InstanceCommands commands;
        commands.setStore(&f.store);
        // Takes the fixture's scheduler, so the idle timeout of a peer runs out through
        // f.advance() and not by real waiting.
        SingleInstance running(f.scheduler,
                               [&commands](const QByteArray& request) { return commands.answer(request); });
        QVERIFY2(running.listen(runtime() + u"/quilby/instance"_s), qPrintable(running.errorString()));

        Result result = quilby({u"start"_s, u"--goal"_s, u"Kapitel 3 — 第三章を書く"_s, u"--app"_s, u"text editor"_s,
                                u"--minutes"_s, u"50"_s});
        QVERIFY2(result.exitCode == 0, result.err.constData());
        QCOMPARE(QString::fromUtf8(result.out),
                 u"Locked in on Text Editor (50m timer): \"Kapitel 3 — 第三章を書く\"\n"_s);
        QVERIFY(f.store.sessionActive());
        f.advance(65s);

        QCOMPARE(quilby({u"start"_s, u"--open"_s}).exitCode, 4);
        // Photoshop is not installed, yet the answer is 4, as for the line above: a running
        // session is reported before the app is looked up. The same request gives 3 at the end,
        // when no session runs.
        QCOMPARE(quilby({u"start"_s, u"--app"_s, u"Photoshop"_s}).exitCode, 4);
        result = quilby({u"status"_s});
        QCOMPARE(result.exitCode, 0);
        const QJsonObject status = QJsonDocument::fromJson(result.out).object();
        // 50:00 on the timer less the 65 seconds advanced leaves 48:55.
        QCOMPARE(status.value(u"clock"_s).toString(), u"48:55"_s);
        QCOMPARE(status.value(u"primaryApp"_s).toString(), u"Text Editor"_s);

        // Junk, a huge line and a half line left open: refused, and the session goes on.
        CapturedWarnings warnings;
        {
            // The inner block closes this socket and the next one, so that the half line can later
            // be the sole peer counted.
            QLocalSocket junk;
            junk.connectToServer(runtime() + u"/quilby/instance"_s);
            QVERIFY(junk.waitForConnected(waitMs));
            // An escape sequence and bytes that are not valid UTF-8; the reply is a fixed text
            // that repeats none of them.
            junk.write("\x1b[2J\xff\xfe rm -rf ~ \n");
            QTRY_VERIFY(junk.canReadLine());
            QCOMPARE(junk.readLine(), QByteArray("error: unknown request\n"));

            QLocalSocket huge;
            huge.connectToServer(runtime() + u"/quilby/instance"_s);
            QVERIFY(huge.waitForConnected(waitMs));
            // No newline is sent, so the refusal has to come from the length alone, before the
            // request is complete.
            huge.write("start {\"goal\":\"" + QByteArray(100'000, 'a'));
            QTRY_VERIFY(huge.canReadLine());
            QCOMPARE(huge.readLine(), QByteArray("error: request too long\n"));
        }
        QLocalSocket halfLine;
        halfLine.connectToServer(runtime() + u"/quilby/instance"_s);
        QVERIFY(halfLine.waitForConnected(waitMs));
        halfLine.write("sto");
        // Waits until the server has dropped the earlier peers and taken this one in. Advancing
        // the clock sooner could miss its idle timeout.
        QTRY_COMPARE(running.peerCount(), 1);
        // While it hangs there, the command line is still answered.
        QCOMPARE(quilby({u"milestone"_s}).exitCode, 0);
        f.advance(SingleInstance::idleTimeout);
        QTRY_COMPARE(halfLine.state(), QLocalSocket::UnconnectedState);
        QVERIFY(f.store.sessionActive());
        QCOMPARE(f.store.goal(), u"Kapitel 3 — 第三章を書く"_s);
        // One warning for each refused peer: the junk, the huge line and the half line.
        QCOMPARE(warnings.messages().size(), 3);

        result = quilby({u"stop"_s});
        QCOMPARE(result.exitCode, 0);
        // 65 seconds, and the 2 the half line was given.
        QCOMPARE(result.out, QByteArray("Focus session ended (01:07).\n"));
        result = quilby({u"stop"_s});
        // Exit code 5 tells a Quilby without a session apart from no Quilby at all, which is 1.
        QCOMPARE(result.exitCode, 5);
        QCOMPARE(result.err, QByteArray("quilby: No focus session is running.\n"));
        QCOMPARE(quilby({u"milestone"_s}).exitCode, 5);
        result = quilby({u"start"_s, u"--app"_s, u"Photoshop"_s});
        QCOMPARE(result.exitCode, 3);
        QVERIFY(!f.store.sessionActive());
    }
};

// Sets up a QCoreApplication, which has the event loop that the socket and the child need but asks
// for no display.
QTEST_GUILESS_MAIN(TestCommandLineProcess)
#include "tst_command_line_process.moc"
