/*
 * Puts top-level widgets on compositor layers, one LayerSurfaceHost each, and feeds them the
 * seat's pointer and keyboard input, which Qt does not deliver because the widgets have no window
 * of their own. The constructor binds the globals that the hosts share. Seat events reach the
 * members through C listeners: an enter event picks the host by its wl_surface, and later motion,
 * button and key events, which name no surface, go to that host until the leave. Input is rebuilt
 * as Qt events and sent straight to the host's graphics scene. Keys and modifiers are read from an
 * xkb state, so nothing is typed before the compositor has sent a keymap.
 */
#include "platform/linux/wayland/LayerSurfaces.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

#include "platform/linux/wayland/WaylandConnection.h"
#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>
// The protocol names an argument "namespace", which C++ reserves.
#define namespace layerNamespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

using namespace Qt::StringLiterals;

namespace {

// The listeners below fill the event slots up to this version. Binding higher would let the
// compositor send events whose slot is null, on which libwayland aborts.
constexpr quint32 seatVersion = 5;
// Version 4 brought on-demand keyboard interactivity, which popovers use; the version really bound
// is kept in m_globals for that choice.
constexpr quint32 layerShellVersion = 4;

// The data pointer is the LayerSurfaces given to each add_listener call, so that object must
// outlive the proxies it listens to.
LayerSurfaces* self(void* data)
{
    return static_cast<LayerSurfaces*>(data);
}

// Slots are matched by position to the protocol's events. An event of no interest, here the seat's
// name, still needs an empty handler.
const wl_seat_listener seatListener{
    [](void* data, wl_seat*, uint32_t capabilities) { self(data)->seatCapabilities(capabilities); },
    [](void*, wl_seat*, const char*) {},
};

const wl_pointer_listener pointerListener{
    [](void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        // Coordinates are surface-local 24.8 fixed point: a raw 384 is 384 / 256 = 1.5.
        self(data)->pointerEnter(serial, surface, QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y)));
    },
    [](void* data, wl_pointer*, uint32_t, wl_surface* surface) { self(data)->pointerLeave(surface); },
    [](void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        self(data)->pointerMotion(QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y)));
    },
    [](void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
        self(data)->pointerButton(button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    },
    [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
};

const wl_keyboard_listener keyboardListener{
    [](void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
            self(data)->keyboardKeymap(fd, size);
        // The descriptor belongs to the receiver of the event, so it is closed for an unknown
        // format too; keyboardKeymap is done with it when it returns.
        close(fd);
    },
    [](void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) { self(data)->keyboardEnter(surface); },
    [](void* data, wl_keyboard*, uint32_t, wl_surface* surface) { self(data)->keyboardLeave(surface); },
    [](void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
        self(data)->keyboardKey(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    },
    [](void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
        self(data)->keyboardModifiers(depressed, latched, locked, group);
    },
    [](void* data, wl_keyboard*, int32_t rate, int32_t delay) { self(data)->keyboardRepeat(rate, delay); },
};

// Takes evdev button codes. NoButton makes pointerButton drop the event, as for the side buttons
// of a mouse.
Qt::MouseButton qtButton(quint32 button)
{
    switch (button) {
    case BTN_LEFT:
        return Qt::LeftButton;
    case BTN_RIGHT:
        return Qt::RightButton;
    case BTN_MIDDLE:
        return Qt::MiddleButton;
    default:
        return Qt::NoButton;
    }
}

// The keys our panels act on by name; everything else is told by the text it types.
int qtKey(xkb_keysym_t symbol, const QString& text)
{
    switch (symbol) {
    case XKB_KEY_Return:
        return Qt::Key_Return;
    case XKB_KEY_KP_Enter:
        return Qt::Key_Enter;
    case XKB_KEY_Escape:
        return Qt::Key_Escape;
    case XKB_KEY_BackSpace:
        return Qt::Key_Backspace;
    case XKB_KEY_Delete:
        return Qt::Key_Delete;
    case XKB_KEY_Tab:
        return Qt::Key_Tab;
    // Shift+Tab usually arrives as this symbol; Qt moves the focus backwards on Key_Backtab.
    case XKB_KEY_ISO_Left_Tab:
        return Qt::Key_Backtab;
    case XKB_KEY_Left:
        return Qt::Key_Left;
    case XKB_KEY_Right:
        return Qt::Key_Right;
    case XKB_KEY_Up:
        return Qt::Key_Up;
    case XKB_KEY_Down:
        return Qt::Key_Down;
    case XKB_KEY_Home:
        return Qt::Key_Home;
    case XKB_KEY_End:
        return Qt::Key_End;
    default:
        break;
    }
    // Keys that type nothing and are not listed above, such as Shift or F5, end here.
    if (text.isEmpty())
        return Qt::Key_unknown;
    // Qt's codes for Latin letters are those of the capitals, so "a" and "A" both give 0x41,
    // Qt::Key_A.
    return int(text.at(0).toUpper().unicode());
}

} // namespace

LayerSurfaces::LayerSurfaces(WaylandConnection& connection, QObject* parent) : QObject(parent), m_connection(connection)
{
    m_globals.connection = &connection;
    m_globals.compositor = static_cast<wl_compositor*>(connection.bind(&wl_compositor_interface, 1, 4));
    m_globals.shm = static_cast<wl_shm*>(connection.bind(&wl_shm_interface, 1, 1));
    m_globals.layerShell = static_cast<zwlr_layer_shell_v1*>(
        connection.bind(&zwlr_layer_shell_v1_interface, 1, layerShellVersion, &m_globals.layerShellVersion));
    // May be null. isAvailable() does not ask for a seat, so widgets are then still shown, only
    // without input.
    m_seat = static_cast<wl_seat*>(connection.bind(&wl_seat_interface, 5, seatVersion));
    if (m_seat)
        wl_seat_add_listener(m_seat, &seatListener, this);
    m_xkbContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    m_repeat.setSingleShot(false);
    // The timer is started with the delay before the first repeat; each timeout then sets the
    // shorter interval, which restarts it. With a delay of 600 and an interval of 40, repeats come
    // at 600, 640 and 680 ms.
    connect(&m_repeat, &QTimer::timeout, this, [this] {
        m_repeat.setInterval(m_repeatInterval);
        sendKey(m_repeatKey, true, true);
    });
}

LayerSurfaces::~LayerSurfaces()
{
    // Hosts go first: their destructors destroy surfaces and buffers and flush the connection,
    // which needs the globals released below.
    m_hosts.clear();
    if (m_cursorSurface)
        wl_surface_destroy(m_cursorSurface);
    if (m_cursorTheme)
        wl_cursor_theme_destroy(m_cursorTheme);
    if (m_pointer)
        wl_pointer_destroy(m_pointer);
    if (m_keyboard)
        wl_keyboard_destroy(m_keyboard);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_globals.layerShell)
        zwlr_layer_shell_v1_destroy(m_globals.layerShell);
    if (m_globals.shm)
        wl_shm_destroy(m_globals.shm);
    if (m_globals.compositor)
        wl_compositor_destroy(m_globals.compositor);
    if (m_xkbState)
        xkb_state_unref(m_xkbState);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    if (m_xkbContext)
        xkb_context_unref(m_xkbContext);
    // Destroy requests are only queued until the connection is flushed.
    m_connection.flush();
}

