/*
 * Checks CLIAIJudge from the outside: each test builds a FakeToolHome, puts shell scripts where
 * the judge looks for its tools, asks a question through ask() and compares the collected answers
 * with literal text. Tests about timing or the local rules drive a ManualScheduler by hand, so
 * delays cost no real time; tests that need a tool's own output use QtScheduler and wait in the
 * event loop. What a script was given comes back through record files, and folders below the work
 * root show whether a tool was started and what it left behind.
 */
#include <chrono>
#include <memory>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTest>

#include "FakeToolHome.h"
#include "ManualScheduler.h"
#include "core/QtScheduler.h"
#include "judge/CLIAIJudge.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

enum class Operation { appReason, browserTab, recap, nudge };
// QFETCH and addColumn carry values as QVariant, so both enums have to be known to the meta-type
// system. The declarations must stand at global scope and ahead of the first use in a data table.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(AIBackend)

namespace {

// An upper bound, not a pause: the QTRY macros return as soon as their condition holds, so only a
// failing test waits the full ten seconds.
constexpr int processWaitMs = 10000;
// The backends that toolPath has a place for; localRulesOnly is left out because there is no
// script to install for it.
constexpr std::array aiBackends{AIBackend::claudeCLI, AIBackend::agyCLI, AIBackend::opencodeCLI};

const QString goal = u"Ship the parser"_s;

// The text arguments each operation is asked with, in the operation's order, unless a
// test gives its own.
QStringList standardArguments(Operation operation)
{
    switch (operation) {
    case Operation::appReason: // goal, targetApp, reason
        return {goal, u"Safari"_s, u"Read the RFC on line breaks"_s};
    case Operation::browserTab: // goal, tempReason, url, title
        return {goal, u"Read the RFC"_s, u"https://example.org/rfc"_s, u"RFC 5322"_s};
    case Operation::recap: // goal, durationFormatted, eventsSummary
        return {goal, u"25:00"_s, u"[12:00] DISTRACTION x.com\n[05:00] SESSION Locked in"_s};
    case Operation::nudge: // goal, activeApp, windowTitle, browserURL
        // The empty address makes the judge leave the browser part out of the context, which is
        // why standardNudgePrompt ends its context line after the window title.
        return {goal, u"Code"_s, u"parser.cpp"_s, QString()};
    }
    return {};
}

// Asks the judge; every answer lands in answers, verdicts written as "approved: note"
// or "denied: note".
void ask(AIJudge& judge, Operation operation, AIBackend backend, QObject* receiver, QStringList* answers,
         const QStringList& arguments, qint64 distractionAlerts = 3)
{
    // Both callbacks append instead of assigning, so a second answer to the same question shows up
    // as a second entry. They hold the bare pointer, so the list has to stay alive for as long as
    // an answer may still arrive.
    const auto verdict = [answers](AIVerdict answer) {
        answers->append((answer.approved ? u"approved: "_s : u"denied: "_s) + answer.feedback);
    };
    const auto text = [answers](QString answer) { answers->append(answer); };
    // value() gives an empty string past the end of a short list, so a row with too few arguments
    // asks with blanks instead of reading out of range.
    const auto& a = arguments;
    switch (operation) {
    case Operation::appReason:
        judge.evaluateAppReason(backend, a.value(0), a.value(1), a.value(2), receiver, verdict);
        break;
    case Operation::browserTab:
        judge.evaluateBrowserTab(backend, a.value(0), a.value(1), a.value(2), a.value(3), receiver, verdict);
        break;
    case Operation::recap:
        judge.generateSessionRecap(backend, a.value(0), a.value(1), distractionAlerts, a.value(2), receiver, text);
        break;
    case Operation::nudge:
        judge.generateUnstickNudge(backend, a.value(0), a.value(1), a.value(2), a.value(3), receiver, text);
        break;
    }
}

// Uses the default of three alerts, which is where the 3 in the expected recap prompt and in the
// recap fallback comes from.
void ask(AIJudge& judge, Operation operation, AIBackend backend, QObject* receiver, QStringList* answers)
{
    ask(judge, operation, backend, receiver, answers, standardArguments(operation));
}

// Where each backend's tool goes when a test needs one, below the fake root.
QString toolPath(AIBackend backend)
{
    // The three tools go to three different folders, so tests that run over several backends also
    // start tools from different search places. Each place has to be one the judge searches for
    // that backend, or the question would end in the fallback.
    switch (backend) {
    case AIBackend::claudeCLI:
        return u"opt/homebrew/bin/claude"_s;
    case AIBackend::agyCLI:
        return u"home/.local/bin/agy"_s;
    case AIBackend::opencodeCLI:
        return u"usr/local/bin/opencode"_s;
    case AIBackend::localRulesOnly:
        break;
    }
    return {};
}

// The standard nudge's prompt, context "Active app: Code | Window title: parser.cpp".
const QString standardNudgePrompt =
    u"You are Quilby, a sharp Linux focus coach. The user clicked \"Unstick Me\" because they feel stuck or tempted "
    u"to drift.\nGoal: \"Ship the parser\"\nCurrent context: Active app: Code | Window title: parser.cpp\n\nGive a "
    u"punchy 1-2 sentence tactical nudge to get them moving again in the next 2 minutes. Keep it under 32 words. "
    u"Plain text only, no markdown."_s;

// A tool that answers nothing until it is asked to terminate, and notes when it started.
const QByteArray slowTool = R"(trap 'kill $!; exit 0' TERM
touch scratch
sleep 30 &
touch "$RECORD/started"
wait)";

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data, or once if there
// is none. Rows share only m_receiver, which lives as long as the test object, so an answer sent
// to it is not lost because the receiver has gone; folders, scheduler and judge are made anew for
// each run.
class TestCLIAIJudge : public QObject
{
    Q_OBJECT

