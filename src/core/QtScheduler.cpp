#include "core/QtScheduler.h"

#include <algorithm>

#include <QTimerEvent>

QtScheduler::QtScheduler()
{
    m_clock.start();
}

QtScheduler::~QtScheduler()
{
    // Handles may outlive the scheduler; cancelling one then releases nothing.
    for (auto& [id, task] : m_tasks)
        task.state->release = nullptr;
}

TaskHandle QtScheduler::after(Duration delay, std::function<void()> fn)
{
    return start(delay, false, std::move(fn));
}

TaskHandle QtScheduler::every(Duration interval, std::function<void()> fn)
{
    return start(interval, true, std::move(fn));
}

Scheduler::TimePoint QtScheduler::now() const
{
    return TimePoint(m_clock.elapsed());
}

TaskHandle QtScheduler::start(Duration interval, bool repeating, std::function<void()> fn)
{
    auto state = std::make_shared<TaskHandle::State>();
    const int id = startTimer(std::max(interval, Duration(repeating ? 1 : 0)), Qt::PreciseTimer);
    if (id == 0) {
        // No timer to be had: the task can never run.
        state->finished = true;
        return TaskHandle(state);
    }
    state->release = [this, id] {
        killTimer(id);
        m_tasks.erase(id);
    };
    m_tasks.emplace(id, Task{state, repeating, std::move(fn)});
    return TaskHandle(state);
}

void QtScheduler::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    const auto it = m_tasks.find(id);
    if (it == m_tasks.end()) {
        killTimer(id);
        return;
    }
    if (it->second.repeating) {
        // The task may cancel itself, and a new task may take its timer's id, while it runs.
        const std::function<void()> fn = it->second.fn;
        fn();
        return;
    }
    // Done either way; the task may cancel or re-arm itself inside fn.
    killTimer(id);
    const std::shared_ptr<TaskHandle::State> state = std::move(it->second.state);
    const std::function<void()> fn = std::move(it->second.fn);
    m_tasks.erase(it);
    state->finished = true;
    state->release = nullptr;
    fn();
}
