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

// Colour roles beyond the surfaces: every colour more than one view paints with, named for
// what it says. opacity multiplies the role's own.

// Labels on dark surfaces, translucent so that the surface beneath tints them.
[[nodiscard]] QColor labelPrimary(qreal opacity = 1.0);
[[nodiscard]] QColor labelSecondary(qreal opacity = 1.0);
[[nodiscard]] QColor labelTertiary(qreal opacity = 1.0);
// The desktop's standard accent colours, in their dark-appearance form (all our surfaces
// are dark).
[[nodiscard]] QColor systemGreen(qreal opacity = 1.0);
[[nodiscard]] QColor systemOrange(qreal opacity = 1.0);
[[nodiscard]] QColor systemCyan(qreal opacity = 1.0);
[[nodiscard]] QColor systemBlue(qreal opacity = 1.0);
[[nodiscard]] QColor systemIndigo(qreal opacity = 1.0);
// Things going well: a session under way, a granted permission, a found tool, a tick.
[[nodiscard]] QColor success(qreal opacity = 1.0);
// Something the user should stop: a blocked tab, the mascot's anger.
[[nodiscard]] QColor alert(qreal opacity = 1.0);
// The ring around whatever the keyboard reached.
[[nodiscard]] QColor focusRing();
// The sticky note's paper and its ink, light and strong; passes wear them too.
[[nodiscard]] QColor notePaper(qreal opacity = 1.0);
[[nodiscard]] QColor noteInk(qreal opacity = 1.0);
[[nodiscard]] QColor noteInkStrong();

// White at the given opacity, the colour most of our strokes and fills are made of.
[[nodiscard]] QColor white(qreal opacity);
// An sRGB colour from 0–255 components and an opacity.
[[nodiscard]] QColor rgb(int red, int green, int blue, qreal opacity = 1.0);

// The desktop's interface font at size points (one point is one logical pixel), with
// letter tracking in points, and its fixed-width companion for clocks.
[[nodiscard]] QFont font(qreal size, QFont::Weight weight = QFont::Normal, qreal tracking = 0);
[[nodiscard]] QFont monospacedFont(qreal size, QFont::Weight weight = QFont::Normal);

} // namespace QuilbyTheme
