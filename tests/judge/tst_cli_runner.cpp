/*
 * Runs small shell scripts as tools through a CLIRunner and checks what comes back: the trimmed
 * standard output as one reply, or an empty optional when a run fails. A typical test builds a
 * fake home, a scheduler and a runner, starts a script, then spins the event loop until the answer
 * is in and no run is counted as active. Scripts leave marker files in $RECORD so that a test
 * knows how far they got. Where exact timing matters, the clock is moved by hand. Started with
 * --run-tool, the same program becomes the host process that one test kills.
 */
#include <chrono>
#include <memory>
#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "FakeToolHome.h"
#include "ManualScheduler.h"
#include "core/QtScheduler.h"
#include "judge/CLIRunner.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Upper bound in real milliseconds for waiting on processes. The waits end as soon as their
// condition holds, so a large value costs time only when a test fails.
constexpr int processWaitMs = 10000;

// Reads the one-letter state from a /proc/PID folder, or returns 0 when the stat file can't be
// opened, as when the process has just gone.
char processState(const QString& proc)
{
    QFile stat(proc + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The line reads like "1234 (sleep) S 1 ...". The name in parentheses may itself contain ") ",
    // so the last match is taken; the state letter is two characters after it.
    const qsizetype afterName = line.lastIndexOf(") ");
    return afterName < 0 ? 0 : line.at(afterName + 2);
}

// Turns a reply into text that QCOMPARE can print on failure. An empty reply shows as "reply: "
// and stays distinct from no reply. Tests that cut the text with sliced(7) rely on that prefix
// being seven characters long.
QString show(const std::optional<QString>& reply)
{
    return reply ? u"reply: "_s + *reply : u"<no reply>"_s;
}

// Everything a run handed back, in order; a correct run hands back exactly one thing.
struct Replies
{
    QList<std::optional<QString>> received;

    // The handler holds a pointer to this object, so the object must stay in place and alive for
    // as long as a run may still answer.
    CLIRunner::ReplyHandler handler()
    {
        return [this](std::optional<QString> reply) { received.append(std::move(reply)); };
    }
};

} // namespace

// Qt Test calls the private slots one by one, and a slot named like another plus _data supplies
// its rows. The shared m_receiver lives as long as the test object, so answers sent to it are not
// lost to a vanished receiver.
class TestCLIRunner : public QObject
{
    Q_OBJECT

    QObject m_receiver;

