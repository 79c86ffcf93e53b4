// The history as the store feeds it: which sessions become rows, their recaps, the
// guardrail decisions, today's totals, and quitting in the middle of a session.

#include <QTemporaryDir>
#include <QTest>

#include "CapturedWarnings.h"
#include "StoreFixture.h"
#include "history/HistoryDatabase.h"
#include "history/SessionHistory.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Verdict = GuardrailDecision::Verdict;

namespace {

// 09:00 local time on a Monday: wall-clock time moves with the fixture's virtual time.
const QDateTime morning(QDate(2025, 3, 3), QTime(9, 0));

} // namespace

// Drives a FocusSessionStore through its public calls and reads back what SessionHistory wrote to
// disk. Wall-clock time is m_start plus the scheduler's time, so advance() moves the session's
// clock, the write delay and the recorded timestamps together.
class TestSessionHistory : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // m_history is built on this fixture's store and scheduler, so it has to go first. Members are
    // destroyed in reverse order of declaration, and cleanup() keeps to the same order.
    std::unique_ptr<StoreFixture> m_fixture;
    std::unique_ptr<SessionHistory> m_history;
    QDateTime m_start;

    // The folders data/quilby do not exist when a test begins, so opening the history has to
    // create them.
    [[nodiscard]] QString path() const { return m_dir.filePath(u"data/quilby/history.sqlite"_s); }
    [[nodiscard]] QDateTime now() const { return m_start.addMSecs(m_fixture->scheduler.now().count()); }
    FocusSessionStore& store() { return m_fixture->store; }
    void advance(std::chrono::milliseconds delta) { m_fixture->advance(delta); }

    void startHistory(const QDateTime& start = morning)
    {
        // Set before the history is built, because the clock passed to it reads m_start through
        // now().
        m_start = start;
        m_history = std::make_unique<SessionHistory>(store(), m_fixture->scheduler, path(), [this] { return now(); });
        QVERIFY(m_history->open());
    }

    // Everything the history holds, read as `quilby history` reads it.
    QList<RecordedSession> recorded()
    {
        // Writes out whatever still waits for the write delay, so the separate reader below finds
        // it in the file.
        m_history->flush();
        HistoryDatabase reader(path());
        if (!reader.openForReading())
            return {};
        return reader.sessionsSince(QDateTime::fromSecsSinceEpoch(0)).value_or(QList<RecordedSession>{});
    }

