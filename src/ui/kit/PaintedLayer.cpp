/*
 * Hands an antialiased painter and the widget's full area to the stored function at each paint, so
 * that function must not be empty.
 */
#include "ui/kit/PaintedLayer.h"

#include <QPainter>

PaintedLayer::PaintedLayer(Painter paint, QWidget* parent) : QWidget(parent), m_paint(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PaintedLayer::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_paint(painter, QRectF(rect()));
}
