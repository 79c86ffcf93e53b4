#pragma once

#include <QColor>
#include <QFont>
#include <QLinearGradient>

// The dark, smoky palette every panel of ours paints with. The colours are built once on
// first use and shared; the gradients are built anew on every read and span whatever
// shape they fill (object coordinates).
namespace QuilbyTheme {

[[nodiscard]] const QColor& windowTop();
[[nodiscard]] const QColor& windowBottom();
[[nodiscard]] const QColor& cardTop();
[[nodiscard]] const QColor& cardBottom();
[[nodiscard]] const QColor& wellBackground();
[[nodiscard]] const QColor& elevatedSurface();
[[nodiscard]] const QColor& textPrimary();
[[nodiscard]] const QColor& textSecondary();
[[nodiscard]] const QColor& textTertiary();

// The 1-point rim of cards: top-leading to bottom-trailing.
[[nodiscard]] QLinearGradient rimGradient();
// The rim of recessed wells: top centre to bottom centre.
[[nodiscard]] QLinearGradient innerRimGradient();

// White at the given opacity, the colour most of our strokes and fills are made of.
[[nodiscard]] QColor white(qreal opacity);
// An sRGB colour from 0–255 components and an opacity.
[[nodiscard]] QColor rgb(int red, int green, int blue, qreal opacity = 1.0);

// The desktop's interface font at size points (one point is one logical pixel), and its
// fixed-width companion for clocks.
[[nodiscard]] QFont font(qreal size, QFont::Weight weight = QFont::Normal);
[[nodiscard]] QFont monospacedFont(qreal size, QFont::Weight weight = QFont::Normal);

} // namespace QuilbyTheme
