/*
 * Supplies colours, fonts, rounded paths and painting helpers as free functions that keep no
 * state. Surfaces are built from the same pieces: roundedRect() limits the radius, strokeInside()
 * lays a rim within that shape, and the panel and well painters fill first and draw the rim last,
 * over the fill. The painting helpers save and restore the painter, so the caller's clip and
 * render hints survive them.
 */
#include "DialogStyle.h"

#include <algorithm>

#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QWidget>

#include "QuilbyColors.h"
#include "QuilbyTheme.h"
#include "SubtleDotGridBackground.h"

using namespace Qt::StringLiterals;

namespace DialogStyle {

QColor secondaryText(qreal opacity)
{
    QColor color = QuilbyColors::secondaryText();
    // Opacity scales the alpha the colour already has, so 0.6 at opacity 0.5 becomes 0.3; orange()
    // replaces the alpha instead.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor tertiaryText()
{
    return QuilbyTheme::rgb(235, 235, 245, 0.3);
}

QColor successGreen(qreal opacity)
{
    return QuilbyTheme::rgb(53, 164, 92, opacity);
}

QColor orange(qreal opacity)
{
    QColor color = QuilbyColors::systemOrange();
    color.setAlphaF(float(opacity));
    return color;
}

QFont font(qreal size, QFont::Weight weight, qreal tracking)
{
    QFont font = QuilbyTheme::font(size, weight);
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

QFont monospacedFont(qreal size, QFont::Weight weight)
{
    return QuilbyTheme::monospacedFont(size, weight);
}

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    // The radius is held between 0 and half the shorter side: a 40 by 20 rect asked for 15 gets
    // 10. The rect must not have a negative side, since std::clamp needs an upper bound no lower
    // than the lower one.
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath capsule(const QRectF& rect)
{
    return roundedRect(rect, std::min(rect.width(), rect.height()) / 2);
}

void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& brush, qreal width)
{
    // A pen straddles its path, so the path moves in by half the width and the radius shrinks with
    // it: width 1 at radius 13 gives an inset of 0.5 and a radius of 12.5.
    const qreal inset = width / 2;
    QPen pen(brush, width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(roundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset), pen);
    painter.restore();
}

void paintPanelSurface(QPainter& painter, const QRectF& rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting respects a clip the caller has already set, while the rounded shape cuts the
    // corners off the rectangular fill and the dots.
    painter.setClipPath(roundedRect(rect, radius), Qt::IntersectClip);
    QLinearGradient fill(0, 0, 1, 1);
    // In object mode 0 and 1 are the edges of the filled shape, so the gradient runs from its top
    // left to its bottom right at whatever size.
    fill.setCoordinateMode(QGradient::ObjectMode);
    fill.setColorAt(0, QuilbyTheme::cardTop());
    fill.setColorAt(1, QuilbyTheme::cardBottom());
    painter.fillRect(rect, fill);
    SubtleDotGridBackground::paint(painter, rect, 14, 0.035);
    painter.restore();
    strokeInside(painter, rect, radius, QuilbyTheme::rimGradient(), 1);
}

void paintWell(QPainter& painter, const QRectF& rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRect(rect, radius), QuilbyTheme::wellBackground());
    painter.restore();
    strokeInside(painter, rect, radius, QuilbyTheme::innerRimGradient(), 0.9);
}

void styleScrollBar(QScrollBar& bar)
{
    // Zero-sized line controls take away the arrow buttons, and the minimum handle length keeps
    // the handle of a long list big enough to grab.
    bar.setStyleSheet(u"QScrollBar { background: transparent; width: 8px; height: 8px; margin: 2px; }"
                      "QScrollBar::handle { background: rgba(255, 255, 255, 64); border-radius: 2px;"
                      " min-height: 24px; min-width: 24px; }"
                      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"_s);
}

void setTextColor(QWidget& widget, const QColor& color)
{
    QPalette palette = widget.palette();
    // Setting all three groups keeps the colour the same when the widget is disabled or its window
    // inactive, instead of falling back to the palette's greyed shades.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
        palette.setColor(group, QPalette::ButtonText, color);
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Window, Qt::transparent);
    }
    widget.setPalette(palette);
    widget.setAutoFillBackground(false);
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    // Without this QLabel guesses the format, and text that looks like markup would be rendered as
    // such.
    label->setTextFormat(Qt::PlainText);
    setTextColor(*label, color);
    return label;
}

} // namespace DialogStyle
