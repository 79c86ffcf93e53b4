#pragma once

#include <optional>

#include <QWidget>

#include "core/Scheduler.h"

class AnimationClock;

// A small indeterminate progress indicator: spokes whose brightness runs around the
// circle. It moves in steps on the animation clock, and only while it is on screen.
class ProgressSpinner final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int spokes = 8;
    static constexpr Scheduler::Duration stepInterval{90};

    ProgressSpinner(AnimationClock& clock, int diameter, QColor color, QWidget* parent = nullptr);
    ~ProgressSpinner() override;
    Q_DISABLE_COPY_MOVE(ProgressSpinner)

    // The spoke drawn brightest now.
    [[nodiscard]] int step() const { return m_step; }

    [[nodiscard]] QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::optional<Scheduler::TimePoint> tick(Scheduler::TimePoint now);

    AnimationClock& m_clock;
    int m_clientId = 0;
    int m_diameter;
    QColor m_color;
    int m_step = 0;
    std::optional<Scheduler::TimePoint> m_nextStep;
};
