#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QObject>

#include "core/Scheduler.h"

// The one clock all our motion runs on. Views register a tick that brings their picture
// up to date and says when it next changes; the clock sleeps until the earliest such
// moment and does not wake at all while nothing moves. Delayed animation steps run on
// the same clock, so tests drive everything with virtual time.
class AnimationClock final : public QObject
{
    Q_OBJECT

public:
    using TimePoint = Scheduler::TimePoint;
    using Duration = Scheduler::Duration;
    // Brings a client's picture up to date at now; returns when it next changes, or
    // nothing while it rests.
    using Tick = std::function<std::optional<TimePoint>(TimePoint now)>;

    // Whether the user asked the desktop for less motion, read when asked.
    using MotionPreferenceReader = std::function<bool()>;

    // Reads the desktop's motion preference unless given another reader.
    explicit AnimationClock(Scheduler& scheduler, QObject* parent = nullptr);
    AnimationClock(Scheduler& scheduler, MotionPreferenceReader reducedMotion, QObject* parent = nullptr);
    ~AnimationClock() override;
    Q_DISABLE_COPY_MOVE(AnimationClock)

    [[nodiscard]] TimePoint now() const { return m_scheduler.now(); }

    // Every animation asks this when it starts, so a change on the desktop is seen by the
    // next one, without a restart.
    [[nodiscard]] bool prefersReducedMotion() const { return m_reducedMotion(); }
    void setMotionPreferenceReader(MotionPreferenceReader reducedMotion) { m_reducedMotion = std::move(reducedMotion); }

    // Runs fn after delay, unless context has been destroyed by then.
    TaskHandle after(Duration delay, QObject* context, std::function<void()> fn);

    // Registers a client; it is ticked until removed. Returns the id to remove it with.
    int addClient(Tick tick);
    void removeClient(int id);
    // A client changed its motion: ticks every client now and plans the next wake.
    void wake();

    // How often the clock has woken up on its own since it was created.
    [[nodiscard]] quint64 wakeCount() const { return m_wakeCount; }
    // Whether a wake is planned: false exactly while nothing moves visibly.
    [[nodiscard]] bool isRunning() const { return m_next.has_value(); }
    // Whether the clock is ticking its clients on a wake-up of its own: a frame, which a
    // client may paint at once instead of waking the event loop again to paint it.
    [[nodiscard]] bool isDrawingFrame() const { return m_drawingFrame; }

private:
    void run();

    struct Client
    {
        int id;
        Tick tick;
    };

    Scheduler& m_scheduler;
    MotionPreferenceReader m_reducedMotion;
    std::vector<Client> m_clients;
    int m_nextId = 1;
    std::optional<TimePoint> m_next;
    TaskHandle m_timer;
    quint64 m_wakeCount = 0;
    bool m_running = false;
    bool m_wakeAgain = false;
    bool m_drawingFrame = false;
};
