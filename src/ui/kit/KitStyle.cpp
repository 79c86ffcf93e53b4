/*
 * Builds the rounded paths, gradient faces and rims that painted widgets share, and dresses stock
 * Qt widgets through palettes and a style sheet. The painting functions build on each other:
 * roundedRect limits the corner radius for the rest, and the panel and the well both lay their
 * face first and stroke the rim over it. No state is kept between calls.
 */
#include "ui/kit/KitStyle.h"

#include <algorithm>

#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QWidget>

#include "ui/kit/QuilbyTheme.h"
#include "ui/kit/SubtleDotGridBackground.h"

using namespace Qt::StringLiterals;

namespace KitStyle {

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    // Half the shorter side is the largest radius that fits: a 40 by 20 rect asked for 16 gets 10.
    // A negative radius, which strokeInside passes when its inset exceeds the radius, becomes 0.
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
    // A pen covers half its width on each side of the path, so the path moves in by that half and
    // the radius shrinks with it. Width 1 and radius 8 give a path 0.5 inside with radius 7.5,
    // inked from the edge to 1 inside.
    const qreal inset = width / 2;
    QPen pen(brush, width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(roundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset), pen);
    painter.restore();
}

void paintDottedWash(QPainter& painter, const QRectF& rect, const QColor& top, const QColor& bottom, qreal dotSpacing,
                     qreal dotOpacity)
{
    QLinearGradient wash(0, 0, 1, 1);
    // In object mode 0 to 1 spans the filled shape's bounds, so the wash runs corner to corner at
    // any size.
    wash.setCoordinateMode(QGradient::ObjectMode);
    wash.setColorAt(0, top);
    wash.setColorAt(1, bottom);
    painter.fillRect(rect, wash);
    SubtleDotGridBackground::paint(painter, rect, dotSpacing, dotOpacity);
}

void paintPanelSurface(QPainter& painter, const QRectF& rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps a clip the caller has already set. The restore drops this one before the
    // rim is stroked.
    painter.setClipPath(roundedRect(rect, radius), Qt::IntersectClip);
    paintDottedWash(painter, rect, QuilbyTheme::cardTop(), QuilbyTheme::cardBottom(), 14, 0.035);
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
    bar.setStyleSheet(u"QScrollBar { background: transparent; width: 8px; height: 8px; margin: 2px; }"
                      "QScrollBar::handle { background: rgba(255, 255, 255, 64); border-radius: 2px;"
                      " min-height: 24px; min-width: 24px; }"
                      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"_s);
}

void setTextColor(QWidget& widget, const QColor& color)
{
    QPalette palette = widget.palette();
    // All three groups get the same colours, or a disabled or inactive widget would fall back to
    // its old ones.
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
    // Qt's default would guess the format and render text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    setTextColor(*label, color);
    return label;
}

} // namespace KitStyle
