#include "ui/display/QuilbyBodyShape.h"

namespace QuilbyBodyShape {

QPainterPath body(const QRectF& rect)
{
    const auto at = [&rect](qreal x, qreal y) {
        return QPointF(rect.left() + x * rect.width() / 100, rect.top() + y * rect.height() / 100);
    };
    QPainterPath path(at(50, 19));
    path.cubicTo(at(67, 19), at(81, 31), at(81.5, 47));
    path.cubicTo(at(82, 63), at(75.5, 77), at(62, 82));
    path.cubicTo(at(49, 86.5), at(33, 84), at(24.5, 75));
    path.cubicTo(at(16.5, 66.5), at(16.5, 53), at(18, 43));
    path.cubicTo(at(20, 29), at(33, 19), at(50, 19));
    path.closeSubpath();
    return path;
}

QPainterPath happyEyeArch(const QRectF& rect)
{
    const qreal radius = rect.width() / 2;
    QPainterPath path(rect.bottomLeft());
    // From the left end of the base over the top to the right end: angles 180° to 0°,
    // counter-clockwise on screen as Qt measures them.
    path.arcTo(QRectF(rect.center().x() - radius, rect.bottom() - radius, 2 * radius, 2 * radius), 180, -180);
    path.closeSubpath();
    return path;
}

} // namespace QuilbyBodyShape
