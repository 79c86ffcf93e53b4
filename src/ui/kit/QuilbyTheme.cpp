/*
 * Supplies the shared colours, rim gradients and fonts as plain functions. The colours go through
 * rgb(), directly or by way of white() or another role, which makes it the one place where an
 * opacity becomes an alpha. Surface and text colours are returned as references to statics, while
 * roles that take an opacity are built for each call. Both font functions pass a system font
 * through sized(), so they share one conversion from pixels to points.
 */
#include "ui/kit/QuilbyTheme.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace QuilbyTheme {

QColor rgb(int red, int green, int blue, qreal opacity)
{
    QColor color(red, green, blue);
    color.setAlphaF(float(opacity));
    return color;
}

namespace {

// A size of 12 becomes 12 * 72 / 96 = 9 points, which is 12 logical pixels again at 96 dots per
// inch. The font comes in by value, so the caller's own is untouched.
QFont sized(QFont font, qreal size, QFont::Weight weight)
{
    // Qt's logical resolution is 96 dots per inch at every scale factor, so a logical
    // pixel is three quarters of a typographic point.
    font.setPointSizeF(size * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

} // namespace

QFont font(qreal size, QFont::Weight weight, qreal tracking)
{
    // Read at each call, so a changed application font shows in the fonts made afterwards.
    QFont font = sized(QGuiApplication::font(), size, weight);
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

QFont monospacedFont(qreal size, QFont::Weight weight)
{
    // Digits of equal width keep a running clock from shifting sideways as it counts.
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), size, weight);
}

QColor white(qreal opacity)
{
    return rgb(255, 255, 255, opacity);
}

// Function-local statics: created once on first read, thread-safe by the language.
const QColor& windowTop()
{
    // The static lives for the rest of the run, so a caller may hold on to the reference.
    static const QColor color = rgb(24, 25, 27, 0.88);
    return color;
}

const QColor& windowBottom()
{
    // Darker and less translucent than windowTop(), so a gradient between the two grows heavier
    // downwards.
    static const QColor color = rgb(16, 17, 19, 0.94);
    return color;
}

const QColor& cardTop()
{
    static const QColor color = rgb(34, 35, 38, 0.86);
    return color;
}

const QColor& cardBottom()
{
    static const QColor color = rgb(22, 23, 25, 0.92);
    return color;
}

const QColor& wellBackground()
{
    static const QColor color = rgb(15, 16, 18, 0.85);
    return color;
}

const QColor& elevatedSurface()
{
    static const QColor color = rgb(42, 43, 47, 0.92);
    return color;
}

const QColor& textPrimary()
{
    // Without an opacity argument the colour is opaque, unlike the surfaces above.
    static const QColor color = rgb(244, 244, 246);
    return color;
}

const QColor& textSecondary()
{
    static const QColor color = rgb(146, 148, 154);
    return color;
}

const QColor& textTertiary()
{
    static const QColor color = rgb(102, 104, 110);
    return color;
}

QColor labelPrimary(qreal opacity)
{
    return white(opacity);
}

QColor labelSecondary(qreal opacity)
{
    // The role has 0.6 of its own, so an opacity of 0.5 gives an alpha of 0.3, the same as
    // labelTertiary() at full opacity.
    return rgb(235, 235, 245, 0.6 * opacity);
}

QColor labelTertiary(qreal opacity)
{
    return rgb(235, 235, 245, 0.3 * opacity);
}

QColor systemGreen(qreal opacity)
{
    return rgb(48, 209, 88, opacity);
}

QColor systemOrange(qreal opacity)
{
    return rgb(255, 159, 10, opacity);
}

QColor systemCyan(qreal opacity)
{
    return rgb(100, 210, 255, opacity);
}

QColor systemBlue(qreal opacity)
{
    return rgb(10, 132, 255, opacity);
}

QColor systemIndigo(qreal opacity)
{
    return rgb(94, 92, 230, opacity);
}

QColor success(qreal opacity)
{
    return rgb(53, 164, 92, opacity);
}

QColor alert(qreal opacity)
{
    return rgb(210, 69, 60, opacity);
}

QColor focusRing()
{
    // Built on systemBlue(), so a change of that accent moves the ring with it.
    return systemBlue(0.85);
}

QColor notePaper(qreal opacity)
{
    return rgb(254, 240, 138, opacity);
}

QColor noteInk(qreal opacity)
{
    return rgb(120, 53, 15, opacity);
}

QColor noteInkStrong()
{
    return rgb(69, 26, 3);
}

QLinearGradient rimGradient()
{
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0.0, white(0.16));
    // Most of the light is gone by the middle: a quarter of the way along the alpha is 0.105, at
    // three quarters 0.035.
    gradient.setColorAt(0.5, white(0.05));
    gradient.setColorAt(1.0, white(0.02));
    return gradient;
}

QLinearGradient innerRimGradient()
{
    // Both ends share x = 0.5, so the light changes only from top to bottom.
    QLinearGradient gradient(0.5, 0, 0.5, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0.0, white(0.09));
    gradient.setColorAt(1.0, white(0.03));
    return gradient;
}

} // namespace QuilbyTheme
