/*
 * Keeps tasks in an unsorted vector and runs them inside advance(), which looks for the earliest
 * due task again after each callback. A callback therefore sees now() at its own due time, and
 * whatever it schedules or cancels already counts within the same advance().
 */
#include "ManualScheduler.h"

#include <algorithm>

TaskHandle ManualScheduler::after(Duration delay, std::function<void()> fn)
{
    return add(std::max(delay, Duration(0)), Duration(0), std::move(fn));
}

TaskHandle ManualScheduler::every(Duration interval, std::function<void()> fn)
{
    // A zero interval would make advance() spin forever.
    interval = std::max(interval, Duration(1));
    return add(interval, interval, std::move(fn));
}

TaskHandle ManualScheduler::add(Duration delay, Duration interval, std::function<void()> fn)
{
    auto state = std::make_shared<TaskHandle::State>();
    m_tasks.push_back(Task{m_now + delay, m_nextSequence++, interval, std::move(fn), state});
    return TaskHandle(state);
}

void ManualScheduler::advance(Duration delta)
{
    const TimePoint target = m_now + std::max(delta, Duration(0));
    for (;;) {
        std::erase_if(m_tasks, [](const Task& task) { return task.state->cancelled || task.state->finished; });
        auto next = std::min_element(m_tasks.begin(), m_tasks.end(), [](const Task& a, const Task& b) {
            return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
        });
        if (next == m_tasks.end() || next->due > target)
            break;
        m_now = next->due;
        // Copy out: the task may schedule others, which can reallocate m_tasks.
        std::function<void()> fn = next->fn;
        const auto state = next->state;
        if (next->interval == Duration(0)) {
            state->finished = true;
        } else {
            // Rescheduled from the due time before fn() runs: with an interval of 10, advance(35)
            // from 0 runs the task at 10, 20 and 30 and leaves it due at 40. The new sequence
            // number puts it behind tasks already waiting for that same moment.
            next->due += next->interval;
            next->sequence = m_nextSequence++;
        }
        fn();
    }
    m_now = target;
}

int ManualScheduler::pendingCount() const
{
    return int(std::count_if(m_tasks.begin(), m_tasks.end(),
                             [](const Task& task) { return !task.state->cancelled && !task.state->finished; }));
}