private Q_SLOTS:
    void init()
    {
        QFile::remove(path());
        // A new fixture sets virtual time back to zero, so each test begins exactly at its
        // m_start.
        m_fixture = std::make_unique<StoreFixture>();
        store().setGoal(u"Finish chapter 3"_s);
        store().selectCustomPrimaryAppName(u"Writer"_s);
    }

    void cleanup()
    {
        m_history.reset();
        m_fixture.reset();
        QDir(m_dir.path()).removeRecursively();
    }

    void aCompletedSprintAndItsLateRecap()
    {
        startHistory();
        store().setTargetDurationMinutes(1);
        store().startSession();
        // The sprint runs out by its own clock, without stopSession(), which is what makes it
        // count as completed.
        advance(60s);
        QVERIFY(!store().sessionActive());

        // The row is written before the recap arrives.
        advance(SessionHistory::writeDelay);
        // Checked before recorded(), whose flush would hide a row that the delay had failed to
        // write.
        QCOMPARE(m_history->pendingChanges(), 0);
        QList<RecordedSession> sessions = recorded();
        QCOMPARE(sessions.size(), 1);
        const RecordedSession& sprint = sessions.first();
        QCOMPARE(sprint.started, morning);
        QCOMPARE(sprint.ended, morning.addSecs(60));
        QCOMPARE(sprint.goal, u"Finish chapter 3"_s);
        QCOMPARE(sprint.primaryAppName, u"Writer"_s);
        // The store makes up the identifier for an app given by name only: "Writer" becomes
        // "custom.writer".
        QCOMPARE(sprint.primaryAppBundleID, u"custom.writer"_s);
        QCOMPARE(sprint.plannedMinutes, 1);
        QCOMPARE(sprint.focusedSeconds, qint64(60));
        QVERIFY(sprint.completed);
        QCOMPARE(sprint.recap, std::nullopt);

        // The judge answers after the row is stored, so the recap has to find its way into an
        // existing row.
        m_fixture->judge->answer(u"Good sprint. Next: the outline."_s);
        QCOMPARE(recorded().first().recap, u"Good sprint. Next: the outline."_s);
    }

    void howASessionEnds_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("secondsRun");
        QTest::addColumn<int>("rows");

        QTest::newRow("stopped") << u"stop"_s << 42 << 1;
        QTest::newRow("reset after its clock ran") << u"reset"_s << 42 << 1;
        QTest::newRow("restarted while running") << u"start"_s << 42 << 1;
        // A session whose clock never ticked did not run.
        QTest::newRow("stopped before its first tick") << u"stop"_s << 0 << 0;
        QTest::newRow("reset before its first tick") << u"reset"_s << 0 << 0;
        QTest::newRow("restarted before its first tick") << u"start"_s << 0 << 0;
    }

    void howASessionEnds()
    {
        QFETCH(QString, ending);
        QFETCH(int, secondsRun);
        QFETCH(int, rows);
        startHistory();
        store().startSession();
        // The extra half second ends the session between two ticks: 42.5 seconds count as 42, and
        // 0.5 seconds count as none, so no row is expected.
        advance(std::chrono::seconds(secondsRun) + 500ms);
        if (ending == u"stop")
            store().stopSession();
        else if (ending == u"reset")
            store().resetSession();
        else
            store().startSession();

        // After a restart the second session is still running here. It has no row of its own yet,
        // so the count covers the interrupted one alone.
        const QList<RecordedSession> sessions = recorded();
        QCOMPARE(sessions.size(), rows);
        if (rows == 0)
            return;
        QCOMPARE(sessions.first().focusedSeconds, qint64(secondsRun));
        QVERIFY(!sessions.first().completed);
        // The test sets no duration, so this is the store's default.
        QCOMPARE(sessions.first().plannedMinutes, 25);
    }

    void anOpenSessionWithoutAGoal()
    {
        startHistory();
        store().setGoal({});
        store().setTargetDurationMinutes(0);
        store().startSession();
        // With a target of 0 the session does not end by itself; after 90 minutes it still takes
        // stopSession() to end it.
        advance(90min);
        store().stopSession();
        const QList<RecordedSession> sessions = recorded();
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions.first().plannedMinutes, 0);
        QCOMPARE(sessions.first().focusedSeconds, qint64(90 * 60));
        QCOMPARE(sessions.first().goal, QString());
    }

    void decisionsAreKeptAsTheyArrive()
    {
        startHistory();
        FakeJudge& judge = *m_fixture->judge;
        store().startSession();
        advance(5s);

        // Two detours asked for; the judge answers the second one first.
        store().requestAppApproval(u"Firefox"_s, u"firefox-esr"_s);
        store().submitAppApproval(u"read the style guide"_s);
        store().requestAppApproval(u"Slack"_s, u"slack"_s);
        store().submitAppApproval(u"reply to Ana about the deadline"_s);
        // Asking about Slack leaves the Firefox request open, so both now wait for the judge.
        QCOMPARE(judge.requests.size(), 2);
        advance(3s);
        FakeJudge::Request slack = judge.requests.takeLast();
        slack.verdictHandler(AIVerdict{false, u"Not for chapter 3"_s});
        // Nothing is written on the way: the queue holds it until a moment later.
        QCOMPARE(m_history->pendingChanges(), 1);
        // Four seconds outlast the write delay, so the decision is stored while its session is
        // still running.
        advance(4s);
        QCOMPARE(m_history->pendingChanges(), 0);
        FakeJudge::Request firefox = judge.requests.takeFirst();
        firefox.verdictHandler(AIVerdict{true, {}});

        // The user declines a third, and a blocked tab comes up.
        store().requestAppApproval(u"Steam"_s, u"steam"_s);
        // Backing out counts as a decision as well: declined, by "You", and without a reason
        // because none was submitted.
        store().cancelAppApproval();
        // The judge is not asked about this one: the blocked domains settle it, and the whole
        // address becomes the subject.
        store().handleBrowserTabUpdate(u"https://www.reddit.com/r/all"_s, u"reddit"_s, u"Firefox"_s);
        advance(10s);
        store().stopSession();

        const QList<RecordedSession> sessions = recorded();
        QCOMPARE(sessions.size(), 1);
        const QList<RecordedSession::Decision>& decisions = sessions.first().decisions;
        // Decisions are listed in the order they were made, so Slack comes before Firefox although
        // it was asked about later.
        QCOMPARE(decisions.size(), 4);
        QCOMPARE(decisions.at(0).decision, (GuardrailDecision{u"Slack"_s, u"reply to Ana about the deadline"_s,
                                                              Verdict::denied, u"Claude CLI"_s}));
        // 5 + 3 seconds: the time of the judge's answer, not of the request. Firefox follows 4
        // seconds later, at 12.
        QCOMPARE(decisions.at(0).time, morning.addSecs(8));
        QCOMPARE(decisions.at(1).decision,
                 (GuardrailDecision{u"Firefox"_s, u"read the style guide"_s, Verdict::approved, u"Claude CLI"_s}));
        QCOMPARE(decisions.at(1).time, morning.addSecs(12));
        QCOMPARE(decisions.at(2).decision, (GuardrailDecision{u"Steam"_s, {}, Verdict::declined, u"You"_s}));
        QCOMPARE(decisions.at(3).decision,
                 (GuardrailDecision{u"https://www.reddit.com/r/all"_s, {}, Verdict::blocked, u"Blocked domains"_s}));
    }

    void quittingDuringASessionRecordsItAsStopped()
    {
        startHistory();
        store().startSession();
        advance(10min);
        // Destroying the history has to close the running session at the current time and write it
        // out at once, since no later advance() will do so.
        m_history.reset(); // Quilby quits

        // recorded() flushes through m_history, which is gone, so the file is read directly.
        HistoryDatabase reader(path());
        QVERIFY(reader.openForReading());
        const QList<RecordedSession> sessions = reader.sessionsSince(QDateTime::fromSecsSinceEpoch(0)).value();
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions.first().focusedSeconds, qint64(600));
        QCOMPARE(sessions.first().ended, morning.addSecs(600));
        QVERIFY(!sessions.first().completed);
    }

    void todaysTotalsFollowTheDay()
    {
        {
            // Yesterday and earlier today, from an earlier run of Quilby.
            HistoryDatabase earlier(path());
            // This object lives only in the block, so it is gone before the history under test
            // opens the same file.
            QVERIFY(earlier.openForWriting());
            // The values follow the order of the fields: key, start, end, goal, app name, app
            // identifier, planned minutes, focused seconds, alerts, completed, recap, decisions.
            RecordedSession yesterday{u"a"_s,
                                      morning.addDays(-1),
                                      morning.addDays(-1).addSecs(1500),
                                      u"old"_s,
                                      u"Writer"_s,
                                      u"writer"_s,
                                      25,
                                      1500,
                                      0,
                                      true,
                                      {},
                                      {}};
            // Three hours before 09:00 is 06:00 on the same day, so this session counts towards
            // today and yesterday's does not.
            RecordedSession dawn{u"b"_s,
                                 morning.addSecs(-3 * 3600),
                                 morning.addSecs(-3 * 3600 + 2700),
                                 u"early"_s,
                                 u"Writer"_s,
                                 u"writer"_s,
                                 45,
                                 2700,
                                 2,
                                 true,
                                 {},
                                 {}};
            QVERIFY(earlier.write({HistoryDatabase::AddSession{yesterday}, HistoryDatabase::AddSession{dawn}}));
        }
        startHistory();
        // Held by reference, so the later checks see the totals change without asking for them
        // again.
        const TodaysFocus& today = m_history->today();
        QCOMPARE(today.sprintCount(), 1);
        QCOMPARE(today.focusedSeconds(), qint64(2700));

        // A sprint ending counts at once, before anything is written: the recap shows it.
        store().setTargetDurationMinutes(25);
        store().startSession();
        advance(25min);
        QCOMPARE(today.sprintCount(), 2);
        QCOMPARE(today.focusedSeconds(), qint64(2700 + 1500));
        // 2700 + 1500 = 4200 seconds, which is 1 hour and 10 minutes.
        QCOMPARE(today.summary(), u"Today: 2 sprints · 1h 10m focused"_s);

        // Past midnight the day starts from nothing.
        advance(std::chrono::milliseconds(now().msecsTo(morning.date().addDays(1).startOfDay())) + 2s);
        // The clock went from 09:25 to two seconds past midnight. No session started or ended on
        // the way, so the passing of time alone has to clear the totals.
        QCOMPARE(today.sprintCount(), 0);
        QCOMPARE(today.focusedSeconds(), qint64(0));
    }

    void withoutADatabaseQuilbyWorksOn()
    {
        // The data folder is a file: nothing can be created there.
        QVERIFY(QDir().mkpath(m_dir.path()));
        QFile blocker(m_dir.filePath(u"data"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        // startHistory() insists that open() succeeds, so its steps are repeated here for an
        // open() that must fail.
        m_start = morning;
        CapturedWarnings warnings;
        m_history = std::make_unique<SessionHistory>(store(), m_fixture->scheduler, path(), [this] { return now(); });
        QVERIFY(!m_history->open());
        QCOMPARE(warnings.messages().size(), 1);
        QVERIFY(warnings.messages().first().contains(u"works on without a history"_s));

        store().setTargetDurationMinutes(1);
        store().startSession();
        advance(61s);
        QVERIFY(!store().sessionActive());
        // With no database to write to, the finished sprint must not stay behind in the queue.
        QCOMPARE(m_history->pendingChanges(), 0);
        // Today's line still counts what happened while Quilby runs.
        QCOMPARE(m_history->today().sprintCount(), 1);
        // Still the single warning from open(): a sprint that cannot be stored adds no other.
        QCOMPARE(warnings.messages().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSessionHistory)
#include "tst_session_history.moc"
