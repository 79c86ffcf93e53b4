/*
 * Evaluates the motion of a damped spring in closed form, with the target at zero. The damping
 * fraction selects the under-damped, critical or over-damped solution in displacement().
 * velocity() and part of settlingTime() are built on that result by sampling it.
 */
#include "ui/animation/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Upper limit in seconds for settlingTime(), which a spring without damping would otherwise never
// reach.
constexpr double longestSettle = 10.0;

} // namespace

// The floor on response keeps m_omega finite: 0.5 gives about 12.57, and 0 is treated as 0.001.
Spring::Spring(double response, double dampingFraction)
    : m_response(std::max(response, 1e-3)), m_dampingFraction(std::max(dampingFraction, 0.0)),
      m_omega(2 * std::numbers::pi / m_response)
{}

double Spring::displacement(double t, double x0, double v0) const
{
    const double zeta = m_dampingFraction;
    const double w = m_omega;
    if (zeta < 1) {
        const double wd = w * std::sqrt(1 - zeta * zeta);
        // Chosen so that the derivative at t = 0, which is b * wd - zeta * w * x0, equals v0.
        const double b = (v0 + zeta * w * x0) / wd;
        return std::exp(-zeta * w * t) * (x0 * std::cos(wd * t) + b * std::sin(wd * t));
    }
    if (zeta == 1)
        return std::exp(-w * t) * (x0 + (v0 + w * x0) * t);
    const double root = std::sqrt(zeta * zeta - 1);
    const double r1 = -w * (zeta - root);
    const double r2 = -w * (zeta + root);
    // Solves c1 + c2 = x0 and r1 * c1 + r2 * c2 = v0.
    const double c2 = (v0 - r1 * x0) / (r2 - r1);
    const double c1 = x0 - c2;
    return c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
}

double Spring::velocity(double t, double x0, double v0) const
{
    if (t <= 0)
        return v0;
    const double h = 1e-4;
    // A central difference; near the start the lower sample stops at 0 and the divisor shrinks
    // with it.
    return (displacement(t + h, x0, v0) - displacement(std::max(0.0, t - h), x0, v0)) / (t + h - std::max(0.0, t - h));
}

double Spring::settlingTime(double x0, double v0, double tolerance) const
{
    const double zeta = m_dampingFraction;
    const double w = m_omega;
    if (zeta > 0 && zeta < 1) {
        // The motion never leaves the envelope of its decaying amplitude.
        const double wd = w * std::sqrt(1 - zeta * zeta);
        const double amplitude = std::abs(x0) + std::abs((v0 + zeta * w * x0) / wd);
        if (amplitude <= tolerance)
            return 0;
        // The time at which the envelope falls to tolerance: amplitude 100, tolerance 0.01 and
        // zeta * w = 10 give ln(10000) / 10, about 0.92 s.
        return std::min(longestSettle, std::log(amplitude / tolerance) / (zeta * w));
    }
    // Critically and over-damped springs approach monotonically once they turn round.
    const double step = 1.0 / 240;
    double last = 0;
    for (double t = 0; t <= longestSettle; t += step) {
        // Remembers the step after the latest sample outside tolerance, so merely passing through
        // the target does not count as settled.
        if (std::abs(displacement(t, x0, v0)) > tolerance)
            last = t + step;
    }
    return std::min(last, longestSettle);
}
