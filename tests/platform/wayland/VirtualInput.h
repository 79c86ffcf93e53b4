#pragma once

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>

struct wl_display;
struct wl_seat;
struct xkb_context;
struct xkb_keymap;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

// A pointer and a keyboard for a compositor that has no input devices, on a connection of
// their own: the compositor treats them as real devices for as long as this object lives.
class VirtualInput final
{
public:
    // socket: the compositor's WAYLAND_DISPLAY.
    explicit VirtualInput(const QByteArray& socket, QSize outputSize);
    ~VirtualInput();
    Q_DISABLE_COPY_MOVE(VirtualInput)

    [[nodiscard]] bool isReady() const { return m_pointer && m_keyboard; }
    void moveTo(QPoint position);
    void click(QPoint position);
    // Types text on a US keyboard (letters, digits, punctuation and spaces).
    void type(const QString& text);
    void pressKey(quint32 evdevCode);

private:
    void key(quint32 evdevCode, bool pressed);
    void modifiers(quint32 depressed);
    void sync();

    wl_display* m_display = nullptr;
    wl_seat* m_seat = nullptr;
    zwlr_virtual_pointer_manager_v1* m_pointerManager = nullptr;
    zwlr_virtual_pointer_v1* m_pointer = nullptr;
    zwp_virtual_keyboard_manager_v1* m_keyboardManager = nullptr;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    QSize m_outputSize;
    quint32 m_time = 1;
};