bool LayerSurfaces::isAvailable() const
{
    return m_globals.compositor && m_globals.shm && m_globals.layerShell && m_connection.isOpen();
}

bool LayerSurfaces::host(QWidget& widget, WindowSystemHints::FloatingWindow kind)
{
    // internalWinId() reads the native window without creating one, as winId() would. A widget
    // that already has one is refused, since Qt shows it itself.
    if (!isAvailable() || isHosted(widget) || !widget.isWindow() || widget.internalWinId())
        return false;
    auto host = std::make_unique<LayerSurfaceHost>(m_globals, widget, kind);
    // A widget that goes away takes its surface with it.
    connect(&widget, &QObject::destroyed, this, [this, raw = host.get()] {
        // The host is found by its own address because its pointer to the widget is already null
        // when destroyed() is emitted.
        std::erase_if(m_hosts, [raw](const std::unique_ptr<LayerSurfaceHost>& item) { return item.get() == raw; });
    });
    m_hosts.push_back(std::move(host));
    return true;
}

bool LayerSurfaces::isHosted(const QWidget& widget) const
{
    return hostOf(widget) != nullptr;
}

LayerSurfaceHost* LayerSurfaces::hostOf(const QWidget& widget) const
{
    for (const std::unique_ptr<LayerSurfaceHost>& host : m_hosts) {
        if (host->widget() == &widget)
            return host.get();
    }
    return nullptr;
}

LayerSurfaceHost* LayerSurfaces::hostOf(wl_surface* surface) const
{
    // Hosts that are not shown have a null surface, so a null argument would otherwise match the
    // first hidden one. Events carry null when their surface was destroyed on our side.
    if (!surface)
        return nullptr;
    for (const std::unique_ptr<LayerSurfaceHost>& host : m_hosts) {
        if (host->surface() == surface)
            return host.get();
    }
    return nullptr;
}

