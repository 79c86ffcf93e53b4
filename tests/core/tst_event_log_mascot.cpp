/*
 * Checks the store's event log and the timing of its mascot face. A log entry is stamped from the
 * session clock when it is written, and the list runs newest first. A face applied with true as
 * the second argument later settles to idle with resting texts, and a mad face plans a collapse of
 * the island. These pending steps outlive the call that planned them, so several tests apply a
 * second face and then step the clock up to a deadline.
 */
#include <QSignalSpy>
#include <QTest>

#include "StoreFixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Tone = GuardrailEvent::Tone;

class TestEventLogMascot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The store starts with one entry, so 85 more make 86; the cap of 80 then leaves 85 down to 6.
    void logKeepsNewestEightyEntries()
    {
        StoreFixture f;
        for (int i = 1; i <= 85; ++i)
            f.store.logEvent(u"TEST"_s, QString::number(i), Tone::neutral);
        const QList<GuardrailEvent>& log = f.store.eventLog();
        QCOMPARE(log.size(), FocusSessionStore::maxLogEntries);
        QCOMPARE(log.first().message, u"85"_s);
        QCOMPARE(log.last().message, u"6"_s);
        QVERIFY(log[0].id != log[1].id);
    }

    void clearLogEmptiesItWithoutANote()
    {
        StoreFixture f;
        f.store.clearLog();
        QVERIFY(f.store.eventLog().isEmpty());
        f.store.logEvent(u"SCAN"_s, u"only"_s, Tone::neutral);
        QCOMPARE(f.store.eventLog().size(), 1);
        QCOMPARE(f.store.eventLog().first().message, u"only"_s);
    }

    void logTimestampFollowsTheSessionClock_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("target");
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<QString>("timestamp");
        QTest::newRow("standby shows the full target") << false << 25 << qint64(0) << u"25:00"_s;
        // Standby with a target ignores the elapsed seconds: 1500 s and 0 s both print 25:00.
        QTest::newRow("standby after a sprint still shows the target") << false << 25 << qint64(1500) << u"25:00"_s;
        QTest::newRow("standby open target shows the last elapsed time") << false << 0 << qint64(75) << u"01:15"_s;
        // 25 * 60 - 90 = 1410 s, printed as 23:30.
        QTest::newRow("countdown shows the time left") << true << 25 << qint64(90) << u"23:30"_s;
        // 6005 s is 100 minutes and 5 seconds; the minutes grow to three digits and do not roll
        // over into hours.
        QTest::newRow("open session counts up past 99 minutes") << true << 0 << qint64(6005) << u"100:05"_s;
        QTest::newRow("a long target is not capped") << false << 120 << qint64(0) << u"120:00"_s;
        QTest::newRow("negative target counts as open") << true << -5 << qint64(61) << u"01:01"_s;
    }

    void logTimestampFollowsTheSessionClock()
    {
        QFETCH(bool, running);
        QFETCH(int, target);
        QFETCH(qint64, elapsed);
        QFETCH(QString, timestamp);
        StoreFixture f;
        // The state is set field by field and no time is advanced, so no tick can alter the values
        // before the entry is stamped.
        f.store.setSessionActive(running);
        f.store.setTargetDurationMinutes(target);
        f.store.setSecondsElapsed(elapsed);
        f.store.logEvent(u"TEST"_s, u"stamped"_s, Tone::neutral);
        QCOMPARE(f.store.eventLog().first().timestamp, timestamp);
        QCOMPARE(f.store.formattedDuration(), timestamp);
    }

    // Applying mad to an already mad face still has effects: it shakes again, asks for layout
    // again and moves the collapse from 5 s to 3 + 5 = 8 s.
    void madTwiceCollapsesFiveSecondsAfterTheSecond()
    {
        StoreFixture f;
        int layouts = 0;
        connect(&f.store, &FocusSessionStore::dynamicIslandNeedsLayout, this, [&] { ++layouts; });

        f.store.applyQuilbyState(QuilbyState::mad, false);
        f.advance(3s);
        f.store.applyQuilbyState(QuilbyState::mad, false);
        QCOMPARE(f.store.islandShakeTrigger(), 2);
        QCOMPARE(layouts, 2);

        f.advance(2500ms); // 5.5 s after the first
        QVERIFY(f.store.isIslandExpanded());
        f.advance(2499ms);
        QVERIFY(f.store.isIslandExpanded());
        f.advance(1ms);
        QVERIFY(!f.store.isIslandExpanded());
        // Only the island folds; the face stays mad until something replaces it. The third layout
        // request comes from the collapse.
        QCOMPARE(f.store.faceState(), QuilbyState::mad);
        QCOMPARE(layouts, 3);
    }

    // The collapse looks at the face when it falls due and acts only if it is still mad. Here it
    // finds thinking, so the island stays open well past 5 s.
    void collapseDoesNothingOnceTheFaceChanged()
    {
        StoreFixture f;
        f.store.applyQuilbyState(QuilbyState::mad, false);
        f.store.setFaceState(QuilbyState::thinking); // a face set behind the machinery's back
        f.advance(10s);
        QVERIFY(f.store.isIslandExpanded());
    }

    void settleDelayDependsOnTheFace_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("happy") << u"happy"_s << 1400;
        QTest::newRow("speaking") << u"speaking"_s << 1800;
        QTest::newRow("listening") << u"listening"_s << 1200;
        QTest::newRow("mad") << u"mad"_s << 1200;
    }

    void settleDelayDependsOnTheFace()
    {
        QFETCH(QString, face);
        QFETCH(int, delayMs);
        StoreFixture f;
        const QuilbyState state = *quilbyStateFromRawValue(face);
        // Applying a face leaves the texts alone, so this title has to survive until the settle
        // replaces it.
        f.store.setIslandTitle(u"outcome"_s);
        f.store.applyQuilbyState(state, true);
        f.advance(std::chrono::milliseconds(delayMs - 1));
        QCOMPARE(f.store.faceState(), state);
        QCOMPARE(f.store.islandTitle(), u"outcome"_s);
        f.advance(1ms);
        QCOMPARE(f.store.faceState(), QuilbyState::idle);
        QCOMPARE(f.store.islandTitle(), u"Quilby is ready to lock in"_s);
        // No goal was set, so the prefix stands alone. The settle does not bring back the hint
        // that a fresh store shows.
        QCOMPARE(f.store.islandSubtitle(), u"Goal: "_s);
    }

    // Happy would settle at 1.4 s. Thinking is applied at 1 s without a settle of its own, so it
    // must last.
    void aNewFaceCancelsThePendingSettle()
    {
        StoreFixture f;
        f.store.applyQuilbyState(QuilbyState::happy, true);
        f.advance(1s);
        f.store.applyQuilbyState(QuilbyState::thinking, false);
        f.advance(10s);
        QCOMPARE(f.store.faceState(), QuilbyState::thinking);
    }

    // Comparing faces is not enough here: at 1.4 s the face is happy again, and the first call's
    // settle would cut the second short. Each call has to void the settle planned before it. The
    // second is due at 1.2 + 1.4 = 2.6 s.
    void onlyTheLatestCallSettles()
    {
        StoreFixture f;
        f.store.applyQuilbyState(QuilbyState::happy, true); // t = 0
        f.advance(1000ms);
        f.store.applyQuilbyState(QuilbyState::thinking, false);
        f.advance(200ms);
        f.store.applyQuilbyState(QuilbyState::happy, true); // t = 1.2 s
        f.advance(300ms);                                   // t = 1.5 s: the first call's settle would be due
        QCOMPARE(f.store.faceState(), QuilbyState::happy);
        f.advance(1099ms);
        QCOMPARE(f.store.faceState(), QuilbyState::happy);
        f.advance(1ms); // t = 2.6 s
        QCOMPARE(f.store.faceState(), QuilbyState::idle);
    }

    // The pause is 1.8 s and already runs for a new store, with no call needed to start it.
    void idleStartsLookingAroundAfterAPause()
    {
        StoreFixture f;
        QVERIFY(!f.store.isLookingAround());
        f.advance(1799ms);
        QVERIFY(!f.store.isLookingAround());
        f.advance(1ms);
        QVERIFY(f.store.isLookingAround());

        // Any new face stops it, and a face other than idle never starts it.
        f.store.applyQuilbyState(QuilbyState::listening, false);
        QVERIFY(!f.store.isLookingAround());
        f.advance(10s);
        QVERIFY(!f.store.isLookingAround());
    }

    void triggerLookAroundActsAtOnce()
    {
        StoreFixture f;
        f.store.applyQuilbyState(QuilbyState::mad, false);
        QSignalSpy titleSpy(&f.store, &FocusSessionStore::islandTitleChanged);
        f.store.triggerLookAround();
        QCOMPARE(f.store.faceState(), QuilbyState::idle);
        QVERIFY(f.store.isLookingAround());
        QVERIFY(!f.store.isIslandExpanded());
        QCOMPARE(f.store.eventLog().first().tag, u"SCAN"_s);
        QCOMPARE(f.store.eventLog().first().message, u"Quilby is looking around your screen and open tabs."_s);
        QVERIFY(titleSpy.isEmpty());
        // Looking around has no time limit of its own. Five seconds also reach the mad face's
        // collapse time, which must not disturb the scan.
        f.advance(5s);
        QVERIFY(f.store.isLookingAround());
    }

    void everyFaceChangeReportsIconThenLayout()
    {
        StoreFixture f;
        QStringList calls;
        connect(&f.store, &FocusSessionStore::statusIconNeedsUpdate, this, [&] { calls << u"icon"_s; });
        connect(&f.store, &FocusSessionStore::dynamicIslandNeedsLayout, this, [&] { calls << u"layout"_s; });
        f.store.applyQuilbyState(QuilbyState::speaking, false);
        QCOMPARE(calls, (QStringList{u"icon"_s, u"layout"_s}));
        QVERIFY(f.store.isIslandExpanded());
    }

    // Resting texts are written when a settle falls due, so each half applies happy and waits out
    // its 1.4 s.
    void restingTextsFollowTheSituation()
    {
        StoreFixture f;
        f.store.setGoal(u"Write the intro"_s);
        f.store.setPrimaryAppName(u"Writer"_s);
        f.store.setSessionActive(true);
        f.store.applyQuilbyState(QuilbyState::happy, true);
        f.advance(1400ms);
        QCOMPARE(f.store.islandTitle(), u"Locked in on Writer"_s);
        QCOMPARE(f.store.islandSubtitle(), u"Write the intro"_s);

        // An approved application takes precedence over the running session in both the title and
        // the subtitle.
        f.store.setTempAppName(u"Files"_s);
        f.store.setTempReason(u"grab the logo"_s);
        f.store.applyQuilbyState(QuilbyState::happy, true);
        f.advance(1400ms);
        QCOMPARE(f.store.islandTitle(), u"In Files (Approved)"_s);
        QCOMPARE(f.store.islandSubtitle(), u"Sticky note: grab the logo"_s);
    }
};

QTEST_GUILESS_MAIN(TestEventLogMascot)
#include "tst_event_log_mascot.moc"
