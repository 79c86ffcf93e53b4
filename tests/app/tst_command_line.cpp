// The command line: what the arguments mean, what the running Quilby does with each
// request (and with requests that are not), and what each command prints and returns.

#include <future>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "CapturedWarnings.h"
#include "StoreFixture.h"
#include "app/CommandLine.h"
#include "app/CommandRunner.h"
#include "app/InstanceCommands.h"
#include "app/SingleInstance.h"
#include "history/HistoryDatabase.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using CommandLine::Command;
using CommandLine::Invocation;
using InstanceProtocol::StartRequest;

// Lets an Invocation be a column of a test's data table.
Q_DECLARE_METATYPE(Invocation)

namespace QTest {
// QCOMPARE prints an Invocation through this when a comparison fails. Qt Test frees the text with
// delete[], which is why it is copied with qstrdup(). Values that were not given show as "-" or
// -1, so a missing goal can be told from an empty one.
template<> char* toString(const Invocation& invocation)
{
    return qstrdup(QStringLiteral("command %1, error \"%2\", days %3, json %4, goal %5, app %6, minutes %7, open %8")
                       .arg(int(invocation.command))
                       .arg(invocation.error)
                       .arg(invocation.days)
                       .arg(invocation.json)
                       .arg(invocation.start.goal.value_or(u"-"_s), invocation.start.app.value_or(u"-"_s))
                       .arg(invocation.start.minutes.value_or(-1))
                       .arg(invocation.start.openSession)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

namespace {

// What parse() is expected to return for a command without options: everything but the command
// keeps its default.
Invocation invocation(Command command)
{
    Invocation result;
    result.command = command;
    return result;
}

// The braces at the call sites fill StartRequest by position: goal, app, minutes, openSession.
// Reordering its members would silently change or break the expected rows.
Invocation startWith(StartRequest request)
{
    Invocation result = invocation(Command::start);
    result.start = std::move(request);
    return result;
}

Invocation historyOf(int days, bool json)
{
    Invocation result = invocation(Command::history);
    result.days = days;
    result.json = json;
    return result;
}

QByteArray answerFor(InstanceCommands& commands, const QByteArray& request)
{
    return commands.answer(request);
}

// Text that is not a JSON object gives an empty object, so a bad answer fails the comparison that
// follows instead of crashing the test.
QJsonObject jsonOf(const QByteArray& line)
{
    return QJsonDocument::fromJson(line).object();
}

} // namespace

// The tests widen step by step: parsing alone, then requests handed straight to InstanceCommands,
// then whole commands sent over a socket, and last the commands that find no running Quilby or
// read only the history.
class TestCommandLine : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so files of one test are still there in the next; each
    // test therefore keeps to subdirectories of its own.
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Qt Test calls this first and then runs arguments() once for each row. The values of a row
    // must follow the order and the exact types of the columns.
    void arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Invocation>("expected");
        // Only whether there is an error matters here; its wording is for people.
        QTest::addColumn<bool>("isError");

        QTest::newRow("nothing: start Quilby") << QStringList{} << invocation(Command::run) << false;
        // An option meant for Qt is no error and still starts Quilby.
        QTest::newRow("an option of the toolkit")
            << QStringList{u"-platform"_s, u"offscreen"_s} << invocation(Command::run) << false;
        QTest::newRow("help") << QStringList{u"--help"_s} << invocation(Command::help) << false;
        // Asking for help wins over the command before it.
        QTest::newRow("help after a command") << QStringList{u"start"_s, u"-h"_s} << invocation(Command::help) << false;
        QTest::newRow("version") << QStringList{u"-v"_s} << invocation(Command::version) << false;
        QTest::newRow("bridge") << QStringList{u"--install-browser-bridge"_s}
                                << invocation(Command::installBrowserBridge) << false;
        QTest::newRow("gnome extension") << QStringList{u"--install-gnome-extension"_s}
                                         << invocation(Command::installGnomeExtension) << false;
        QTest::newRow("status") << QStringList{u"status"_s} << invocation(Command::status) << false;
        QTest::newRow("stop") << QStringList{u"stop"_s} << invocation(Command::stop) << false;
        QTest::newRow("milestone") << QStringList{u"milestone"_s} << invocation(Command::milestone) << false;

        // Nothing given leaves every optional empty, which is how the running Quilby knows to keep
        // what it remembers.
        QTest::newRow("start as remembered") << QStringList{u"start"_s} << startWith({}) << false;
        // Covers both spellings of a value, as the next argument and after an equals sign, along
        // with spaces and text beyond ASCII.
        QTest::newRow("start with everything")
            << QStringList{u"start"_s,     u"--goal"_s, u"Kapitel 3 — 第三章"_s, u"--app=Visual Studio Code"_s,
                           u"--minutes"_s, u"45"_s}
            << startWith({u"Kapitel 3 — 第三章"_s, u"Visual Studio Code"_s, 45, false}) << false;
        QTest::newRow("start open") << QStringList{u"start"_s, u"--open"_s}
                                    << startWith({std::nullopt, std::nullopt, std::nullopt, true}) << false;
        // A goal given as empty is present, unlike one not given: it clears the remembered goal
        // rather than keeping it.
        QTest::newRow("an empty goal") << QStringList{u"start"_s, u"--goal="_s}
                                       << startWith({QString(), std::nullopt, std::nullopt, false}) << false;

        // Without --days the history covers 7 days.
        QTest::newRow("history") << QStringList{u"history"_s} << historyOf(7, false) << false;
        QTest::newRow("history of a year as JSON")
            << QStringList{u"history"_s, u"--days"_s, u"365"_s, u"--json"_s} << historyOf(365, true) << false;

        // Only fills the column: arguments() returns before comparing when a row expects an error.
        Invocation bad;
        QTest::newRow("unknown command") << QStringList{u"quit"_s} << bad << true;
        QTest::newRow("unknown option of a command") << QStringList{u"stop"_s, u"--now"_s} << bad << true;
        QTest::newRow("a word after a command") << QStringList{u"status"_s, u"please"_s} << bad << true;
        QTest::newRow("more after --version") << QStringList{u"--version"_s, u"status"_s} << bad << true;
        // Too small (0, -5), not a whole number (1.5, ten), past the upper limit (100001) and too
        // large for a 32-bit int (99999999999).
        for (const QString& minutes : {u"0"_s, u"-5"_s, u"1.5"_s, u"ten"_s, u"100001"_s, u"99999999999"_s})
            QTest::addRow("minutes %s", qPrintable(minutes))
                << QStringList{u"start"_s, u"--minutes"_s, minutes} << bad << true;
        // A session has either a length or an open end, so giving both is an error even though
        // each is fine alone.
        QTest::newRow("minutes and open")
            << QStringList{u"start"_s, u"--minutes"_s, u"25"_s, u"--open"_s} << bad << true;
        QTest::newRow("minutes without a value") << QStringList{u"start"_s, u"--minutes"_s} << bad << true;
        // Blanks alone count as empty, and unlike a goal an application may not be empty.
        QTest::newRow("an empty application") << QStringList{u"start"_s, u"--app"_s, u"  "_s} << bad << true;
        QTest::newRow("a goal too long") << QStringList{u"start"_s, u"--goal"_s, QString(10'001, u'g')} << bad << true;
        QTest::newRow("no days") << QStringList{u"history"_s, u"--days"_s, u"0"_s} << bad << true;
        QTest::newRow("days of no number") << QStringList{u"history"_s, u"--days"_s, u"week"_s} << bad << true;
    }

    void arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Invocation, expected);
        QFETCH(bool, isError);
        Invocation parsed = CommandLine::parse(arguments);
        // Checked for good and bad rows alike, so a good command line that fails to parse is
        // caught here before its fields are compared.
        QCOMPARE(!parsed.error.isEmpty(), isError);
        if (isError)
            return;
        QCOMPARE(parsed, expected);
    }

    // The list of statuses is kept by hand: one added to CommandLine is checked here only once it
    // is added below.
    void theHelpListsEveryExitStatus()
    {
        const QString help = CommandLine::helpText();
        // The pattern takes in the line's start, the indent and the space after the number, so
        // that 1 is not found in the line of 10 or 11.
        for (const int status : {CommandLine::done, CommandLine::notRunning, CommandLine::badCommandLine,
                                 CommandLine::noSuchApp, CommandLine::alreadyLockedIn, CommandLine::notLockedIn,
                                 CommandLine::historyUnreadable, CommandLine::refused, CommandLine::bridgeNotInstalled,
                                 CommandLine::cannotStart, CommandLine::gnomeExtensionNotInstalled})
            QVERIFY2(help.contains(u"\n  %1 "_s.arg(status)), qPrintable(QString::number(status)));
        for (const QString& command : {u"status"_s, u"start"_s, u"stop"_s, u"milestone"_s, u"history"_s})
            QVERIFY(help.contains(u"\n  "_s + command));
    }

    // One store is taken from starting to idle, locked in, ended and locked in again. Each step
    // relies on the state the one before it left, so the order matters.
    void theRunningQuilbyActsOnCommands()
    {
        StoreFixture f;
        f.platform.installed = {{u"code"_s, u"Visual Studio Code"_s, u"/apps/code.desktop"_s},
                                {u"org.gnome.Terminal"_s, u"Terminal"_s, u"/apps/terminal.desktop"_s}};
        // The applications were set after the fixture had built its store, so the store has to
        // look again before one can be selected.
        f.store.refreshInstalledApps();
        f.store.selectPrimaryApp(f.store.availableApps().first());
        InstanceCommands commands;
        QSignalSpy shown(&commands, &InstanceCommands::showRequested);

        // Before the shell is there, Quilby is starting.
        QCOMPARE(answerFor(commands, "status"), QByteArray(R"({"error":"starting"})"));
        QCOMPARE(jsonOf(answerFor(commands, "stop")).value(u"error"_s).toString(), u"starting"_s);
        commands.setStore(&f.store);

        // The answer to show is a plain word, not JSON; the window itself is left to whoever
        // listens to showRequested.
        QCOMPARE(answerFor(commands, "show"), QByteArray("ok"));
        QCOMPARE(shown.size(), 1);
        // The default is true, so an answer without the field fails instead of passing as false.
        QCOMPARE(jsonOf(answerFor(commands, "status")).value(u"sessionActive"_s).toBool(true), false);

        // Nothing to stop or mark yet.
        QCOMPARE(jsonOf(answerFor(commands, "stop")).value(u"error"_s).toString(), u"not-locked-in"_s);
        QCOMPARE(jsonOf(answerFor(commands, "milestone")).value(u"error"_s).toString(), u"not-locked-in"_s);

        // An application nobody has: nothing changes, not even the goal.
        QJsonObject answer =
            jsonOf(answerFor(commands, R"(start {"goal":"Reply to Ana","app":"Photoshop","minutes":10})"));
        QCOMPARE(answer.value(u"error"_s).toString(), u"no-such-app"_s);
        QVERIFY(answer.value(u"message"_s).toString().contains(u"Photoshop"_s));
        QVERIFY(!f.store.sessionActive());
        QCOMPARE(f.store.goal(), QString());
        // The minutes in the refused request were valid, yet the 25 from before stands: the
        // application is looked up before anything is changed.
        QCOMPARE(f.store.targetDurationMinutes(), 25);

        // A name as the user would type it, in any case.
        answer = jsonOf(answerFor(commands, R"(start {"goal":"Kapitel 3 — 第三章","app":"terminal","minutes":45})"));
        QCOMPARE(answer.value(u"ok"_s).toBool(), true);
        QCOMPARE(answer.value(u"message"_s).toString(), u"Locked in on Terminal (45m timer): \"Kapitel 3 — 第三章\""_s);
        QVERIFY(f.store.sessionActive());
        // The request said "terminal"; what the store keeps is the identifier of the application
        // it matched.
        QCOMPARE(f.store.primaryAppBundleID(), u"org.gnome.Terminal"_s);
        QCOMPARE(f.store.goal(), u"Kapitel 3 — 第三章"_s);
        QCOMPARE(f.store.targetDurationMinutes(), 45);

        answer = jsonOf(answerFor(commands, R"(start {"open":true})"));
        QCOMPARE(answer.value(u"error"_s).toString(), u"already-locked-in"_s);
        // An open session has a target of 0, as the end of this test shows, so 45 proves that the
        // refused request left the running session alone.
        QCOMPARE(f.store.targetDurationMinutes(), 45);

        // These 90 seconds on the fixture's clock are the 01:30 that stop reports below.
        f.advance(90s);
        QCOMPARE(jsonOf(answerFor(commands, "milestone")).value(u"message"_s).toString(),
                 u"Completed milestone in Terminal."_s);
        QCOMPARE(jsonOf(answerFor(commands, "stop")).value(u"message"_s).toString(), u"Focus session ended (01:30)."_s);
        QVERIFY(!f.store.sessionActive());
        QVERIFY(f.store.isRecapVisible());

        // What is not given stays as remembered; an identifier works as well as a name.
        answer = jsonOf(answerFor(commands, R"(start {"app":"code","open":true})"));
        // The goal comes from the session that has ended, while the new application and the open
        // end come from the request.
        QCOMPARE(answer.value(u"message"_s).toString(),
                 u"Locked in on Visual Studio Code (open timer): \"Kapitel 3 — 第三章\""_s);
        QCOMPARE(f.store.targetDurationMinutes(), 0);
    }

    // Each row breaks one rule of the protocol: the words, the shape of start's object, the fields
    // it may have, their types and ranges, or the encoding of the bytes.
    void whatIsNotARequestIsRefusedAndNotActedOn_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown word") << QByteArray("quit");
        // Command words are matched with their case.
        QTest::newRow("upper case") << QByteArray("STOP");
        QTest::newRow("a word with junk") << QByteArray("stop now");
        QTest::newRow("status with junk") << QByteArray("status please");
        QTest::newRow("start without its object") << QByteArray("start");
        QTest::newRow("start with text") << QByteArray("start now please");
        QTest::newRow("start with a list") << QByteArray(R"(start ["goal"])");
        // One unknown field spoils the whole request, although its goal is valid.
        QTest::newRow("an unknown field") << QByteArray(R"(start {"goal":"x","sudo":true})");
        QTest::newRow("a goal that is a number") << QByteArray(R"(start {"goal":5})");
        // The doubled backslashes send JSON escapes, not raw control characters. They turn into
        // control characters only when the JSON is decoded, so the goal has to be checked after
        // that.
        QTest::newRow("a goal with escapes") << QByteArray("start {\"goal\":\"\\u001b]0;pwned\\u0007\"}");
        QTest::newRow("minutes zero") << QByteArray(R"(start {"minutes":0})");
        QTest::newRow("minutes fractional") << QByteArray(R"(start {"minutes":1.5})");
        // A valid JSON number, but far outside the range of int; converting it before checking the
        // range would be undefined behaviour.
        QTest::newRow("minutes huge") << QByteArray(R"(start {"minutes":1e300})");
        QTest::newRow("minutes as text") << QByteArray(R"(start {"minutes":"25"})");
        QTest::newRow("minutes and open") << QByteArray(R"(start {"minutes":25,"open":true})");
        // The field may only be true; leaving it out is how a request says that it does not ask
        // for an open session.
        QTest::newRow("open false") << QByteArray(R"(start {"open":false})");
        // The byte C3 opens a two-byte UTF-8 sequence, and the parenthesis after it cannot
        // continue one.
        QTest::newRow("invalid UTF-8") << QByteArray("start {\"goal\":\"caf\xc3(\"}");
        // The length is given because the first byte is zero; without it the array would end there
        // and repeat the empty row.
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe", 5);
        // A request is not trimmed, so even a trailing carriage return makes it unknown.
        QTest::newRow("a line break inside") << QByteArray("stop\r");
    }

