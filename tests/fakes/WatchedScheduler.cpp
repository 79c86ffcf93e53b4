/*
 * Passes scheduling on to a real-time scheduler and keeps a second handle to each one-shot task,
 * which settled() asks whether it is still active.
 */
#include "WatchedScheduler.h"

#include <algorithm>

TaskHandle WatchedScheduler::after(Duration delay, std::function<void()> fn)
{
    TaskHandle task = m_scheduler.after(delay, std::move(fn));
    m_tasks.push_back(Task{delay, task});
    return task;
}

TaskHandle WatchedScheduler::every(Duration interval, std::function<void()> fn)
{
    // Repeating tasks are not remembered, since one would keep settled() false until it was
    // cancelled.
    return m_scheduler.every(interval, std::move(fn));
}

bool WatchedScheduler::settled(std::size_t from, std::size_t to, Duration within) const
{
    to = std::min(to, m_tasks.size());
    from = std::min(from, to);
    return std::none_of(m_tasks.cbegin() + std::ptrdiff_t(from), m_tasks.cbegin() + std::ptrdiff_t(to),
                        [within](const Task& task) { return task.delay <= within && task.handle.isActive(); });
}
