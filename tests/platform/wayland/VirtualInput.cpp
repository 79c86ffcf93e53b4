/*
 * Connects to a compositor as an ordinary Wayland client and creates a virtual pointer and
 * keyboard through its manager protocols. The constructor binds the globals, compiles a keymap and
 * shares it through a memory file; a step that fails leaves m_pointer or m_keyboard null, which
 * isReady() reports and the public input methods check before sending. Input then goes out as
 * protocol requests followed by sync(), so the compositor has handled them when a call returns.
 * type() builds on pressKey() and modifiers(), and click() on moveTo().
 */
#include "VirtualInput.h"

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include <QSize>
#include <QThread>

#include "test-virtual-input-client-protocol.h"
#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// Collects the globals found while the constructor waits for the registry; the bound objects are
// then copied into the members.
struct Binder
{
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
};

// Runs once per announced global. The first seat wins, and interfaces other than these three are
// ignored; everything is bound at version 1. Removals need no handling because the registry is
// destroyed right after the first round trip.
const wl_registry_listener registryListener{
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
        auto* binder = static_cast<Binder*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !binder->seat)
            binder->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
            binder->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
        else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
            binder->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    },
    [](void*, wl_registry*, uint32_t) {},
};

} // namespace

VirtualInput::VirtualInput(const QByteArray& socket, QSize outputSize) : m_outputSize(outputSize)
{
    m_display = wl_display_connect(socket.constData());
    if (!m_display)
        return;
    Binder binder;
    binder.registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(binder.registry, &registryListener, &binder);
    // The globals are announced before this round trip completes, so binder is filled when it
    // returns. It lives on the stack, hence the registry goes before the constructor ends.
    wl_display_roundtrip(m_display);
    wl_registry_destroy(binder.registry);
    m_seat = binder.seat;
    m_pointerManager = binder.pointers;
    m_keyboardManager = binder.keyboards;
    if (!m_seat || !m_pointerManager || !m_keyboardManager)
        return;
    m_pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(m_pointerManager, m_seat);

    // A US keymap, as a real keyboard would announce it.
    m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    m_keymap = xkb_keymap_new_from_names(m_context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // From here on a failure leaves the pointer usable while the keyboard stays null.
    if (!m_keymap)
        return;
    char* text = xkb_keymap_get_as_string(m_keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    // Counts the terminating zero, which is copied and announced along with the text.
    const std::size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("test-keymap", MFD_CLOEXEC);
    // A new memory file is empty; it must be grown first, as writing to a mapping beyond the
    // file's end raises SIGBUS.
    if (fd >= 0 && ftruncate(fd, off_t(size)) == 0) {
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory != MAP_FAILED) {
            std::memcpy(memory, text, size);
            munmap(memory, size);
            m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(m_keyboardManager, m_seat);
            // The keymap has to be the keyboard's first request: the protocol treats a key sent
            // before it as an error.
            zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
        }
    }
    // libwayland duplicates the descriptor when it queues the request, so ours can be closed
    // already.
    if (fd >= 0)
        close(fd);
    free(text);
    sync();
}

VirtualInput::~VirtualInput()
{
    if (!m_display)
        return;
    if (m_pointer)
        zwlr_virtual_pointer_v1_destroy(m_pointer);
    if (m_keyboard)
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
    // Lets the compositor process the removal of both devices before the connection drops.
    wl_display_roundtrip(m_display);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    if (m_context)
        xkb_context_unref(m_context);
    wl_display_disconnect(m_display);
}

void VirtualInput::sync()
{
    wl_display_roundtrip(m_display);
}

void VirtualInput::moveTo(QPoint position)
{
    if (!m_pointer)
        return;
    // The position is given relative to the output size: (640, 400) on 1280x800 is the centre.
    // m_time is a plain counter, not a clock; it just grows by one with each event.
    zwlr_virtual_pointer_v1_motion_absolute(m_pointer, m_time++, uint32_t(position.x()), uint32_t(position.y()),
                                            uint32_t(m_outputSize.width()), uint32_t(m_outputSize.height()));
    zwlr_virtual_pointer_v1_frame(m_pointer);
    sync();
}

// Press and release travel in separate frames with a round trip between them, so the compositor
// sees two distinct steps. On a new object the move has time 1, the press 2 and the release 3.
void VirtualInput::click(QPoint position)
{
    if (!m_pointer)
        return;
    moveTo(position);
    zwlr_virtual_pointer_v1_button(m_pointer, m_time++, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(m_pointer);
    sync();
    zwlr_virtual_pointer_v1_button(m_pointer, m_time++, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(m_pointer);
    sync();
}

// Does not check m_keyboard; pressKey() does so before calling.
void VirtualInput::key(quint32 evdevCode, bool pressed)
{
    zwp_virtual_keyboard_v1_key(m_keyboard, m_time++, evdevCode,
                                pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    sync();
}

// Sets the modifier state directly as a bit mask, with nothing latched or locked and layout 0. No
// Shift key is pressed for it.
void VirtualInput::modifiers(quint32 depressed)
{
    zwp_virtual_keyboard_v1_modifiers(m_keyboard, depressed, 0, 0, 0);
    sync();
}

void VirtualInput::pressKey(quint32 evdevCode)
{
    if (!m_keyboard)
        return;
    key(evdevCode, true);
    key(evdevCode, false);
}

// Searches the keymap for each character, unshifted level first. For "A" the match is xkb keycode
// 38 at level 1: Shift has index 0, so mask 1 is set, evdev code 30 is pressed and released, and
// the mask returns to 0. A character found on neither level is skipped silently.
void VirtualInput::type(const QString& text)
{
    if (!m_keyboard)
        return;
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(m_keymap, XKB_MOD_NAME_SHIFT);
    for (const char32_t character : text.toUcs4()) {
        const xkb_keysym_t wanted = xkb_utf32_to_keysym(character);
        // The key and level that type this character on the first layout.
        for (xkb_keycode_t code = xkb_keymap_min_keycode(m_keymap); code <= xkb_keymap_max_keycode(m_keymap); ++code) {
            bool found = false;
            for (xkb_level_index_t level = 0; level < 2 && !found; ++level) {
                const xkb_keysym_t* symbols = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(m_keymap, code, 0, level, &symbols);
                // A key without this level yields a count of 0 and leaves symbols null, so the
                // count must be tested first.
                if (count != 1 || symbols[0] != wanted)
                    continue;
                found = true;
                if (level == 1)
                    modifiers(1u << shift);
                // xkb keycodes are evdev codes plus 8.
                pressKey(code - 8);
                if (level == 1)
                    modifiers(0);
            }
            if (found)
                break;
        }
    }
}
