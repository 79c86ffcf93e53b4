#pragma once

#include <QPixmap>
#include <QWidget>

class QPainter;

// A faint grid of white dots that fills whatever space it is given. Clicks pass through
// it to what lies beneath.
class SubtleDotGridBackground final : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal defaultSpacing = 14.0;
    static constexpr qreal defaultDotOpacity = 0.045;

    explicit SubtleDotGridBackground(qreal spacing = defaultSpacing, qreal dotOpacity = defaultDotOpacity,
                                     QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SubtleDotGridBackground)

    [[nodiscard]] qreal spacing() const { return m_spacing; }
    [[nodiscard]] qreal dotOpacity() const { return m_dotOpacity; }

    // Columns and rows of a grid of this size: one more than fit whole, so the last ones
    // may lie partly or wholly outside and be clipped. A non-positive spacing has none.
    [[nodiscard]] static int columns(qreal width, qreal spacing);
    [[nodiscard]] static int rows(qreal height, qreal spacing);
    // The centre of the dot at column c and row r.
    [[nodiscard]] static QPointF dotCentre(int column, int row, qreal spacing);
    // Paints the grid into rect (clipped to it), dots placed from its top-left corner, in
    // white at dotOpacity, or with dotBrush (which may fade the dots out across the rect).
    static void paint(QPainter& painter, const QRectF& rect, qreal spacing, qreal dotOpacity);
    static void paint(QPainter& painter, const QRectF& rect, qreal spacing, const QBrush& dotBrush);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the painter can still draw, in its logical coordinates.
    [[nodiscard]] static QRectF reachableArea(const QPainter& painter);

    qreal m_spacing;
    qreal m_dotOpacity;
    // The grid only changes with the size, so it is drawn once per size and reused.
    QPixmap m_cache;
};
