#pragma once

#include <chrono>
#include <functional>
#include <memory>

class QObject;

// A handle to a task on a Scheduler. Copies share the task. Dropping every handle does
// not cancel the task; only cancel() does, and a cancelled task never runs again.
class TaskHandle final
{
public:
    struct State
    {
        bool cancelled = false;
        bool finished = false;
        // Set by the scheduler that owns the task, to release what it holds for it.
        std::function<void()> release;
    };

    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    void cancel();
    // True while the task may still run: scheduled, not cancelled, not finished.
    [[nodiscard]] bool isActive() const;

private:
    std::shared_ptr<State> m_state;
};

// Delayed and repeating work on the main thread, and the clock they run by. Everything
// in core that waits goes through this, so tests can run hours of virtual time at once.
class Scheduler
{
public:
    using Duration = std::chrono::milliseconds;
    // Monotonic time since an arbitrary start; only differences mean anything.
    using TimePoint = std::chrono::milliseconds;

    virtual ~Scheduler() = default;

    // Runs fn once, delay from now.
    virtual TaskHandle after(Duration delay, std::function<void()> fn) = 0;
    // Runs fn every interval, the first time one interval from now, until cancelled.
    virtual TaskHandle every(Duration interval, std::function<void()> fn) = 0;
    [[nodiscard]] virtual TimePoint now() const = 0;

    // The same, for work that belongs to context: once context is destroyed fn never runs
    // again, and a repeating task ends at its next turn. No hand-written guard is needed.
    TaskHandle after(Duration delay, const QObject* context, std::function<void()> fn);
    TaskHandle every(Duration interval, const QObject* context, std::function<void()> fn);
};
