/*
 * Places the popover in two steps: origin picks the anchor and its screen, then originUnder
 * centres below that anchor and clamps to the free area. With no screen at all, the null rectangle
 * is invalid, which skips the clamping.
 */
#include "ui/display/PopoverPlacement.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>

QPoint PopoverPlacement::origin(QSize popover, const QRect& trayIcon, const QRect& island)
{
    const QRect anchor = trayIcon.isEmpty() ? island : trayIcon;
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return originUnder(popover, anchor, screen ? screen->availableGeometry() : QRect());
}

QPoint PopoverPlacement::originUnder(QSize popover, const QRect& anchor, const QRect& area)
{
    // QRect::bottom() is the last row inside, hence the + 1: an anchor covering rows 0 to 23 puts
    // the popover at y = 30.
    QPoint origin(anchor.center().x() - popover.width() / 2, anchor.bottom() + 1 + gap);
    if (area.isValid()) {
        // A popover larger than the area keeps its top-left corner on screen.
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() + 1 - popover.width())));
        origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() + 1 - popover.height())));
    }
    return origin;
}
