/*
 * Draws the switch from one animated number, 0 for off and 1 for on. A change of the check state
 * leads to follow(), which gives that number a new target and wakes the clock. The clock then
 * calls tick(), which brings the number up to date and asks for a repaint when it has moved. The
 * clock is held by reference and must outlive the switch, because the destructor takes the client
 * off it.
 */
#include "ui/kit/ToggleSwitch.h"

#include <QPainter>

#include "ui/animation/AnimationClock.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/QuilbyTheme.h"

ToggleSwitch::ToggleSwitch(AnimationClock& clock, QColor tint, QWidget* parent)
    : QAbstractButton(parent), m_clock(clock), m_tint(tint), m_position(0, 0.02)
{
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
    m_clientId = m_clock.addClient([this](AnimatedValue::TimePoint now) { return tick(now); });
}

ToggleSwitch::~ToggleSwitch()
{
    m_clock.removeClient(m_clientId);
}

void ToggleSwitch::checkStateSet()
{
    QAbstractButton::checkStateSet();
    follow();
}

// Needed beside checkStateSet(): Qt does not call that handler for a change made from within
// nextCheckState(), so after a click the knob would not move.
void ToggleSwitch::nextCheckState()
{
    QAbstractButton::nextCheckState();
    follow();
}

bool ToggleSwitch::hitButton(const QPoint& position) const
{
    return rect().contains(position);
}

void ToggleSwitch::follow()
{
    const double target = isChecked() ? 1 : 0;
    // A hidden switch jumps to its state, so one that is set up before its window opens does not
    // slide when it appears.
    if (!isVisible() || m_clock.prefersReducedMotion())
        m_position.snap(target);
    else
        m_position.animate(target, AnimationCurve::spring(0.25, 0.85), m_clock.now());
    m_clock.wake();
    update();
}

std::optional<AnimatedValue::TimePoint> ToggleSwitch::tick(AnimatedValue::TimePoint now)
{
    if (m_position.refresh(now))
        update();
    // Tells the clock when the next visible change is due.
    return m_position.nextVisibleChange(now);
}

void ToggleSwitch::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A spring may run past its target; the clamp keeps the knob inside the track and the alpha in
    // range.
    const qreal on = std::clamp(m_position.shown(), 0.0, 1.0);
    QColor fill = m_tint;
    // Blends from a faint 0.18 when off to the tint's own alpha when on: halfway with an opaque
    // tint gives 0.5 + 0.09 = 0.59.
    fill.setAlphaF(float(m_tint.alphaF() * on + 0.18 * (1 - on)));
    painter.fillPath(KitStyle::capsule(track), fill);
    KitStyle::strokeInside(painter, track, track.height() / 2, QuilbyTheme::white(0.12), 0.8);

    const qreal knob = track.height() - 4;
    // At 34 by 20 the track is 32 by 18 and the knob 14, so its left edge travels from 3 to 17,
    // keeping 2 pixels from the track at both ends.
    const QRectF knobRect(track.left() + 2 + on * (track.width() - knob - 4), track.top() + 2, knob, knob);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 50));
    painter.drawEllipse(knobRect.translated(0, 0.8));
    painter.setBrush(on > 0.5 ? QuilbyTheme::rgb(28, 29, 32) : QColor(Qt::white));
    painter.drawEllipse(knobRect);
    if (hasFocus())
        KitStyle::strokeInside(painter, QRectF(rect()), height() / 2.0, QuilbyTheme::focusRing(), 1.5);
}