    void whatIsNotARequestIsRefusedAndNotActedOn()
    {
        QFETCH(QByteArray, request);
        StoreFixture f;
        f.store.setGoal(u"Stay on this"_s);
        // A session is running before the request arrives, so that a request wrongly acted on has
        // something to stop or change.
        f.store.startSession();
        f.advance(10s);
        InstanceCommands commands;
        commands.setStore(&f.store);
        QSignalSpy shown(&commands, &InstanceCommands::showRequested);

        // Captures warnings only from here on, so the count below belongs to the request and not
        // to the setup above.
        CapturedWarnings warnings;
        const QByteArray answer = commands.answer(request);
        QVERIFY2(answer.startsWith("error: "), answer.constData());
        QCOMPARE(warnings.messages().size(), 1);
        QVERIFY(warnings.messages().first().contains(u"refused"_s));
        // What was sent does not reach the log.
        QVERIFY(request.size() < 4 || !warnings.messages().first().toUtf8().contains(request));

        // An obeyed stop would show in the first check, an obeyed start in the goal, and an obeyed
        // show in the spy's count at the end.
        QVERIFY(f.store.sessionActive());
        QCOMPARE(f.store.goal(), u"Stay on this"_s);
        QCOMPARE(f.store.secondsElapsed(), qint64(10));
        QCOMPARE(f.store.eventLog().first().tag, u"SESSION"_s);
        QCOMPARE(shown.size(), 0);
    }

