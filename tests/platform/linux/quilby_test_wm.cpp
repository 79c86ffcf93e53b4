// A small window manager for the platform tests, which speaks only part of EWMH, as some
// real window managers do: it maps, stacks, focuses, iconifies and closes windows, and
// announces itself on the root window.
//
//   quilby_test_wm [--no-client-list] [--no-active-window]
//
// --no-client-list: never keeps _NET_CLIENT_LIST; --no-active-window: never sets
// _NET_ACTIVE_WINDOW and ignores requests to change it. Neither is then listed in
// _NET_SUPPORTED. It prints "ready" once it manages the screen and ends with the display.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace {

// ICCCM WM_STATE values.
constexpr uint32_t normalState = 1;
constexpr uint32_t iconicState = 3;

// This and the root are set at the start of main(); the helpers below rely on them.
xcb_connection_t* connection = nullptr;
xcb_window_t root = XCB_NONE;

// One round trip to the server per call, which creates the atom if it is new. It needs an open
// connection, so an Atoms object can only be made after connecting.
xcb_atom_t atom(const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return result;
}

// Looks up every atom as it is constructed. main() makes one object and hands it to the helpers,
// so handling an event costs no further lookups.
struct Atoms
{
    xcb_atom_t supported = atom("_NET_SUPPORTED");
    xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    xcb_atom_t clientList = atom("_NET_CLIENT_LIST");
    xcb_atom_t clientListStacking = atom("_NET_CLIENT_LIST_STACKING");
    xcb_atom_t activeWindow = atom("_NET_ACTIVE_WINDOW");
    xcb_atom_t closeWindow = atom("_NET_CLOSE_WINDOW");
    xcb_atom_t wmName = atom("_NET_WM_NAME");
    xcb_atom_t utf8 = atom("UTF8_STRING");
    xcb_atom_t wmState = atom("WM_STATE");
    xcb_atom_t changeState = atom("WM_CHANGE_STATE");
    xcb_atom_t protocols = atom("WM_PROTOCOLS");
    xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
};

// Both switches are read from the command line before anything is published, and the supported
// list and the later updates follow the same values.
bool keepsClientList = true;
bool keepsActiveWindow = true;
// The managed windows in the order they were first mapped, without duplicates. An iconified window
// stays in; only its destruction takes it out.
std::vector<xcb_window_t> clients;

// Replaces the whole list on the root window. An empty vector leaves the property present with no
// entries.
void setWindows(xcb_atom_t property, const std::vector<xcb_window_t>& windows)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, property, XCB_ATOM_WINDOW, 32,
                        uint32_t(windows.size()), windows.data());
}

// WM_STATE serves as both the name and the type of the property. The second value is the icon
// window, of which there is none.
void setWmState(const Atoms& atoms, xcb_window_t window, uint32_t state)
{
    const uint32_t values[] = {state, XCB_NONE};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.wmState, atoms.wmState, 32, 2, values);
}

// To be called after each change to the client list. Both properties get the same order, that of
// first mapping.
void publishClients(const Atoms& atoms)
{
    if (!keepsClientList)
        return;
    setWindows(atoms.clientList, clients);
    setWindows(atoms.clientListStacking, clients);
}

// Raises the window, gives it the keyboard and, unless switched off, names it in
// _NET_ACTIVE_WINDOW. Like the other helpers it only queues requests, which the event loop
// flushes.
void focus(const Atoms& atoms, xcb_window_t window)
{
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    if (keepsActiveWindow)
        setWindows(atoms.activeWindow, {window});
}

