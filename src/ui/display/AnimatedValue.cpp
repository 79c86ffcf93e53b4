/*
 * Computes a moving number from the time it is given, along a timed curve or a spring. snap,
 * animate and repeatForever set the motion but leave the shown value alone; refresh takes the new
 * value over once the difference is worth drawing, and nextVisibleChange, asked after it, says
 * when to look again.
 */
#include "AnimatedValue.h"

#include <algorithm>
#include <cmath>

namespace {} // namespace

AnimatedValue::AnimatedValue(double value, double quantum)
    : m_from(value), m_to(value), m_shown(value), m_quantum(quantum)
{}

double AnimatedValue::seconds(TimePoint now) const
{
    // Milliseconds become seconds, 250 giving 0.25; a time before the start counts as 0.
    return std::max<double>(0, double((now - m_start).count()) / 1000.0);
}

double AnimatedValue::valueAt(TimePoint now) const
{
    if (!m_curve)
        return m_to;
    const double t = seconds(now);
    if (m_curve->isSpring()) {
        // A spring only creeps towards its target, so from the settling time on the exact target
        // is returned.
        if (t >= m_duration)
            return m_to;
        return m_to + m_curve->springModel().displacement(t, m_from - m_to, m_velocity);
    }
    const double d = m_duration;
    if (d <= 0)
        return m_to;
    if (m_repeats) {
        // One cycle runs there and back: with d = 2 and t = 3 the phase is 3 and the fraction 1 -
        // (3 - 2) / 2 = 0.5, on the way back.
        const double phase = std::fmod(t, 2 * d);
        const double fraction = phase < d ? phase / d : 1 - (phase - d) / d;
        return m_from + (m_to - m_from) * m_curve->progress(fraction);
    }
    if (t >= d)
        return m_to;
    return m_from + (m_to - m_from) * m_curve->progress(t / d);
}

bool AnimatedValue::isMovingAt(TimePoint now) const
{
    return m_curve && (m_repeats || seconds(now) < m_duration);
}

double AnimatedValue::velocityAt(TimePoint now) const
{
    if (!isMovingAt(now) || now.count() < 1)
        return 0;
    const TimePoint before = now - Scheduler::Duration(1);
    // The change over the last millisecond, scaled to a second: 0.002 gives 2 per second.
    return (valueAt(now) - valueAt(before)) * 1000.0;
}

void AnimatedValue::snap(double value)
{
    m_curve.reset();
    m_repeats = false;
    m_from = value;
    m_to = value;
    m_velocity = 0;
}

void AnimatedValue::animate(double target, const AnimationCurve& curve, TimePoint now)
{
    // Value and speed must be read before the fields below are overwritten, since both derive from
    // the old motion.
    const double current = valueAt(now);
    const double velocity = velocityAt(now);
    if (current == target && velocity == 0) {
        snap(target);
        return;
    }
    m_from = current;
    m_to = target;
    m_velocity = curve.isSpring() ? velocity : 0;
    m_start = now;
    m_repeats = false;
    m_curve = curve;
    if (curve.isSpring()) {
        // Settled once within a thousandth of the distance, or of a unit for tiny moves.
        const double tolerance = std::max(std::abs(m_from - m_to), 1.0) * 1e-3;
        // A move from -1.2 to 0 exceeds one unit, so it settles within 0.0012; a move of 0.5 uses
        // 0.001.
        m_duration = curve.springModel().settlingTime(m_from - m_to, m_velocity, tolerance);
    } else {
        m_duration = curve.duration();
    }
}

void AnimatedValue::repeatForever(double target, const AnimationCurve& curve, TimePoint now)
{
    m_from = valueAt(now);
    m_to = target;
    m_velocity = 0;
    m_start = now;
    // A spring or a curve without length cannot repeat; its duration is then 0 and valueAt gives
    // the target at once.
    m_repeats = !curve.isSpring() && curve.duration() > 0;
    m_curve = curve;
    m_duration = curve.isSpring() ? 0 : curve.duration();
}

bool AnimatedValue::refresh(TimePoint now)
{
    const double value = valueAt(now);
    if (value == m_shown)
        return false;
    // At the end even a difference below the quantum is taken over, so the shown value lands
    // exactly on the target.
    if (std::abs(value - m_shown) >= m_quantum || !isMovingAt(now)) {
        m_shown = value;
        return true;
    }
    return false;
}

std::optional<AnimatedValue::TimePoint> AnimatedValue::nextVisibleChange(TimePoint now) const
{
    if (!isMovingAt(now))
        return std::nullopt;
    const auto end = m_start + Scheduler::Duration(Scheduler::Duration::rep(std::ceil(m_duration * 1000)));
    // A repeating motion comes back to every value it takes within one cycle there and back.
    const auto horizon =
        m_repeats ? now + 2 * Scheduler::Duration(Scheduler::Duration::rep(std::ceil(m_duration * 1000))) : end;
    // Tries one frame after another and returns the first that differs enough from what is shown.
    for (TimePoint t = now + m_frameInterval; t < horizon; t += m_frameInterval) {
        if (std::abs(valueAt(t) - m_shown) >= m_quantum)
            return t;
    }
    // One too small to see never shows on its own: other motion's pictures catch it up,
    // and waking for it would draw nothing.
    if (m_repeats)
        return std::nullopt;
    // The end still needs a visit for the last small difference; it is kept at least 1 ms ahead of
    // now.
    return std::max(horizon, now + Scheduler::Duration(1));
}