    // Follows a command all the way: parsed arguments, CommandRunner on a worker thread, the
    // socket, SingleInstance and InstanceCommands on this thread, and the answer back as output
    // and exit status.
    void commandsAgainstARunningQuilby()
    {
        StoreFixture f;
        InstanceCommands commands;
        commands.setStore(&f.store);
        // Declared after commands and so destroyed before it, since its handler holds a reference
        // to commands.
        SingleInstance running(f.scheduler,
                               [&commands](const QByteArray& request) { return commands.answer(request); });
        const QString socket = m_dir.filePath(u"run/quilby/instance"_s);
        // Only the parent directories are made here; the quilby directory below each is left to
        // listen().
        QVERIFY(QDir().mkpath(m_dir.filePath(u"run"_s)) && QDir().mkpath(m_dir.filePath(u"other"_s)));
        QVERIFY2(running.listen(socket), qPrintable(running.errorString()));
        const CommandRunner::Places places{socket, m_dir.filePath(u"data/history.sqlite"_s),
                                           QDateTime::currentDateTime()};

        // The command line blocks on its answer: it runs beside the event loop it waits for.
        const auto run = [&](const QStringList& arguments) {
            // Must be launch::async: a deferred task would never become ready, and the loop below
            // would not end.
            auto output = std::async(std::launch::async,
                                     [&] { return CommandRunner::run(CommandLine::parse(arguments), places); });
            // The server answers from this thread's event loop, so waiting without processing
            // events would leave both sides stuck.
            while (output.wait_for(5ms) != std::future_status::ready)
                QCoreApplication::processEvents();
            return output.get();
        };

        CommandRunner::Output output = run({u"start"_s, u"--goal"_s, u"Finish chapter 3"_s, u"--minutes"_s, u"25"_s});
        QCOMPARE(output.status, int(CommandLine::done));
        // No application was named, so the one selected in the fixture's store is used.
        QCOMPARE(output.out, QByteArray("Locked in on Claude (25m timer): \"Finish chapter 3\"\n"));
        QVERIFY(output.err.isEmpty());

        output = run({u"start"_s});
        QCOMPARE(output.status, int(CommandLine::alreadyLockedIn));
        // A refusal goes to standard error alone, so a script reading standard output gets nothing
        // it could take for an answer.
        QVERIFY(output.out.isEmpty());
        QVERIFY2(output.err.startsWith("quilby: Already locked in on Claude"), output.err.constData());

        output = run({u"status"_s});
        QCOMPARE(output.status, int(CommandLine::done));
        QCOMPARE(jsonOf(output.out).value(u"goal"_s).toString(), u"Finish chapter 3"_s);

        // A command line that is wrong does not touch the running session, which is why the next
        // stop still finds one to end.
        QCOMPARE(run({u"start"_s, u"--minutes"_s, u"0"_s}).status, int(CommandLine::badCommandLine));
        QCOMPARE(run({u"stop"_s}).status, int(CommandLine::done));
        // An unknown application starts no session, so the stop and the milestone that follow have
        // nothing to act on.
        QCOMPARE(run({u"start"_s, u"--app"_s, u"Nowhere"_s}).status, int(CommandLine::noSuchApp));
        QCOMPARE(run({u"stop"_s}).status, int(CommandLine::notLockedIn));
        QCOMPARE(run({u"milestone"_s}).status, int(CommandLine::notLockedIn));
        QCOMPARE(run({u"frobnicate"_s}).status, int(CommandLine::badCommandLine));

        CommandRunner::Output refused;
        {
            // An older or newer quilby whose request this Quilby does not know.
            SingleInstance other(f.scheduler, [](const QByteArray&) { return QByteArray("error: unknown request"); });
            const QString otherSocket = m_dir.filePath(u"other/quilby/instance"_s);
            QVERIFY(other.listen(otherSocket));
            // Same history and time, but the socket of the other instance; only the place to ask
            // differs.
            const CommandRunner::Places elsewhere{otherSocket, places.history, places.now};
            auto pending = std::async(std::launch::async,
                                      [&] { return CommandRunner::run(CommandLine::parse({u"stop"_s}), elsewhere); });
            while (pending.wait_for(5ms) != std::future_status::ready)
                QCoreApplication::processEvents();
            refused = pending.get();
        }
        // An instance that answers with a refusal is told apart from one that is not running.
        QCOMPARE(refused.status, int(CommandLine::refused));
    }