void LayerSurfaces::seatCapabilities(quint32 capabilities)
{
    // Devices come and go; the pointer and keyboard follow.
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    // Each event carries the whole set of devices, so it is compared with what is held. A change
    // from 3 (pointer and keyboard) to 1 releases the keyboard and leaves the pointer alone.
    if (pointer && !m_pointer) {
        m_pointer = wl_seat_get_pointer(m_seat);
        wl_pointer_add_listener(m_pointer, &pointerListener, this);
    } else if (!pointer && m_pointer) {
        wl_pointer_release(m_pointer);
        m_pointer = nullptr;
        m_pointerHost = nullptr;
    }
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (keyboard && !m_keyboard) {
        m_keyboard = wl_seat_get_keyboard(m_seat);
        wl_keyboard_add_listener(m_keyboard, &keyboardListener, this);
    } else if (!keyboard && m_keyboard) {
        wl_keyboard_release(m_keyboard);
        m_keyboard = nullptr;
        // A released keyboard sends no key release, so a held key would go on repeating.
        m_repeat.stop();
    }
    m_connection.flush();
}

void LayerSurfaces::pointerEnter(quint32 serial, wl_surface* surface, QPointF position)
{
    m_pointerHost = hostOf(surface);
    m_pointerPosition = position;
    m_buttons = {};
    // Loaded on the first enter, and tried again on the next one if that failed.
    if (!m_cursorTheme)
        m_cursorTheme = wl_cursor_theme_load(nullptr, 24, m_globals.shm);
    wl_cursor* cursor = m_cursorTheme ? wl_cursor_theme_get_cursor(m_cursorTheme, "left_ptr") : nullptr;
    if (cursor && cursor->image_count > 0) {
        wl_cursor_image* image = cursor->images[0];
        if (!m_cursorSurface)
            m_cursorSurface = wl_compositor_create_surface(m_globals.compositor);
        // The cursor image is undefined after each enter until it is set with that enter's serial,
        // so this cannot be done once for all.
        wl_pointer_set_cursor(m_pointer, serial, m_cursorSurface, int32_t(image->hotspot_x), int32_t(image->hotspot_y));
        // The buffer belongs to the cursor theme and must not be destroyed here.
        wl_surface_attach(m_cursorSurface, wl_cursor_image_get_buffer(image), 0, 0);
        wl_surface_damage(m_cursorSurface, 0, 0, int32_t(image->width), int32_t(image->height));
        wl_surface_commit(m_cursorSurface);
    }
    // Hover starts at once, without waiting for the first motion.
    sendMouse(QEvent::GraphicsSceneMouseMove, Qt::NoButton);
    m_connection.flush();
}

void LayerSurfaces::pointerLeave(wl_surface*)
{
    // A move far outside ends every hover inside the scene.
    m_pointerPosition = QPointF(-1e6, -1e6);
    m_buttons = {};
    sendMouse(QEvent::GraphicsSceneMouseMove, Qt::NoButton);
    // Cleared last: without a host, sendMouse would drop the move above.
    m_pointerHost = nullptr;
}

void LayerSurfaces::pointerMotion(QPointF position)
{
    // Kept because button events carry no position of their own.
    m_pointerPosition = position;
    sendMouse(QEvent::GraphicsSceneMouseMove, Qt::NoButton);
}

void LayerSurfaces::pointerButton(quint32 button, bool pressed)
{
    const Qt::MouseButton qt = qtButton(button);
    if (qt == Qt::NoButton)
        return;
    // Updated before sending, so that buttons() includes the button on its press and no longer on
    // its release, as Qt has it.
    m_buttons.setFlag(qt, pressed);
    sendMouse(pressed ? QEvent::GraphicsSceneMousePress : QEvent::GraphicsSceneMouseRelease, qt);
}

void LayerSurfaces::sendMouse(int type, Qt::MouseButton button)
{
    if (!m_pointerHost)
        return;
    QGraphicsSceneMouseEvent event{QEvent::Type(type)};
    const QPointF scenePosition = m_pointerHost->scenePosition(m_pointerPosition);
    const QPoint screenPosition = m_pointerHost->screenPosition(m_pointerPosition);
    event.setScenePos(scenePosition);
    event.setScreenPos(screenPosition);
    event.setLastScenePos(scenePosition);
    event.setLastScreenPos(screenPosition);
    for (const Qt::MouseButton each : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        event.setButtonDownScenePos(each, scenePosition);
        event.setButtonDownScreenPos(each, screenPosition);
    }
    event.setButton(button);
    event.setButtons(m_buttons);
    event.setModifiers(modifiers());
    QCoreApplication::sendEvent(&m_pointerHost->scene(), &event);
}

