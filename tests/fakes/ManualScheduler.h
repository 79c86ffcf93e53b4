#pragma once

#include <vector>

#include <QtGlobal>

#include "core/Scheduler.h"

// Virtual time for tests: nothing runs until advance() moves the clock, and then every
// task that falls due runs in time order, including tasks scheduled by those tasks.
class ManualScheduler final : public Scheduler
{
public:
    ManualScheduler() = default;
    Q_DISABLE_COPY_MOVE(ManualScheduler)

    using Scheduler::after;
    using Scheduler::every;
    TaskHandle after(Duration delay, std::function<void()> fn) override;
    TaskHandle every(Duration interval, std::function<void()> fn) override;
    [[nodiscard]] TimePoint now() const override { return m_now; }

    // Moves the clock forward by delta, running every task that falls due on the way.
    void advance(Duration delta);
    // Tasks that are scheduled and not cancelled.
    [[nodiscard]] int pendingCount() const;

private:
    struct Task
    {
        TimePoint due;
        quint64 sequence;
        Duration interval; // zero for one-shot tasks
        std::function<void()> fn;
        std::shared_ptr<TaskHandle::State> state;
    };

    TaskHandle add(Duration delay, Duration interval, std::function<void()> fn);

    TimePoint m_now{0};
    quint64 m_nextSequence = 0;
    std::vector<Task> m_tasks;
};
