#pragma once

#include <xcb/xcb.h>

#include <QByteArray>

#include "core/ScreenReader.h"

// Reads windows and pixels over a connection of its own, opened on the thread that uses
// the reader, so a capture never shares the main thread's connection.
class X11ScreenReader final : public ScreenReader
{
public:
    explicit X11ScreenReader(QByteArray displayName);
    ~X11ScreenReader() override;
    Q_DISABLE_COPY_MOVE(X11ScreenReader)

    [[nodiscard]] QList<Window> windows() override;
    [[nodiscard]] std::optional<Pixels> grab(quint64 window) override;

private:
    bool ensureConnected();
    // The part of the window that lies on the screen, in the window's own coordinates.
    [[nodiscard]] std::optional<QRect> visiblePart(xcb_window_t window);

    const QByteArray m_displayName;
    xcb_connection_t* m_xcb = nullptr;
    const xcb_screen_t* m_screen = nullptr;
    xcb_atom_t m_clientListStacking = XCB_NONE;
    xcb_atom_t m_pid = XCB_NONE;
    xcb_atom_t m_state = XCB_NONE;
    xcb_atom_t m_hidden = XCB_NONE;
};
