#pragma once

#include <functional>

#include <QWidget>

class QPainter;

// A layer that paints whatever its painter draws over its whole area and lets clicks
// through: backgrounds under other widgets.
class PaintedLayer final : public QWidget
{
    Q_OBJECT

public:
    using Painter = std::function<void(QPainter& painter, const QRectF& area)>;

    explicit PaintedLayer(Painter paint, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PaintedLayer)

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Painter m_paint;
};
