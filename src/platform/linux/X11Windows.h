#pragma once

#include <functional>
#include <optional>

#include <xcb/xcb.h>

#include <QList>
#include <QSet>
#include <QString>

#include "DesktopEntryIndex.h"
#include "FrontmostApplication.h"

class X11Connection;

// What the X server knows about the top-level windows, and which application each one
// belongs to. A window that closes while it is being read is left out, never an error.
class X11Windows final
{
public:
    struct Window
    {
        xcb_window_t id = XCB_NONE;
        FrontmostApplication application;
        // The application's desktop entry; empty when it has none.
        QString location;
        // An ordinary application window: no desktop component, none the taskbar skips.
        bool regular = false;
        // The virtual desktop it is on; allDesktops for a window on every desktop.
        std::optional<quint32> desktop;
    };

    static constexpr quint32 allDesktops = 0xFFFFFFFF;

    // The identifiers reported for the desktop's own windows.
    static const QString desktopWindowID;
    static const QString dockWindowID;
    static const QString notificationWindowID;

    X11Windows(X11Connection& connection, std::function<const DesktopEntryIndex&()> index);

    // XCB_NONE when no window is active.
    [[nodiscard]] xcb_window_t activeWindow();
    // The managed windows, oldest first.
    [[nodiscard]] QList<xcb_window_t> clientList();
    // The managed windows, bottom to top.
    [[nodiscard]] QList<xcb_window_t> stackingOrder();
    [[nodiscard]] std::optional<quint32> currentDesktop();
    // Whether a window manager that speaks EWMH is running.
    [[nodiscard]] bool windowManagerAnswers();

    [[nodiscard]] std::optional<Window> inspect(xcb_window_t window);
    // The windows that still exist, in the order given.
    [[nodiscard]] QList<Window> inspect(const QList<xcb_window_t>& windows);
    // _NET_WM_NAME, else WM_NAME; nothing when the window is gone.
    [[nodiscard]] std::optional<QString> title(xcb_window_t window);

private:
    [[nodiscard]] QList<quint32> rootValues(xcb_atom_t atom, quint32 maxValues);

    X11Connection& m_connection;
    std::function<const DesktopEntryIndex&()> m_index;
};
