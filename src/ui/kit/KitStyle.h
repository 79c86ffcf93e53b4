#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>

class QLabel;
class QPainter;
class QScrollBar;
class QWidget;

// What the kit's widgets share beyond the theme's colours and fonts: rounded shapes with
// rims drawn inside their edge, the panel surface, the recessed well, and plain labels and
// scroll bars dressed for our dark surfaces.
namespace KitStyle {

[[nodiscard]] QPainterPath roundedRect(const QRectF& rect, qreal radius);
[[nodiscard]] QPainterPath capsule(const QRectF& rect);
// A line of width along the inside of the rounded rect's edge, so it never spills out.
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& brush, qreal width);

// A diagonal wash from top (top-leading corner) to bottom (bottom-trailing) under a faint
// grid of dots: the face of every window and panel of ours.
void paintDottedWash(QPainter& painter, const QRectF& rect, const QColor& top, const QColor& bottom, qreal dotSpacing,
                     qreal dotOpacity);
// The floating panels' face: the card gradient, a faint grid of dots, clipped to the
// rounded shape, with the light rim.
void paintPanelSurface(QPainter& painter, const QRectF& rect, qreal radius);
// A recessed well for fields and lists.
void paintWell(QPainter& painter, const QRectF& rect, qreal radius);

// A slim, quiet scroll bar for dark lists.
void styleScrollBar(QScrollBar& bar);
// Text colour and a transparent background for a label or field on our dark surfaces.
void setTextColor(QWidget& widget, const QColor& color);
// A one-line label of fixed text.
[[nodiscard]] QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

} // namespace KitStyle
