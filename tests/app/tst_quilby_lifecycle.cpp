// Quilby as a real process on a real display, from start to end: driven by its command
// line, ended by a signal through its normal teardown (sockets removed, the session kept
// in the history, the settings written), started again with what it remembered, and a
// start-up that cannot work shown where a desktop user would see it.

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "history/HistoryDatabase.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int waitMs = 15000;

bool makePrivateFolder(const QString& path)
{
    return QDir().mkpath(path) &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

class TestQuilbyLifecycle : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QProcess> m_quilby;

    [[nodiscard]] QString runtime() const { return m_home->filePath(u"run"_s); }
    [[nodiscard]] QString historyPath() const { return m_home->filePath(u"data/quilby/history.sqlite"_s); }
    [[nodiscard]] QString settingsPath() const { return m_home->filePath(u"config/quilby/quilby.conf"_s); }

    [[nodiscard]] QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, m_home->path());
        environment.insert(u"XDG_CONFIG_HOME"_s, m_home->filePath(u"config"_s));
        environment.insert(u"XDG_DATA_HOME"_s, m_home->filePath(u"data"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime());
        // The update check at launch goes nowhere: nothing leaves the machine.
        for (const QString& proxy : {u"http_proxy"_s, u"https_proxy"_s, u"HTTPS_PROXY"_s, u"all_proxy"_s})
            environment.insert(proxy, u"http://127.0.0.1:9"_s);
        return environment;
    }

    void launch()
    {
        m_quilby = std::make_unique<QProcess>();
        m_quilby->setProcessEnvironment(environment());
        m_quilby->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_quilby->start(QStringLiteral(QUILBY_EXECUTABLE), {});
        QVERIFY(m_quilby->waitForStarted(waitMs));
    }

    // A command of the command line, run to its end.
    QPair<int, QByteArray> quilby(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(QUILBY_EXECUTABLE), arguments);
        if (!process.waitForFinished(waitMs))
            return {-1, {}};
        return {process.exitCode(), process.readAllStandardOutput()};
    }

    QJsonObject statusOnceUp()
    {
        QJsonObject status;
        (void)QTest::qWaitFor(
            [&] {
                const auto [code, out] = quilby({u"status"_s});
                status = QJsonDocument::fromJson(out).object();
                return code == 0 && !status.contains(u"error"_s);
            },
            waitMs);
        return status;
    }

    bool endsWithin(int ms) { return m_quilby->state() == QProcess::NotRunning || m_quilby->waitForFinished(ms); }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(makePrivateFolder(runtime()));
    }

    void cleanup()
    {
        if (m_quilby && m_quilby->state() != QProcess::NotRunning) {
            m_quilby->kill();
            m_quilby->waitForFinished(waitMs);
        }
        m_quilby.reset();
        m_home.reset();
    }

    void aSignalEndsQuilbyThroughItsTeardown_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("TERM (logout, kill)") << SIGTERM;
        QTest::newRow("INT (Ctrl+C)") << SIGINT;
        QTest::newRow("HUP (terminal closed)") << SIGHUP;
    }

    void aSignalEndsQuilbyThroughItsTeardown()
    {
        QFETCH(int, signalNumber);
        launch();
        QVERIFY(!statusOnceUp().isEmpty());
        QVERIFY(QFile::exists(runtime() + u"/quilby/instance"_s));
        QVERIFY(QFile::exists(runtime() + u"/quilby/browser-bridge"_s));

        const auto [started, message] =
            quilby({u"start"_s, u"--goal"_s, u"Signal test — 信号"_s, u"--minutes"_s, u"30"_s});
        QCOMPARE(started, 0);
        QVERIFY(message.startsWith("Locked in on"));
        // Long enough for the session clock to tick once.
        (void)QTest::qWaitFor([&] { return statusOnceUp().value(u"clock"_s).toString() != u"30:00"_s; }, waitMs);

        QCOMPARE(::kill(pid_t(m_quilby->processId()), signalNumber), 0);
        QVERIFY(endsWithin(waitMs));
        QCOMPARE(m_quilby->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_quilby->exitCode(), 0);

        // Nothing is left listening, so nobody mistakes a dead Quilby for a live one.
        QVERIFY(!QFile::exists(runtime() + u"/quilby/instance"_s));
        QVERIFY(!QFile::exists(runtime() + u"/quilby/browser-bridge"_s));
        // The session ended with Quilby, and is in the history as stopped.
        HistoryDatabase history(historyPath());
        QVERIFY2(history.openForReading(), qPrintable(history.errorString()));
        const QList<RecordedSession> sessions = history.sessionsSince(QDateTime::fromSecsSinceEpoch(0)).value();
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions.first().goal, u"Signal test — 信号"_s);
        QVERIFY(!sessions.first().completed);
        QVERIFY(sessions.first().focusedSeconds >= 1);
        // What the command line set was remembered, the moment Quilby quit at the latest.
        QSettings settings(settingsPath(), QSettings::IniFormat);
        QCOMPARE(settings.value(u"settings/goal"_s).toString(), u"Signal test — 信号"_s);
        QCOMPARE(settings.value(u"settings/sprintMinutes"_s).toInt(), 30);
    }

    void theNextStartRemembersAndResumesNothing()
    {
        launch();
        QVERIFY(!statusOnceUp().isEmpty());
        QCOMPARE(quilby({u"start"_s, u"--goal"_s, u"Remember me"_s, u"--open"_s}).first, 0);
        QCOMPARE(::kill(pid_t(m_quilby->processId()), SIGTERM), 0);
        QVERIFY(endsWithin(waitMs));

        launch();
        const QJsonObject status = statusOnceUp();
        QCOMPARE(status.value(u"goal"_s).toString(), u"Remember me"_s);
        // The session itself is over: a restart is standby, with the open timer chosen.
        QCOMPARE(status.value(u"sessionActive"_s).toBool(true), false);
        QCOMPARE(status.value(u"clock"_s).toString(), u"00:00"_s);
        QCOMPARE(::kill(pid_t(m_quilby->processId()), SIGTERM), 0);
        QVERIFY(endsWithin(waitMs));
        QCOMPARE(m_quilby->exitCode(), 0);
    }

    void aStartUpFailureIsShownInAMessageBox()
    {
        // Where Quilby's sockets would go is a file: nothing can listen there.
        QFile blocker(runtime() + u"/quilby"_s);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        m_quilby = std::make_unique<QProcess>();
        m_quilby->setProcessEnvironment(environment());
        m_quilby->start(QStringLiteral(QUILBY_EXECUTABLE), {});
        QVERIFY(m_quilby->waitForStarted(waitMs));
        QByteArray err;
        (void)QTest::qWaitFor(
            [&] {
                err += m_quilby->readAllStandardError();
                return err.contains("Quilby cannot start");
            },
            waitMs);
        QVERIFY2(err.contains("is not a folder"), err.constData());

        // The box is on the display, and Quilby waits for the user to read it.
        bool boxShown = false;
        (void)QTest::qWaitFor(
            [&] {
                QProcess tree;
                tree.start(u"xwininfo"_s, {u"-root"_s, u"-tree"_s});
                tree.waitForFinished(waitMs);
                boxShown = tree.readAllStandardOutput().contains("\"Quilby\"");
                return boxShown;
            },
            waitMs);
        QVERIFY(boxShown);
        QCOMPARE(m_quilby->state(), QProcess::Running);

        QCOMPARE(::kill(pid_t(m_quilby->processId()), SIGTERM), 0);
        QVERIFY(endsWithin(waitMs));
        QCOMPARE(m_quilby->exitCode(), 9);
    }
};

QTEST_GUILESS_MAIN(TestQuilbyLifecycle)
#include "tst_quilby_lifecycle.moc"
