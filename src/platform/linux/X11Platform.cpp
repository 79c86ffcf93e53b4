/*
 * Answers Quilby's questions about applications and windows on an X11 desktop, and reports which
 * application came to the front or ended. Signals from m_connection arrive in
 * onRootPropertyChanged() or the two "soon" methods, which gather bursts into one queued call;
 * that call asks m_windows for the present state and compares it with what was last seen. Commands
 * to an application go through applicationWindows() and are then sent as requests to the window
 * manager, or carried out on the windows directly where it does not take them. Requests are only
 * queued by xcb, so each command ends with a flush. A result of true means the requests were sent,
 * not that they were obeyed.
 */
#include "platform/linux/X11Platform.h"

#include <algorithm>

#include <xcb/xcb_icccm.h>

#include <QRegion>
#include <QThread>
#include <QWindow>

#include "platform/linux/X11ScreenReader.h"

using namespace Qt::StringLiterals;

namespace {

// A server that has just started (or is busy with many clients at once) may refuse a
// connection for a moment; one refusal must not leave Quilby blind for the whole session.
constexpr int connectAttempts = 3;
constexpr unsigned long connectRetryMs = 150;

} // namespace

// m_windows gets a function rather than the index itself because m_catalogue is declared after it
// and does not exist yet at this point. The function must therefore not be called before all
// members are built.
X11Platform::X11Platform(QByteArray displayName, QObject* parent)
    : DesktopBackend(parent), m_connection(std::move(displayName)),
      m_windows(m_connection, [this]() -> const DesktopEntryIndex& { return m_catalogue.index(); })
{
    // Three attempts with a pause after the first and the second, so an unreachable display holds
    // up the constructor for at least 300 ms. After the third failure the object stays unconnected
    // and isConnected() is false.
    for (int attempt = 1; !m_connection.open() && attempt < connectAttempts; ++attempt)
        QThread::msleep(connectRetryMs);
    connect(&m_connection, &X11Connection::rootPropertyChanged, this, &X11Platform::onRootPropertyChanged);
    connect(&m_connection, &X11Connection::focusChanged, this, &X11Platform::reportFrontSoon);
    // Without _NET_ACTIVE_WINDOW, a new window may take the focus before refreshRunning() has
    // begun to listen on it, so a change among the root's children also asks for the front window
    // again.
    connect(&m_connection, &X11Connection::rootChildrenChanged, this, [this] {
        refreshRunningSoon();
        if (m_followsFocus)
            reportFrontSoon();
    });
    connect(&m_connection, &X11Connection::lost, this, &DesktopBackend::desktopLost);
    followWindowManager();
}

// Runs at creation and again whenever the window manager announces itself anew, so both flags can
// flip during a session. What was remembered about the previous window manager has to go before
// supports() is asked.
void X11Platform::followWindowManager()
{
    if (!m_connection.isOpen())
        return;
    m_windows.forgetSupported();
    xcb_ewmh_connection_t* ewmh = m_connection.ewmh();
    m_followsFocus = !m_windows.supports(ewmh->_NET_ACTIVE_WINDOW);
    m_walksTree = !m_windows.supports(ewmh->_NET_CLIENT_LIST);
    // Only where the window manager keeps less does Quilby hear of every window's coming
    // and going: with a full EWMH window manager the root's properties say it all.
    m_connection.listenToRootChildren(m_followsFocus || m_walksTree);
    // The source of the window list may just have changed, so the running applications are
    // compared afresh.
    refreshRunningSoon();
}

// Each property counts only while its flag says the window manager keeps it. With m_followsFocus
// set, for example, a change of _NET_ACTIVE_WINDOW is ignored and the focus events decide. The
// front is reported at once, the window list in the next turn of the event loop.
void X11Platform::onRootPropertyChanged(quint32 atom)
{
    xcb_ewmh_connection_t* ewmh = m_connection.ewmh();
    if (atom == ewmh->_NET_SUPPORTED || atom == ewmh->_NET_SUPPORTING_WM_CHECK)
        followWindowManager();
    else if (atom == ewmh->_NET_ACTIVE_WINDOW && !m_followsFocus)
        reportFront();
    else if (atom == ewmh->_NET_CLIENT_LIST && !m_walksTree)
        refreshRunningSoon();
}

void X11Platform::reportFrontSoon()
{
    // A switch of focus brings a loss and a gain, often along with changes in the window tree;
    // together they lead to one report.
    if (m_frontReportPosted)
        return;
    m_frontReportPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_frontReportPosted = false;
            reportFront();
        },
        Qt::QueuedConnection);
}

