#pragma once

#include <QAbstractButton>

#include "ui/animation/AnimatedValue.h"

class AnimationClock;

// A small on/off switch: the knob slides across a capsule that fills with the tint when
// on. Space toggles it when it has the keyboard focus.
class ToggleSwitch final : public QAbstractButton
{
    Q_OBJECT

public:
    ToggleSwitch(AnimationClock& clock, QColor tint, QWidget* parent = nullptr);
    ~ToggleSwitch() override;
    Q_DISABLE_COPY_MOVE(ToggleSwitch)

    [[nodiscard]] QSize sizeHint() const override { return {34, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;
    [[nodiscard]] bool hitButton(const QPoint& position) const override;

private:
    void follow();
    std::optional<AnimatedValue::TimePoint> tick(AnimatedValue::TimePoint now);

    AnimationClock& m_clock;
    int m_clientId;
    QColor m_tint;
    AnimatedValue m_position;
};