    // Runs one tool to its end (answered and exited) and shows what it answered, or what
    // went wrong with the run.
    QString runToEnd(CLIRunner& runner, const QString& program, const QStringList& arguments = {},
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        Replies replies;
        runner.run(program, arguments, environment, 10s, &m_receiver, replies.handler());
        // Waits for both the answer and the end of the process, because the two can come apart: a
        // run past its limit answers while its tool is still winding down.
        if (!QTest::qWaitFor([&] { return !replies.received.isEmpty() && runner.runningCount() == 0; }, processWaitMs))
            return u"<the run did not end>"_s;
        // Gives a second answer that is still queued the chance to arrive, so that the count below
        // catches it.
        QCoreApplication::processEvents();
        if (replies.received.size() != 1)
            return u"<answered %1 times>"_s.arg(replies.received.size());
        return show(replies.received.first());
    }

private Q_SLOTS:
    void replies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        const QString nothing = show(std::nullopt);
        QTest::newRow("a plain reply") << QByteArray("echo 'APPROVE: looks useful'")
                                       << show(u"APPROVE: looks useful"_s);
        // The shell's printf expands the escapes, so the tool really prints newlines and a tab
        // around the text.
        QTest::newRow("blank lines and spaces around it are trimmed")
            << QByteArray(R"(printf '\n\n   the reply  \t\n\n')") << show(u"the reply"_s);
        QTest::newRow("lines inside are kept") << QByteArray(R"(printf 'one\n\n  two\n')") << show(u"one\n\n  two"_s);
        // The octal bytes \303\251 are é and \342\234\223 are ✓. Writing them as escapes keeps the
        // script itself plain ASCII.
        QTest::newRow("UTF-8 text") << QByteArray(R"(printf 'caf\303\251 \342\234\223\n')") << show(u"café ✓"_s);
        // A non-zero exit status discards the output, so an error message is not mistaken for a
        // reply.
        QTest::newRow("text with exit status 1") << QByteArray("echo 'Not logged in'; exit 1") << nothing;
        // The shell kills itself after its echo. Text that was already written doesn't count when
        // the process ends by a signal.
        QTest::newRow("killed by a signal after printing") << QByteArray("echo partial; kill -9 $$") << nothing;
        QTest::newRow("silent") << QByteArray("exit 0") << nothing;
        // Trimming leaves nothing here, and that gives no reply at all, not an empty one.
        QTest::newRow("only blanks") << QByteArray(R"(printf '  \n\t\n\r\n')") << nothing;
        QTest::newRow("invalid UTF-8") << QByteArray(R"(printf 'ok \377 ok\n')") << nothing;
        // \342\234 are the first two of the three bytes of ✓. The unfinished character costs the
        // whole reply, including the valid "ok" before it.
        QTest::newRow("a character cut off at the end") << QByteArray(R"(printf 'ok \342\234')") << nothing;
        // More than a pipe holds, on both channels: the tool must not stall until the limit.
        QTest::newRow("much more than a pipe holds")
            << QByteArray("head -c 300000 /dev/zero | tr '\\0' a; echo") << show(QString(300000, u'a'));
        // Three million bytes go to standard error before the reply. They must be drained or
        // discarded, or the tool would block on a full pipe and never reach its echo.
        QTest::newRow("a chatty standard error is dropped")
            << QByteArray("head -c 3000000 /dev/zero >&2; echo still here") << show(u"still here"_s);
        // Standard input is the null device: a tool that reads it sees the end at once.
        QTest::newRow("standard input is empty")
            << QByteArray(R"(if read -r line; then echo "read $line"; else echo "no input"; fi)")
            << show(u"no input"_s);
    }

    void replies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        FakeToolHome home;
        QtScheduler scheduler;
        CLIRunner runner(scheduler, home.workRoot());

        QCOMPARE(runToEnd(runner, home.writeTool(u"tool", body)), expected);
    }

    // The runner is built with a cap of 10 bytes. Ten digits pass, while an eleventh byte turns
    // the result into no reply, not into a shortened one.
    void outputCap_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        QTest::newRow("exactly the cap") << QByteArray("printf 0123456789") << show(u"0123456789"_s);
        QTest::newRow("one byte past the cap") << QByteArray("printf 0123456789X") << show(std::nullopt);
        // The pauses make the output likely to arrive in separate reads of 5, 5 and 1 bytes. Each
        // is below the cap, so this fails if the runner checks single reads and not the total of
        // 11.
        QTest::newRow("past the cap in pieces")
            << QByteArray("printf 01234; sleep 0.05; printf 56789; sleep 0.05; printf X") << show(std::nullopt);
    }

    void outputCap()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        FakeToolHome home;
        QtScheduler scheduler;
        CLIRunner runner(scheduler, home.workRoot(), 10);

        QCOMPARE(runToEnd(runner, home.writeTool(u"tool", body)), expected);
    }

    void floodIsCutOff_data()
    {
        QTest::addColumn<QByteArray>("body");

        // With exec the flooding process is the one the runner started. In the next row it is a
        // child of the shell, which doesn't reach its own echo while the child keeps writing.
        QTest::newRow("endless output") << QByteArray("exec yes 'APPROVE: again and again'");
        QTest::newRow("endless output from a helper") << QByteArray("yes flood; echo done");
    }

    void floodIsCutOff()
    {
        QFETCH(QByteArray, body);
        FakeToolHome home;
        ManualScheduler scheduler; // time never moves: only the cap can end this run
        CLIRunner runner(scheduler, home.workRoot());
        Replies replies;

        runner.run(home.writeTool(u"tool", body), {}, QProcessEnvironment::systemEnvironment(), 10s, &m_receiver,
                   replies.handler());

        QTRY_COMPARE_WITH_TIMEOUT(replies.received.size(), 1, processWaitMs);
        QCOMPARE(show(replies.received.first()), show(std::nullopt));
        // The answer may come before the process is gone. The count of answers is checked again
        // afterwards, since the tool's exit must not add a second one.
        QTRY_COMPARE_WITH_TIMEOUT(runner.runningCount(), 0, processWaitMs);
        QCOMPARE(replies.received.size(), 1);
        QCOMPARE(home.leftovers(), QStringList());
    }

    // Arguments must reach the program as a list, with no shell reading them on the way. Quotes,
    // substitutions, line breaks, an empty string and outer spaces are the cases that joining and
    // splitting a command line would damage.
    void argumentsArriveUnchanged()
    {
        FakeToolHome home;
        QtScheduler scheduler;
        CLIRunner runner(scheduler, home.workRoot());
        const QStringList arguments{
            u"-p"_s,
            u"-leading dash, as an option would have"_s,
            u"\"double\" and 'single' quotes"_s,
            u"line one\nline two\n"_s,
            u"$(touch pwned) `touch pwned`; rm -rf ./* && echo | cat > out < in ? ~ $HOME %1 \\"_s,
            u""_s,
            u"  spaces kept  "_s,
            u"Unicode — ✓ é"_s,
        };
        // Each argument is written with a NUL after it, which no argument can contain, so line
        // breaks and the empty argument survive. They go to a file because a reply would be
        // trimmed.
        const QString tool = home.writeTool(u"tool", R"(for a in "$@"; do printf '%s\0' "$a"; done > "$RECORD/args"
echo done)");

        QCOMPARE(runToEnd(runner, tool, arguments), show(u"done"_s));

        QStringList received = QString::fromUtf8(home.record(u"args")).split(u'\0');
        // Eight arguments give eight terminators and so nine pieces when split; the ninth is empty
        // and has to go before the lists are compared.
        QCOMPARE(received.takeLast(), QString()); // after the last terminator
        QCOMPARE(received, arguments);
    }

    // The script prints "unset" for LANG only if the variable is missing, which shows that nothing
    // leaks in from the test's own environment. With PATH set to /nowhere, it can rely on shell
    // built-ins alone.
    void environmentIsExactlyTheGivenOne()
    {
        FakeToolHome home;
        QtScheduler scheduler;
        CLIRunner runner(scheduler, home.workRoot());
        QProcessEnvironment environment;
        environment.insert(u"PATH"_s, u"/nowhere"_s);
        environment.insert(u"QUILBY_TEST_VALUE"_s, u"given"_s);
        const QString tool =
            home.writeTool(u"tool", R"(printf '%s|%s|%s' "$PATH" "$QUILBY_TEST_VALUE" "${LANG-unset}")");

        QCOMPARE(runToEnd(runner, tool, {}, environment), show(u"/nowhere|given|unset"_s));
    }

    void runsInItsOwnPrivateFolder()
    {
        FakeToolHome home;
        QtScheduler scheduler;
        CLIRunner runner(scheduler, home.workRoot());
        // Prints four lines: the working folder, its mode, the number of entries found at the
        // start and TMPDIR. Only then does it leave files behind, one nested and one hidden, for
        // the clean-up to deal with.
        const QString tool = home.writeTool(u"tool", R"(pwd
stat -c %a .
ls -A | wc -l
echo "$TMPDIR"
mkdir left-behind && touch left-behind/file .hidden)");

        const QString shown = runToEnd(runner, tool);
        QVERIFY2(shown.startsWith(u"reply: "_s), qPrintable(shown));
        const QStringList lines = shown.sliced(7).split(u'\n');
        QCOMPARE(lines.size(), 4);
        // The folder is named after the program and sits in the work root. Canonical paths are
        // compared, so a symbolic link somewhere in the temporary path makes no difference.
        const QString folder = QFileInfo(home.workRoot() + u"/tool"_s).canonicalFilePath();
        QCOMPARE(QFileInfo(lines.at(0)).canonicalFilePath(), folder);
        QCOMPARE(lines.at(1), u"700"_s);
        QCOMPARE(lines.at(2).trimmed(), u"0"_s);
        QCOMPARE(QFileInfo(lines.at(3)).canonicalFilePath(), folder);
        // Emptied after the run, of everything the tool left in it.
        QCOMPARE(home.leftovers(), QStringList());

        // The next run works in the same folder, empty again: a tool that keeps records per
        // working folder keeps one, not one per question.
        QCOMPARE(runToEnd(runner, tool).sliced(7).split(u'\n').value(0), lines.at(0));
        // Two runs of one program leave a single folder, which stays in place while its contents
        // go.
        QCOMPARE(home.runFolders(), QStringList{u"tool"_s});
    }

    void whatAnEarlierQuilbyLeftIsEmptiedFirst()
    {
        FakeToolHome home;
        QtScheduler scheduler;
        // The leftover is created before the runner exists, as if an earlier process had ended
        // without cleaning up.
        QVERIFY(QDir().mkpath(home.workRoot() + u"/tool/stale"_s));
        CLIRunner runner(scheduler, home.workRoot());
        QCOMPARE(runToEnd(runner, home.writeTool(u"tool", "ls -A | wc -l")), show(u"0"_s));
    }

    void pwdNamesThePrivateFolder()
    {
        FakeToolHome home;
        QtScheduler scheduler;
        CLIRunner runner(scheduler, home.workRoot());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A deliberately wrong value: if the runner passed it on unchanged, the first line printed
        // would differ from what pwd says.
        environment.insert(u"PWD"_s, QDir::currentPath());
        // The environment the tool was started with, before its shell corrects PWD itself.
        const QString tool = home.writeTool(u"tool", R"(tr '\0' '\n' < /proc/$$/environ | grep '^PWD=' | cut -c5-
pwd)");

        // The first line comes from "PWD=/some/folder" with its first four characters cut off, the
        // second from pwd itself.
        const QStringList lines = runToEnd(runner, tool, {}, environment).sliced(7).split(u'\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), lines.at(1));
    }

    // The script sleeps in the background and waits, because a shell runs a trap during wait at
    // once but puts it off while a foreground command runs. Its trap also ends the sleep.
    void timeLimitAnswersNothingAndDropsLateOutput()
    {
        FakeToolHome home;
        ManualScheduler scheduler;
        CLIRunner runner(scheduler, home.workRoot());
        Replies replies;
        // On the terminate request it prints a reply and exits cleanly: too late to count.
        const QString tool =
            home.writeTool(u"tool", R"(trap 'kill $!; echo "APPROVE: late"; touch "$RECORD/terminated"; exit 0' TERM
sleep 30 &
touch "$RECORD/started"
wait)");

        runner.run(tool, {}, QProcessEnvironment::systemEnvironment(), 5000ms, &m_receiver, replies.handler());
        // The marker is written after the trap is set. Moving the clock earlier could terminate
        // the shell before it is able to answer late.
        QTRY_VERIFY_WITH_TIMEOUT(home.hasRecord(u"started"), processWaitMs);

        // The limit is 5000 ms: at 4999 nothing may have been answered, and one more millisecond
        // must bring the answer.
        scheduler.advance(4999ms);
        QCoreApplication::processEvents();
        QVERIFY(replies.received.isEmpty());
        scheduler.advance(1ms);
        // Checked with no event processing in between, so the answer has to be delivered while the
        // clock is being advanced.
        QCOMPARE(replies.received.size(), 1);
        QCOMPARE(show(replies.received.first()), show(std::nullopt));
        QCOMPARE(runner.runningCount(), 1); // still winding down

        QTRY_COMPARE_WITH_TIMEOUT(runner.runningCount(), 0, processWaitMs);
        QVERIFY(home.hasRecord(u"terminated"));
        QCoreApplication::processEvents();
        QCOMPARE(replies.received.size(), 1);
        QCOMPARE(home.leftovers(), QStringList());
    }

    void launchFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("exists");

        QTest::newRow("no such program") << QByteArray() << false;
        // The file exists and is executable, yet the system can't start it because the interpreter
        // named in its first line is absent.
        QTest::newRow("its interpreter is missing") << QByteArray("#!/nonexistent/interpreter") << true;
    }

    void launchFailures()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, exists);
        FakeToolHome home;
        QtScheduler scheduler;
        CLIRunner runner(scheduler, home.workRoot());
        Replies replies;
        QString program = home.path(u"tool");
        if (exists) {
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(body + '\n');
            file.close();
            QVERIFY(file.setPermissions(FakeToolHome::executable));
        }

        runner.run(program, {}, QProcessEnvironment::systemEnvironment(), 10s, &m_receiver, replies.handler());
        QVERIFY(replies.received.isEmpty()); // never from inside run()

        QTRY_COMPARE_WITH_TIMEOUT(replies.received.size(), 1, processWaitMs);
        QCOMPARE(show(replies.received.first()), show(std::nullopt));
        // Checked without waiting: when a launch fails, the run must already be off the count by
        // the time its answer arrives.
        QCOMPARE(runner.runningCount(), 0);
        QCOMPARE(home.leftovers(), QStringList());
    }

    void noPrivateFolderMeansNoRun_data()
    {
        QTest::addColumn<QString>("inItsPlace");
        QTest::newRow("a file") << u"file"_s;
        QTest::newRow("a symbolic link to a folder") << u"link"_s;
        QTest::newRow("a folder open to everyone") << u"open"_s;
    }

    void noPrivateFolderMeansNoRun()
    {
        QFETCH(QString, inItsPlace);
        FakeToolHome home;
        QtScheduler scheduler;
        const QString folder = home.workRoot() + u"/tool"_s;
        QVERIFY(QDir().mkpath(home.workRoot()));
        if (inItsPlace == u"file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (inItsPlace == u"link") {
            QVERIFY(QDir().mkpath(home.path(u"elsewhere")));
            QVERIFY(QFile::link(home.path(u"elsewhere"), folder));
        } else {
            QVERIFY(QDir().mkpath(folder));
            // Each hexadecimal digit holds the read, write and execute bits of one class of user,
            // so 0x7777 opens the folder to all. The mask 0x0077 further down picks out group and
            // others, which must have lost their rights.
            QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
        }
        CLIRunner runner(scheduler, home.workRoot());
        Replies replies;
        const QString tool = home.writeTool(u"tool", R"(touch "$RECORD/ran"; echo ran)");

        runner.run(tool, {}, QProcessEnvironment::systemEnvironment(), 10s, &m_receiver, replies.handler());

        QTRY_COMPARE_WITH_TIMEOUT(replies.received.size(), 1, processWaitMs);
        if (inItsPlace == u"open") {
            // A folder of ours that is too open is closed, then used.
            QCOMPARE(show(replies.received.first()), show(u"ran"_s));
            QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
            return;
        }
        QCOMPARE(show(replies.received.first()), show(std::nullopt));
        QCOMPARE(runner.runningCount(), 0);
        // A missing reply alone could also mean that the tool ran and its output was dropped. The
        // absent marker proves that it wasn't started.
        QVERIFY(!home.hasRecord(u"ran"));
    }

    // A tool that ignores the polite request is killed after a grace, so none piles up.
    void aToolThatIgnoresTerminateIsKilled()
    {
        FakeToolHome home;
        ManualScheduler scheduler;
        CLIRunner runner(scheduler, home.workRoot());
        Replies replies;
        // An ignored signal stays ignored across exec, so the sleep that replaces the shell is
        // deaf to TERM as well. The scratch file gives the clean-up something to remove after the
        // kill.
        const QString tool = home.writeTool(u"tool", R"(trap '' TERM
touch scratch "$RECORD/started"
exec sleep 30)");

        runner.run(tool, {}, QProcessEnvironment::systemEnvironment(), 5s, &m_receiver, replies.handler());
        QTRY_VERIFY_WITH_TIMEOUT(home.hasRecord(u"started"), processWaitMs);
        scheduler.advance(5s);
        QCOMPARE(show(replies.received.value(0)), show(std::nullopt));
        // Asked to terminate, it carries on.
        QTest::qWait(200);
        QCOMPARE(runner.runningCount(), 1);

        // The clock stands still until here, so the kill can't come before the grace is over,
        // however long the real wait above took.
        scheduler.advance(CLIRunner::killGrace);
        QTRY_COMPARE_WITH_TIMEOUT(runner.runningCount(), 0, processWaitMs);
        QCOMPARE(home.leftovers(), QStringList());
        QCOMPARE(replies.received.size(), 1);
    }

    // However Quilby ends, even killed outright, its tools end with it.
    void aToolDiesWithQuilby()
    {
        FakeToolHome home;
        // exec keeps the process id, so the recorded number belongs to the long sleep. That sleep
        // ignores the usual requests to stop and won't end by itself during the checks.
        const QString tool = home.writeTool(u"tool", R"(trap '' TERM HUP INT
echo $$ > "$RECORD/pid"
exec sleep 30)");
        QProcess quilby;
        quilby.start(QCoreApplication::applicationFilePath(), {u"--run-tool"_s, tool, home.workRoot()});
        // Waits for the newline that echo writes last, so that a half-written number is not taken
        // for the process id.
        QTRY_VERIFY_WITH_TIMEOUT(home.record(u"pid").endsWith('\n'), processWaitMs);
        const QString proc = u"/proc/"_s + QString::fromLatin1(home.record(u"pid").trimmed());
        QVERIFY(QFileInfo::exists(proc));

        // This sends SIGKILL, so no destructor or signal handler of the host process can stop the
        // tool; something already in place has to do it.
        quilby.kill();
        QVERIFY(quilby.waitForFinished(processWaitMs));
        // Gone, or a zombie waiting for a parent that reaps it.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(proc) || processState(proc) == 'Z', processWaitMs);
    }

    void concurrentRunsEachAnswerOnce()
    {
        FakeToolHome home;
        QtScheduler scheduler;
        CLIRunner runner(scheduler, home.workRoot());
        // Run 13 gets the argument 3, sleeps 0.03 seconds and prints "answer 3". Differing delays
        // make the runs finish in another order than they started.
        const QString tool = home.writeTool(u"tool", R"(sleep "0.0$1"; echo "answer $1")");
        QMap<int, QStringList> answers;

        for (int i = 0; i < 20; ++i) {
            runner.run(tool, {QString::number(i % 10)}, QProcessEnvironment::systemEnvironment(), 10s, &m_receiver,
                       [&answers, i](std::optional<QString> reply) { answers[i].append(show(reply)); });
        }
        QCOMPARE(runner.runningCount(), 20); // side by side, none queued behind another

        QTRY_COMPARE_WITH_TIMEOUT(runner.runningCount(), 0, processWaitMs);
        QCoreApplication::processEvents();
        // An entry appears only when a handler is called, so 20 entries mean that each run
        // answered. Its list then shows that it did so once and with its own text.
        QCOMPARE(answers.size(), 20);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(answers.value(i), QStringList{show(u"answer "_s + QString::number(i % 10))});
        QCOMPARE(home.leftovers(), QStringList());
    }

    // Exiting and running out of time close together still gives exactly one answer.
    void racingTheTimeLimitStillAnswersOnce()
    {
        FakeToolHome home;
        QtScheduler scheduler;
        CLIRunner runner(scheduler, home.workRoot());
        const QString tool = home.writeTool(u"tool", "echo quick");
        QMap<int, QStringList> answers;

        // Limits from 0 to 19 ms lie around the time a short script needs. Which side wins is left
        // open: the reply and no reply are both accepted, but not two answers or none.
        for (int i = 0; i < 20; ++i) {
            runner.run(tool, {}, QProcessEnvironment::systemEnvironment(), std::chrono::milliseconds(i), &m_receiver,
                       [&answers, i](std::optional<QString> reply) { answers[i].append(show(reply)); });
        }

        QTRY_COMPARE_WITH_TIMEOUT(runner.runningCount(), 0, processWaitMs);
        QCoreApplication::processEvents();
        QCOMPARE(answers.size(), 20);
        for (const QStringList& received : std::as_const(answers)) {
            QCOMPARE(received.size(), 1);
            QVERIFY2(received.first() == show(u"quick"_s) || received.first() == show(std::nullopt),
                     qPrintable(received.first()));
        }
    }

    // The receiver is deleted right after run() returns, before the event loop turns again. The
    // tool still runs to its end and leaves the count, but the handler must not be called.
    void goneReceiverHearsNothing()
    {
        FakeToolHome home;
        QtScheduler scheduler;
        CLIRunner runner(scheduler, home.workRoot());
        Replies replies;
        auto receiver = std::make_unique<QObject>();

        runner.run(home.writeTool(u"tool", "echo hello"), {}, QProcessEnvironment::systemEnvironment(), 10s,
                   receiver.get(), replies.handler());
        receiver.reset();

        QTRY_COMPARE_WITH_TIMEOUT(runner.runningCount(), 0, processWaitMs);
        QCoreApplication::processEvents();
        QVERIFY(replies.received.isEmpty());
    }

    void destroyingTheRunnerStopsItsTools()
    {
        FakeToolHome home;
        QtScheduler scheduler;
        // Declared outside the block so that it outlives the runner and can show a call made
        // during or after destruction.
        Replies replies;
        const QString tool = home.writeTool(u"tool", R"(trap 'kill $!; touch "$RECORD/terminated"; exit 0' TERM
sleep 30 &
touch "$RECORD/started"
wait)");
        {
            CLIRunner runner(scheduler, home.workRoot());
            runner.run(tool, {}, QProcessEnvironment::systemEnvironment(), 10s, &m_receiver, replies.handler());
            QTRY_VERIFY_WITH_TIMEOUT(home.hasRecord(u"started"), processWaitMs);
        }

        // Checked without a wait, so the runner's destructor may return only after the tool has
        // handled the terminate request and ended.
        QVERIFY(home.hasRecord(u"terminated"));
        QCOMPARE(home.leftovers(), QStringList());
        QCoreApplication::processEvents();
        QVERIFY(replies.received.isEmpty());
    }
};

// With --run-tool PROGRAM WORKROOT this program stands in for Quilby: it runs the tool
// and waits, to be killed by the test.
int main(int argc, char** argv)
{
    if (argc == 4 && QByteArrayView(argv[1]) == "--run-tool") {
        QCoreApplication app(argc, argv);
        QtScheduler scheduler;
        CLIRunner runner(scheduler, QString::fromLocal8Bit(argv[3]));
        QObject receiver;
        // The 60 s limit is longer than the 30 s sleep of the tool used by the test, so the time
        // limit doesn't end the tool before the host is killed.
        runner.run(QString::fromLocal8Bit(argv[2]), {}, QProcessEnvironment::systemEnvironment(), 60s, &receiver,
                   [](std::optional<QString>) {});
        return app.exec();
    }
    QCoreApplication app(argc, argv);
    TestCLIRunner test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_cli_runner.moc"