void X11Platform::reportFront()
{
    // Some window managers clear the active window for a moment between two switches.
    const xcb_window_t active = m_windows.activeWindow();
    if (active == XCB_NONE)
        return;
    const std::optional<X11Windows::Window> window = m_windows.inspect(active);
    // A window that cannot be inspected leaves m_frontKey alone, so returning to the same
    // application afterwards is not reported as a switch.
    if (!window || window->application.bundleID == m_frontKey)
        return;
    m_frontKey = window->application.bundleID;
    Q_EMIT applicationActivated(window->application);
}

void X11Platform::refreshRunningSoon()
{
    if (m_runningRefreshPosted)
        return;
    m_runningRefreshPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so a change that arrives during the refresh posts another one instead
            // of being lost.
            m_runningRefreshPosted = false;
            refreshRunning();
        },
        Qt::QueuedConnection);
}

// Compares the present windows with those of the last refresh. If m_running held 1 and 2 for
// application A and 3 for B, and the list is now 2 and 4, with 4 belonging to C, then 2 is carried
// over, 4 is inspected, and only B is reported as terminated: A still has window 2.
void X11Platform::refreshRunning()
{
    // A lost connection does not show that any application ended, so m_running is kept and nothing
    // is reported.
    if (!m_connection.isOpen())
        return;
    if (m_followsFocus) {
        // Focus changes are told to those who listen on the window itself; new windows
        // are listened to as they come.
        for (const xcb_window_t top : m_windows.rootChildren())
            m_connection.listenToFocus(top);
        // listenToFocus() only queues its request.
        m_connection.flush();
    }
    const QList<xcb_window_t> windows = m_windows.clientList();
    QList<xcb_window_t> added;
    QHash<xcb_window_t, QString> running;
    for (const xcb_window_t window : windows) {
        // A window keeps the identifier it had when first seen; only new windows cost an
        // inspection. A window for which inspect() yields nothing stays out of the table and is
        // tried again at the next refresh.
        if (const auto known = m_running.constFind(window); known != m_running.cend())
            running.insert(window, *known);
        else
            added.append(window);
    }
    for (const X11Windows::Window& window : m_windows.inspect(added))
        running.insert(window.id, window.application.bundleID);

    const QList<QString> stillRunning = running.values();
    // A set, so an application whose windows all vanish together is reported once.
    QSet<QString> gone;
    for (const QString& bundleID : std::as_const(m_running)) {
        if (!stillRunning.contains(bundleID))
            gone.insert(bundleID);
    }
    // The new table is in place before the first signal, so a slot that leads back here compares
    // against the present state.
    m_running = std::move(running);
    for (const QString& bundleID : std::as_const(gone))
        Q_EMIT applicationTerminated(bundleID);
}

QList<X11Windows::Window> X11Platform::applicationWindows(const QString& bundleID)
{
    // An empty identifier would match any window whose application has none, and the caller would
    // then hide or close it.
    if (bundleID.isEmpty())
        return {};
    const QList<X11Windows::Window> all = m_windows.inspect(m_windows.clientList());
    // The first match picks the process. With windows of processes 10, 20 and 10 under one
    // identifier, the first and third are returned, and the second instance is left alone.
    const auto first = std::find_if(all.cbegin(), all.cend(), [&](const X11Windows::Window& window) {
        return window.application.bundleID == bundleID;
    });
    if (first == all.cend())
        return {};
    QList<X11Windows::Window> windows;
    std::copy_if(all.cbegin(), all.cend(), std::back_inserter(windows), [&](const X11Windows::Window& window) {
        return window.application.bundleID == bundleID && window.application.processID == first->application.processID;
    });
    return windows;
}

