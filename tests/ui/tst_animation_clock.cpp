#include <cmath>

#include <QTest>

#include "ManualScheduler.h"
#include "ui/animation/AnimatedValue.h"
#include "ui/animation/AnimationClock.h"
#include "ui/animation/Spring.h"

using namespace std::chrono_literals;
using TimePoint = Scheduler::TimePoint;

class TestAnimationClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void springsSettleOnTheirTarget_data()
    {
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("damping");
        QTest::addColumn<bool>("overshoots");
        QTest::newRow("bouncy") << 0.36 << 0.6 << true;
        QTest::newRow("island") << 0.38 << 0.78 << true;
        QTest::newRow("critical") << 0.3 << 1.0 << false;
        QTest::newRow("overdamped") << 0.3 << 1.6 << false;
    }

    void springsSettleOnTheirTarget()
    {
        QFETCH(double, response);
        QFETCH(double, damping);
        QFETCH(bool, overshoots);
        const Spring spring(response, damping);
        // From 1 below the target at rest: the displacement starts at -1 and dies out.
        QCOMPARE(spring.displacement(0, -1, 0), -1.0);
        double highest = -1;
        for (double t = 0; t < 3; t += 0.001)
            highest = std::max(highest, spring.displacement(t, -1, 0));
        QCOMPARE(highest > 1e-3, overshoots);
        const double settle = spring.settlingTime(-1, 0, 1e-3);
        QVERIFY(settle > 0.1 && settle < 3);
        for (double t = settle; t < settle + 2; t += 0.01)
            QVERIFY(std::abs(spring.displacement(t, -1, 0)) <= 1.01e-3);
    }

    void timingCurvesRunFromStartToEnd()
    {
        for (const AnimationCurve& curve : {AnimationCurve::easeIn(1), AnimationCurve::easeOut(1),
                                            AnimationCurve::easeInOut(1), AnimationCurve::linear(1)}) {
            QCOMPARE(curve.progress(0), 0.0);
            QCOMPARE(curve.progress(1), 1.0);
            double last = 0;
            for (double t = 0.05; t <= 1; t += 0.05) {
                QVERIFY(curve.progress(t) >= last);
                last = curve.progress(t);
            }
        }
        QVERIFY(std::abs(AnimationCurve::easeInOut(1).progress(0.5) - 0.5) < 1e-6);
        QVERIFY(AnimationCurve::easeOut(1).progress(0.25) > 0.25);
        QVERIFY(AnimationCurve::easeIn(1).progress(0.25) < 0.25);
    }

    void valuesMoveAlongTheirCurveAndRest()
    {
        AnimatedValue value(0, 0.01);
        QVERIFY(!value.nextVisibleChange(TimePoint(0)));
        value.animate(10, AnimationCurve::linear(1), TimePoint(1000));
        QCOMPARE(value.valueAt(TimePoint(1500)), 5.0);
        QCOMPARE(value.valueAt(TimePoint(2000)), 10.0);
        QVERIFY(value.isMovingAt(TimePoint(1999)));
        QVERIFY(!value.isMovingAt(TimePoint(2000)));

        // Retargeting starts from where the value is, not where it was heading.
        value.animate(0, AnimationCurve::linear(1), TimePoint(1500));
        QCOMPARE(value.valueAt(TimePoint(1500)), 5.0);
        QCOMPARE(value.valueAt(TimePoint(2000)), 2.5);

        value.repeatForever(1, AnimationCurve::easeInOut(1), TimePoint(3000));
        QCOMPARE(value.valueAt(TimePoint(4000)), 1.0);
        QCOMPARE(value.valueAt(TimePoint(5000)), 0.0); // back again
        QVERIFY(value.isMovingAt(TimePoint(100000)));
        value.snap(0.5);
        QVERIFY(!value.isMovingAt(TimePoint(100000)));
        QCOMPARE(value.valueAt(TimePoint(100000)), 0.5);
    }

    void theShownValueChangesOnlyByTheQuantum()
    {
        AnimatedValue value(0, 0.4);
        value.animate(1, AnimationCurve::linear(1), TimePoint(0));
        QVERIFY(!value.refresh(TimePoint(100))); // moved 0.1: not worth a picture
        QCOMPARE(value.shown(), 0.0);
        const auto next = value.nextVisibleChange(TimePoint(100));
        QVERIFY(next);
        QVERIFY(next->count() >= 400 && next->count() < 420);
        QVERIFY(value.refresh(*next));
        QVERIFY(value.refresh(TimePoint(850)));
        // The end of a motion always shows, however small the last step.
        QVERIFY(value.refresh(TimePoint(1000)));
        QCOMPARE(value.shown(), 1.0);
        QVERIFY(!value.nextVisibleChange(TimePoint(1000)));
    }

    void aRepeatingMotionTooSmallToSeeWakesNothing()
    {
        // Swinging 0.3 with a quantum of 0.5: no picture of its own, ever.
        AnimatedValue value(0, 0.5);
        value.repeatForever(0.3, AnimationCurve::easeInOut(1), TimePoint(0));
        QVERIFY(!value.nextVisibleChange(TimePoint(0)));
        QVERIFY(!value.refresh(TimePoint(700)));
        // Caught up by another motion's picture, it still shows nothing on its own.
        value.catchUp(TimePoint(1000));
        QVERIFY(!value.nextVisibleChange(TimePoint(1000)));

        // Large enough, it wakes within the cycle, and again on the way back.
        value.repeatForever(1, AnimationCurve::easeInOut(1), TimePoint(2000));
        const auto out = value.nextVisibleChange(TimePoint(2000));
        QVERIFY(out && *out > TimePoint(2000) && *out < TimePoint(3000));
        QVERIFY(value.refresh(TimePoint(3000)));
        const auto back = value.nextVisibleChange(TimePoint(3000));
        QVERIFY(back && *back > TimePoint(3000) && *back < TimePoint(4000));
    }

    void aCycleStepsOnWithoutWakingBetweenSteps()
    {
        // From 2 now: to 0 at once, to 10 a second into each turn, every three seconds,
        // beginning half a second from now.
        using Step = AnimatedValue::Step;
        using Duration = Scheduler::Duration;
        AnimatedValue value(2, 0.5);
        value.setFrameInterval(Duration(50));
        value.cycle(
            {Step{Duration(1000), 10, AnimationCurve::linear(0.5)}, Step{Duration(0), 0, AnimationCurve::linear(0.2)}},
            Duration(3000), TimePoint(500));
        QCOMPARE(value.target(), 10.0);               // where each turn ends, whatever order the steps came in
        QCOMPARE(value.valueAt(TimePoint(400)), 2.0); // not begun
        QCOMPARE(value.valueAt(TimePoint(600)), 1.0); // the first step, from where it was
        QCOMPARE(value.valueAt(TimePoint(1000)), 0.0);
        QVERIFY(!value.isMovingAt(TimePoint(1000))); // resting between steps
        QCOMPARE(value.valueAt(TimePoint(1750)), 5.0);
        QCOMPARE(value.valueAt(TimePoint(3000)), 10.0);
        QCOMPARE(value.valueAt(TimePoint(3600)), 5.0); // the next turn, from where the last ended
        QCOMPARE(value.valueAt(TimePoint(6600)), 5.0);

        // The first picture comes a frame into the first step, not at its start.
        auto next = value.nextVisibleChange(TimePoint(0));
        QVERIFY(next);
        QCOMPARE(*next, TimePoint(550));
        // Its end shows, however small the last move.
        QVERIFY(value.refresh(TimePoint(550)));
        next = value.nextVisibleChange(TimePoint(550));
        QVERIFY(next && value.refresh(*next));
        while (value.shown() != 0.0) {
            next = value.nextVisibleChange(*next);
            QVERIFY(next && *next <= TimePoint(750));
            QVERIFY(value.refresh(*next));
        }
        // Nothing wakes in the rest: the next picture is a frame into the second step.
        next = value.nextVisibleChange(*next);
        QVERIFY(next);
        QCOMPARE(*next, TimePoint(1550));

        // A new motion ends the cycle.
        value.animate(4, AnimationCurve::linear(0.1), TimePoint(2000));
        QCOMPARE(value.valueAt(TimePoint(5000)), 4.0);
        QVERIFY(!value.nextVisibleChange(TimePoint(5000)));
    }

    void clockSleepsWhileNothingMoves()
    {
        ManualScheduler scheduler;
        AnimationClock clock(scheduler);
        AnimatedValue value(0, 0.05);
        int pictures = 0;
        const int id = clock.addClient([&](TimePoint now) {
            if (value.refresh(now))
                ++pictures;
            return value.nextVisibleChange(now);
        });
        clock.wake();
        QVERIFY(!clock.isRunning());
        QCOMPARE(scheduler.pendingCount(), 0);

        value.animate(1, AnimationCurve::linear(1), scheduler.now());
        clock.wake();
        QVERIFY(clock.isRunning());
        scheduler.advance(2s);
        QVERIFY(!clock.isRunning());
        QCOMPARE(scheduler.pendingCount(), 0);
        QCOMPARE(value.shown(), 1.0);
        // About one picture per visible step (1 / 0.05 = 20, taken on whole frames), far
        // fewer than a 60 Hz timer's 120 wakes.
        QVERIFY2(pictures >= 14 && pictures <= 21, qPrintable(QString::number(pictures)));
        QVERIFY(clock.wakeCount() <= 21);

        clock.removeClient(id);
    }

    void delayedStepsDieWithTheirContext()
    {
        ManualScheduler scheduler;
        AnimationClock clock(scheduler);
        int ran = 0;
        auto* context = new QObject;
        clock.after(100ms, context, [&] { ++ran; });
        clock.after(100ms, this, [&] { ++ran; });
        delete context;
        scheduler.advance(200ms);
        QCOMPARE(ran, 1);
    }
};

QTEST_MAIN(TestAnimationClock)
#include "tst_animation_clock.moc"
