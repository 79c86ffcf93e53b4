#include "QtScheduler.h"

#include <algorithm>

#include <QPointer>
#include <QTimer>

QtScheduler::QtScheduler()
{
    m_clock.start();
}

QtScheduler::~QtScheduler() = default;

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
    auto* timer = new QTimer(&m_timers);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    const QPointer<QTimer> guard(timer);
    state->release = [guard] {
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
    };
    QObject::connect(timer, &QTimer::timeout, timer, [timer, repeating, state, fn = std::move(fn)] {
        if (state->cancelled)
            return;
        if (!repeating) {
            // The task may cancel or re-arm itself inside fn; the timer is done either way.
            state->finished = true;
            state->release = nullptr;
            timer->deleteLater();
        }
        fn();
    });
    timer->start(std::max(interval, Duration(repeating ? 1 : 0)));
    return TaskHandle(state);
}
