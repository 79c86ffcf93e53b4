#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <xcb/xcb.h>

#include <QList>
#include <QSet>
#include <QString>

#include "core/FrontmostApplication.h"
#include "platform/linux/DesktopEntryIndex.h"

class X11Connection;

// What the X server knows about the top-level windows, and which application each one
// belongs to. A window that closes while it is being read is left out, never an error.
// Window managers that keep only part of EWMH, or none running at all, are read from the
// window tree and the input focus instead.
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
    // The application windows, oldest first where the window manager keeps that order.
    [[nodiscard]] QList<xcb_window_t> clientList();
    // The application windows, bottom to top.
    [[nodiscard]] QList<xcb_window_t> stackingOrder();
    // The windows that are children of the root.
    [[nodiscard]] QList<xcb_window_t> rootChildren();
    [[nodiscard]] std::optional<quint32> currentDesktop();
    // Whether a window manager that speaks EWMH is running.
    [[nodiscard]] bool windowManagerAnswers();
    // Whether the window manager keeps this root property up to date (_NET_SUPPORTED).
    // Read once and kept until forgetSupported().
    [[nodiscard]] bool supports(xcb_atom_t property);
    void forgetSupported() { m_supported.reset(); }
    // The child of the root that holds the window: a window manager's frame, or the
    // window itself.
    [[nodiscard]] xcb_window_t topLevelOf(xcb_window_t window);
    // With no window manager, a window Quilby hid is still the application's; remember it.
    void noteHidden(xcb_window_t window) { m_hidden.insert(window); }

    [[nodiscard]] std::optional<Window> inspect(xcb_window_t window);
    // The windows that still exist, in the order given.
    [[nodiscard]] QList<Window> inspect(const QList<xcb_window_t>& windows);
    // _NET_WM_NAME, else WM_NAME; nothing when the window is gone.
    [[nodiscard]] std::optional<QString> title(xcb_window_t window);

private:
    [[nodiscard]] QList<quint32> rootValues(xcb_atom_t atom, quint32 maxValues);
    // The application windows found by walking the tree, bottom to top: those that carry
    // WM_STATE (set by a window manager), at the top level or one below inside a frame;
    // with no window manager at all, every shown top-level window that is not a popup.
    [[nodiscard]] QList<xcb_window_t> walkedClients();
    // The same, each with the child of the root that holds it.
    [[nodiscard]] QList<std::pair<xcb_window_t, xcb_window_t>> walkTree();
    // The application window holding the keyboard focus, where a window manager does not
    // say which window is active.
    [[nodiscard]] xcb_window_t focusedClient();

    X11Connection& m_connection;
    std::function<const DesktopEntryIndex&()> m_index;
    std::optional<QList<xcb_atom_t>> m_supported;
    QSet<xcb_window_t> m_hidden;
};