void LayerSurfaces::keyboardKeymap(int fd, quint32 size)
{
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text == MAP_FAILED)
        return;
    xkb_keymap* keymap = xkb_keymap_new_from_string(m_xkbContext, static_cast<const char*>(text),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    // A keymap that cannot be read leaves the previous one in use.
    if (!keymap)
        return;
    if (m_xkbState)
        xkb_state_unref(m_xkbState);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    m_keymap = keymap;
    // The new state starts with no modifier active; keyboardModifiers fills it in.
    m_xkbState = xkb_state_new(m_keymap);
}

void LayerSurfaces::keyboardEnter(wl_surface* surface)
{
    // Null for a surface that is not ours, and sendKey then drops the keys.
    m_keyboardHost = hostOf(surface);
    if (m_keyboardHost)
        m_keyboardHost->keyboardEntered();
}

void LayerSurfaces::keyboardLeave(wl_surface* surface)
{
    m_repeat.stop();
    if (!m_keyboardHost)
        return;
    // A surface of ours that we put away ourselves arrives here as null: only a surface
    // still shown was left for something else.
    const bool stillShown = surface && m_keyboardHost->surface() == surface;
    // The host is forgotten before the call, because keyboardLeft may hide a popover and whatever
    // that sets off must find no keyboard host.
    std::exchange(m_keyboardHost, nullptr)->keyboardLeft(stillShown);
}

void LayerSurfaces::keyboardKey(quint32 key, bool pressed)
{
    if (!m_xkbState)
        return;
    // XKB keycodes are evdev codes plus 8: the A key, 30, becomes 38.
    const xkb_keycode_t code = key + 8;
    // Sent before the state changes, so the event carries the modifiers from before this key: a
    // press of Shift does not yet report Shift, its release still does.
    sendKey(key, pressed, false);
    xkb_state_update_key(m_xkbState, code, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
    // The latest repeating key takes over the timer. With A held and then B, B repeats, and
    // letting go of A does not stop it because m_repeatKey is B.
    if (pressed && m_repeatInterval > 0 && xkb_keymap_key_repeats(m_keymap, code)) {
        m_repeatKey = key;
        m_repeat.start(m_repeatDelay);
    } else if (!pressed && key == m_repeatKey) {
        m_repeat.stop();
    }
}

void LayerSurfaces::sendKey(quint32 key, bool pressed, bool repeat)
{
    if (!m_keyboardHost || !m_xkbState)
        return;
    const xkb_keycode_t code = key + 8;
    const xkb_keysym_t symbol = xkb_state_key_get_one_sym(m_xkbState, code);
    char utf8[64] = {};
    xkb_state_key_get_utf8(m_xkbState, code, utf8, sizeof utf8);
    QString text = QString::fromUtf8(utf8);
    // Control characters are keys, not text.
    if (text.size() == 1 && text.at(0).isNull())
        text.clear();
    // Return types 0x0D, which is dropped here, while its symbol still yields Key_Return. Space,
    // 0x20, stays text.
    if (text.size() == 1 && text.at(0).unicode() < 0x20)
        text.clear();
    QKeyEvent event(pressed ? QEvent::KeyPress : QEvent::KeyRelease, qtKey(symbol, text), modifiers(), code, symbol, 0,
                    text, repeat);
    QCoreApplication::sendEvent(&m_keyboardHost->scene(), &event);
}

void LayerSurfaces::keyboardModifiers(quint32 depressed, quint32 latched, quint32 locked, quint32 group)
{
    // The compositor reports a single layout group, passed as the locked one with the other two at
    // 0.
    if (m_xkbState)
        xkb_state_update_mask(m_xkbState, depressed, latched, locked, 0, 0, group);
}

void LayerSurfaces::keyboardRepeat(qint32 rate, qint32 delay)
{
    // The rate is in repeats per second: 25 gives 40 ms, and 2000 would give 0 and is raised to 1.
    // Here 0 means no repeat, which keyboardKey checks.
    m_repeatInterval = rate > 0 ? std::max(1, 1000 / rate) : 0;
    m_repeatDelay = std::max(0, delay);
}

Qt::KeyboardModifiers LayerSurfaces::modifiers() const
{
    Qt::KeyboardModifiers result;
    if (!m_xkbState)
        return result;
    const auto active = [this](const char* name) {
        // The call returns -1 for a modifier the keymap does not know, which would count as true
        // without the comparison.
        return xkb_state_mod_name_is_active(m_xkbState, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    result.setFlag(Qt::ShiftModifier, active(XKB_MOD_NAME_SHIFT));
    result.setFlag(Qt::ControlModifier, active(XKB_MOD_NAME_CTRL));
    result.setFlag(Qt::AltModifier, active(XKB_MOD_NAME_ALT));
    result.setFlag(Qt::MetaModifier, active(XKB_MOD_NAME_LOGO));
    return result;
}
