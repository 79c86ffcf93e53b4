#include "app/StatusIcon.h"

#include <algorithm>

#include <QPainter>

#include "ui/display/QuilbyBodyShape.h"
#include "ui/display/QuilbyColors.h"
#include "ui/kit/QuilbyTheme.h"

namespace StatusIcon {

namespace {

const QColor eyeColor(246, 241, 231);
// The desktop-neutral dark grey of a status light that is off.
const QColor idleGrey(85, 85, 85);

} // namespace

void drawStatusIcon(QPainter& painter, const QSizeF& size, QuilbyState face, bool sessionActive)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // The body and eyes are designed on a 100-point square, scaled uniformly from the
    // origin so the mascot keeps its proportions in a non-square icon.
    const qreal scale = std::min(size.width(), size.height()) / 100.0;
    painter.setBrush(QuilbyColors::bodyColor(face));
    painter.drawPath(QuilbyBodyShape::body(QRectF(0, 0, 100 * scale, 100 * scale)));
    painter.setBrush(eyeColor);
    for (const qreal x : {35.8, 53.8})
        painter.drawEllipse(QRectF(x * scale, 39.6 * scale, 12.4 * scale, 14.8 * scale));

    const qreal w = size.width();
    const qreal h = size.height();
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(w - 8.5, h - 8.5, 8.5, 8.5));
    painter.setBrush(face == QuilbyState::mad ? QuilbyTheme::alert()
                     : sessionActive          ? QuilbyTheme::success()
                                              : idleGrey);
    painter.drawEllipse(QRectF(w - 7.5, h - 7.5, 6.5, 6.5));
    painter.restore();
}

QPixmap render(QuilbyState face, bool sessionActive, qreal devicePixelRatio)
{
    QPixmap pixmap((QSizeF(logicalSize) * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawStatusIcon(painter, QSizeF(logicalSize), face, sessionActive);
    return pixmap;
}

} // namespace StatusIcon