    // Nothing listens at this socket and its directory is not made, so each command that needs a
    // running Quilby must say so instead of waiting.
    void commandsWithoutARunningQuilby()
    {
        const CommandRunner::Places nowhere{m_dir.filePath(u"none/quilby/instance"_s),
                                            m_dir.filePath(u"none/history.sqlite"_s), QDateTime::currentDateTime()};
        for (const QString& command : {u"status"_s, u"start"_s, u"stop"_s, u"milestone"_s}) {
            const CommandRunner::Output output = CommandRunner::run(CommandLine::parse({command}), nowhere);
            QCOMPARE(output.status, int(CommandLine::notRunning));
            QCOMPARE(output.err, QByteArray("quilby: Quilby is not running.\n"));
        }
        // The history needs no Quilby; none recorded yet is no error.
        CommandRunner::Output history = CommandRunner::run(CommandLine::parse({u"history"_s}), nowhere);
        QCOMPARE(history.status, int(CommandLine::done));
        QCOMPARE(history.out, QByteArray("No sprints in the last 7 days.\n"));
        history = CommandRunner::run(CommandLine::parse({u"history"_s, u"--json"_s}), nowhere);
        QCOMPARE(history.status, int(CommandLine::done));
        // JSON output has one line for each sprint, so no sprints means no output, not even the
        // sentence printed above.
        QVERIFY(history.out.isEmpty());
    }

