/*
 * Paints a frame behind a row of widgets, either as a well or as a faint fill whose border becomes
 * a thicker ring while a child has the focus.
 */
#include "ui/kit/FieldFrame.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>

#include "ui/kit/KitStyle.h"
#include "ui/kit/QuilbyTheme.h"

FieldFrame::FieldFrame(Style style, qreal radius, QMargins padding, QWidget* parent)
    : QWidget(parent), m_style(style), m_radius(radius), m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(padding);
    if (m_style == Style::bordered) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* before, QWidget* now) {
            // Both ends of the change matter: focus leaving must erase the ring just as focus
            // arriving must draw it.
            if ((before && isAncestorOf(before)) || (now && isAncestorOf(now)))
                update();
        });
    }
}

void FieldFrame::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    if (m_style == Style::recessed) {
        KitStyle::paintWell(painter, area, m_radius);
        return;
    }
    painter.fillPath(KitStyle::roundedRect(area, m_radius), QuilbyTheme::white(0.05));
    const QWidget* focused = QApplication::focusWidget();
    // A widget is not its own ancestor, so only focus on something inside the frame counts.
    if (focused && isAncestorOf(focused) && isActiveWindow())
        KitStyle::strokeInside(painter, area, m_radius, QuilbyTheme::focusRing(), 2);
    else
        KitStyle::strokeInside(painter, area, m_radius, QuilbyTheme::white(0.16), 1);
}
