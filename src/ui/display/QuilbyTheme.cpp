/*
 * Builds the palette, gradients and fonts from two helpers: rgb, which joins components with an
 * opacity, and sized, which converts a logical-pixel size. Fixed colours are handed out as
 * references to statics that last until the program ends, while gradients and fonts are returned
 * by value, so a caller may alter its copy.
 */
#include "QuilbyTheme.h"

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

// Works on its own copy, so the application's font stays as it was. A size of 16 becomes 12
// typographic points.
QFont sized(QFont font, qreal size, QFont::Weight weight)
{
    // Qt's logical resolution is 96 dots per inch at every scale factor, so a logical
    // pixel is three quarters of a typographic point.
    font.setPointSizeF(size * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

} // namespace

QFont font(qreal size, QFont::Weight weight)
{
    // The application font is read on every call, so a later change to it shows in the next font
    // built.
    return sized(QGuiApplication::font(), size, weight);
}

QFont monospacedFont(qreal size, QFont::Weight weight)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), size, weight);
}

QColor white(qreal opacity)
{
    return rgb(255, 255, 255, opacity);
}

// Function-local statics: created once on first read, thread-safe by the language.
const QColor& windowTop()
{
    static const QColor color = rgb(24, 25, 27, 0.88);
    return color;
}

const QColor& windowBottom()
{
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

QLinearGradient rimGradient()
{
    // In object coordinates 0 and 1 are the edges of the filled shape's bounding box, so the line
    // runs corner to corner at any size. Opacity drops from 0.16 to 0.05 by the middle and only to
    // 0.02 after it, keeping the highlight near the top left.
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0.0, white(0.16));
    gradient.setColorAt(0.5, white(0.05));
    gradient.setColorAt(1.0, white(0.02));
    return gradient;
}

QLinearGradient innerRimGradient()
{
    // Equal x values make the fade purely vertical.
    QLinearGradient gradient(0.5, 0, 0.5, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0.0, white(0.09));
    gradient.setColorAt(1.0, white(0.03));
    return gradient;
}

} // namespace QuilbyTheme
