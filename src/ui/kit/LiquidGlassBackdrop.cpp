/*
 * Paints a translucent fill with a pale sheen and, through m_hints, asks for a blur behind the
 * part of the window it covers. Showing, resizing and moving all lead to requestBlur, which sends
 * the current area anew; painting is the same with or without hints.
 */
#include "ui/kit/LiquidGlassBackdrop.h"

#include <QPainter>
#include <QWindow>

#include "ui/kit/QuilbyTheme.h"
#include "windowing/WindowSystemHints.h"

LiquidGlassBackdrop::LiquidGlassBackdrop(WindowSystemHints* hints, QWidget* parent) : QWidget(parent), m_hints(hints)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor LiquidGlassBackdrop::frostColor()
{
    return QuilbyTheme::rgb(30, 31, 34, 0.78);
}

void LiquidGlassBackdrop::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QRectF area(rect());
    painter.fillRect(area, frostColor());
    // A faint sheen from the top, as light catches frosted glass.
    QLinearGradient sheen(0, 0, 0, 1);
    sheen.setCoordinateMode(QGradient::ObjectMode);
    sheen.setColorAt(0, QuilbyTheme::white(0.05));
    sheen.setColorAt(0.4, QuilbyTheme::white(0.015));
    sheen.setColorAt(1, QuilbyTheme::white(0));
    painter.fillRect(area, sheen);
}

void LiquidGlassBackdrop::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    requestBlur();
}

void LiquidGlassBackdrop::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    requestBlur();
}

void LiquidGlassBackdrop::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    requestBlur();
}

void LiquidGlassBackdrop::requestBlur()
{
    // Geometry events can arrive before the widget is visible; showEvent makes the request then.
    if (!m_hints || !isVisible())
        return;
    QWidget* top = window();
    // The handle is null until the native window exists. The region is in the window's
    // coordinates, hence the mapping.
    if (QWindow* handle = top->windowHandle())
        m_hints->setBlurBehind(*handle, QRegion(QRect(mapTo(top, QPoint(0, 0)), size())));
}
