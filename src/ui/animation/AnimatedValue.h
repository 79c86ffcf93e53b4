#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "core/Scheduler.h"
#include "ui/animation/AnimationCurve.h"

// One number a view draws from, moving along a curve on the animation clock's time. It
// remembers the value last shown and knows how far it must move before the picture
// changes (its quantum), so a view wakes only when there is something new to draw.
class AnimatedValue final
{
public:
    using TimePoint = Scheduler::TimePoint;

    explicit AnimatedValue(double value = 0, double quantum = 0.01);

    [[nodiscard]] double valueAt(TimePoint now) const;
    // The value the view draws: the one taken by the last refresh().
    [[nodiscard]] double shown() const { return m_shown; }
    // Where the value is heading (the far end of a repeating motion).
    [[nodiscard]] double target() const { return m_to; }
    [[nodiscard]] bool isMovingAt(TimePoint now) const;

    void setQuantum(double quantum) { m_quantum = quantum; }
    // The shortest time between two pictures of this value: a display frame by default.
    void setFrameInterval(Scheduler::Duration interval)
    {
        m_frameInterval = std::max(interval, Scheduler::Duration(1));
    }
    // Jumps to value and ends any motion, a repeating one included.
    void snap(double value);
    // Moves from wherever it is now to target. A spring keeps the current velocity.
    void animate(double target, const AnimationCurve& curve, TimePoint now);
    // Swings between where it is now and target forever, there and back, each way taking
    // the curve's duration.
    void repeatForever(double target, const AnimationCurve& curve, TimePoint now);

    // One step of a cycle: at this time into each turn, move to target along a timing curve.
    struct Step
    {
        Scheduler::Duration at;
        double target;
        AnimationCurve curve;
    };
    // Goes through steps, in the order of their times, every period from start on, forever.
    // Each step moves from where the one before it ended (the very first from where the
    // value is now) and ends before the next begins; until start the value stays. The
    // clock wakes for the steps' pictures only, never for their beginnings.
    void cycle(std::vector<Step> steps, Scheduler::Duration period, TimePoint start);

    // Takes the value at now as the shown one if it moved by at least the quantum, or if
    // it came to rest anywhere but the shown value. True when the picture must change.
    bool refresh(TimePoint now);
    // Takes the value at now as the shown one however little it moved: the picture is
    // being redrawn for another value anyway, and this one's next step moves further out.
    void catchUp(TimePoint now) { m_shown = valueAt(now); }
    // The first moment after now when the picture will change, or nothing while at rest or
    // repeating a motion too small ever to show.
    [[nodiscard]] std::optional<TimePoint> nextVisibleChange(TimePoint now) const;

private:
    [[nodiscard]] double velocityAt(TimePoint now) const;
    [[nodiscard]] double seconds(TimePoint now) const;
    // Within a cycle: the step under way or last ended at now (none before the first one),
    // and when the next one begins.
    [[nodiscard]] const Step* cycleStepAt(TimePoint now, TimePoint* stepStart) const;
    [[nodiscard]] double cycleValueAt(TimePoint now) const;
    [[nodiscard]] TimePoint nextCycleStep(TimePoint now) const;
    [[nodiscard]] std::optional<TimePoint> nextVisibleCycleChange(TimePoint now) const;

    double m_from;
    double m_to;
    double m_velocity = 0;
    TimePoint m_start{0};
    std::optional<AnimationCurve> m_curve;
    double m_duration = 0;
    bool m_repeats = false;
    std::vector<Step> m_steps;
    Scheduler::Duration m_period{0};
    double m_shown;
    double m_quantum;
    Scheduler::Duration m_frameInterval{16};
};