    QObject m_receiver;

private Q_SLOTS:
    // The expected column is relative to the fake root, and an empty one means that no tool may be
    // found.
    void resolveCLIPath_data()
    {
        QTest::addColumn<AIBackend>("backend");
        // What is in place: "x path" an executable file, "r path" a file that is not
        // executable, "d path" a folder, "l path" a symbolic link to an executable.
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("expected");

        const auto claude = AIBackend::claudeCLI;
        const auto agy = AIBackend::agyCLI;
        const auto opencode = AIBackend::opencodeCLI;
        // In the rows about search order the preferred place is installed last. A search that
        // merely took the oldest file would therefore fail. The order differs by backend: here the
        // home folder comes after the system folders, while for agy it comes first.
        QTest::newRow("claude: Homebrew before home")
            << claude << QStringList{u"x home/.local/bin/claude"_s, u"x opt/homebrew/bin/claude"_s}
            << u"opt/homebrew/bin/claude"_s;
        QTest::newRow("claude: /usr/local before home")
            << claude << QStringList{u"x home/.local/bin/claude"_s, u"x usr/local/bin/claude"_s}
            << u"usr/local/bin/claude"_s;
        QTest::newRow("claude: home last")
            << claude << QStringList{u"x home/.local/bin/claude"_s} << u"home/.local/bin/claude"_s;
        QTest::newRow("agy: home before Homebrew")
            << agy << QStringList{u"x opt/homebrew/bin/agy"_s, u"x home/.local/bin/agy"_s} << u"home/.local/bin/agy"_s;
        QTest::newRow("agy: Homebrew before /usr/local")
            << agy << QStringList{u"x usr/local/bin/agy"_s, u"x opt/homebrew/bin/agy"_s} << u"opt/homebrew/bin/agy"_s;
        // All four places are filled at once, so this row fixes the winner; the next two rows take
        // the winner away and fix the order of the places behind it.
        QTest::newRow("opencode: its own folder first")
            << opencode
            << QStringList{u"x usr/local/bin/opencode"_s, u"x home/.local/bin/opencode"_s,
                           u"x opt/homebrew/bin/opencode"_s, u"x home/.opencode/bin/opencode"_s}
            << u"home/.opencode/bin/opencode"_s;
        QTest::newRow("opencode: Homebrew before home/.local")
            << opencode << QStringList{u"x home/.local/bin/opencode"_s, u"x opt/homebrew/bin/opencode"_s}
            << u"opt/homebrew/bin/opencode"_s;
        QTest::newRow("opencode: home/.local before /usr/local")
            << opencode << QStringList{u"x usr/local/bin/opencode"_s, u"x home/.local/bin/opencode"_s}
            << u"home/.local/bin/opencode"_s;
        // The unusable entry sits in the preferred place and a usable one further down, which
        // shows that the search goes on after a bad candidate and does not stop with no result.
        // The folder row does the same, since a folder usually carries the execute bit too.
        QTest::newRow("a file that is not executable is skipped")
            << claude << QStringList{u"r opt/homebrew/bin/claude"_s, u"x home/.local/bin/claude"_s}
            << u"home/.local/bin/claude"_s;
        QTest::newRow("a folder is skipped")
            << agy << QStringList{u"d home/.local/bin/agy"_s, u"x usr/local/bin/agy"_s} << u"usr/local/bin/agy"_s;
        // The expected path is that of the link itself. Its target, elsewhere/real-tool, must not
        // appear in the result.
        QTest::newRow("a symbolic link is followed, not resolved")
            << claude << QStringList{u"l opt/homebrew/bin/claude"_s} << u"opt/homebrew/bin/claude"_s;
        // Three near misses: two folders that are not searched, and a searched folder holding a
        // file whose name only begins with the tool's name.
        QTest::newRow("only elsewhere, such as on the PATH")
            << claude << QStringList{u"x home/bin/claude"_s, u"x bin/claude"_s, u"x home/.local/bin/claude-code"_s}
            << QString();
        // The folder is one that is searched for agy, so only the file name can rule this tool
        // out.
        QTest::newRow("another tool's name") << agy << QStringList{u"x opt/homebrew/bin/claude"_s} << QString();
        QTest::newRow("local rules have no tool")
            << AIBackend::localRulesOnly << QStringList{u"x opt/homebrew/bin/claude"_s, u"x home/.local/bin/agy"_s}
            << QString();
    }

