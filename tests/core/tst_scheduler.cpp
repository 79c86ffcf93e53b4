/*
 * Tests the scheduling rules on two implementations, one whose time moves only through advance and
 * one driven by the Qt event loop. A task is planned with after or every, optionally tied to a
 * context object, and the returned handle reports whether it is active and can end it. The manual
 * tests name exact times; the Qt tests wait for counts and check order and lower bounds instead.
 */
#include <memory>

#include <QTest>

#include "ManualScheduler.h"
#include "core/QtScheduler.h"

using namespace std::chrono_literals;

class TestScheduler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void manualRunsDueTasksInTimeOrder()
    {
        ManualScheduler scheduler;
        QList<int> ran;
        scheduler.after(300ms, [&] { ran << 300; });
        scheduler.after(100ms, [&] { ran << 100; });
        scheduler.after(200ms, [&] { ran << 200; });
        scheduler.after(200ms, [&] { ran << 201; }); // same due time: schedule order

        scheduler.advance(250ms);
        QCOMPARE(ran, (QList<int>{100, 200, 201}));
        QCOMPARE(scheduler.now(), 250ms);
        // A task due exactly at the end of an advance still runs: 250 + 50 = 300.
        scheduler.advance(50ms);
        QCOMPARE(ran, (QList<int>{100, 200, 201, 300}));
        QCOMPARE(scheduler.pendingCount(), 0);
    }

    // While a task runs, now gives its due time rather than the end of the advance. The inner
    // delays count from there: 100 + 0, 100 + 50, then 150 + 500 = 650 ms, which lies past 200 and
    // stays pending.
    void manualRunsTasksScheduledByTasks()
    {
        ManualScheduler scheduler;
        QList<std::chrono::milliseconds> ranAt;
        scheduler.after(100ms, [&] {
            ranAt << scheduler.now();
            scheduler.after(0ms, [&] { ranAt << scheduler.now(); });
            scheduler.after(50ms, [&] {
                ranAt << scheduler.now();
                scheduler.after(500ms, [&] { ranAt << scheduler.now(); });
            });
        });

        scheduler.advance(200ms);
        QCOMPARE(ranAt, (QList<std::chrono::milliseconds>{100ms, 100ms, 150ms}));
        QCOMPARE(scheduler.pendingCount(), 1);
        scheduler.advance(450ms);
        QCOMPARE(ranAt.last(), 650ms);
    }

    void manualRepeatsUntilCancelled()
    {
        ManualScheduler scheduler;
        QList<std::chrono::milliseconds> ranAt;
        // Declared first so that the callback can reach it by reference; it is read only when a
        // turn runs, after the assignment.
        TaskHandle handle;
        handle = scheduler.every(1000ms, [&] {
            ranAt << scheduler.now();
            if (ranAt.size() == 3)
                handle.cancel();
        });

        scheduler.advance(2500ms);
        QCOMPARE(ranAt, (QList<std::chrono::milliseconds>{1000ms, 2000ms}));
        QVERIFY(handle.isActive());
        // Time moves on to 12.5 s, but the third turn at 3 s cancels the series from inside.
        scheduler.advance(10s);
        QCOMPARE(ranAt.size(), 3);
        QVERIFY(!handle.isActive());
    }

    void cancelledTasksNeverRun()
    {
        ManualScheduler scheduler;
        bool ran = false;
        TaskHandle handle = scheduler.after(10ms, [&] { ran = true; });
        // A copy refers to the same task, so cancelling either ends both.
        TaskHandle copy = handle;
        QVERIFY(copy.isActive());
        copy.cancel();
        QVERIFY(!handle.isActive());
        scheduler.advance(1s);
        QVERIFY(!ran);
        handle.cancel(); // cancelling twice, or a default handle, is harmless
        TaskHandle().cancel();
    }

    // Work that belongs to an object ends with it: a pending task never runs, a repeating
    // one stops at its next turn and leaves the scheduler, whatever its handle's holder does.
    void tasksEndWithTheirContext()
    {
        ManualScheduler scheduler;
        auto context = std::make_unique<QObject>();
        int once = 0;
        int repeated = 0;
        const TaskHandle pending = scheduler.after(10ms, context.get(), [&] { ++once; });
        const TaskHandle repeating = scheduler.every(3ms, context.get(), [&] { ++repeated; });
        scheduler.after(5ms, context.get(), [&] { ++once; });

        // By 7 ms the 5 ms task has run once and the repeating one twice, at 3 and 6 ms.
        scheduler.advance(7ms);
        QCOMPARE(once, 1);
        QCOMPARE(repeated, 2);
        // The 9 ms turn and the 10 ms task are still ahead and must be dropped, not called.
        context.reset();
        scheduler.advance(20ms);
        QCOMPARE(once, 1);
        QCOMPARE(repeated, 2);
        QVERIFY(!pending.isActive());
        QVERIFY(!repeating.isActive());
        QCOMPARE(scheduler.pendingCount(), 0);
    }

    void qtSchedulerRunsAndCancels()
    {
        QtScheduler scheduler;
        int once = 0;
        int cancelled = 0;
        int repeated = 0;
        scheduler.after(5ms, [&] { ++once; });
        TaskHandle never = scheduler.after(5ms, [&] { ++cancelled; });
        // Cancelled before the event loop has run, so the timer had no chance to fire.
        never.cancel();
        TaskHandle repeating;
        repeating = scheduler.every(2ms, [&] {
            if (++repeated == 3)
                repeating.cancel();
        });
        const auto start = scheduler.now();

        QTRY_COMPARE_WITH_TIMEOUT(repeated, 3, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(once, 1, 2000);
        // Leaves time for an unwanted extra run to show up before the counts are checked again.
        QTest::qWait(20);
        QCOMPARE(once, 1);
        QCOMPARE(cancelled, 0);
        QCOMPARE(repeated, 3);
        QVERIFY(scheduler.now() >= start + 5ms);
    }

    // The handle is assigned before the loop runs the task, so the callback cancels the very task
    // that is executing.
    void qtSchedulerTaskMayCancelItself()
    {
        QtScheduler scheduler;
        int runs = 0;
        TaskHandle handle;
        handle = scheduler.after(1ms, [&] {
            ++runs;
            handle.cancel();
        });
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 2000);
        QVERIFY(!handle.isActive());
    }

    void qtSchedulerChainsTasksAndOutlivesNoHandle()
    {
        // A task that plans the next one from inside itself, as an animation plans its next
        // frame: each runs once, in order, whatever timer ids the system hands out again.
        TaskHandle pending;
        QList<int> ran;
        {
            QtScheduler scheduler;
            std::function<void(int)> step = [&](int n) {
                ran << n;
                // n is copied because the parameter is gone when the next step runs; step is taken
                // by reference and lives until the block ends. The fifth step ends the chain by
                // planning nothing.
                if (n < 5)
                    pending = scheduler.after(1ms, [&step, n] { step(n + 1); });
            };
            scheduler.after(0ms, [&step] { step(1); });
            QTRY_COMPARE_WITH_TIMEOUT(ran.size(), 5, 2000);
            QTest::qWait(10);
            QCOMPARE(ran, (QList<int>{1, 2, 3, 4, 5}));

            // An hour is far beyond the test's length, so this task is still pending when the
            // scheduler is destroyed.
            pending = scheduler.after(1h, [&] { ran << 0; });
            QVERIFY(pending.isActive());
        }
        // The scheduler is gone; its task never runs and cancelling it touches nothing.
        pending.cancel();
        QVERIFY(!pending.isActive());
        QCOMPARE(ran.size(), 5);
    }
};

QTEST_GUILESS_MAIN(TestScheduler)
#include "tst_scheduler.moc"
