#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <QByteArray>
#include <QtGlobal>

// The test's own connection to the display, to look at and stir the window manager's
// state the way another program would.
class TestDisplay final
{
public:
    explicit TestDisplay(const QByteArray& displayName = {});
    ~TestDisplay();
    Q_DISABLE_COPY_MOVE(TestDisplay)

    [[nodiscard]] bool isOpen() const { return m_xcb != nullptr; }

    // ICCCM WM_STATE: 1 normal, 3 iconic, 0 when unset or the window is gone.
    [[nodiscard]] quint32 wmState(xcb_window_t window);
    [[nodiscard]] xcb_window_t activeWindow();
    [[nodiscard]] quint32 currentDesktop();
    // _NET_WM_DESKTOP of the window; -1 when unset.
    [[nodiscard]] qint64 desktopOf(xcb_window_t window);
    // Writes _NET_ACTIVE_WINDOW on the root as a window manager would.
    void setActiveWindow(xcb_window_t window);
    void requestDesktop(xcb_window_t window, quint32 desktop);
    void requestCurrentDesktop(quint32 desktop);
    // An unmapped window with WM_CLASS "instance","Class" and the given _NET_WM_PID.
    [[nodiscard]] xcb_window_t createWindow(const QByteArray& instance, const QByteArray& wmClass, quint32 processID);
    void destroyWindow(xcb_window_t window);

private:
    xcb_connection_t* m_xcb = nullptr;
    xcb_ewmh_connection_t m_ewmh{};
    int m_screen = 0;
    xcb_window_t m_root = XCB_NONE;
};
