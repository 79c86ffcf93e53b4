#pragma once

#include <QWidget>

#include "ui/animation/AnimatedValue.h"

class AnimationClock;
class PaintedButton;
class QGraphicsOpacityEffect;

// One blocked domain, with a small button that removes it.
class DomainChip final : public QWidget
{
    Q_OBJECT

public:
    explicit DomainChip(const QString& domain, QWidget* parent = nullptr);
    ~DomainChip() override;
    Q_DISABLE_COPY_MOVE(DomainChip)

    [[nodiscard]] const QString& domain() const { return m_domain; }
    [[nodiscard]] PaintedButton& removeButton() const { return *m_removeButton; }

    // A chip just added fades in; one just removed fades out where it stood, then goes.
    // At once when hidden or when the desktop asks for less motion.
    void fadeIn(AnimationClock& clock);
    void fadeOutAndDelete(AnimationClock& clock);
    // How opaque the chip is drawn now.
    [[nodiscard]] double opacity() const;
    [[nodiscard]] bool isLeaving() const { return m_leaving; }

Q_SIGNALS:
    void removeRequested(const QString& domain);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Starts a fade to target; false when it happens at once instead.
    bool fadeTo(double target, AnimationClock& clock);
    std::optional<AnimatedValue::TimePoint> tick(AnimatedValue::TimePoint now);

    QString m_domain;
    PaintedButton* m_removeButton;
    AnimatedValue m_fade{1, 0.02};
    QGraphicsOpacityEffect* m_effect = nullptr;
    AnimationClock* m_clock = nullptr;
    int m_clientId = 0;
    bool m_leaving = false;
};