    void resolveCLIPath()
    {
        QFETCH(AIBackend, backend);
        QFETCH(QStringList, installed);
        QFETCH(QString, expected);
        FakeToolHome home;
        // Lies outside the searched folders, so it can be found only through a link made by an "l"
        // entry.
        const QString target = home.writeTool(u"elsewhere/real-tool", "echo hi");
        for (const QString& entry : installed) {
            // Drops the kind letter and the blank: "x home/bin/claude" becomes "home/bin/claude".
            const QString relative = entry.mid(2);
            switch (entry.at(0).unicode()) {
            case u'x':
                home.writeTool(relative, "echo hi");
                break;
            case u'r':
                home.writeTool(relative, "echo hi", FakeToolHome::notExecutable);
                break;
            case u'd':
                QVERIFY(QDir().mkpath(home.path(relative)));
                break;
            case u'l':
                // QFile::link does not create missing folders as writeTool does, so the parent has
                // to exist first.
                QVERIFY(QDir().mkpath(QFileInfo(home.path(relative)).path()));
                QVERIFY(QFile::link(target, home.path(relative)));
                break;
            }
        }
        ManualScheduler scheduler;
        const CLIAIJudge judge(scheduler, home.folders(), home.workRoot());

        const std::optional<QString> found = judge.resolveCLIPath(backend);
        // No result and an empty expectation are both brought to an empty string. The empty
        // expectation must not go through home.path, which would turn it into the root folder
        // followed by a slash.
        QCOMPARE(found.value_or(QString()), expected.isEmpty() ? QString() : home.path(expected));
    }

    void toolArguments_data()
    {
        QTest::addColumn<AIBackend>("backend");
        QTest::addColumn<QStringList>("expected");

        // The prompt has to arrive as one argument, with its blanks, quotes and line breaks; the
        // backends differ only in the flags or the subcommand around it.
        QTest::newRow("claude") << AIBackend::claudeCLI
                                << QStringList{u"-p"_s, standardNudgePrompt, u"--output-format"_s, u"text"_s};
        QTest::newRow("agy") << AIBackend::agyCLI << QStringList{u"-p"_s, standardNudgePrompt};
        QTest::newRow("opencode") << AIBackend::opencodeCLI << QStringList{u"run"_s, standardNudgePrompt};
    }

    void toolArguments()
    {
        QFETCH(AIBackend, backend);
        QFETCH(QStringList, expected);
        FakeToolHome home;
        // Each argument is ended with a NUL byte, because the prompt holds line breaks and a NUL
        // is the one byte an argument cannot contain. The record is written before the echo, so it
        // is complete by the time the answer is in.
        home.writeTool(toolPath(backend), R"(for a in "$@"; do printf '%s\0' "$a"; done > "$RECORD/args"
echo 'Open the failing test first.')");
        QtScheduler scheduler;
        CLIAIJudge judge(scheduler, home.folders(), home.workRoot());
        QStringList answers;

        ask(judge, Operation::nudge, backend, &m_receiver, &answers);

        QTRY_COMPARE_WITH_TIMEOUT(answers, QStringList{u"Open the failing test first."_s}, processWaitMs);
        // Every argument ends in a NUL, so splitting gives one empty piece too many: "-p", NUL,
        // prompt, NUL yields "-p", the prompt and "". The next line takes that piece off and at
        // the same time proves that the final NUL was there.
        QStringList received = QString::fromUtf8(home.record(u"args")).split(u'\0');
        QCOMPARE(received.takeLast(), QString());
        QCOMPARE(received, expected);
    }

