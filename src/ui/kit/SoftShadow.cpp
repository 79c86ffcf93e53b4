#include "ui/kit/SoftShadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QPainter>

namespace {

// One horizontal or vertical pass of a running-sum box blur over an 8-bit alpha image.
void boxBlurPass(QImage& image, int radius, bool horizontal)
{
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const qsizetype stride = image.bytesPerLine();
    uchar* bits = image.bits();
    std::vector<int> line(size_t(length), 0);
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uchar& { return horizontal ? bits[l * stride + i] : bits[i * stride + l]; };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = at(i);
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? line[size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = uchar(sum / window);
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0)
                sum -= line[size_t(leaving)];
            if (entering < length)
                sum += line[size_t(entering)];
        }
    }
}

} // namespace

QImage SoftShadow::render(const QPainterPath& shape, qreal radius, qreal pixelRatio, QPointF* topLeft)
{
    // Three box passes approximate a Gaussian; a blur "radius" is taken as twice its sigma.
    const qreal sigma = std::max<qreal>(radius, 0) / 2 * pixelRatio;
    const int box = int(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) - 1) / 2);
    const qreal margin = std::ceil(radius + 2);
    const QRectF bounds = shape.boundingRect().adjusted(-margin, -margin, margin, margin);
    const QSize pixels(std::max(1, int(std::ceil(bounds.width() * pixelRatio))),
                       std::max(1, int(std::ceil(bounds.height() * pixelRatio))));
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixelRatio, pixelRatio);
        painter.translate(-bounds.topLeft());
        painter.fillPath(shape, Qt::black);
    }
    if (box > 0) {
        for (int pass = 0; pass < 3; ++pass) {
            boxBlurPass(mask, box, true);
            boxBlurPass(mask, box, false);
        }
    }
    mask.setDevicePixelRatio(pixelRatio);
    if (topLeft)
        *topLeft = bounds.topLeft();
    return mask;
}

void SoftShadow::paint(QPainter& painter, const QPainterPath& shape, qreal radius, const QColor& color, QPointF offset)
{
    const QTransform transform = painter.worldTransform();
    // Rendered at the device's pixel ratio only: a breathing scale must not re-blur each frame.
    const qreal pixelRatio = painter.device()->devicePixelRatioF();
    if (m_mask.isNull() || m_shape != shape || m_radius != radius || m_pixelRatio != pixelRatio) {
        m_shape = shape;
        m_radius = radius;
        m_pixelRatio = pixelRatio;
        m_mask = render(shape, radius, pixelRatio, &m_topLeft);
        m_tinted = QImage();
    }
    if (m_tinted.isNull() || m_color != color) {
        m_color = color;
        m_tinted = QImage(m_mask.size(), QImage::Format_ARGB32_Premultiplied);
        m_tinted.setDevicePixelRatio(pixelRatio);
        m_tinted.fill(color);
        QPainter tint(&m_tinted);
        tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tint.drawImage(0, 0, m_mask);
    }
    painter.save();
    // The offset is applied on screen, after the painter's own transform.
    const QTransform placed = transform * QTransform::fromTranslate(offset.x(), offset.y());
    if (nearlyUpright(placed)) {
        // A breathing scale of a percent or two moves a blurred edge by less than a pixel:
        // copying the image unscaled, centred where the scaled one would be, looks the same
        // and costs a plain blend instead of a filtered, threaded fill on every frame.
        const QRectF area(m_topLeft, m_tinted.deviceIndependentSize());
        const QPointF centre = placed.map(area.center());
        painter.setWorldTransform(QTransform());
        const qreal ratio = m_pixelRatio;
        painter.drawImage(QPointF(std::round((centre.x() - area.width() / 2) * ratio) / ratio,
                                  std::round((centre.y() - area.height() / 2) * ratio) / ratio),
                          m_tinted);
    } else {
        painter.setWorldTransform(placed);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(m_topLeft, m_tinted);
    }
    painter.restore();
}

bool SoftShadow::nearlyUpright(const QTransform& transform)
{
    constexpr qreal tolerance = 0.03;
    return transform.type() <= QTransform::TxScale && std::abs(transform.m11() - 1) <= tolerance &&
           std::abs(transform.m22() - 1) <= tolerance;
}
