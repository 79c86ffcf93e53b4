#pragma once

#include <QElapsedTimer>
#include <QObject>

#include "Scheduler.h"

// The application's Scheduler: precise QTimers on the thread that created it.
class QtScheduler final : public Scheduler
{
public:
    QtScheduler();
    ~QtScheduler() override;
    Q_DISABLE_COPY_MOVE(QtScheduler)

    using Scheduler::after;
    using Scheduler::every;
    TaskHandle after(Duration delay, std::function<void()> fn) override;
    TaskHandle every(Duration interval, std::function<void()> fn) override;
    [[nodiscard]] TimePoint now() const override;

private:
    TaskHandle start(Duration interval, bool repeating, std::function<void()> fn);

    QObject m_timers;
    QElapsedTimer m_clock;
};
