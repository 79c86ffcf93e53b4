/*
 * Fills a rounded shape over the whole widget and, unless the border colour is fully transparent,
 * strokes a thin rim on top of it.
 */
#include "ui/kit/PopoverCard.h"

#include <QPainter>
#include <QPainterPath>

PopoverCard::PopoverCard(const QBrush& background, const QColor& border, qreal radius, QWidget* parent)
    : QWidget(parent), m_background(background), m_border(border), m_radius(radius)
{}

void PopoverCard::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    QPainterPath shape;
    shape.addRoundedRect(area, m_radius, m_radius);
    painter.fillPath(shape, m_background);
    if (m_border.alpha() > 0) {
        constexpr qreal width = 0.8;
        QPainterPath rim;
        // A pen straddles its path, so an inset of half the width, 0.4, keeps the stroke inside
        // the widget; the radius shrinks by as much to follow the outer curve.
        rim.addRoundedRect(area.adjusted(width / 2, width / 2, -width / 2, -width / 2), m_radius - width / 2,
                           m_radius - width / 2);
        painter.strokePath(rim, QPen(m_border, width));
    }
}
