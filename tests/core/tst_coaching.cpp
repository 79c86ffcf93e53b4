/*
 * Exercises the store's two coaching features, the recap written after a sprint and the nudge
 * given on request, against a fake judge and a hand-moved clock. Each test drives the store
 * through its setters and session calls and looks at what reached the judge's request list. No
 * reply comes until the test calls answer, so the waiting state can be checked in between. Time
 * passes in advance alone, which lets the holds be measured to the millisecond.
 */
#include <QTest>

#include "StoreFixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestCoaching : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recapGetsTheSprintAndItsEvents()
    {
        StoreFixture f;
        f.store.setAiBackend(AIBackend::opencodeCLI);
        f.store.setGoal(u"Fix the build"_s);
        f.store.setTargetDurationMinutes(1);
        // Drops the entry a fresh store starts with, which would otherwise add a fourth line to
        // the summary.
        f.store.clearLog();
        f.store.startSession();
        f.store.logEvent(u"NOTE"_s, u"halfway"_s, GuardrailEvent::Tone::neutral);
        f.store.setDistractionAlerts(2);
        // Sixty ticks use up the one-minute target, so the sprint ends by itself and asks for the
        // recap without a stopSession call.
        f.advance(60s);

        QCOMPARE(f.judge->requests.size(), 1);
        const FakeJudge::Request& request = f.judge->requests.first();
        QCOMPARE(request.kind, FakeJudge::Kind::recap);
        QCOMPARE(request.backend, AIBackend::opencodeCLI);
        QCOMPARE(request.distractionAlerts, 2);
        // goal, duration, events: three entries, newest first, no "RESET".
        QCOMPARE(request.arguments,
                 (QStringList{u"Fix the build"_s, u"01:00"_s,
                              u"[00:00] TIMER: 1m lock-in sprint completed!\n"
                              u"[01:00] NOTE: halfway\n"
                              u"[01:00] SESSION: Locked in on Claude (1m timer): \"Fix the build\""_s}));

        f.store.closeRecap(); // closing while it is written does not lose the text
        f.judge->answer(u"Solid sprint.\nNext: ship it."_s);
        QCOMPARE(f.store.recapText(), u"Solid sprint.\nNext: ship it."_s);
        QVERIFY(!f.store.isGeneratingRecap());
        QVERIFY(!f.store.isRecapVisible());
    }

    void recapSummaryHoldsAtMostEightEntries()
    {
        StoreFixture f;
        f.store.startSession();
        for (int i = 0; i < 20; ++i)
            f.store.logEvent(u"N"_s, QString::number(i), GuardrailEvent::Tone::neutral);
        // Ticks are needed because stopping at zero elapsed seconds opens no recap. The stamps
        // below stay at 25:00, since each entry keeps the time at which it was logged.
        f.advance(5s);
        f.store.stopSession();
        const QStringList lines = f.judge->requests.first().arguments[2].split(u'\n');
        // The newest eight of the twenty notes are 19 down to 12; older notes and the session
        // start fall off the end.
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines.first(), u"[25:00] N: 19"_s);
        QCOMPARE(lines.last(), u"[25:00] N: 12"_s);
    }

    void onlyTheLatestOfTwoRecapsInFlightIsShown_data()
    {
        QTest::addColumn<bool>("olderAnswersFirst");
        QTest::newRow("older answer first") << true;
        QTest::newRow("newer answer first") << false;
    }

    // A recap answer counts only if it belongs to the newest request. The sprints last 3 s and 5
    // s, so a duration of 00:05 shows which one is described.
    void onlyTheLatestOfTwoRecapsInFlightIsShown()
    {
        QFETCH(bool, olderAnswersFirst);
        StoreFixture f;
        f.store.setGoal(u"First goal"_s);
        f.store.startSession();
        f.advance(3s);
        f.store.stopSession();
        f.store.setGoal(u"Second goal"_s);
        f.store.startSession();
        f.advance(5s);
        f.store.stopSession();
        QCOMPARE(f.judge->requests.size(), 2);
        QCOMPARE(f.store.recapGoal(), u"Second goal"_s);

        f.judge->answer(olderAnswersFirst ? u"About the first."_s : u"About the second."_s, olderAnswersFirst ? 0 : 1);
        // A late answer about the first sprint must not end the wait, so generating stays true
        // after it; the second sprint's answer ends it at once.
        QCOMPARE(f.store.isGeneratingRecap(), olderAnswersFirst);
        f.judge->answer(olderAnswersFirst ? u"About the second."_s : u"About the first."_s);
        QCOMPARE(f.store.recapText(), u"About the second."_s);
        QCOMPARE(f.store.recapGoal(), u"Second goal"_s);
        QCOMPARE(f.store.recapDuration(), u"00:05"_s);
        QVERIFY(!f.store.isGeneratingRecap());
    }

    // The nudge is answered at 0 s and would hold until 7 s; the session starts at 6 s and its own
    // face runs until 7.8 s. If the old hold survived, the face would drop to idle at 7 s.
    void aNewSessionCutsTheNudgeHold()
    {
        StoreFixture f;
        f.store.setGoal(u"Write tests"_s);
        f.store.requestUnstickCoaching();
        f.judge->answer(u"Write one failing test."_s);
        f.advance(6s); // the nudge's hold would end one second into the session
        f.store.startSession();
        QCOMPARE(f.store.faceState(), QuilbyState::speaking);
        const QString title = f.store.islandTitle();
        f.advance(1799ms); // the session start's own speaking face holds its full time
        QCOMPARE(f.store.faceState(), QuilbyState::speaking);
        QCOMPARE(f.store.islandTitle(), title);
        f.advance(1ms);
        QCOMPARE(f.store.faceState(), QuilbyState::idle);
        QCOMPARE(f.store.islandTitle(), u"Locked in on Claude"_s);
    }

    // Stopping before the first tick and resetting both end without a recap, so the judge is not
    // called.
    void noRecapRequestWithoutARecap()
    {
        StoreFixture f;
        f.store.startSession();
        f.store.stopSession();
        f.store.resetSession();
        QVERIFY(f.judge->requests.isEmpty());
    }

    void nudgeSpeaksForSevenSeconds()
    {
        StoreFixture f;
        f.store.setGoal(u"Write tests"_s);
        f.store.setAiBackend(AIBackend::localRulesOnly);
        f.store.requestUnstickCoaching();
        QVERIFY(f.store.isGeneratingUnstick());
        QCOMPARE(f.store.faceState(), QuilbyState::thinking);
        QCOMPARE(f.store.islandTitle(), u"Quilby is thinking..."_s);
        QCOMPARE(f.store.islandSubtitle(), u"Finding your fastest next move"_s);

        // One nudge at a time.
        f.store.requestUnstickCoaching();
        // The first call is still waiting for its answer, so the second is dropped rather than
        // queued.
        QCOMPARE(f.judge->requests.size(), 1);
        // Nothing reported yet: the primary application stands in for the active one.
        QCOMPARE(f.judge->requests[0].arguments, (QStringList{u"Write tests"_s, u"Claude"_s, QString(), QString()}));
        // Even the local-rules choice goes through the judge; the store passes it on with the
        // request.
        QCOMPARE(f.judge->requests[0].backend, AIBackend::localRulesOnly);

        f.judge->answer(u"Write one failing test."_s);
        QVERIFY(!f.store.isGeneratingUnstick());
        QCOMPARE(f.store.unstickMessage(), u"Write one failing test."_s);
        QCOMPARE(f.store.islandTitle(), u"Quilby Coaching Nudge"_s);
        QCOMPARE(f.store.islandSubtitle(), u"Write one failing test."_s);
        QCOMPARE(f.store.faceState(), QuilbyState::speaking);
        QCOMPARE(f.store.eventLog().first().tag, u"COACH"_s);
        QCOMPARE(f.store.eventLog().first().message, u"Write one failing test."_s);

        f.advance(6999ms);
        QCOMPARE(f.store.faceState(), QuilbyState::speaking);
        f.advance(1ms);
        QCOMPARE(f.store.faceState(), QuilbyState::idle);
        QCOMPARE(f.store.islandTitle(), u"Quilby is ready to lock in"_s);
    }

    // The nudge's hold would end 7 s after the answer, five seconds into the alert. At 12 s that
    // moment has passed, and the face and title must still be the alert's.
    void nudgeHoldLeavesAnAlertAlone()
    {
        StoreFixture f;
        f.store.startSession();
        f.store.setActiveAppName(u"Browser"_s);
        f.store.setActiveWindowTitle(u"Docs"_s);
        f.store.setActiveBrowserURL(u"https://docs.example/"_s);
        f.store.requestUnstickCoaching();
        QCOMPARE(f.judge->requests.last().arguments,
                 (QStringList{QString(), u"Browser"_s, u"Docs"_s, u"https://docs.example/"_s}));
        f.judge->answer(u"Go."_s);
        f.advance(2s);
        f.store.triggerDistractionAlert(u"reddit.com"_s, u"r/all"_s);
        f.advance(10s);
        QCOMPARE(f.store.faceState(), QuilbyState::mad);
        QCOMPARE(f.store.islandTitle(), u"Tab Switch Distraction Detected!"_s);
    }

    void aLaterNudgeRestartsTheHold()
    {
        StoreFixture f;
        f.store.requestUnstickCoaching();
        f.judge->answer(u"First."_s);
        f.advance(5s);
        // Accepted because the first request has been answered. The new hold ends at 5 + 7 = 12 s,
        // and the first one's end at 7 s no longer counts.
        f.store.requestUnstickCoaching();
        f.judge->answer(u"Second."_s);
        f.advance(3s); // the first hold would have ended here
        QCOMPARE(f.store.faceState(), QuilbyState::speaking);
        QCOMPARE(f.store.islandSubtitle(), u"Second."_s);
        f.advance(4s);
        QCOMPARE(f.store.faceState(), QuilbyState::idle);
    }
};

QTEST_GUILESS_MAIN(TestCoaching)
#include "tst_coaching.moc"
