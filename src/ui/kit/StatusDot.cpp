/*
 * Fills a circle with one stored colour; setColor keeps a new colour and schedules the repaint,
 * while an equal one returns early without a repaint.
 */
#include "ui/kit/StatusDot.h"

#include <QPainter>

StatusDot::StatusDot(qreal side, QWidget* parent) : QWidget(parent), m_side(side)
{
    setFixedSize(int(side), int(side));
}

void StatusDot::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void StatusDot::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(0, 0, m_side, m_side));
}
