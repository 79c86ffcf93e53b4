/*
 * Turns elapsed time into progress for the timing curves and wraps a Spring for the rest. The
 * factories pick one of two private constructors, and whether m_spring is set tells the two kinds
 * apart. progress() looks only at the timing, so callers check isSpring() first.
 */
#include "ui/animation/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace {

// The standard cubic Bézier timing curves, with control points (x1, y1) and (x2, y2).
struct Bezier
{
    double x1, y1, x2, y2;

    // One coordinate of the curve, whose ends are fixed at 0 and 1. With a = 0.42, b = 0.58 and s
    // = 0.5 it gives 0.1575 + 0.2175 + 0.125 = 0.5.
    [[nodiscard]] static double at(double a, double b, double s)
    {
        const double r = 1 - s;
        return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
    }
    [[nodiscard]] static double slope(double a, double b, double s)
    {
        const double r = 1 - s;
        return 3 * r * r * a + 6 * r * s * (b - a) + 3 * s * s * (1 - b);
    }

    // Solves x(s) = x for s by Newton's method, falling back to bisection, then gives y(s).
    [[nodiscard]] double solve(double x) const
    {
        double s = x;
        for (int i = 0; i < 8; ++i) {
            const double error = at(x1, x2, s) - x;
            if (std::abs(error) < 1e-7)
                return at(y1, y2, s);
            const double d = slope(x1, x2, s);
            // Dividing by a nearly flat slope would throw s far off, so bisection takes over.
            if (std::abs(d) < 1e-6)
                break;
            s -= error / d;
        }
        // Bisection works because x(s) rises from 0 to 1 for the curves below; each round halves
        // the interval that holds the answer.
        double low = 0;
        double high = 1;
        s = x;
        for (int i = 0; i < 40; ++i) {
            const double value = at(x1, x2, s);
            if (std::abs(value - x) < 1e-7)
                break;
            (value < x ? low : high) = s;
            s = (low + high) / 2;
        }
        return at(y1, y2, s);
    }
};

constexpr Bezier easeInCurve{0.42, 0, 1, 1};
constexpr Bezier easeOutCurve{0, 0, 0.58, 1};
constexpr Bezier easeInOutCurve{0.42, 0, 0.58, 1};

} // namespace

// A negative duration becomes 0.
AnimationCurve::AnimationCurve(Timing timing, double duration) : m_timing(timing), m_duration(std::max(duration, 0.0))
{}

AnimationCurve::AnimationCurve(Spring spring) : m_spring(spring)
{}

AnimationCurve AnimationCurve::linear(double duration)
{
    return {Timing::linear, duration};
}

AnimationCurve AnimationCurve::easeIn(double duration)
{
    return {Timing::easeIn, duration};
}

AnimationCurve AnimationCurve::easeOut(double duration)
{
    return {Timing::easeOut, duration};
}

AnimationCurve AnimationCurve::easeInOut(double duration)
{
    return {Timing::easeInOut, duration};
}

AnimationCurve AnimationCurve::spring(double response, double dampingFraction)
{
    return AnimationCurve(Spring(response, dampingFraction));
}

double AnimationCurve::progress(double t) const
{
    // Times before the start or after the end hold the end values, and solve() gets an x within
    // its range.
    const double x = std::clamp(t, 0.0, 1.0);
    switch (m_timing) {
    case Timing::linear:
        return x;
    case Timing::easeIn:
        return easeInCurve.solve(x);
    case Timing::easeOut:
        return easeOutCurve.solve(x);
    case Timing::easeInOut:
        return easeInOutCurve.solve(x);
    }
    return x;
}
