/*
 * Draws the mascot's body by copying a kept image where a copy will do, and straight otherwise.
 * paint splits the body's position on the device into whole pixels and a placement, and looks the
 * placement up. A new placement is only noted by seenBefore; when it comes again, render makes its
 * image and the copy follows in the same call. Straight drawing and rendering share drawBody, so
 * both give the same body.
 */
#include "ui/display/MascotBodyCache.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "ui/display/QuilbyBodyShape.h"
#include "ui/kit/QuilbyTheme.h"

namespace {

// The painter's transform already holds the body's pose.
void drawBody(QPainter& painter, const QRectF& square, const QColor& fill, const QColor& outline, SoftShadow& shadow)
{
    // Lengths are hundredths of the side. For a side of 48, u is 0.48, the blur 3.36 and the drop
    // 1.92; the outline would be about 0.7 and is raised to 1.
    const double u = square.width() / 100;
    const QPainterPath body = QuilbyBodyShape::body(square);
    shadow.paint(painter, body, 7 * u, QuilbyTheme::rgb(0, 0, 0, 0.24), QPointF(0, 4 * u));
    painter.fillPath(body, fill);
    QPen pen(outline, std::max(1.45 * u, 1.0), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(body, pen);
}

} // namespace

void MascotBodyCache::paintDirectly(QPainter& painter, const QRectF& square, const QTransform& body, const QColor& fill,
                                    const QColor& outline, SoftShadow& shadow)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // true puts the pose in front of the painter's own transform instead of replacing it.
    painter.setWorldTransform(body, true);
    drawBody(painter, square, fill, outline, shadow);
    painter.restore();
}

void MascotBodyCache::paint(QPainter& painter, const QRectF& square, const QTransform& body, const QColor& fill,
                            const QColor& outline)
{
    const QTransform device = painter.deviceTransform();
    const qreal ratio = painter.device()->devicePixelRatioF();
    // A copy looks the same only where it lands unscaled, unturned and opaque, on the
    // pixels the shadow's blur was made for.
    const bool copyable = device.type() <= QTransform::TxScale && device.m11() == ratio && device.m22() == ratio &&
                          painter.opacity() == 1 && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    if (!copyable) {
        paintDirectly(painter, square, body, fill, outline, m_shadow);
        return;
    }
    if (square != m_square || fill != m_fill || outline != m_outline || ratio != m_pixelRatio) {
        clear();
        m_square = square;
        m_fill = fill;
        m_outline = outline;
        m_pixelRatio = ratio;
    }
    const QTransform toDevice = body * device;
    // floor rather than truncation keeps the fraction from 0 up to 1 left of the origin too:
    // 103.25 splits into 103 and 0.25, -0.25 into -1 and 0.75.
    const QPointF whole(std::floor(toDevice.dx()), std::floor(toDevice.dy()));
    const Placement placement{
        toDevice.m11(),           toDevice.m12(), toDevice.m21(), toDevice.m22(), toDevice.dx() - whole.x(),
        toDevice.dy() - whole.y()};
    auto picture = std::find_if(m_pictures.begin(), m_pictures.end(),
                                [&](const Picture& kept) { return kept.placement == placement; });
    if (picture == m_pictures.end()) {
        // Once eight images are kept, further poses are drawn straight and not even noted, until
        // clear makes room.
        if (int(m_pictures.size()) >= capacity || !seenBefore(placement)) {
            paintDirectly(painter, square, body, fill, outline, m_shadow);
            return;
        }
        m_pictures.push_back(render(placement, toDevice, whole));
        picture = std::prev(m_pictures.end());
    }
    // The target is a device pixel, but drawImage takes the painter's coordinates, hence the
    // inverse.
    painter.drawImage(device.inverted().map(whole + QPointF(picture->offset)), picture->image);
}

MascotBodyCache::Picture MascotBodyCache::render(const Placement& placement, const QTransform& toDevice, QPointF whole)
{
    // Room for the outline's width, the shadow's blur and its drop, and a pixel to spare.
    const double u = m_square.width() / 100;
    // For a side of 48 this is ceil(3.36 + 2) + 1.92 + 1 = 8.92.
    const qreal reach = std::ceil(7 * u + 2) + 4 * u + std::max(1.45 * u, 1.0);
    const QRectF bounds = QuilbyBodyShape::body(m_square).boundingRect().adjusted(-reach, -reach, reach, reach);
    const QRect pixels = toDevice.mapRect(bounds).toAlignedRect().adjusted(-1, -1, 1, 1);
    QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(m_pixelRatio);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The same pose, moved by whole pixels only, so every edge keeps its coverage.
        painter.setWorldTransform(toDevice * QTransform::fromTranslate(-pixels.left(), -pixels.top()) *
                                  QTransform::fromScale(1 / m_pixelRatio, 1 / m_pixelRatio));
        drawBody(painter, m_square, m_fill, m_outline, m_shadow);
    }
    // The offset is kept relative to the whole-pixel position, so the image serves the same pose
    // at other whole-pixel positions too.
    return {placement, std::move(image), pixels.topLeft() - whole.toPoint()};
}

bool MascotBodyCache::seenBefore(const Placement& placement)
{
    if (std::find(m_seen.begin(), m_seen.end(), placement) != m_seen.end())
        return true;
    // Enough to recognise a breathing cycle's poses without remembering a whole sway.
    if (m_seen.size() >= 2 * capacity)
        m_seen.erase(m_seen.begin());
    m_seen.push_back(placement);
    return false;
}

void MascotBodyCache::clear()
{
    m_pictures.clear();
    m_seen.clear();
}
