#pragma once

#include <QPainterPath>
#include <QRectF>

// The mascot's outlines, as pure functions of the rectangle they fill.
namespace QuilbyBodyShape {

// The rounded blob of the body, from five cubic curves.
[[nodiscard]] QPainterPath body(const QRectF& rect);
// A happy eye: a half-disc, flat side down, standing on the rectangle's bottom edge.
[[nodiscard]] QPainterPath happyEyeArch(const QRectF& rect);

} // namespace QuilbyBodyShape
