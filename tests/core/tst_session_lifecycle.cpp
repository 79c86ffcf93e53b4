/*
 * Takes focus sessions from start to end and checks what they leave behind. A session counts one
 * second per tick and ends when the target is reached, or through stopSession or resetSession. The
 * first two keep the elapsed time and open a recap if at least one tick has passed, while a reset
 * clears the time and opens none. Alongside the store's own values, the tests compare platform
 * calls, such as activation and beeps, and the order of the panel callbacks.
 */
#include <QSignalSpy>
#include <QTest>

#include "StoreFixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestSessionLifecycle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startSessionLocksIn_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("logged");
        // The goal holds quotes of its own; the log wraps it in another pair and leaves the inner
        // ones unescaped.
        QTest::newRow("sprint") << 25 << u"Locked in • 25m sprint"_s
                                << u"Locked in on Writer (25m timer): \"Draft \"chapter\" 2\""_s;
        QTest::newRow("open") << 0 << u"Locked in on Writer"_s
                              << u"Locked in on Writer (open timer): \"Draft \"chapter\" 2\""_s;
    }

    void startSessionLocksIn()
    {
        QFETCH(int, target);
        QFETCH(QString, title);
        QFETCH(QString, logged);
        StoreFixture f;
        PanelCallbackLog callbacks(f.store);
        f.platform.runningBundleIDs = {u"org.example.Writer"_s};
        f.store.setPrimaryAppName(u"Writer"_s);
        f.store.setPrimaryAppBundleID(u"org.example.Writer"_s);
        f.store.setGoal(u"Draft \"chapter\" 2"_s);
        f.store.setTargetDurationMinutes(target);
        // Stands for what an earlier session may leave: an approved application, an open approval
        // panel and an old nudge. Starting must clear them all.
        f.store.setTempAppName(u"Files"_s);
        f.store.setTempAppBundleID(u"org.example.Files"_s);
        f.store.setTempReason(u"logo"_s);
        f.store.setApprovalModalVisible(true);
        f.store.setUnstickMessage(u"old nudge"_s);

        f.store.startSession();

        QVERIFY(f.store.sessionActive());
        QVERIFY(!f.store.tempAppName() && !f.store.tempAppBundleID());
        QVERIFY(f.store.tempReason().isEmpty());
        QVERIFY(!f.store.isApprovalModalVisible());
        QVERIFY(f.store.unstickMessage().isEmpty());
        QCOMPARE(callbacks.calls, (QStringList{u"sticky:false"_s, u"approval:false"_s}));
        QCOMPARE(f.store.islandTitle(), title);
        QCOMPARE(f.store.islandSubtitle(), f.store.goal());
        QCOMPARE(f.store.faceState(), QuilbyState::speaking);
        QCOMPARE(f.store.eventLog().first().tag, u"SESSION"_s);
        QCOMPARE(f.store.eventLog().first().message, logged);
        QCOMPARE(f.store.eventLog().first().tone, GuardrailEvent::Tone::focus);
        // The primary application is running, so it is brought forward and nothing is launched.
        QCOMPARE(f.platform.calls, QStringList{u"activate:org.example.Writer"_s});

        // The start title lasts as long as the speaking face, 1.8 s; after that both rows show the
        // same resting title.
        f.advance(1800ms);
        QCOMPARE(f.store.faceState(), QuilbyState::idle);
        QCOMPARE(f.store.islandTitle(), u"Locked in on Writer"_s);
    }

    void oneMinuteSprintEndsOnTheSixtiethTick()
    {
        StoreFixture f;
        PanelCallbackLog callbacks(f.store);
        f.store.setGoal(u"Fix the build"_s);
        f.store.setTargetDurationMinutes(1);
        f.store.startSession();
        f.store.setDistractionAlerts(2);
        // Drops the callbacks made by the start, leaving those of the end to be compared below.
        callbacks.calls.clear();

        f.advance(59s);
        QVERIFY(f.store.sessionActive());
        QCOMPARE(f.store.secondsRemaining(), 1);
        QCOMPARE(f.platform.count(u"beep"_s), 0);

        f.advance(1s);
        QVERIFY(!f.store.sessionActive());
        QCOMPARE(f.store.secondsElapsed(), 60);
        QCOMPARE(f.platform.count(u"beep"_s), 1);
        const QList<GuardrailEvent>& log = f.store.eventLog();
        QCOMPARE(log[1].tag, u"TIMER"_s);
        QCOMPARE(log[1].message, u"1m lock-in sprint completed!"_s);
        // Logged while the countdown is still active, so it is stamped with the time left.
        QCOMPARE(log[1].timestamp, u"00:00"_s);
        QCOMPARE(log[0].tag, u"RESET"_s);
        QCOMPARE(log[0].message, u"Focus session ended (01:00)."_s);
        // The session is off by now, and standby prints the full target. 01:00 is therefore the
        // one-minute target, not the elapsed minute, although both read the same here.
        QCOMPARE(log[0].timestamp, u"01:00"_s);
        QCOMPARE(f.store.islandTitle(), u"Sprint Complete!"_s);
        QCOMPARE(f.store.islandSubtitle(), u"Locked in for 01:00 — nice work"_s);
        QCOMPARE(f.store.faceState(), QuilbyState::happy);

        QVERIFY(f.store.isRecapVisible());
        QVERIFY(f.store.isGeneratingRecap());
        QCOMPARE(f.store.recapDuration(), u"01:00"_s);
        QCOMPARE(f.store.recapGoal(), u"Fix the build"_s);
        QCOMPARE(f.store.recapAlerts(), 2);
        // The recap opens before its text exists; the text arrives with the judge's answer.
        QVERIFY(f.store.recapText().isEmpty());
        QCOMPARE(callbacks.calls, (QStringList{u"sticky:false"_s, u"approval:false"_s, u"recap:true"_s}));

        f.advance(1400ms);
        QCOMPARE(f.store.faceState(), QuilbyState::idle);
        QCOMPARE(f.store.islandTitle(), u"Quilby is ready to lock in"_s);
        QCOMPARE(f.store.islandSubtitle(), u"Goal: Fix the build"_s);
        f.advance(10min);
        QCOMPARE(f.store.secondsElapsed(), 60);
    }

    void stopBeforeTheFirstTickOpensNoRecap()
    {
        StoreFixture f;
        PanelCallbackLog callbacks(f.store);
        f.store.startSession();
        // One millisecond short of the first tick, so zero seconds count as elapsed.
        f.advance(999ms);
        f.store.stopSession();
        QVERIFY(!f.store.sessionActive());
        QCOMPARE(f.store.eventLog().first().message, u"Focus session ended (00:00)."_s);
        QVERIFY(!f.store.isRecapVisible());
        QVERIFY(!callbacks.calls.contains(u"recap:true"_s));
        QCOMPARE(f.platform.count(u"beep"_s), 0);
        // Without a recap there is no happy face to hold: the mascot is idle with its resting
        // title at once.
        QCOMPARE(f.store.faceState(), QuilbyState::idle);
        QCOMPARE(f.store.islandTitle(), u"Quilby is ready to lock in"_s);
        f.advance(5s);
        QCOMPARE(f.store.secondsElapsed(), 0);
    }

    void stopAfterSomeTicksOpensTheRecap()
    {
        StoreFixture f;
        f.store.startSession();
        f.advance(75s);
        f.store.stopSession();
        QVERIFY(f.store.isRecapVisible());
        QCOMPARE(f.store.recapDuration(), u"01:15"_s);
        QCOMPARE(f.store.secondsElapsed(), 75);
        // The beep belongs to a reached target; stopping by hand is silent.
        QCOMPARE(f.platform.count(u"beep"_s), 0);
    }

    // An open target gives nothing to measure against, so progress and remaining time are still 0
    // after 10800 ticks. The minutes are not folded into hours.
    void openSessionNeverEndsByItself()
    {
        StoreFixture f;
        f.store.setTargetDurationMinutes(0);
        f.store.startSession();
        f.advance(3h);
        QVERIFY(f.store.sessionActive());
        QCOMPARE(f.store.secondsElapsed(), 3 * 3600);
        QCOMPARE(f.store.timerProgress(), 0.0);
        QCOMPARE(f.store.secondsRemaining(), 0);
        QCOMPARE(f.store.formattedDuration(), u"180:00"_s);
        QVERIFY(!f.store.isCountdownMode());
    }

    void countdownValues()
    {
        StoreFixture f;
        QCOMPARE(f.store.formattedDuration(), u"25:00"_s);
        f.store.startSession();
        f.advance(5min);
        QCOMPARE(f.store.formattedDuration(), u"20:00"_s);
        QCOMPARE(f.store.formattedElapsedDuration(), u"05:00"_s);
        QCOMPARE(f.store.timerProgress(), 0.2);
        QCOMPARE(f.store.targetTotalSeconds(), 1500);
        QVERIFY(f.store.isCountdownMode());
    }

    // Changing the target ends nothing by itself. The next tick sees 181 s against 120 s, so the
    // check must accept a count beyond the target and not just an exact match. The message takes
    // the new target, 2m.
    void loweringTheTargetEndsAtTheNextTick()
    {
        StoreFixture f;
        f.store.startSession();
        f.advance(3min);
        f.store.setTargetDurationMinutes(2);
        QVERIFY(f.store.sessionActive());
        f.advance(1s);
        QVERIFY(!f.store.sessionActive());
        QCOMPARE(f.store.eventLog()[1].message, u"2m lock-in sprint completed!"_s);
    }

    void restartingReplacesTheTimer()
    {
        StoreFixture f;
        f.store.startSession();
        // Halfway between the tenth and eleventh ticks. Had the old timer survived, it would tick
        // 500 ms after the restart as well, and the count below would be 2.
        f.advance(10500ms);
        f.store.startSession();
        QCOMPARE(f.store.secondsElapsed(), 0);
        f.advance(1s);
        QCOMPARE(f.store.secondsElapsed(), 1);
        QCOMPARE(f.scheduler.pendingCount(), 2); // the clock and the speaking face's settle
    }

    // The recap on show belongs to the first session, 30 s long. Resetting the second one, 10 s
    // in, must neither close that recap nor replace it with its own.
    void resetLeavesAVisibleRecapOpen()
    {
        StoreFixture f;
        PanelCallbackLog callbacks(f.store);
        f.store.startSession();
        f.advance(30s);
        f.store.stopSession();
        QVERIFY(f.store.isRecapVisible());
        f.store.startSession();
        f.advance(10s);
        f.store.setDistractionAlerts(3);
        f.store.setUnstickMessage(u"nudge"_s);
        callbacks.calls.clear();

        f.store.resetSession();
        QVERIFY(!f.store.sessionActive());
        QVERIFY(f.store.isRecapVisible());
        QCOMPARE(f.store.recapDuration(), u"00:30"_s);
        QCOMPARE(f.store.secondsElapsed(), 0);
        QCOMPARE(f.store.distractionAlerts(), 0);
        QVERIFY(f.store.unstickMessage().isEmpty());
        // No recap entry appears: the reset reports just the sticky note and the approval panel.
        QCOMPARE(callbacks.calls, (QStringList{u"sticky:false"_s, u"approval:false"_s}));
        QCOMPARE(f.store.eventLog().first().message, u"Session reset to standby."_s);
        QCOMPARE(f.store.faceState(), QuilbyState::idle);
        f.advance(1min);
        QCOMPARE(f.store.secondsElapsed(), 0);
    }

    // Closing hides the recap and leaves the rest alone. The judge has not answered, so the store
    // goes on waiting for the text.
    void closeRecapKeepsItsFields()
    {
        StoreFixture f;
        PanelCallbackLog callbacks(f.store);
        f.store.startSession();
        f.advance(2s);
        f.store.stopSession();
        f.store.closeRecap();
        QVERIFY(!f.store.isRecapVisible());
        QVERIFY(f.store.isGeneratingRecap());
        QCOMPARE(f.store.recapDuration(), u"00:02"_s);
        QCOMPARE(callbacks.calls.last(), u"recap:false"_s);
    }

    void activateAppPrefersTheRunningApplication_data()
    {
        QTest::addColumn<QStringList>("running");
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<QStringList>("calls");
        const QString id = u"org.example.Writer"_s;
        QTest::newRow("running") << QStringList{id} << id << QStringList{u"activate:"_s + id};
        QTest::newRow("installed, not running")
            << QStringList{} << id << QStringList{u"open:/usr/share/applications/org.example.Writer.desktop"_s};
        // Neither this id nor the next is running or has a known location, so no platform action
        // is recorded.
        QTest::newRow("custom name") << QStringList{} << u"custom.my-editor"_s << QStringList{};
        QTest::newRow("unknown") << QStringList{} << u"org.example.Gone"_s << QStringList{};
    }

    void activateAppPrefersTheRunningApplication()
    {
        QFETCH(QStringList, running);
        QFETCH(QString, bundleID);
        QFETCH(QStringList, calls);
        StoreFixture f;
        f.platform.runningBundleIDs = running;
        // Registered for every row, including the running one, where activation must win over
        // opening the file.
        f.platform.locations.insert(u"org.example.Writer"_s, u"/usr/share/applications/org.example.Writer.desktop"_s);
        f.store.activateApp(bundleID);
        QCOMPARE(f.platform.calls, calls);
    }
};

QTEST_GUILESS_MAIN(TestSessionLifecycle)
#include "tst_session_lifecycle.moc"
