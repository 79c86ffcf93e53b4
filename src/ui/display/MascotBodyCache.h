#pragma once

#include <vector>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QTransform>

#include "ui/kit/SoftShadow.h"

class QPainter;

// The mascot's body (its shadow, fill and outline) for the poses it keeps coming back to.
// An idle mascot breathes between a handful of poses all day, and filling and stroking
// the outline each frame cost more than anything else it does; so a pose drawn a second
// time is drawn once more into an image at the screen's pixel ratio and from then on
// only copied, unscaled, onto whole pixels. Poses that never return (a hop, a sway) are
// drawn straight, as is any painter that is turned, scaled or faded, where a copy would
// not look the same.
//
// The pictures belong to one look: a change of colour, square or pixel ratio forgets
// them, and at most `capacity` are kept.
class MascotBodyCache final
{
public:
    static constexpr int capacity = 8;

    MascotBodyCache() = default;

    // Draws the body filling square, moved by body (applied on top of the painter's own
    // transform), filled and outlined in the given colours.
    void paint(QPainter& painter, const QRectF& square, const QTransform& body, const QColor& fill,
               const QColor& outline);
    // Draws it straight, every time, sharing only the shadow's blur.
    static void paintDirectly(QPainter& painter, const QRectF& square, const QTransform& body, const QColor& fill,
                              const QColor& outline, SoftShadow& shadow);

    void clear();
    [[nodiscard]] int pictureCount() const { return int(m_pictures.size()); }

private:
    // Where the body lands on the device, up to whole pixels: the linear part of its
    // transform and the fraction of a pixel it is moved by.
    struct Placement
    {
        qreal m11, m12, m21, m22, fractionX, fractionY;
        bool operator==(const Placement&) const = default;
    };
    struct Picture
    {
        Placement placement;
        QImage image;
        // The image's top left from the whole-pixel part of the body's position.
        QPoint offset;
    };

    [[nodiscard]] Picture render(const Placement& placement, const QTransform& toDevice, QPointF whole);
    // Notes a placement drawn straight; true when it was drawn before.
    bool seenBefore(const Placement& placement);

    QRectF m_square;
    QColor m_fill;
    QColor m_outline;
    qreal m_pixelRatio = 0;
    std::vector<Picture> m_pictures;
    std::vector<Placement> m_seen;
    SoftShadow m_shadow;
};
