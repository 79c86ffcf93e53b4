/*
 * Opens an xcb connection of its own and reads or changes window manager state through it, largely
 * with the EWMH helpers. Queries wait for the server's reply, while the set and request methods
 * only flush, so their effect may not be visible yet when they return. The methods that use the
 * connection need isOpen() to be true.
 */
#include "TestDisplay.h"

#include <cstdlib>

TestDisplay::TestDisplay(const QByteArray& displayName)
{
    // With a null name xcb takes the display from $DISPLAY.
    xcb_connection_t* xcb = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &m_screen);
    if (xcb_connection_has_error(xcb)) {
        // xcb_connect() returns an object even when it fails, and that has to be released too.
        xcb_disconnect(xcb);
        return;
    }
    if (!xcb_ewmh_init_atoms_replies(&m_ewmh, xcb_ewmh_init_atoms(xcb, &m_ewmh), nullptr)) {
        xcb_disconnect(xcb);
        return;
    }
    // Set only after both steps have succeeded, so the destructor wipes the EWMH data only if it
    // was fully set up.
    m_xcb = xcb;
    m_root = m_ewmh.screens[m_screen]->root;
}

TestDisplay::~TestDisplay()
{
    if (!m_xcb)
        return;
    xcb_ewmh_connection_wipe(&m_ewmh);
    xcb_disconnect(m_xcb);
}

quint32 TestDisplay::wmState(xcb_window_t window)
{
    const char name[] = "WM_STATE";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(m_xcb, xcb_intern_atom(m_xcb, 0, sizeof name - 1, name), nullptr);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_xcb, xcb_get_property(m_xcb, 0, window, atom ? atom->atom : XCB_NONE, XCB_GET_PROPERTY_TYPE_ANY, 0, 2),
        nullptr);
    quint32 state = 0;
    // WM_STATE holds 32-bit values with the state first. A window that is gone gives no reply and
    // an unset property has format 0, so both leave the state at 0.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        state = *static_cast<const quint32*>(xcb_get_property_value(reply));
    std::free(reply);
    std::free(atom);
    return state;
}

xcb_window_t TestDisplay::activeWindow()
{
    xcb_window_t window = XCB_NONE;
    if (!xcb_ewmh_get_active_window_reply(&m_ewmh, xcb_ewmh_get_active_window(&m_ewmh, m_screen), &window, nullptr))
        return XCB_NONE;
    return window;
}

quint32 TestDisplay::currentDesktop()
{
    quint32 desktop = 0;
    xcb_ewmh_get_current_desktop_reply(&m_ewmh, xcb_ewmh_get_current_desktop(&m_ewmh, m_screen), &desktop, nullptr);
    return desktop;
}

qint64 TestDisplay::desktopOf(xcb_window_t window)
{
    quint32 desktop = 0;
    if (!xcb_ewmh_get_wm_desktop_reply(&m_ewmh, xcb_ewmh_get_wm_desktop(&m_ewmh, window), &desktop, nullptr))
        return -1;
    // The wider return type keeps -1 apart from 0xFFFFFFFF, the EWMH value for a window on all
    // desktops.
    return desktop;
}

void TestDisplay::setActiveWindow(xcb_window_t window)
{
    xcb_ewmh_set_active_window(&m_ewmh, m_screen, window);
    xcb_flush(m_xcb);
}

void TestDisplay::requestDesktop(xcb_window_t window, quint32 desktop)
{
    // This is a message to the window manager, which does the moving; the property is not written
    // here.
    xcb_ewmh_request_change_wm_desktop(&m_ewmh, m_screen, window, desktop, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    xcb_flush(m_xcb);
}

void TestDisplay::requestCurrentDesktop(quint32 desktop)
{
    xcb_ewmh_request_change_current_desktop(&m_ewmh, m_screen, desktop, XCB_CURRENT_TIME);
    xcb_flush(m_xcb);
}

xcb_window_t TestDisplay::createWindow(const QByteArray& instance, const QByteArray& wmClass, quint32 processID)
{
    const xcb_window_t window = xcb_generate_id(m_xcb);
    xcb_create_window(m_xcb, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    QByteArray classValue = instance;
    // WM_CLASS is two strings, each with its own closing null: "a" and "B" make four bytes.
    classValue.append('\0').append(wmClass).append('\0');
    xcb_change_property(m_xcb, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(classValue.size()), classValue.constData());
    xcb_change_property(m_xcb, XCB_PROP_MODE_REPLACE, window, m_ewmh._NET_WM_PID, XCB_ATOM_CARDINAL, 32, 1, &processID);
    xcb_flush(m_xcb);
    return window;
}

void TestDisplay::destroyWindow(xcb_window_t window)
{
    xcb_destroy_window(m_xcb, window);
    // A round trip, so the server has acted before the caller goes on.
    std::free(xcb_get_input_focus_reply(m_xcb, xcb_get_input_focus(m_xcb), nullptr));
}
