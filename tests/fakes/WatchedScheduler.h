#pragma once

#include <cstddef>
#include <vector>

#include "core/QtScheduler.h"

// Real time, as the program keeps it, for tests against real servers, with a way to await
// what the program set off at a moment: every one-shot task is remembered, so a test can
// wait until those scheduled between two marks have run or been cancelled, however long a
// busy machine takes, instead of sleeping for a guess.
class WatchedScheduler final : public Scheduler
{
public:
    WatchedScheduler() = default;
    Q_DISABLE_COPY_MOVE(WatchedScheduler)

    TaskHandle after(Duration delay, std::function<void()> fn) override;
    TaskHandle every(Duration interval, std::function<void()> fn) override;
    [[nodiscard]] TimePoint now() const override { return m_scheduler.now(); }

    // Where the one-shot tasks scheduled from now on begin.
    [[nodiscard]] std::size_t mark() const { return m_tasks.size(); }
    // Whether every one-shot task scheduled between the marks from and to, for at most
    // within later, is done with.
    [[nodiscard]] bool settled(std::size_t from, std::size_t to, Duration within) const;

private:
    struct Task
    {
        Duration delay;
        TaskHandle handle;
    };

    QtScheduler m_scheduler;
    std::vector<Task> m_tasks;
};
