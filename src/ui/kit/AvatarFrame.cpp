/*
 * Paints a translucent disc with a thin gradient rim at a fixed size.
 */
#include "ui/kit/AvatarFrame.h"

#include <QPainter>

#include "ui/kit/QuilbyTheme.h"

using QuilbyTheme::white;

AvatarFrame::AvatarFrame(QWidget* parent) : QWidget(parent)
{
    setFixedSize(side, side);
}

void AvatarFrame::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.07));
    painter.drawEllipse(circle);
    QLinearGradient rim(0, 0, 0, side);
    rim.setColorAt(0, white(0.3));
    rim.setColorAt(1, white(0.06));
    const qreal width = 0.9;
    painter.setPen(QPen(QBrush(rim), width));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path, so the circle shrinks by 0.45 on each side to keep the whole 0.9
    // rim inside the widget.
    painter.drawEllipse(circle.adjusted(width / 2, width / 2, -width / 2, -width / 2));
}
