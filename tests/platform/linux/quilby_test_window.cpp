// A small X11 client for the platform tests: opens top-level windows with the WM_CLASS,
// title, size, colour and window type it is given, reports on standard output what the
// window manager asks of it, and takes commands on standard input.
//
//   quilby_test_window [--class INSTANCE,CLASS | --no-class] [--title TEXT] [--wm-name-only]
//                      [--size WxH] [--color RRGGBB] [--type dock|desktop|notification]
//                      [--gtk-id ID] [--kde-file NAME] [--windows N] [--ignore-input]
//
// Output: "ready ID..." once every window is mapped; "delete ID" when the window manager
// asks a window to close (the window then closes; the program ends with its last window).
// Input: "title TEXT" sets the title, "rawtitle HEX" sets _NET_WM_NAME and "rawwmname HEX"
// WM_NAME to raw bytes. End of input ends the program, unless --ignore-input is given.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>
#include <xcb/xcb.h>

#include <poll.h>

namespace {

// What the command line asks for. An empty type, gtkID or kdeFile means that the matching property
// is not set on the windows at all.
struct Options
{
    std::string instance = "quilbyfixture";
    std::string wmClass = "QuilbyFixture";
    std::string title = "Fixture";
    bool wmNameOnly = false;
    bool ignoreInput = false;
    bool noClass = false;
    uint16_t width = 300;
    uint16_t height = 200;
    uint32_t color = 0x3366cc;
    std::string type;
    std::string gtkID;
    std::string kdeFile;
    int windows = 1;
};

// Used by all the helpers below, so main() has to set it before the first call to atom().
xcb_connection_t* connection = nullptr;

// Waits for the server's answer, and creates the atom if no client has used the name yet. Gives
// XCB_NONE if the request fails.
xcb_atom_t atom(const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return result;
}

// Replaces the property with exactly these bytes, nulls included, since the length is passed
// along. The request is only queued; the caller has to flush.
void setText(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::string& bytes)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8, uint32_t(bytes.size()),
                        bytes.data());
}

// Serves both the first title and later "title" commands, and gives every open window the same
// text.
void setTitle(const std::vector<xcb_window_t>& windows, const std::string& title, bool wmNameOnly)
{
    for (const xcb_window_t window : windows) {
        // With --wm-name-only a reader finds no _NET_WM_NAME and has to fall back on WM_NAME.
        if (!wmNameOnly)
            setText(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), title);
        setText(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
    }
    xcb_flush(connection);
}

