#pragma once

// A damped spring described the way designers tune one: response is the period in
// seconds of the undamped oscillation, dampingFraction 1 is critical damping, below 1 it
// overshoots. It moves a value towards its target from a start displacement and velocity.
class Spring final
{
public:
    Spring(double response, double dampingFraction);

    [[nodiscard]] double response() const { return m_response; }
    [[nodiscard]] double dampingFraction() const { return m_dampingFraction; }

    // Displacement from the target t seconds after the start, which was displaced by x0
    // and moving at v0 units per second.
    [[nodiscard]] double displacement(double t, double x0, double v0) const;
    [[nodiscard]] double velocity(double t, double x0, double v0) const;
    // When the motion has come within tolerance of the target and stays there.
    [[nodiscard]] double settlingTime(double x0, double v0, double tolerance) const;

private:
    double m_response;
    double m_dampingFraction;
    double m_omega;
};
