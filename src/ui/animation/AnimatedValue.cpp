/*
 * Computes an animated number from the time it is asked about; nothing here ticks by itself. A
 * motion is held either in m_curve, for a single or repeating move, or in m_steps, for a cycle,
 * and starting one kind clears the other; with neither, the value rests at m_to.
 * nextVisibleChange() tells the caller when to wake, and refresh() then moves m_shown, from which
 * the next change is measured. A new motion begins at the value the old one had reached, so
 * nothing jumps.
 */
#include "ui/animation/AnimatedValue.h"

#include <algorithm>
#include <cmath>

AnimatedValue::AnimatedValue(double value, double quantum)
    : m_from(value), m_to(value), m_shown(value), m_quantum(quantum)
{}

double AnimatedValue::seconds(TimePoint now) const
{
    // A time before m_start counts as zero, so a move not yet begun holds its first value.
    return std::max<double>(0, double((now - m_start).count()) / 1000.0);
}

double AnimatedValue::valueAt(TimePoint now) const
{
    if (!m_steps.empty())
        return cycleValueAt(now);
    if (!m_curve)
        return m_to;
    const double t = seconds(now);
    if (m_curve->isSpring()) {
        // A spring is computed as its distance from the target, which starts at m_from - m_to and
        // dies away. Cutting it off at the settling time makes it land on m_to exactly.
        if (t >= m_duration)
            return m_to;
        return m_to + m_curve->springModel().displacement(t, m_from - m_to, m_velocity);
    }
    const double d = m_duration;
    // A zero duration would make the fmod() and the divisions below yield no usable number.
    if (d <= 0)
        return m_to;
    if (m_repeats) {
        // The second half of each round trip runs the curve backwards. With d = 2, t = 3 gives
        // phase 3 and fraction 1 - (3 - 2) / 2 = 0.5 on the way back; t = 5 gives phase 1 and
        // fraction 0.5 on the way out.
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
    if (!m_steps.empty()) {
        TimePoint begun{0};
        const Step* step = cycleStepAt(now, &begun);
        // Rounded up to whole milliseconds: a step of 250.4 ms still moves at 250 and rests from
        // 251, when cycleValueAt() has reached its target.
        return step &&
               now - begun < Scheduler::Duration(Scheduler::Duration::rep(std::ceil(step->curve.duration() * 1000)));
    }
    return m_curve && (m_repeats || seconds(now) < m_duration);
}

double AnimatedValue::velocityAt(TimePoint now) const
{
    if (!isMovingAt(now) || now.count() < 1)
        return 0;
    // The change over the last millisecond, scaled to units per second: going from 0.50 to 0.52 is
    // a velocity of 20.
    const TimePoint before = now - Scheduler::Duration(1);
    return (valueAt(now) - valueAt(before)) * 1000.0;
}

void AnimatedValue::snap(double value)
{
    m_steps.clear();
    m_curve.reset();
    m_repeats = false;
    m_from = value;
    m_to = value;
    m_velocity = 0;
}

void AnimatedValue::animate(double target, const AnimationCurve& curve, TimePoint now)
{
    // Both are computed from the motion now under way, so they must be read before any field
    // changes.
    const double current = valueAt(now);
    const double velocity = velocityAt(now);
    // Being at the target is not enough to stop: a spring may be passing through it at speed.
    if (current == target && velocity == 0) {
        snap(target);
        return;
    }
    m_steps.clear();
    m_from = current;
    m_to = target;
    m_velocity = curve.isSpring() ? velocity : 0;
    m_start = now;
    m_repeats = false;
    m_curve = curve;
    if (curve.isSpring()) {
        // Settled once within a thousandth of the distance, or of a unit for tiny moves.
        const double tolerance = std::max(std::abs(m_from - m_to), 1.0) * 1e-3;
        m_duration = curve.springModel().settlingTime(m_from - m_to, m_velocity, tolerance);
    } else {
        m_duration = curve.duration();
    }
}

void AnimatedValue::repeatForever(double target, const AnimationCurve& curve, TimePoint now)
{
    // Read before the steps are cleared, since valueAt() may need them.
    m_from = valueAt(now);
    m_steps.clear();
    m_to = target;
    m_velocity = 0;
    m_start = now;
    // A spring, or a curve without length, does not swing: its m_duration leaves no time to move,
    // and valueAt() gives the target at once.
    m_repeats = !curve.isSpring() && curve.duration() > 0;
    m_curve = curve;
    m_duration = curve.isSpring() ? 0 : curve.duration();
}

void AnimatedValue::cycle(std::vector<Step> steps, Scheduler::Duration period, TimePoint start)
{
    // The cycle methods divide by m_period and take the first and last step unchecked, so neither
    // may be zero or missing.
    if (steps.empty() || period <= Scheduler::Duration(0)) {
        snap(valueAt(start));
        return;
    }
    m_from = valueAt(start);
    // cycleStepAt() stops at the first step still to come and so relies on this order. Steps with
    // equal times keep the order given, and the last of them wins.
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.at < b.at; });
    m_to = steps.back().target;
    m_velocity = 0;
    m_start = start;
    m_repeats = false;
    m_curve.reset();
    m_steps = std::move(steps);
    m_period = period;
}