// Turns each pair of digits into one byte: "c3a9" gives the two bytes C3 and A9. A single digit
// left at the end is dropped. The pairs have to be hexadecimal, as std::stoi throws when it finds
// no digit.
std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Flags without a value are handled first; any other argument takes the next one as its value,
// even if the flag is unknown.
Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--wm-name-only" || flag == "--ignore-input" || flag == "--no-class") {
            (flag == "--wm-name-only" ? options.wmNameOnly
             : flag == "--no-class"   ? options.noClass
                                      : options.ignoreInput) = true;
            continue;
        }
        // A flag that lacks its value at the end of the line is ignored.
        if (i + 1 >= argc)
            break;
        const std::string value = argv[++i];
        if (flag == "--class") {
            // "a,B" gives instance "a" and class "B". Without a comma, the whole value serves as
            // both.
            const auto comma = value.find(',');
            options.instance = value.substr(0, comma);
            options.wmClass = comma == std::string::npos ? value : value.substr(comma + 1);
        } else if (flag == "--title") {
            options.title = value;
        } else if (flag == "--size") {
            // std::stoi stops at the "x", so "640x480" gives 640 here and 480 below. Without an
            // "x", find() returns npos, npos + 1 wraps to 0, and "300" makes a window of 300 by
            // 300.
            options.width = uint16_t(std::stoi(value));
            options.height = uint16_t(std::stoi(value.substr(value.find('x') + 1)));
        } else if (flag == "--color") {
            options.color = uint32_t(std::stoul(value, nullptr, 16));
        } else if (flag == "--type") {
            options.type = value;
        } else if (flag == "--gtk-id") {
            options.gtkID = value;
        } else if (flag == "--kde-file") {
            options.kdeFile = value;
        } else if (flag == "--windows") {
            options.windows = std::stoi(value);
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen that the display name selects, as the iterator starts at screen 0.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;

    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
    char host[256] = {};
    // The array starts zeroed and its last byte is left out, so the name is null-terminated even
    // if it is cut. The host goes with _NET_WM_PID below, because a process ID means something
    // only on its own machine.
    gethostname(host, sizeof host - 1);
    const uint32_t pid = uint32_t(getpid());
    std::string wmClass = options.instance;
    // The nulls are pushed as characters, because appending the literal "\0" would add nothing.
    // Both strings in WM_CLASS need their closing null.
    wmClass.push_back('\0');
    wmClass += options.wmClass;
    wmClass.push_back('\0');

    std::vector<xcb_window_t> windows;
    for (int i = 0; i < options.windows; ++i) {
        const xcb_window_t window = xcb_generate_id(connection);
        // The values must follow the order of the mask bits, background pixel before event mask.
        // The structure events bring the MapNotify that is counted below.
        const uint32_t values[] = {options.color, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE};
        // Each window is 30 pixels further right and down than the last: the first is at 40,40 and
        // the third at 100,100.
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(40 + 30 * i),
                          int16_t(40 + 30 * i), options.width, options.height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        if (!options.noClass)
            setText(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
        setText(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
        // Announces that the window understands WM_DELETE_WINDOW, so a window manager can ask it
        // to close instead of cutting off the client.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
        if (!options.type.empty()) {
            // Any type other than "dock" or "desktop" ends up as a notification.
            const std::string name = "_NET_WM_WINDOW_TYPE_" + std::string(options.type == "dock"      ? "DOCK"
                                                                          : options.type == "desktop" ? "DESKTOP"
                                                                                                      : "NOTIFICATION");
            const xcb_atom_t type = atom(name.c_str());
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                                32, 1, &type);
        }
        if (!options.gtkID.empty())
            setText(window, atom("_GTK_APPLICATION_ID"), atom("UTF8_STRING"), options.gtkID);
        if (!options.kdeFile.empty())
            setText(window, atom("_KDE_NET_WM_DESKTOP_FILE"), atom("UTF8_STRING"), options.kdeFile);
        windows.push_back(window);
    }
    // The properties and the title are set before mapping, so a window manager finds them when it
    // first handles the window.
    setTitle(windows, options.title, options.wmNameOnly);
    for (const xcb_window_t window : windows)
        xcb_map_window(connection, window);
    xcb_flush(connection);

    std::size_t mapped = 0;
    std::string input;
    for (;;) {
        // poll() skips a negative descriptor and leaves its revents at 0, so with --ignore-input
        // the input is neither read nor seen to end.
        pollfd fds[2] = {{options.ignoreInput ? -1 : 0, POLLIN, 0}, {xcb_get_file_descriptor(connection), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            return 1;
        // Tests for any event, not just POLLIN, because a closed pipe may report only a hang-up.
        // read() then returns 0 and the program ends.
        if (fds[0].revents) {
            char buffer[8192];
            const ssize_t n = read(0, buffer, sizeof buffer);
            if (n <= 0)
                return 0;
            input.append(buffer, std::size_t(n));
            // One read may hold several commands or only part of one. Complete lines are taken off
            // the front, and the rest waits for the next read.
            for (auto end = input.find('\n'); end != std::string::npos; end = input.find('\n')) {
                const std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                // rfind() with position 0 can match only at the start, so this is a prefix test.
                if (line.rfind("title ", 0) == 0)
                    setTitle(windows, line.substr(6), options.wmNameOnly);
                else if (line.rfind("rawtitle ", 0) == 0) {
                    // Only _NET_WM_NAME changes, so WM_NAME keeps its earlier text and the two can
                    // differ.
                    for (const xcb_window_t window : windows)
                        setText(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), fromHex(line.substr(9)));
                    xcb_flush(connection);
                } else if (line.rfind("rawwmname ", 0) == 0) {
                    for (const xcb_window_t window : windows)
                        setText(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, fromHex(line.substr(10)));
                    xcb_flush(connection);
                }
            }
        }
        // Runs after the commands as well, because waiting for a reply in atom() can move events
        // into xcb's own queue, where poll() no longer sees them.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // The top bit marks events sent by another client, as close requests are. Without the
            // mask, a client message would arrive as 161 instead of 33 and match nothing.
            const uint8_t type = event->response_type & 0x7f;
            // With three windows the third MapNotify prints the line. The count goes on rising
            // when a window is mapped again, so the line does not come twice.
            if (type == XCB_MAP_NOTIFY && ++mapped == windows.size()) {
                std::printf("ready");
                for (const xcb_window_t window : windows)
                    std::printf(" %u", window);
                std::printf("\n");
                // Standard output is buffered when it is a pipe, so without the flush the reader
                // would go on waiting.
                std::fflush(stdout);
            } else if (type == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                // WM_PROTOCOLS messages carry the protocol in their first value; other protocols
                // are ignored.
                if (message->type == protocols && message->data.data32[0] == deleteWindow) {
                    std::printf("delete %u\n", message->window);
                    std::fflush(stdout);
                    xcb_destroy_window(connection, message->window);
                    // Has to come before the return below and before poll() sleeps, or the destroy
                    // request could stay in the buffer.
                    xcb_flush(connection);
                    std::erase(windows, message->window);
                    if (windows.empty())
                        return 0;
                }
            }
            std::free(event);
        }
        // After the display is gone its descriptor stays readable, so without this check the loop
        // would spin.
        if (xcb_connection_has_error(connection))
            return 1;
    }
}
