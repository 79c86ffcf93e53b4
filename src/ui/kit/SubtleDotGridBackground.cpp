#include "ui/kit/SubtleDotGridBackground.h"

#include <algorithm>
#include <cmath>

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal dotDiameter = 1.3;
// Beyond this a grid stops being a texture; it also keeps a tiny spacing from running away.
constexpr int maxDotsPerLine = 4096;

int dotCount(qreal length, qreal spacing)
{
    if (!(spacing > 0) || !(length >= 0))
        return 0;
    return int(std::min<qreal>(std::floor(length / spacing) + 1, maxDotsPerLine));
}

} // namespace

SubtleDotGridBackground::SubtleDotGridBackground(qreal spacing, qreal dotOpacity, QWidget* parent)
    : QWidget(parent), m_spacing(spacing), m_dotOpacity(dotOpacity)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int SubtleDotGridBackground::columns(qreal width, qreal spacing)
{
    return dotCount(width, spacing);
}

int SubtleDotGridBackground::rows(qreal height, qreal spacing)
{
    return dotCount(height, spacing);
}

QPointF SubtleDotGridBackground::dotCentre(int column, int row, qreal spacing)
{
    return {column * spacing + spacing / 2, row * spacing + spacing / 2};
}

void SubtleDotGridBackground::paint(QPainter& painter, const QRectF& rect, qreal spacing, qreal dotOpacity)
{
    QColor dot(Qt::white);
    dot.setAlphaF(float(dotOpacity));
    paint(painter, rect, spacing, QBrush(dot));
}

void SubtleDotGridBackground::paint(QPainter& painter, const QRectF& rect, qreal spacing, const QBrush& dotBrush)
{
    const int columnCount = columns(rect.width(), spacing);
    const int rowCount = rows(rect.height(), spacing);
    if (columnCount == 0 || rowCount == 0)
        return;
    // Only the dots the painter can reach: a small repaint (the mascot blinking on a
    // large background) would otherwise build the whole grid every frame.
    const QRectF reach = reachableArea(painter).intersected(rect);
    if (reach.isEmpty())
        return;
    const qreal radius = dotDiameter / 2;
    // Dot i spans (i + 0.5) * spacing ± radius; clamped before it becomes an int.
    const auto index = [&](qreal position, int count) {
        return int(std::clamp(position / spacing - 0.5, 0.0, qreal(count - 1)));
    };
    const int firstColumn = index(std::floor(reach.left() - rect.left() - radius), columnCount);
    const int lastColumn = index(std::ceil(reach.right() - rect.left() + radius + spacing), columnCount);
    const int firstRow = index(std::floor(reach.top() - rect.top() - radius), rowCount);
    const int lastRow = index(std::ceil(reach.bottom() - rect.top() + radius + spacing), rowCount);

    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotBrush);
    // One path for all dots: each is its own closed circle, filled with the winding rule.
    QPainterPath dots;
    dots.setFillRule(Qt::WindingFill);
    const QRectF centres = rect.adjusted(-radius, -radius, radius, radius);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const QPointF centre = rect.topLeft() + dotCentre(column, row, spacing);
            if (!centres.contains(centre))
                continue;
            dots.addEllipse(centre, radius, radius);
        }
    }
    painter.drawPath(dots);
    painter.restore();
}

QRectF SubtleDotGridBackground::reachableArea(const QPainter& painter)
{
    // Unbounded unless a clip says otherwise: the widget's exposed region (the system
    // clip, in device pixels) and the painter's own clip.
    QRectF area(QPointF(-1e9, -1e9), QPointF(1e9, 1e9));
    bool invertible = false;
    const QTransform toLogical = painter.deviceTransform().inverted(&invertible);
    if (const QPaintEngine* engine = painter.paintEngine(); engine && invertible) {
        if (const QRegion exposed = engine->systemClip(); !exposed.isEmpty())
            area &= toLogical.mapRect(QRectF(exposed.boundingRect()));
    }
    if (painter.hasClipping())
        area &= painter.clipBoundingRect();
    return area;
}

void SubtleDotGridBackground::paintEvent(QPaintEvent* /*event*/)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_cache.size() != pixels || !qFuzzyCompare(m_cache.devicePixelRatio(), ratio)) {
        m_cache = QPixmap(pixels);
        m_cache.setDevicePixelRatio(ratio);
        m_cache.fill(Qt::transparent);
        QPainter cachePainter(&m_cache);
        paint(cachePainter, QRectF(QPointF(0, 0), QSizeF(size())), m_spacing, m_dotOpacity);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_cache);
}
