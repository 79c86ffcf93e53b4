/*
 * Ticks the registered clients and keeps one timer armed for the earliest moment they ask for.
 * Both wake() and the timer's callback go through run(), which gathers the answers, takes the
 * minimum and plans again. If no client names a moment, the timer is cancelled and nothing fires
 * until the next wake().
 */
#include "ui/animation/AnimationClock.h"

#include <algorithm>
#include <memory>

#include "ui/animation/MotionPreference.h"

AnimationClock::AnimationClock(Scheduler& scheduler, QObject* parent)
    : AnimationClock(
          scheduler,
          [preference = std::make_shared<MotionPreference>()] { return preference->desktopPrefersReducedMotion(); },
          parent)
{}

AnimationClock::AnimationClock(Scheduler& scheduler, MotionPreferenceReader reducedMotion, QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_reducedMotion(std::move(reducedMotion))
{}

AnimationClock::~AnimationClock()
{
    m_timer.cancel();
}

TaskHandle AnimationClock::after(Duration delay, QObject* context, std::function<void()> fn)
{
    return m_scheduler.after(delay, context, std::move(fn));
}

int AnimationClock::addClient(Tick tick)
{
    const int id = m_nextId++;
    m_clients.push_back({id, std::move(tick)});
    return id;
}

void AnimationClock::removeClient(int id)
{
    std::erase_if(m_clients, [id](const Client& client) { return client.id == id; });
}

void AnimationClock::wake()
{
    // A tick that starts new motion wakes the clock from inside run(); plan once, after.
    if (m_running) {
        m_wakeAgain = true;
        return;
    }
    run();
}

void AnimationClock::run()
{
    m_running = true;
    std::optional<TimePoint> next;
    do {
        m_wakeAgain = false;
        // A repeated pass asks the clients again, so answers from the pass before must not count.
        next.reset();
        const TimePoint now = m_scheduler.now();
        // Ticks may add or remove clients; walk a copy of the ids.
        std::vector<int> ids;
        ids.reserve(m_clients.size());
        for (const Client& client : m_clients)
            ids.push_back(client.id);
        for (const int id : ids) {
            const auto it = std::find_if(m_clients.begin(), m_clients.end(),
                                         [id](const Client& client) { return client.id == id; });
            if (it == m_clients.end())
                continue;
            // Copied because a tick may add or remove clients, itself included, which would move
            // or destroy the stored function while it runs.
            const Tick tick = it->tick;
            if (const auto when = tick(now))
                next = next ? std::min(*next, *when) : *when;
        }
    } while (m_wakeAgain);
    m_running = false;

    // The timer already stands at this moment, so it is left alone.
    if (next == m_next && m_timer.isActive())
        return;
    m_timer.cancel();
    m_next = next;
    if (!next)
        return;
    // A moment already past still waits one unit: 5 units late gives max(-5, 1) = 1.
    const Duration delay = std::max(*next - m_scheduler.now(), Duration(1));
    m_timer = m_scheduler.after(delay, [this] {
        // Cleared first, so that run() cannot take the moment that just fired for one still
        // planned.
        m_next.reset();
        ++m_wakeCount;
        m_drawingFrame = true;
        run();
        m_drawingFrame = false;
    });
}
