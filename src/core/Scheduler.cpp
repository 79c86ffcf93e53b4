#include "core/Scheduler.h"

#include <utility>

#include <QPointer>

void TaskHandle::cancel()
{
    if (!m_state || m_state->cancelled)
        return;
    m_state->cancelled = true;
    if (auto release = std::exchange(m_state->release, nullptr))
        release();
}

bool TaskHandle::isActive() const
{
    return m_state && !m_state->cancelled && !m_state->finished;
}

TaskHandle Scheduler::after(Duration delay, const QObject* context, std::function<void()> fn)
{
    return after(delay, [context = QPointer<const QObject>(context), fn = std::move(fn)] {
        if (context)
            fn();
    });
}

TaskHandle Scheduler::every(Duration interval, const QObject* context, std::function<void()> fn)
{
    // The task holds its own handle, to end itself once its context is gone; the
    // scheduler drops the task, and with it this handle, when it ends.
    auto self = std::make_shared<TaskHandle>();
    *self = every(interval, [context = QPointer<const QObject>(context), fn = std::move(fn), self] {
        if (context)
            fn();
        else
            self->cancel();
    });
    return *self;
}