// Takes a destroyed window out of the list and passes the focus to the one mapped last among those
// left: with A, B and C, the end of C focuses B.
void forget(const Atoms& atoms, xcb_window_t window)
{
    const auto it = std::find(clients.begin(), clients.end(), window);
    // Destroy events come for every child of the root, including windows that were never managed.
    // These must not move the focus.
    if (it == clients.end())
        return;
    clients.erase(it);
    publishClients(atoms);
    if (!clients.empty())
        focus(atoms, clients.back());
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--no-client-list")
            keepsClientList = false;
        else if (flag == "--no-active-window")
            keepsActiveWindow = false;
    }
    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return 1;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    root = screens.data->root;

    // The redirect part turns other clients' map and configure requests into events for this
    // program, and the notify part reports destroyed windows.
    const uint32_t rootMask[] = {XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    // Only one client at a time may hold the redirect on the root window. The checked call waits
    // for the server's verdict, so a second window manager is noticed here, before "ready" is
    // printed.
    if (xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, rootMask))) {
        std::free(error);
        std::fprintf(stderr, "another window manager runs\n");
        return 1;
    }
    // Made here and not as a global, because its initialisers need the connection.
    const Atoms atoms;

    // EWMH clients recognise a live window manager by this window: the root and the window itself
    // both carry a property that names it. It also holds the name, is input-only and lies outside
    // the screen at -1,-1.
    const xcb_window_t check = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, check, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    for (const xcb_window_t window : {root, check})
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.check, XCB_ATOM_WINDOW, 32, 1, &check);
    const std::string name = "quilby-test-wm";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, check, atoms.wmName, atoms.utf8, 8, uint32_t(name.size()),
                        name.data());
    // Built from the same switches that control the updates, so clients are told only of the
    // optional properties that are really kept.
    std::vector<xcb_atom_t> supported{atoms.supported, atoms.check, atoms.closeWindow};
    if (keepsClientList) {
        supported.push_back(atoms.clientList);
        supported.push_back(atoms.clientListStacking);
    }
    if (keepsActiveWindow)
        supported.push_back(atoms.activeWindow);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atoms.supported, XCB_ATOM_ATOM, 32,
                        uint32_t(supported.size()), supported.data());
    // Publishes the empty list, so the property exists before the first window comes.
    publishClients(atoms);
    xcb_flush(connection);
    std::printf("ready\n");
    std::fflush(stdout);

    // Returns null when the connection breaks, which is how the program ends along with its
    // display.
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        // Requests from other programs come as sent events with the top bit set, which is masked
        // off so that they reach their case.
        switch (event->response_type & 0x7f) {
        case XCB_MAP_REQUEST: {
            const xcb_window_t window = reinterpret_cast<xcb_map_request_event_t*>(event)->window;
            // A redirected window stays hidden until this call. The window manager's own map
            // requests are not redirected, so this does not come back as another event.
            xcb_map_window(connection, window);
            setWmState(atoms, window, normalState);
            // An iconified window that is mapped again is still in the list and must not be added
            // twice.
            if (std::find(clients.begin(), clients.end(), window) == clients.end()) {
                clients.push_back(window);
                publishClients(atoms);
            }
            focus(atoms, window);
            break;
        }
        case XCB_CONFIGURE_REQUEST: {
            const auto* request = reinterpret_cast<xcb_configure_request_event_t*>(event);
            std::vector<uint32_t> values;
            // The server expects a value for each mask bit that is set, in rising bit order, which
            // is the order here. A request for width and height alone yields two values. A
            // negative position such as -5 keeps its bits through the cast.
            for (const auto& [flag, value] : {std::pair{XCB_CONFIG_WINDOW_X, uint32_t(request->x)},
                                              {XCB_CONFIG_WINDOW_Y, uint32_t(request->y)},
                                              {XCB_CONFIG_WINDOW_WIDTH, uint32_t(request->width)},
                                              {XCB_CONFIG_WINDOW_HEIGHT, uint32_t(request->height)}}) {
                if (request->value_mask & flag)
                    values.push_back(value);
            }
            // The border, sibling and stacking bits are masked out, because no values were
            // collected for them and the list would no longer fit the mask.
            xcb_configure_window(connection, request->window,
                                 request->value_mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                                        XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT),
                                 values.data());
            break;
        }
        case XCB_DESTROY_NOTIFY:
            forget(atoms, reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
            break;
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            const xcb_window_t window = message->window;
            // With --no-active-window this test fails and the branches below do not match either,
            // so the request is ignored.
            if (message->type == atoms.activeWindow && keepsActiveWindow) {
                // Brings back an iconified window; for one that is already mapped this does
                // nothing.
                xcb_map_window(connection, window);
                setWmState(atoms, window, normalState);
                focus(atoms, window);
            } else if (message->type == atoms.changeState && message->data.data32[0] == iconicState) {
                // The window stays among the clients, so pagers can still list it and activation
                // can map it again.
                xcb_unmap_window(connection, window);
                setWmState(atoms, window, iconicState);
            } else if (message->type == atoms.closeWindow) {
                // Passes the request on as a WM_DELETE_WINDOW message, so the client itself
                // decides whether to close. The list changes only when the destroy event arrives.
                xcb_client_message_event_t close{};
                close.response_type = XCB_CLIENT_MESSAGE;
                close.format = 32;
                close.window = window;
                close.type = atoms.protocols;
                close.data.data32[0] = atoms.deleteWindow;
                close.data.data32[1] = XCB_CURRENT_TIME;
                // With an empty event mask the server delivers the message to the client that
                // created the window.
                xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
            }
            break;
        }
        // UnmapNotify lands here too, so hiding a window does not remove it from the client list.
        default:
            break;
        }
        std::free(event);
        // Sends what the cases above queued, since waiting for the next event does not flush it.
        xcb_flush(connection);
    }
    return 0;
}