    void prompts_data()
    {
        // The arguments column follows the order given in standardArguments, which need not be the
        // order in which the values appear in the prompt.
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");

        // Quotes and line breaks from outside go in as they are.
        QTest::newRow("app reason")
            << Operation::appReason
            << QStringList{u"Ship \"v2\" of the parser"_s, u"Safari"_s, u"Read the RFC\nsection on line breaks"_s}
            << u"You are Quilby, a strict but fair Linux focus companion.\nUser's current focus goal: \"Ship \"v2\" of "
               u"the parser\"\nUser wants to temporarily open app: \"Safari\"\nUser's stated reason: \"Read the "
               u"RFC\nsection on line breaks\"\n\nDecide if this reason genuinely supports their focus goal.\nReply "
               u"ONLY in this exact single-line format:\nAPPROVE: <short 5-8 word encouraging note>\nor\nDENY: "
               u"<short 5-8 word nudge back to focus>"_s;
        // The title comes before the address.
        QTest::newRow("browser tab")
            << Operation::browserTab
            << QStringList{goal, u"Read the RFC"_s, u"https://example.org/rfc?q=\"x\""_s, u"RFC 5322 — Internet"_s}
            << u"You are Quilby, a Linux focus companion.\nUser's focus goal: \"Ship the parser\"\nApproved browser "
               u"task: \"Read the RFC\"\nCurrent browser tab title: \"RFC 5322 — Internet\"\nCurrent browser URL: "
               u"\"https://example.org/rfc?q=\"x\"\"\n\nIs this tab directly helpful for their goal/task, or is it a "
               u"distraction?\nReply ONLY in this exact single-line format:\nAPPROVE: <short 5-8 word note>\nor\nDENY: "
               u"<short 5-8 word distraction callout>"_s;
        QTest::newRow("recap")
            << Operation::recap << standardArguments(Operation::recap)
            << u"You are Quilby, a crisp, encouraging Linux focus companion.\nThe user just finished a focus "
               u"sprint.\nGoal: \"Ship the parser\"\nTime focused: 25:00\nDistraction alerts triggered: 3\nRecent "
               u"session events:\n[12:00] DISTRACTION x.com\n[05:00] SESSION Locked in\n\nWrite a concise 2-sentence "
               u"recap:\n1) Acknowledge their sprint and focus discipline.\n2) Suggest one sharp, concrete next "
               u"step.\nKeep it under 45 words. Plain text only, no markdown."_s;
        QTest::newRow("nudge with a window title")
            << Operation::nudge << standardArguments(Operation::nudge) << standardNudgePrompt;

        // Builds the expected nudge prompt around a context, so the rows below differ only in what
        // they test: which parts are present, their order, and the " | " between them. An empty
        // part disappears together with its separator.
        const auto nudge = [](const QString& context) -> QString {
            return u"You are Quilby, a sharp Linux focus coach. The user clicked \"Unstick Me\" because they feel "
                   u"stuck or tempted to drift.\nGoal: \"Ship the parser\"\nCurrent context: "_s +
                   context +
                   u"\n\nGive a punchy 1-2 sentence tactical nudge to get them moving again in the next 2 minutes. "
                   u"Keep it under 32 words. Plain text only, no markdown.";
        };
        QTest::newRow("nudge, the app alone")
            << Operation::nudge << QStringList{goal, u"Code"_s, {}, {}} << nudge(u"Active app: Code"_s);
        QTest::newRow("nudge with a browser address")
            << Operation::nudge << QStringList{goal, u"Firefox"_s, {}, u"https://example.org"_s}
            << nudge(u"Active app: Firefox | Browser URL: https://example.org"_s);
        QTest::newRow("nudge with all three")
            << Operation::nudge << QStringList{goal, u"Firefox"_s, u"Docs"_s, u"https://example.org"_s}
            << nudge(u"Active app: Firefox | Window title: Docs | Browser URL: https://example.org"_s);
        // Emptiness is judged on the text as given: blanks count as a title.
        QTest::newRow("nudge with a blank title") << Operation::nudge << QStringList{goal, u"Code"_s, u" "_s, {}}
                                                  << nudge(u"Active app: Code | Window title:  "_s);
    }

