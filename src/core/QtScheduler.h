#pragma once

#include <memory>
#include <unordered_map>

#include <QElapsedTimer>
#include <QObject>

#include "core/Scheduler.h"

// The application's Scheduler: precise timers on the thread that created it. Every task
// is a timer of this one object, so a task costs no object of its own and nothing is
// left to delete later when it ends: an animation that plans its next frame each frame
// does not wake the event loop a second time for that.
class QtScheduler final : public QObject, public Scheduler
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

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Task
    {
        std::shared_ptr<TaskHandle::State> state;
        bool repeating;
        std::function<void()> fn;
    };

    TaskHandle start(Duration interval, bool repeating, std::function<void()> fn);

    std::unordered_map<int, Task> m_tasks;
    QElapsedTimer m_clock;
};
