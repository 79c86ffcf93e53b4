#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QTransform>

class QPainter;

// A blurred silhouette of a shape, drawn beneath it as its shadow. Blurring is the
// expensive part, so a shadow is rendered once per shape, radius and pixel ratio and
// then only drawn.
class SoftShadow final
{
public:
    SoftShadow() = default;

    // Draws the shadow of shape (in the painter's current coordinates) in colour, blurred
    // by radius points and moved by offset. Everything the painter's transform does to
    // the shape it also does to the shadow, except the offset, which stays upright.
    void paint(QPainter& painter, const QPainterPath& shape, qreal radius, const QColor& color, QPointF offset);

    // The blurred alpha mask of shape at this pixel ratio, with room for the blur around it;
    // topLeft receives where the image's origin lies in the shape's coordinates.
    [[nodiscard]] static QImage render(const QPainterPath& shape, qreal radius, qreal pixelRatio, QPointF* topLeft);

    // Whether a transform only moves and scales by a few percent at most, so the shadow
    // may be copied unscaled.
    [[nodiscard]] static bool nearlyUpright(const QTransform& transform);

private:
    QPainterPath m_shape;
    qreal m_radius = -1;
    qreal m_pixelRatio = 0;
    QImage m_mask;
    QColor m_color;
    QImage m_tinted;
    QPointF m_topLeft;
};
