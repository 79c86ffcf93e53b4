/*
 * Draws a ring of spokes and turns it with ticks from a shared AnimationClock. Showing the widget
 * registers tick() as a client; hiding or destroying it removes that client, and a nonzero
 * m_clientId marks the time between. tick() moves m_step on when a step is due, and paintEvent()
 * works out the spokes' opacity from it.
 */
#include "ui/kit/ProgressSpinner.h"

#include <cmath>
#include <numbers>

#include <QPainter>

#include "ui/animation/AnimationClock.h"

ProgressSpinner::ProgressSpinner(AnimationClock& clock, int diameter, QColor color, QWidget* parent)
    : QWidget(parent), m_clock(clock), m_diameter(diameter), m_color(color)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

ProgressSpinner::~ProgressSpinner()
{
    // The registered callback captures this, so it must be gone before the spinner is; the clock
    // in turn has to outlive the spinner.
    if (m_clientId)
        m_clock.removeClient(m_clientId);
}

void ProgressSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_clientId)
        return;
    m_nextStep = m_clock.now() + stepInterval;
    m_clientId = m_clock.addClient([this](Scheduler::TimePoint now) { return tick(now); });
    m_clock.wake();
}

void ProgressSpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!m_clientId)
        return;
    m_clock.removeClient(m_clientId);
    m_clientId = 0;
    m_nextStep.reset();
}

std::optional<Scheduler::TimePoint> ProgressSpinner::tick(Scheduler::TimePoint now)
{
    if (!m_nextStep)
        return std::nullopt;
    if (now >= *m_nextStep) {
        // A late tick catches up in one go: 200 past the deadline gives 200 / 90 + 1 = 3 steps,
        // and the new deadline lies 270 after the old one, still on the same beat and later than
        // now.
        const auto steps = (now - *m_nextStep) / stepInterval + 1;
        m_step = int((m_step + steps) % spokes);
        m_nextStep = *m_nextStep + steps * stepInterval;
        update();
    }
    return m_nextStep;
}

void ProgressSpinner::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_diameter / 2.0;
    painter.translate(radius, radius);
    QPen pen(m_color, std::max(1.5, m_diameter / 9.0), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        // The brightest spoke leads; those behind it fade.
        const int age = (m_step - i + spokes) % spokes;
        // With m_step at 2, spoke 7 has age 3 and keeps 1 - 0.8 * 3 / 8 = 0.7 of the alpha; the
        // oldest, age 7, keeps 0.3.
        QColor color = m_color;
        color.setAlphaF(float(m_color.alphaF() * (1.0 - 0.8 * age / spokes)));
        pen.setColor(color);
        painter.setPen(pen);
        // The quarter turn taken off puts spoke 0 at the top; y grows downwards, so higher numbers
        // run clockwise.
        const qreal angle = 2 * std::numbers::pi * i / spokes - std::numbers::pi / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        // The round cap reaches half a pen width past the end of the line, so the line stops that
        // much short of the edge.
        painter.drawLine(direction * radius * 0.45, direction * (radius - pen.widthF() / 2));
    }
}