const AnimatedValue::Step* AnimatedValue::cycleStepAt(TimePoint now, TimePoint* stepStart) const
{
    if (now < m_start)
        return nullptr;
    // Whole turns only: with start 200, period 1000 and now 2500, turns is 2 and turnStart 2200,
    // so now lies 300 into its turn and a step at 400 has not begun.
    const auto turns = (now - m_start) / m_period;
    const TimePoint turnStart = m_start + turns * m_period;
    const Step* under = nullptr;
    for (const Step& step : m_steps) {
        if (turnStart + step.at > now)
            break;
        under = &step;
    }
    if (under && stepStart)
        *stepStart = turnStart + under->at;
    return under;
}

double AnimatedValue::cycleValueAt(TimePoint now) const
{
    TimePoint begun{0};
    const Step* step = cycleStepAt(now, &begun);
    const bool firstTurn = now < m_start + m_period;
    if (!step)
        return firstTurn ? m_from : m_steps.back().target;
    // The first step has no step before it, so it starts from where the last turn ended, or from
    // m_from in the first turn. With targets 1 and 0 and a start at 0.3, it runs from 0.3 to 1
    // once, then from 0 to 1 in each later turn.
    const double from = step != &m_steps.front() ? (step - 1)->target : firstTurn ? m_from : m_steps.back().target;
    const double duration = step->curve.duration();
    const double t = double((now - begun).count()) / 1000.0;
    if (duration <= 0 || t >= duration)
        return step->target;
    return from + (step->target - from) * step->curve.progress(t / duration);
}

AnimatedValue::TimePoint AnimatedValue::nextCycleStep(TimePoint now) const
{
    if (now < m_start)
        return m_start + m_steps.front().at;
    const auto turns = (now - m_start) / m_period;
    const TimePoint turnStart = m_start + turns * m_period;
    for (const Step& step : m_steps) {
        if (turnStart + step.at > now)
            return turnStart + step.at;
    }
    return turnStart + m_period + m_steps.front().at;
}

std::optional<AnimatedValue::TimePoint> AnimatedValue::nextVisibleCycleChange(TimePoint now) const
{
    // Pictures fall on the same grid as a step's own would, from where it begins; the rests
    // between steps are skipped, and the end of a step always shows.
    const TimePoint horizon = std::max(now, m_start) + m_period + m_frameInterval;
    for (TimePoint t = now + m_frameInterval; t < horizon; t += m_frameInterval) {
        const double value = valueAt(t);
        const bool resting = !isMovingAt(t);
        if (std::abs(value - m_shown) >= m_quantum || (resting && value != m_shown))
            return t;
        // The loop adds m_frameInterval again, so the next look falls exactly where the next step
        // begins; max() keeps t from moving back.
        if (resting)
            t = std::max(t, nextCycleStep(t) - m_frameInterval);
    }
    return std::nullopt;
}

bool AnimatedValue::refresh(TimePoint now)
{
    const double value = valueAt(now);
    if (value == m_shown)
        return false;
    // At rest a difference below the quantum counts too, or a move shown at 0.995 would never be
    // drawn at its target of 1.
    if (std::abs(value - m_shown) >= m_quantum || !isMovingAt(now)) {
        m_shown = value;
        return true;
    }
    return false;
}

std::optional<AnimatedValue::TimePoint> AnimatedValue::nextVisibleChange(TimePoint now) const
{
    if (!m_steps.empty())
        return nextVisibleCycleChange(now);
    if (!isMovingAt(now))
        return std::nullopt;
    const auto end = m_start + Scheduler::Duration(Scheduler::Duration::rep(std::ceil(m_duration * 1000)));
    // A repeating motion comes back to every value it takes within one cycle there and back.
    const auto horizon =
        m_repeats ? now + 2 * Scheduler::Duration(Scheduler::Duration::rep(std::ceil(m_duration * 1000))) : end;
    for (TimePoint t = now + m_frameInterval; t < horizon; t += m_frameInterval) {
        if (std::abs(valueAt(t) - m_shown) >= m_quantum)
            return t;
    }
    // One too small to see never shows on its own: other motion's pictures catch it up,
    // and waking for it would draw nothing.
    if (m_repeats)
        return std::nullopt;
    // A single move gets a wake at its end even if the stretch left is under a quantum, so that
    // refresh() can take the exact target.
    return std::max(horizon, now + Scheduler::Duration(1));
}