bool X11Platform::activateRunningApplication(const QString& bundleID)
{
    QList<X11Windows::Window> windows = applicationWindows(bundleID);
    if (windows.isEmpty())
        return false;
    // Raise every window of the application, bottom first, so the one the user used last
    // ends on top and focused.
    const QList<xcb_window_t> stacking = m_windows.stackingOrder();
    // A window missing from the stacking order has index -1 and goes to the bottom. With the order
    // 7, 3, 9, the windows 3, 7, 5 become 5, 7, 3. If no order is known, all compare equal and the
    // stable sort keeps them as they were.
    std::stable_sort(windows.begin(), windows.end(), [&](const X11Windows::Window& a, const X11Windows::Window& b) {
        return stacking.indexOf(a.id) < stacking.indexOf(b.id);
    });
    if (!m_windows.supports(m_connection.ewmh()->_NET_ACTIVE_WINDOW)) {
        activateDirectly(windows);
        return true;
    }
    // The topmost window decides which desktop to show. With that window on desktop 2 and the user
    // on 0, the switch to 2 is requested before any window is activated. A window with no known
    // desktop, or one on all of them, needs no switch.
    const std::optional<quint32> targetDesktop = windows.last().desktop;
    const bool onEveryDesktop = !targetDesktop || *targetDesktop == X11Windows::allDesktops;
    xcb_ewmh_connection_t* ewmh = m_connection.ewmh();
    const int screen = m_connection.screenNumber();
    if (!onEveryDesktop && m_windows.currentDesktop() != targetDesktop)
        xcb_ewmh_request_change_current_desktop(ewmh, screen, *targetDesktop, XCB_CURRENT_TIME);
    for (const X11Windows::Window& window : std::as_const(windows)) {
        // Windows on other desktops are skipped, since activating one could take the user away
        // from the desktop just chosen.
        const bool visibleThere =
            !window.desktop || *window.desktop == X11Windows::allDesktops || window.desktop == targetDesktop;
        if (visibleThere)
            xcb_ewmh_request_change_active_window(ewmh, screen, window.id, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                                  XCB_CURRENT_TIME, XCB_NONE);
    }
    m_connection.flush();
    return true;
}