    void prompts()
    {
        QFETCH(Operation, operation);
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        FakeToolHome home;
        // The prompt is "$2" because this backend is called with -p in front of it. printf '%s'
        // adds no line break, so the record can be compared byte for byte. The reply suits all
        // four operations: two parse it as a verdict and two pass it on as text.
        home.writeTool(toolPath(AIBackend::claudeCLI), R"(printf '%s' "$2" > "$RECORD/prompt"; echo 'APPROVE: ok')");
        QtScheduler scheduler;
        CLIAIJudge judge(scheduler, home.folders(), home.workRoot());
        QStringList answers;

        ask(judge, operation, AIBackend::claudeCLI, &m_receiver, &answers, arguments);

        // Only the number of answers is awaited, since the same reply becomes "approved: ok" for
        // the verdict operations and stays "APPROVE: ok" for the others.
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, processWaitMs);
        QCOMPARE(QString::fromUtf8(home.record(u"prompt")), expected);
    }

    void childPath()
    {
        FakeToolHome home;
        // The tool's answer is its own PATH. A recap is used because its text is passed on without
        // looking for a verdict, and printf is built into the usual shells, so the script works
        // whatever the PATH holds.
        home.writeTool(toolPath(AIBackend::agyCLI), R"(printf '%s' "$PATH")");
        QtScheduler scheduler;
        CLIAIJudge judge(scheduler, home.folders(), home.workRoot());
        QStringList answers;

        ask(judge, Operation::recap, AIBackend::agyCLI, &m_receiver, &answers);

        const QString own = QProcessEnvironment::systemEnvironment().value(u"PATH"_s);
        // With an empty PATH the judge may put a default in its place, as the second row of
        // childEnvironment_data shows, and the expected text below would not hold.
        QVERIFY(!own.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(answers,
                                  QStringList{home.path(u"opt/homebrew/bin") + u':' + home.path(u"usr/local/bin") +
                                              u':' + home.path(u"home/.local/bin") + u':' +
                                              home.path(u"home/.opencode/bin") + u':' + own},
                                  processWaitMs);
    }

    void childEnvironment_data()
    {
        QTest::addColumn<bool>("hasPath");
        QTest::addColumn<QString>("expectedPath");

        QTest::newRow("our own PATH last") << true
                                           << u"/opt/homebrew/bin:/usr/local/bin:/home/ada/.local/bin:"
                                              u"/home/ada/.opencode/bin:/usr/bin:/opt/tools/bin"_s;
        // Without a PATH to append, /usr/bin:/bin takes its place, so the tool still finds the
        // basic system commands.
        QTest::newRow("started without a PATH") << false
                                                << u"/opt/homebrew/bin:/usr/local/bin:/home/ada/.local/bin:"
                                                   u"/home/ada/.opencode/bin:/usr/bin:/bin"_s;
    }

    void childEnvironment()
    {
        QFETCH(bool, hasPath);
        QFETCH(QString, expectedPath);
        CLIToolFolders folders = CLIToolFolders::forCurrentUser();
        // The home folder is replaced with a fixed one so that the expected text does not depend
        // on who runs the test. The two system folders keep their real values; they are only
        // joined into a string and need not exist.
        folders.home = u"/home/ada"_s;
        // Starts out empty and not as a copy of the running process's environment, so the key
        // count below is exact.
        QProcessEnvironment own;
        own.insert(u"LANG"_s, u"C.UTF-8"_s);
        own.insert(u"DISPLAY"_s, u":0"_s);
        if (hasPath)
            own.insert(u"PATH"_s, u"/usr/bin:/opt/tools/bin"_s);

        const QProcessEnvironment child = folders.childEnvironment(own);

        QCOMPARE(child.value(u"PATH"_s), expectedPath);
        // PATH, LANG and DISPLAY. In the row with a PATH the old value is replaced, in the other
        // one the key is added; both end at three, which shows that nothing else is slipped in or
        // dropped.
        QCOMPARE(child.keys().size(), 3);
        QCOMPARE(child.value(u"LANG"_s), u"C.UTF-8"_s);
        QCOMPARE(child.value(u"DISPLAY"_s), u":0"_s);
    }

    void foldersForCurrentUser()
    {
        const CLIToolFolders folders = CLIToolFolders::forCurrentUser();
        QCOMPARE(folders.homebrewBin, u"/opt/homebrew/bin"_s);
        QCOMPARE(folders.usrLocalBin, u"/usr/local/bin"_s);
        // The only folder that depends on the user; the two others are fixed absolute paths.
        QCOMPARE(folders.home, QDir::homePath());
    }

    void distractionWordsDenyAtOnce_data()
    {
        QTest::addColumn<QString>("reason");

        // Each reason doubles as its row's name. Between them they cover short forms, mixed case
        // and words in the middle of a sentence.
        for (const QString& reason :
             {u"I'm bored"_s, u"just scroll for a bit"_s, u"check Twitter"_s, u"one TikTok"_s, u"Instagram DMs"_s,
              u"procrastinate a little"_s, u"send a meme"_s, u"NETFLIX"_s, u"game"_s})
            QTest::newRow(qPrintable(reason)) << reason;
        // Plain substrings, in any letter case.
        QTest::newRow("a word inside a word") << u"Reading the GameMaker engine docs"_s;
        // Matching inside words has a price that these rows pin down: an honest reason about an
        // engine is denied because its name contains "game".
        QTest::newRow("upper case") << u"SO BORED"_s;
    }

    void distractionWordsDenyAtOnce()
    {
        QFETCH(QString, reason);
        FakeToolHome home;
        // Every tool is in place and would approve, so a denial can come only from the check of
        // the words, made before any tool is asked.
        for (const AIBackend backend : aiBackends)
            home.writeTool(toolPath(backend), "echo 'APPROVE: the tool says yes'");
        ManualScheduler scheduler;
        CLIAIJudge judge(scheduler, home.folders(), home.workRoot());

        for (const AIBackend backend : allAIBackends) {
            QStringList answers;
            ask(judge, Operation::appReason, backend, &m_receiver, &answers, {goal, u"Safari"_s, reason});
            // Checked right after the call, while a started tool would already have its private
            // folder in the work root.
            QCOMPARE(home.runFolders(), QStringList()); // no tool was started
            // Zero milliseconds are enough: the denial still goes through the scheduler but
            // carries no delay, unlike the local approval of an app reason, which takes 450 ms.
            scheduler.advance(0ms);
            QCOMPARE(answers, QStringList{u"denied: Sounds like a distraction — stay locked in!"_s});
        }
    }

    void localRules_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QStringList>("arguments");
        // Only the recap uses the number of alerts; ask() ignores it for the other operations,
        // whose rows pass 0.
        QTest::addColumn<qint64>("alerts");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("expected");

        QTest::newRow("app reason") << Operation::appReason << standardArguments(Operation::appReason) << qint64(0)
                                    << 450 << u"approved: Approved for Safari"_s;
        QTest::newRow("browser tab") << Operation::browserTab << standardArguments(Operation::browserTab) << qint64(0)
                                     << 0 << u"denied: Blocked distraction site"_s;
        QTest::newRow("recap without alerts")
            << Operation::recap << standardArguments(Operation::recap) << qint64(0) << 0
            << u"You locked in for 25:00 on \"Ship the parser\" with 0 distraction alert(s). Take a quick breather, "
               u"then pick your next concrete step."_s;
        // Goal and duration go in unchanged, quotes included, and the empty event list makes no
        // difference to the wording. The count of 12 shows that the number is taken from the
        // argument.
        QTest::newRow("recap with alerts")
            << Operation::recap << QStringList{u"Write \"docs\""_s, u"101:05"_s, {}} << qint64(12) << 0
            << u"You locked in for 101:05 on \"Write \"docs\"\" with 12 distraction alert(s). Take a quick breather, "
               u"then pick your next concrete step."_s;
        QTest::newRow("nudge") << Operation::nudge << standardArguments(Operation::nudge) << qint64(0) << 0
                               << u"Break \"Ship the parser\" into one 5-minute action right now inside Code — write "
                                  u"the smallest working piece first."_s;
    }

    void localRules()
    {
        QFETCH(Operation, operation);
        QFETCH(QStringList, arguments);
        QFETCH(qint64, alerts);
        QFETCH(int, delayMs);
        QFETCH(QString, expected);
        FakeToolHome home;
        // The tools are installed although none may be used: with an empty home, a judge that
        // wrongly tried them could go unnoticed.
        for (const AIBackend backend : aiBackends)
            home.writeTool(toolPath(backend), "echo 'APPROVE: the tool says yes'");
        ManualScheduler scheduler;
        CLIAIJudge judge(scheduler, home.folders(), home.workRoot());
        QStringList answers;

        ask(judge, operation, AIBackend::localRulesOnly, &m_receiver, &answers, arguments, alerts);

        QVERIFY(answers.isEmpty()); // answers come later, never from inside the call
        if (delayMs > 0) {
            // Steps to one millisecond before the answer is due, then over the edge. For 450 ms
            // that is 449 with no answer, then 1 more and the answer; a shorter or a longer delay
            // fails one of the two checks.
            scheduler.advance(std::chrono::milliseconds(delayMs - 1));
            QVERIFY(answers.isEmpty());
        }
        // A row without a delay still needs the scheduler to run once, hence the step of 0 ms.
        scheduler.advance(std::chrono::milliseconds(delayMs > 0 ? 1 : 0));
        QCOMPARE(answers, QStringList{expected});
        QCOMPARE(home.runFolders(), QStringList()); // no tool was started
    }

    // What the tool says, parsed or passed on; and when it says nothing useful, the fallback.
    void answers_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<AIBackend>("backend");
        // Where the script is installed, which is not always where the chosen backend looks; the
        // rows named "no tool" rely on that difference.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        // The two verdicts fall back in opposite directions: an app reason is allowed when no
        // useful answer comes, a browser tab is denied.
        const QString appReason = u"approved: Allowed (local fallback)"_s;
        const QString browserTab = u"denied: Off-task tab detected"_s;
        const QString recap = u"Sprint complete (25:00) on \"Ship the parser\" with 3 alert(s). Review what you "
                              u"shipped and queue up the next small milestone."_s;
        const QString nudge =
            u"Pick the tiniest next step for \"Ship the parser\" in Code and work on it for just 2 minutes."_s;
        const QString onPath = u"home/bin/claude"_s; // not a place the judge looks
        const QString claude = toolPath(AIBackend::claudeCLI);
        const QString agy = toolPath(AIBackend::agyCLI);
        const QString opencode = toolPath(AIBackend::opencodeCLI);
        // Prints text before failing, so these rows also show that output from a tool with a
        // non-zero exit code is thrown away. Were it kept, the app reason would be approved with
        // the error message as its note.
        const QByteArray fails = "echo 'Error: Not logged in'; exit 1";
        const QByteArray silent = "exit 0";
        // The raw string hands \377 to printf, which writes the byte 0xFF. That byte never occurs
        // in valid UTF-8, and the whole answer is then dropped, even though it starts with a
        // proper prefix.
        const QByteArray garbled = R"(printf 'APPROVE: \377\n')";
        const auto app = Operation::appReason;
        const auto tab = Operation::browserTab;

        QTest::newRow("app reason, no tool") << app << AIBackend::claudeCLI << onPath << fails << appReason;
        QTest::newRow("app reason, tool fails") << app << AIBackend::agyCLI << agy << fails << appReason;
        QTest::newRow("app reason, garbled output")
            << app << AIBackend::opencodeCLI << opencode << garbled << appReason;
        // A tool is in place, but it belongs to another backend: the judge must not borrow it.
        QTest::newRow("browser tab, no tool") << tab << AIBackend::opencodeCLI << claude << silent << browserTab;
        QTest::newRow("browser tab, tool fails") << tab << AIBackend::claudeCLI << claude << fails << browserTab;
        QTest::newRow("browser tab, silent tool") << tab << AIBackend::agyCLI << agy << silent << browserTab;
        QTest::newRow("recap, no tool") << Operation::recap << AIBackend::agyCLI << onPath << fails << recap;
        QTest::newRow("recap, tool fails") << Operation::recap << AIBackend::opencodeCLI << opencode << fails << recap;
        QTest::newRow("recap, silent tool") << Operation::recap << AIBackend::claudeCLI << claude << silent << recap;
        QTest::newRow("nudge, no tool") << Operation::nudge << AIBackend::claudeCLI << onPath << fails << nudge;
        QTest::newRow("nudge, tool fails") << Operation::nudge << AIBackend::agyCLI << agy << fails << nudge;
        QTest::newRow("nudge, garbled output")
            << Operation::nudge << AIBackend::claudeCLI << claude << garbled << nudge;

        // The verdict may come after other lines, be indented and be in lower case; the note loses
        // the blanks around it.
        QTest::newRow("app reason approved after a remark")
            << app << AIBackend::claudeCLI << claude
            << QByteArray(R"(printf 'Thinking it over.\n  approve:   Go read those docs  \n')")
            << u"approved: Go read those docs"_s;
        // The first line with a verdict decides, so the later approval has no effect.
        QTest::newRow("app reason denied")
            << app << AIBackend::agyCLI << agy << QByteArray(R"(printf 'DENY: Not now\nAPPROVE: Fine\n')")
            << u"denied: Not now"_s;
        // Without a prefix the text itself becomes the note, and the verdict leans the same way as
        // the operation's fallback: approved here, denied for the browser tab in the next row.
        QTest::newRow("app reason without a prefix")
            << app << AIBackend::claudeCLI << claude << QByteArray("echo 'Seems reasonable.'")
            << u"approved: Seems reasonable."_s;
        QTest::newRow("browser tab without a prefix")
            << tab << AIBackend::claudeCLI << claude << QByteArray("echo 'Seems reasonable.'")
            << u"denied: Seems reasonable."_s;
        // An empty note is accepted and does not trigger the fallback. The trailing blank comes
        // from the way ask() joins verdict and note.
        QTest::newRow("browser tab approved")
            << tab << AIBackend::opencodeCLI << opencode << QByteArray("echo 'APPROVE:'") << u"approved: "_s;
        // Blanks and line breaks are trimmed at both ends only; the inner line break and the
        // markdown stay, although the prompt asked for plain text.
        QTest::newRow("recap, unchanged") << Operation::recap << AIBackend::claudeCLI << claude
                                          << QByteArray(R"(printf '\n  Solid sprint.\nNext: **tests**.  \n')")
                                          << u"Solid sprint.\nNext: **tests**."_s;
        // Recaps and nudges are not searched for verdicts, so a leading "DENY:" is just part of
        // the text.
        QTest::newRow("nudge, unchanged")
            << Operation::nudge << AIBackend::agyCLI << agy << QByteArray("echo 'DENY: open parser.cpp now'")
            << u"DENY: open parser.cpp now"_s;
    }

    void answers()
    {
        QFETCH(Operation, operation);
        QFETCH(AIBackend, backend);
        QFETCH(QString, tool);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        FakeToolHome home;
        home.writeTool(tool, body);
        // A real scheduler, because the answer depends on a child process finishing, which the
        // event loop has to notice while the QTRY macro waits.
        QtScheduler scheduler;
        CLIAIJudge judge(scheduler, home.folders(), home.workRoot());
        QStringList answers;

        ask(judge, operation, backend, &m_receiver, &answers);

        QTRY_COMPARE_WITH_TIMEOUT(answers, QStringList{expected}, processWaitMs);
    }

    void timeLimits_data()
    {
        QTest::addColumn<Operation>("operation");
        // Each limit is paired with the same text that answers_data expects from a failing tool:
        // running out of time counts as a failure.
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<QString>("expected");

        QTest::newRow("app reason") << Operation::appReason << 8000 << u"approved: Allowed (local fallback)"_s;
        QTest::newRow("browser tab") << Operation::browserTab << 8000 << u"denied: Off-task tab detected"_s;
        QTest::newRow("recap") << Operation::recap << 12000
                               << u"Sprint complete (25:00) on \"Ship the parser\" with 3 alert(s). Review what you "
                                  u"shipped and queue up the next small milestone."_s;
        QTest::newRow("nudge") << Operation::nudge << 10000
                               << u"Pick the tiniest next step for \"Ship the parser\" in Code and work on it for just "
                                  u"2 minutes."_s;
    }

    void timeLimits()
    {
        QFETCH(Operation, operation);
        QFETCH(int, limitMs);
        QFETCH(QString, expected);
        FakeToolHome home;
        // The script sets its trap first and touches "started" last, so that record means the
        // trap, the scratch file and the sleep are all in place. The sleep runs in the background
        // because a shell puts off a trap until its foreground command has ended, whereas wait is
        // interrupted at once.
        home.writeTool(toolPath(AIBackend::opencodeCLI), slowTool);
        // The process is real but the clock is not: the limit counts on this scheduler, so up to
        // twelve seconds pass in a single call.
        ManualScheduler scheduler;
        CLIAIJudge judge(scheduler, home.folders(), home.workRoot());
        QStringList answers;

        ask(judge, operation, AIBackend::opencodeCLI, &m_receiver, &answers);
        // Has to come before the clock moves, or the limit could strike before the script has made
        // its scratch file or set its trap.
        QTRY_VERIFY_WITH_TIMEOUT(home.hasRecord(u"started"), processWaitMs);
        // The script names its file without a folder, so finding it here shows that the tool was
        // started inside its private folder.
        QCOMPARE(home.leftovers(), QStringList{u"opencode/scratch"_s});

        scheduler.advance(std::chrono::milliseconds(limitMs - 1));
        // Gives an answer that is already queued the chance to arrive, so the emptiness check does
        // not pass merely because events were held back.
        QCoreApplication::processEvents();
        QVERIFY(answers.isEmpty());
        scheduler.advance(1ms);
        // Compared without waiting: the fallback is delivered from within advance, before the tool
        // has ended.
        QCOMPARE(answers, QStringList{expected});
        // The tool goes on its way out, and what it left with it.
        QTRY_COMPARE_WITH_TIMEOUT(home.leftovers(), QStringList(), processWaitMs);
        // By now the tool has ended as well, and its ending must not bring a second answer to a
        // question that has already timed out.
        QCOMPARE(answers.size(), 1);
    }

    void goneReceiverHearsNothing_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<AIBackend>("backend");

        for (const Operation operation :
             {Operation::appReason, Operation::browserTab, Operation::recap, Operation::nudge}) {
            const QString name = QString::number(int(operation));
            // Two ways to an answer that need no process: the local rules, and the fallback when
            // the tool is not found. The operation appears as its number in the row name, 0 for
            // appReason up to 3 for nudge.
            QTest::addRow("operation %s, local rules", qPrintable(name)) << operation << AIBackend::localRulesOnly;
            QTest::addRow("operation %s, no tool", qPrintable(name)) << operation << AIBackend::claudeCLI;
        }
    }

    void goneReceiverHearsNothing()
    {
        QFETCH(Operation, operation);
        QFETCH(AIBackend, backend);
        FakeToolHome home;
        ManualScheduler scheduler;
        CLIAIJudge judge(scheduler, home.folders(), home.workRoot());
        QStringList answers;
        // Held by pointer so that it can be destroyed while its question is still open.
        auto receiver = std::make_unique<QObject>();

        ask(judge, operation, backend, receiver.get(), &answers);
        // The call has returned but its answer is still waiting in the scheduler; the judge has to
        // notice that the receiver is gone when the answer falls due.
        receiver.reset();
        // Well past the 450 ms of the slowest local rule, so an answer that was going to come
        // would have come.
        scheduler.advance(1s);

        QVERIFY(answers.isEmpty());
    }

    // Questions asked together are answered together, each with its own answer.
    void concurrentQuestions()
    {
        FakeToolHome home;
        // Turns the prompt's reason line into the verdict, so each answer carries its own
        // question: the line with "Look up item 7" gives "APPROVE: Look up item 7". The dot in
        // User.s stands for the apostrophe, which would end the shell's single quotes.
        home.writeTool(toolPath(AIBackend::claudeCLI),
                       R"sh(printf '%s\n' "$2" | sed -n 's/^User.s stated reason: "\(.*\)"$/APPROVE: \1/p')sh");
        QtScheduler scheduler;
        CLIAIJudge judge(scheduler, home.folders(), home.workRoot());
        // The callbacks keep pointers to the lists in this map while more keys are added. QMap
        // leaves existing entries where they are on insertion; a QList or QHash could move them.
        // Copying the map while answers are pending could also detach it and leave the pointers
        // aimed at the copy.
        QMap<int, QStringList> answers;

        for (int i = 0; i < 20; ++i) {
            // Nothing waits between the questions, so the same tool is started again while earlier
            // runs may still be going.
            ask(judge, Operation::appReason, AIBackend::claudeCLI, &m_receiver, &answers[i],
                {goal, u"Safari"_s, u"Look up item "_s + QString::number(i)});
        }

        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(answers.cbegin(), answers.cend(),
                                             [](const QStringList& received) { return !received.isEmpty(); }),
                                 processWaitMs);
        // Runs of one tool may not leave files behind even when they overlap; cleaning up may
        // finish after the last answer, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(home.leftovers(), QStringList(), processWaitMs);
        // Lets any surplus answer land before the lists are compared.
        QCoreApplication::processEvents();
        // Comparing with a list of exactly one entry catches both an answer given twice and one
        // delivered to the wrong question.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(answers.value(i), QStringList{u"approved: Look up item "_s + QString::number(i)});
    }
};

// Creates a QCoreApplication, which supplies the event loop for processes and timers without
// needing a display. The moc file is included below because the class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestCLIAIJudge)
#include "tst_cli_ai_judge.moc"
