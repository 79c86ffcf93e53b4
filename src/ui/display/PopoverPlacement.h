#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the popover opens: centred under what opened it, a small gap below, and kept
// inside the part of that screen that panels and docks leave free.
class PopoverPlacement final
{
public:
    // The popover's distance from the island or the tray icon it opens under.
    static constexpr int gap = 6;

    // Under the tray icon where the tray tells where it is (most do not), else under the
    // island, which is always there; on the screen under that anchor.
    [[nodiscard]] static QPoint origin(QSize popover, const QRect& trayIcon, const QRect& island);
    // Under this anchor and inside this free area; an invalid area leaves the popover
    // where the anchor puts it.
    [[nodiscard]] static QPoint originUnder(QSize popover, const QRect& anchor, const QRect& area);
};
