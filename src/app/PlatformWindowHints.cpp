/*
 * Passes window hints on to the platform layer, naming each window by its native id and converting
 * blur areas from logical to device pixels first.
 */
#include "PlatformWindowHints.h"

#include <QRegion>
#include <QWindow>

#include "Platform.h"

bool PlatformWindowHints::isCompositing() const
{
    return m_platform.isCompositing();
}

void PlatformWindowHints::setBlurBehind(QWindow& window, const QRegion& region)
{
    // The compositor works in device pixels.
    const qreal ratio = window.devicePixelRatio();
    QList<QRect> rects;
    // At a ratio of 2, a 100x20 rectangle at (10, 5) becomes 200x40 at (20, 10).
    for (const QRect& rect : region)
        rects << QRect((QPointF(rect.topLeft()) * ratio).toPoint(), (QSizeF(rect.size()) * ratio).toSize());
    m_platform.setWindowBlurRegion(window.winId(), rects);
}

void PlatformWindowHints::keepOnEveryDesktop(QWindow& window)
{
    m_platform.keepWindowOnEveryDesktop(window.winId());
}

void PlatformWindowHints::activate(QWindow& window)
{
    m_platform.activateOwnWindow(window.winId());
}
