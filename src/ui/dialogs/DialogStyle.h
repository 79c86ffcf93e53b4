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

// What the session dialogs share beyond the theme: the label colours of dark surfaces,
// the two accent colours, rounded shapes with rims drawn inside their edge, the panel
// surface and the recessed well.
namespace DialogStyle {

// Text on dark surfaces: the second and third level of emphasis.
[[nodiscard]] QColor secondaryText(qreal opacity = 1.0);
[[nodiscard]] QColor tertiaryText();
// Marks found tools, granted permissions and a ticked box.
[[nodiscard]] QColor successGreen(qreal opacity = 1.0);
[[nodiscard]] QColor orange(qreal opacity = 1.0);

// The theme's font at size points with letter tracking in points.
[[nodiscard]] QFont font(qreal size, QFont::Weight weight = QFont::Normal, qreal tracking = 0);
[[nodiscard]] QFont monospacedFont(qreal size, QFont::Weight weight = QFont::Normal);

[[nodiscard]] QPainterPath roundedRect(const QRectF& rect, qreal radius);
[[nodiscard]] QPainterPath capsule(const QRectF& rect);
// A line of width along the inside of the rounded rect's edge, so it never spills out.
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& brush, qreal width);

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

} // namespace DialogStyle
