/*
 * Draws the popover's small symbols as vector shapes in one colour, scaled to the rectangle given.
 * The icon is fitted into a centred square, and its points are given as fractions of that square's
 * side, so the shapes keep their proportions at any size. Outline and solid symbols go straight to
 * the caller's painter. The filled circles with a mark cut out are built on a transparent image
 * first, which is then drawn in place. The caller's painter state is saved before drawing and
 * restored after it.
 */
#include "PopoverIcon.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

namespace {

// Takes the shorter side and keeps the centre: a 30 by 20 rectangle at the origin gives a 20 by 20
// square starting at x = 5.
QRectF squareIn(const QRectF& rect)
{
    const qreal side = std::min(rect.width(), rect.height());
    QRectF square(0, 0, side, side);
    square.moveCenter(rect.center());
    return square;
}

// A point of the square in fractions of its side.
QPointF at(const QRectF& square, qreal x, qreal y)
{
    return {square.left() + x * square.width(), square.top() + y * square.height()};
}

// An open path of two strokes. In a square of side 20 it runs from (6, 10.4) down to (8.8, 13.2)
// and up to (14, 7.2).
QPainterPath check(const QRectF& square)
{
    QPainterPath path(at(square, 0.3, 0.52));
    path.lineTo(at(square, 0.44, 0.66));
    path.lineTo(at(square, 0.7, 0.36));
    return path;
}

void disc(QPainter& painter, const QRectF& square, const QColor& color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(
        square.adjusted(square.width() * 0.04, square.width() * 0.04, -square.width() * 0.04, -square.width() * 0.04));
}

// Cuts the mark out of a filled disc, so it shows whatever lies beneath.
void knockOut(QPainter& painter, const QPainterPath& mark, qreal width, bool fill)
{
    painter.save();
    // DestinationOut erases by the source's alpha, so black serves only as an opaque colour and
    // never shows. The save and restore around it keep this mode from reaching later drawing.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    if (fill)
        painter.fillPath(mark, Qt::black);
    else
        painter.strokePath(mark, QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.restore();
}

} // namespace

void paintPopoverIcon(QPainter& painter, PopoverIcon icon, const QRectF& rect, const QColor& color)
{
    if (icon == PopoverIcon::none)
        return;
    const QRectF square = squareIn(rect);
    // Strokes grow with the icon but stay visible when it is tiny: a side of 16 gives 1.76, while
    // a side of 10 would give 1.1 and is raised to 1.2.
    const qreal line = std::max<qreal>(1.2, square.width() * 0.11);
    const QPen pen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Knock-outs need a layer of their own, or they would cut through the background.
    const bool layered = icon == PopoverIcon::checkmarkCircleFill || icon == PopoverIcon::stopCircleFill ||
                         icon == PopoverIcon::arrowDownCircleFill;
    QImage layer;
    QPainter* target = &painter;
    QPainter layerPainter;
    QRectF local = square;
    if (layered) {
        // The layer holds twice the device's pixel density. At a ratio of 1, a 16 unit square gets
        // 32 pixels a side plus 2 spare ones for rounding and edges.
        const qreal ratio = painter.device()->devicePixelRatioF() * 2;
        layer = QImage((square.size() * ratio).toSize() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        layerPainter.begin(&layer);
        layerPainter.setRenderHint(QPainter::Antialiasing);
        // The layer has its own origin, so the shapes are placed from (0, 0) here and moved to the
        // square's corner when the image is drawn.
        local = QRectF(QPointF(0, 0), square.size());
        target = &layerPainter;
    }
    QPainter& p = *target;
    switch (icon) {
    case PopoverIcon::none:
        break;
    case PopoverIcon::checkmarkCircle:
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A stroke lies half on each side of its path, so insetting by half the line keeps the
        // ring inside the square.
        p.drawEllipse(local.adjusted(line / 2, line / 2, -line / 2, -line / 2));
        p.drawPath(check(local));
        break;
    case PopoverIcon::checkmarkCircleFill:
        disc(p, local, color);
        knockOut(p, check(local), line, false);
        break;
    case PopoverIcon::stopCircleFill: {
        disc(p, local, color);
        QPainterPath stop;
        const qreal side = local.width() * 0.34;
        // With fill set, the knock-out ignores the line width passed to it.
        stop.addRoundedRect(QRectF(local.center().x() - side / 2, local.center().y() - side / 2, side, side),
                            side * 0.15, side * 0.15);
        knockOut(p, stop, line, true);
        break;
    }
    case PopoverIcon::arrowDownCircleFill: {
        disc(p, local, color);
        QPainterPath arrow(at(local, 0.5, 0.26));
        arrow.lineTo(at(local, 0.5, 0.72));
        arrow.moveTo(at(local, 0.31, 0.54));
        arrow.lineTo(at(local, 0.5, 0.73));
        arrow.lineTo(at(local, 0.69, 0.54));
        knockOut(p, arrow, line, false);
        break;
    }
    case PopoverIcon::lockFill: {
        p.setPen(QPen(color, line * 1.1, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, so this is the upper half of the ellipse. It ends
        // at height 0.36, where the two straight legs take over; they run to 0.48, under the body
        // that starts at 0.45.
        p.drawArc(QRectF(at(local, 0.3, 0.1), at(local, 0.7, 0.62)), 0, 180 * 16);
        p.drawLine(at(local, 0.3, 0.36), at(local, 0.3, 0.48));
        p.drawLine(at(local, 0.7, 0.36), at(local, 0.7, 0.48));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(at(local, 0.18, 0.45), at(local, 0.82, 0.95)), local.width() * 0.08,
                          local.width() * 0.08);
        break;
    }
    case PopoverIcon::sliders:
        p.setPen(pen);
        for (const auto& [y, knob] : {std::pair{0.28, 0.66}, std::pair{0.5, 0.34}, std::pair{0.72, 0.58}}) {
            p.drawLine(at(local, 0.1, y), at(local, 0.9, y));
            p.setBrush(color);
            p.drawEllipse(at(local, knob, y), local.width() * 0.09, local.width() * 0.09);
        }
        break;
    case PopoverIcon::sparkles: {
        // One large four-pointed star and a small one above it.
        const auto star = [&p, &color](QPointF centre, qreal radius) {
            // Each side curves towards a control point near the centre, which pinches the star
            // between its four tips.
            QPainterPath path(centre + QPointF(0, -radius));
            const qreal waist = radius * 0.28;
            path.quadTo(centre + QPointF(waist, -waist), centre + QPointF(radius, 0));
            path.quadTo(centre + QPointF(waist, waist), centre + QPointF(0, radius));
            path.quadTo(centre + QPointF(-waist, waist), centre + QPointF(-radius, 0));
            path.quadTo(centre + QPointF(-waist, -waist), centre + QPointF(0, -radius));
            p.fillPath(path, color);
        };
        star(at(local, 0.42, 0.58), local.width() * 0.38);
        star(at(local, 0.78, 0.22), local.width() * 0.18);
        break;
    }
    case PopoverIcon::xmark:
        p.setPen(pen);
        p.drawLine(at(local, 0.22, 0.22), at(local, 0.78, 0.78));
        p.drawLine(at(local, 0.78, 0.22), at(local, 0.22, 0.78));
        break;
    }
    if (layered) {
        // Painting on the image has to finish before the image is drawn.
        layerPainter.end();
        painter.drawImage(square.topLeft(), layer);
    }
    painter.restore();
}
