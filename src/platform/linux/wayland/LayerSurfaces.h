#pragma once

#include <memory>
#include <vector>

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>

#include "platform/linux/wayland/LayerSurfaceHost.h"
#include "windowing/WindowSystemHints.h"

class WaylandConnection;
struct wl_cursor_theme;
struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_surface;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

// Quilby's floating windows on the compositor's layers, and the pointer and keyboard of
// our own connection that reach them: presses, moves and hovering go to the widget under
// the pointer, keys to the panel that holds the keyboard.
class LayerSurfaces final : public QObject
{
    Q_OBJECT

public:
    explicit LayerSurfaces(WaylandConnection& connection, QObject* parent = nullptr);
    ~LayerSurfaces() override;
    Q_DISABLE_COPY_MOVE(LayerSurfaces)

    // Whether the compositor offers what the floating windows need.
    [[nodiscard]] bool isAvailable() const;
    // Takes the widget onto a layer surface of its own; false when that is not possible.
    bool host(QWidget& widget, WindowSystemHints::FloatingWindow kind);
    [[nodiscard]] bool isHosted(const QWidget& widget) const;
    [[nodiscard]] LayerSurfaceHost* hostOf(const QWidget& widget) const;

    // The seat's news, from the protocol callbacks.
    void seatCapabilities(quint32 capabilities);
    void pointerEnter(quint32 serial, wl_surface* surface, QPointF position);
    void pointerLeave(wl_surface* surface);
    void pointerMotion(QPointF position);
    void pointerButton(quint32 button, bool pressed);
    void keyboardKeymap(int fd, quint32 size);
    void keyboardEnter(wl_surface* surface);
    void keyboardLeave(wl_surface* surface);
    void keyboardKey(quint32 key, bool pressed);
    void keyboardModifiers(quint32 depressed, quint32 latched, quint32 locked, quint32 group);
    void keyboardRepeat(qint32 rate, qint32 delay);

private:
    [[nodiscard]] LayerSurfaceHost* hostOf(wl_surface* surface) const;
    void sendMouse(int type, Qt::MouseButton button);
    void sendKey(quint32 key, bool pressed, bool repeat);
    [[nodiscard]] Qt::KeyboardModifiers modifiers() const;

    WaylandConnection& m_connection;
    LayerSurfaceHost::Globals m_globals;
    wl_seat* m_seat = nullptr;
    wl_pointer* m_pointer = nullptr;
    wl_keyboard* m_keyboard = nullptr;
    wl_cursor_theme* m_cursorTheme = nullptr;
    wl_surface* m_cursorSurface = nullptr;
    std::vector<std::unique_ptr<LayerSurfaceHost>> m_hosts;

    QPointer<LayerSurfaceHost> m_pointerHost;
    QPointF m_pointerPosition;
    Qt::MouseButtons m_buttons;
    QPointer<LayerSurfaceHost> m_keyboardHost;

    xkb_context* m_xkbContext = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_xkbState = nullptr;
    QTimer m_repeat;
    quint32 m_repeatKey = 0;
    int m_repeatInterval = 40;
    int m_repeatDelay = 400;
};