    void historyFromTheDatabase()
    {
        const QString path = m_dir.filePath(u"history/history.sqlite"_s);
        // A fixed time keeps the days in the window, and so the expected lines, the same whenever
        // the test runs.
        const QDateTime now(QDate(2025, 3, 10), QTime(18, 0));
        {
            // The scope closes the database before CommandRunner opens the same file.
            HistoryDatabase db(path);
            QVERIFY(db.openForWriting());
            QList<HistoryDatabase::Change> changes;
            // One sprint a day for two weeks, 20 minutes each.
            for (int day = 0; day < 14; ++day) {
                // Counts backwards: day 0 is 10 March and day 13 is 25 February, so half of the
                // sprints lie outside the default 7 days.
                RecordedSession s;
                s.key = QString::number(day);
                s.started = QDateTime(now.date().addDays(-day), QTime(9, 0));
                s.ended = s.started.addSecs(1200);
                s.goal = u"Day %1"_s.arg(day);
                s.primaryAppName = u"Writer"_s;
                s.plannedMinutes = 20;
                s.focusedSeconds = 1200;
                s.completed = true;
                changes << HistoryDatabase::AddSession{s};
            }
            QVERIFY(db.write(changes));
        }
        const CommandRunner::Places places{m_dir.filePath(u"nobody/instance"_s), path, now};
        CommandRunner::Output output = CommandRunner::run(CommandLine::parse({u"history"_s}), places);
        QCOMPARE(output.status, int(CommandLine::done));
        QStringList lines = QString::fromUtf8(output.out).split(u'\n', Qt::SkipEmptyParts);
        // A heading, seven sprints and the total; the split has dropped blank lines.
        QCOMPARE(lines.size(), 1 + 7 + 1);
        // Today counts as one of the 7 days, so the window opens on 4 March, and the oldest sprint
        // comes first.
        QVERIFY(lines.at(1).startsWith(u"2025-03-04  09:00"_s));
        QVERIFY(lines.at(7).endsWith(u"Day 0 — Writer"_s));
        // Seven sprints of 20 minutes make 140 minutes, which is 2h 20m.
        QCOMPARE(lines.last(), u"7 sprints, 2h 20m focused in the last 7 days."_s);

        output = CommandRunner::run(CommandLine::parse({u"history"_s, u"--days"_s, u"1"_s, u"--json"_s}), places);
        // With one day only today's sprint is left, and the single line break shows that its
        // object is on one line.
        QCOMPARE(output.out.count('\n'), 1);
        QCOMPARE(jsonOf(output.out.trimmed()).value(u"goal"_s).toString(), u"Day 0"_s);

        // A history that cannot be read says so with its own status.
        QFile damaged(path);
        // Truncating removes the real database, so that none of its header is left under the text.
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray("not a database ").repeated(300));
        // Closing writes out what is still buffered, so the command below reads the damaged file
        // in full.
        damaged.close();
        output = CommandRunner::run(CommandLine::parse({u"history"_s}), places);
        QCOMPARE(output.status, int(CommandLine::historyUnreadable));
        // The message names the file, so the user knows which one to look at.
        QVERIFY2(output.err.contains(path.toUtf8()), output.err.constData());
    }
};

// Needs no display, but still creates the QCoreApplication whose events the socket tests process.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