// The list must not be empty, as its last window gets the focus; the caller has checked that and
// sorted it bottom first.
void X11Platform::activateDirectly(const QList<X11Windows::Window>& windows)
{
    // The window manager, if any runs, does not take requests to activate: map, raise and
    // focus the windows ourselves, the last on top and focused.
    xcb_connection_t* xcb = m_connection.xcb();
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    for (const X11Windows::Window& window : windows) {
        // Brings back windows that hideRunningApplication() unmapped. It also has to come before
        // the focus request, because the server refuses focus to a window that is not viewable.
        xcb_map_window(xcb, window.id);
        // Stacking works among siblings only. A window placed inside a frame is raised by its
        // top-level ancestor; without one, the window itself is raised.
        const xcb_window_t top = m_windows.topLevelOf(window.id);
        // With no sibling named, each window goes above all the others, so the last in the list
        // ends on top.
        xcb_configure_window(xcb, top == XCB_NONE ? window.id : top, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    xcb_set_input_focus(xcb, XCB_INPUT_FOCUS_POINTER_ROOT, windows.last().id, XCB_CURRENT_TIME);
    m_connection.flush();
}

bool X11Platform::hideRunningApplication(const QString& bundleID)
{
    const QList<X11Windows::Window> windows = applicationWindows(bundleID);
    if (windows.isEmpty())
        return false;
    if (!m_windows.windowManagerAnswers()) {
        // Nobody would act on a request to iconify: the windows are put away directly.
        for (const X11Windows::Window& window : windows) {
            xcb_unmap_window(m_connection.xcb(), window.id);
            m_windows.noteHidden(window.id);
        }
        m_connection.flush();
        return true;
    }
    // The message names the window but is sent to the root, with the event mask under which a
    // window manager receives such requests.
    for (const X11Windows::Window& window : windows) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window.id;
        message.type = m_connection.atom(X11Connection::Atom::wmChangeState);
        message.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
        xcb_send_event(m_connection.xcb(), 0, m_connection.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    m_connection.flush();
    return true;
}

bool X11Platform::quitRunningApplication(const QString& bundleID)
{
    const QList<X11Windows::Window> windows = applicationWindows(bundleID);
    if (windows.isEmpty())
        return false;
    // Each window is asked to close, as its own close button would; the application may
    // ask the user about unsaved work. Nothing is ever killed. Without a window manager to
    // pass the request on, the window hears it from Quilby directly.
    const bool managerCloses = m_windows.supports(m_connection.ewmh()->_NET_CLOSE_WINDOW);
    for (const X11Windows::Window& window : windows) {
        if (managerCloses) {
            xcb_ewmh_request_close_window(m_connection.ewmh(), m_connection.screenNumber(), window.id, XCB_CURRENT_TIME,
                                          XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
            continue;
        }
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window.id;
        message.type = m_connection.ewmh()->WM_PROTOCOLS;
        message.data.data32[0] = m_connection.atom(X11Connection::Atom::wmDeleteWindow);
        message.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask the server delivers the message to the client that created the
        // window, so the application itself receives it.
        xcb_send_event(m_connection.xcb(), 0, window.id, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
    }
    m_connection.flush();
    return true;
}

std::optional<QString> X11Platform::applicationLocation(const QString& bundleID)
{
    return m_catalogue.location(bundleID);
}

// Takes a location, as applicationLocation() gives it, not an identifier. The X connection is not
// involved.
void X11Platform::openApplication(const QString& location)
{
    DesktopEntryIndex::launch(location);
}

QList<InstalledAppOption> X11Platform::installedApplications()
{
    return m_catalogue.installedApplications();
}

// Lists each application once, with the name and location of its first window that qualifies. A
// window that is not regular, or lacks a location or name, is passed over without marking its
// application as seen, so a later window can still bring it in.
QList<InstalledAppOption> X11Platform::runningApplications()
{
    QList<InstalledAppOption> options;
    QSet<QString> seen;
    for (const X11Windows::Window& window : m_windows.inspect(m_windows.clientList())) {
        const FrontmostApplication& app = window.application;
        if (!window.regular || window.location.isEmpty() || app.name.isEmpty() || seen.contains(app.bundleID))
            continue;
        seen.insert(app.bundleID);
        options.append(InstalledAppOption{app.bundleID, app.name, window.location});
    }
    return options;
}

AppIcon X11Platform::applicationIcon(const QString& location)
{
    return DesktopEntryIndex::icon(location);
}

QSet<QString> X11Platform::systemComponentBundleIDs() const
{
    return {X11Windows::desktopWindowID, X11Windows::dockWindowID, X11Windows::notificationWindowID};
}

void X11Platform::beep()
{
    if (!m_connection.isOpen())
        return;
    // A volume of 0 is relative to the base volume set on the server, so it rings at that volume
    // rather than silently.
    xcb_bell(m_connection.xcb(), 0);
    m_connection.flush();
}

// Asks afresh and leaves m_frontKey alone, so a call here never suppresses or causes an
// applicationActivated signal. While no window can be inspected, the answer is empty, where
// reportFront() would keep the last application.
std::optional<FrontmostApplication> X11Platform::frontmostApplication()
{
    const std::optional<X11Windows::Window> window = m_windows.inspect(m_windows.activeWindow());
    if (!window)
        return std::nullopt;
    return window->application;
}

std::optional<QString> X11Platform::focusedWindowTitle()
{
    return m_windows.title(m_windows.activeWindow());
}

std::unique_ptr<ScreenReader> X11Platform::openScreenReader()
{
    // No connection, no reader: callers have to expect null. The reader is given the display's
    // name, not this connection.
    if (!m_connection.isOpen())
        return nullptr;
    return std::make_unique<X11ScreenReader>(m_connection.displayName());
}

bool X11Platform::canReadWindowTitles()
{
    return m_windows.windowManagerAnswers();
}

bool X11Platform::canCaptureScreen()
{
    // Any client of an X server may read the screen.
    return m_connection.isOpen();
}

void X11Platform::openPermissionSettings(PermissionPage)
{
    // X11 has no such settings: nothing is ever withheld that a page could grant.
}

QString X11Platform::name() const
{
    return u"x11"_s;
}

void X11Platform::setBlurBehind(QWindow& window, const QRegion& region)
{
    // The compositor works in device pixels.
    const qreal ratio = window.devicePixelRatio();
    QList<QRect> rects;
    // At a ratio of 1.5, a rectangle at (10, 20) of 100 by 40 becomes one at (15, 30) of 150 by
    // 60. An empty region yields an empty list, which removes the blur.
    for (const QRect& rect : region)
        rects << QRect((QPointF(rect.topLeft()) * ratio).toPoint(), (QSizeF(rect.size()) * ratio).toSize());
    setWindowBlurRegion(window.winId(), rects);
}

void X11Platform::keepOnEveryDesktop(QWindow& window)
{
    // winId() creates the native window if there is none yet, so this also works before the window
    // is first shown.
    keepWindowOnEveryDesktop(window.winId());
}

void X11Platform::activate(QWindow& window)
{
    activateOwnWindow(window.winId());
}

bool X11Platform::isCompositing()
{
    if (!m_connection.isOpen())
        return false;
    // A compositing manager owns the _NET_WM_CM_S<screen> selection while it runs.
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        m_connection.xcb(), xcb_ewmh_get_wm_cm_owner(m_connection.ewmh(), m_connection.screenNumber()), nullptr);
    // A missing reply counts as no compositor.
    const bool compositing = reply && reply->owner != XCB_NONE;
    free(reply);
    // Waiting for the reply may have moved events into xcb's queue, where the notifier does not
    // notice them.
    m_connection.readQueuedEventsSoon();
    return compositing;
}

// Puts the window on all desktops and out of the taskbar and pager. Which way it goes depends on
// whether the window is mapped: requests to the window manager if it is, properties on the window
// if not.
void X11Platform::keepWindowOnEveryDesktop(quintptr windowID)
{
    if (!m_connection.isOpen() || windowID == 0)
        return;
    xcb_connection_t* xcb = m_connection.xcb();
    xcb_ewmh_connection_t* ewmh = m_connection.ewmh();
    const auto window = xcb_window_t(windowID);
    constexpr quint32 everyDesktop = 0xFFFFFFFF;
    const std::array<xcb_atom_t, 3> states{ewmh->_NET_WM_STATE_STICKY, ewmh->_NET_WM_STATE_SKIP_TASKBAR,
                                           ewmh->_NET_WM_STATE_SKIP_PAGER};

    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(xcb, xcb_get_window_attributes(xcb, window), nullptr);
    // A window that is mapped inside an unmapped parent counts as mapped too. If the attributes
    // cannot be read, the window is treated as unmapped.
    const bool mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    free(attributes);
    if (mapped) {
        // A managed window changes desktop and state only by asking the window manager.
        xcb_ewmh_request_change_wm_desktop(ewmh, m_connection.screenNumber(), window, everyDesktop,
                                           XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
        xcb_ewmh_request_change_wm_state(ewmh, m_connection.screenNumber(), window, XCB_EWMH_WM_STATE_ADD, states[0],
                                         states[1], XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
        // One request carries at most two states, so the third needs its own.
        xcb_ewmh_request_change_wm_state(ewmh, m_connection.screenNumber(), window, XCB_EWMH_WM_STATE_ADD, states[2],
                                         XCB_NONE, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    } else {
        // Before the window is shown, the window manager reads what the window says.
        xcb_ewmh_set_wm_desktop(ewmh, window, everyDesktop);
        // Setting the property replaces the whole list, so the states already there are read first
        // and kept. A window that has only _NET_WM_STATE_ABOVE ends with four states, and one that
        // is already sticky does not get that state twice.
        QList<xcb_atom_t> present;
        xcb_ewmh_get_atoms_reply_t current;
        if (xcb_ewmh_get_wm_state_reply(ewmh, xcb_ewmh_get_wm_state(ewmh, window), &current, nullptr)) {
            // Copied, because the wipe below frees the memory the atoms lie in.
            present = QList<xcb_atom_t>(current.atoms, current.atoms + current.atoms_len);
            xcb_ewmh_get_atoms_reply_wipe(&current);
        }
        for (const xcb_atom_t state : states) {
            if (!present.contains(state))
                present.append(state);
        }
        xcb_ewmh_set_wm_state(ewmh, window, uint32_t(present.size()), present.data());
    }
    m_connection.flush();
    m_connection.readQueuedEventsSoon();
}

void X11Platform::setWindowBlurRegion(quintptr windowID, const QList<QRect>& region)
{
    if (!m_connection.isOpen() || windowID == 0)
        return;
    const auto window = xcb_window_t(windowID);
    const xcb_atom_t blur = m_connection.atom(X11Connection::Atom::kdeBlurBehindRegion);
    // The property is deleted rather than written empty, because KWin takes an empty one as a wish
    // to blur the whole window.
    if (region.isEmpty()) {
        xcb_delete_property(m_connection.xcb(), window, blur);
    } else {
        // Four numbers for each rectangle: x, y, width, height. Two rectangles make eight values,
        // and the length passed on counts values, not bytes.
        QList<quint32> values;
        for (const QRect& rect : region)
            values << quint32(rect.x()) << quint32(rect.y()) << quint32(rect.width()) << quint32(rect.height());
        xcb_change_property(m_connection.xcb(), XCB_PROP_MODE_REPLACE, window, blur, XCB_ATOM_CARDINAL, 32,
                            uint32_t(values.size()), values.constData());
    }
    m_connection.flush();
}

void X11Platform::activateOwnWindow(quintptr windowID)
{
    if (!m_connection.isOpen() || windowID == 0)
        return;
    // The request is marked as coming from a pager, not from an application, since window managers
    // may hold back an application that raises itself.
    xcb_ewmh_request_change_active_window(m_connection.ewmh(), m_connection.screenNumber(), xcb_window_t(windowID),
                                          XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME, XCB_NONE);
    m_connection.flush();
}
