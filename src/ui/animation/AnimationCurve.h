#pragma once

#include <optional>

#include "ui/animation/Spring.h"

// How a value travels from where it is to its new target: a timing curve over a fixed
// duration, or a spring that takes as long as it needs.
class AnimationCurve final
{
public:
    enum class Timing { linear, easeIn, easeOut, easeInOut };

    [[nodiscard]] static AnimationCurve linear(double duration);
    [[nodiscard]] static AnimationCurve easeIn(double duration);
    [[nodiscard]] static AnimationCurve easeOut(double duration);
    [[nodiscard]] static AnimationCurve easeInOut(double duration);
    [[nodiscard]] static AnimationCurve spring(double response, double dampingFraction);

    [[nodiscard]] bool isSpring() const { return m_spring.has_value(); }
    [[nodiscard]] const Spring& springModel() const { return *m_spring; }
    [[nodiscard]] double duration() const { return m_duration; }
    // For a timing curve: the fraction of the way covered at fraction t of the duration.
    [[nodiscard]] double progress(double t) const;

private:
    AnimationCurve(Timing timing, double duration);
    explicit AnimationCurve(Spring spring);

    Timing m_timing = Timing::linear;
    double m_duration = 0;
    std::optional<Spring> m_spring;
};
