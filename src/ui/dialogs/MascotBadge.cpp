/*
 * Draws a filled circle and keeps a mascot view centred over it. The view is a child of the host
 * and does not follow the badge by itself, so moving or resizing the badge places it again, and
 * the destructor removes it.
 */
#include "ui/dialogs/MascotBadge.h"

#include <cmath>

#include <QPainter>

#include "ui/display/QuilbyView.h"

// m_look has to be initialised before m_mascot, because look has been moved from by the time the
// size is read.
MascotBadge::MascotBadge(AnimationClock& clock, Look look, QWidget* host)
    : QWidget(host), m_look(std::move(look)), m_mascot(new QuilbyView(clock, m_look.mascotSize, host))
{
    const int edge = int(std::ceil(m_look.diameter));
    setFixedSize(edge, edge);
    m_mascot->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mascot->raise();
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

MascotBadge::~MascotBadge()
{
    // If the host deleted the mascot first, the QPointer is null and this does nothing.
    delete m_mascot;
}

void MascotBadge::setState(QuilbyState state)
{
    m_mascot->setState(state);
}

QSize MascotBadge::sizeHint() const
{
    const int edge = int(std::ceil(m_look.diameter));
    return {edge, edge};
}

void MascotBadge::placeMascot()
{
    if (!m_mascot)
        return;
    // geometry() and move() both use the parent's coordinates, so the two widgets must share a
    // parent. A 60 pixel badge at (20, 10) is centred on (50, 40); a mascot centred on (45, 55) in
    // its view then moves to (5, -15).
    const QPointF centre = QRectF(geometry()).center();
    const QPointF origin = centre - m_mascot->mascotRect().center();
    m_mascot->move(origin.toPoint());
    m_mascot->raise();
}

void MascotBadge::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placeMascot();
}

void MascotBadge::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeMascot();
}

void MascotBadge::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, m_look.diameter, m_look.diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_look.fill);
    painter.drawEllipse(circle);
    if (m_look.rimWidth > 0) {
        // A stroke lies half on each side of its path, so the inset keeps the rim within the
        // circle.
        const qreal inset = m_look.rimWidth / 2;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(m_look.rim, m_look.rimWidth));
        painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    }
}
