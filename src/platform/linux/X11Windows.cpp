/*
 * Finds the application windows on an X11 display, tells which one is active and works out which
 * program each belongs to. Lists and the active window come from root properties read by
 * rootValues() when supports() finds them announced; otherwise walkTree() and the input focus
 * supply them. The window identifiers found that way can go to inspect(), which reads the
 * properties of all given windows in one batch and matches them against the desktop entries. The
 * answer of supports() is cached, so forgetSupported() has to be called before a change of window
 * manager is noticed.
 */
#include "platform/linux/X11Windows.h"

#include <algorithm>
#include <array>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include "core/ProductInfo.h"
#include "platform/linux/BoundedText.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/XcbProperty.h"

using namespace Qt::StringLiterals;

const QString X11Windows::desktopWindowID = u"app.quilby.system.desktop"_s;
const QString X11Windows::dockWindowID = u"app.quilby.system.dock"_s;
const QString X11Windows::notificationWindowID = u"app.quilby.system.notification"_s;

namespace {

// Room for the cut at BoundedText::maxBytes to see where the character at the limit starts.
constexpr quint32 textBytes = BoundedText::maxBytes + 4;
// Caps both the lists read from root properties, at 4096 * 4 = 16384 bytes, and the children taken
// from the root.
constexpr quint32 maxWindows = 4096;

// Indexes the queries, cookies and replies in inspect(), so the order must match the table there.
// queryCount sizes those arrays and has to stay last.
enum Query { wmClass, gtkApplicationID, kdeDesktopFile, pid, clientMachine, windowType, state, desktop, queryCount };

// The property's type decides the encoding: latin1Type is read as Latin-1 and any other type as
// UTF-8. A null reply has no bytes and takes the UTF-8 path.
QString textOf(const xcb_get_property_reply_t* reply, xcb_atom_t latin1Type)
{
    const QByteArrayView bytes = XcbProperty::bytes(reply);
    return reply && reply->type == latin1Type ? BoundedText::fromLatin1(bytes) : BoundedText::fromUtf8(bytes);
}

// Keeps "not set" apart from a stored 0, which matters for desktops, where 0 is the first one.
std::optional<quint32> firstValue(const xcb_get_property_reply_t* reply)
{
    const QList<quint32> values = XcbProperty::values(reply);
    if (values.isEmpty())
        return std::nullopt;
    return values.first();
}

// Reads the link that Linux keeps for each running process. The result is empty for an unknown
// process (0) and when the link cannot be read, as may happen with another user's process.
QString executableOf(qint64 processID)
{
    if (processID <= 0)
        return {};
    return QFile::symLinkTarget(u"/proc/"_s + QString::number(processID) + u"/exe"_s);
}

} // namespace

X11Windows::X11Windows(X11Connection& connection, std::function<const DesktopEntryIndex&()> index)
    : m_connection(connection), m_index(std::move(index))
{}

// A closed connection, a failed read, an absent property and one that is not 32-bit all give the
// same empty list.
QList<quint32> X11Windows::rootValues(xcb_atom_t atom, quint32 maxValues)
{
    if (!m_connection.isOpen())
        return {};
    xcb_connection_t* xcb = m_connection.xcb();
    const auto reply = XcbProperty::reply(xcb, XcbProperty::request(xcb, m_connection.root(), atom, maxValues * 4));
    // While it waits for a reply, xcb may also move events from the socket into its own queue,
    // where watching the socket no longer reveals them. That is why the methods that wait for
    // replies make this call.
    m_connection.readQueuedEventsSoon();
    return XcbProperty::values(reply.get());
}

// An empty answer is cached too: without a window manager each property counts as unsupported, and
// the callers stay on their fallbacks until forgetSupported().
bool X11Windows::supports(xcb_atom_t property)
{
    if (!m_supported)
        m_supported = rootValues(m_connection.ewmh()->_NET_SUPPORTED, 1024);
    return m_supported->contains(property);
}

xcb_window_t X11Windows::activeWindow()
{
    if (!m_connection.isOpen())
        return XCB_NONE;
    // Without this check, a property left behind or never set could be taken for an answer, so the
    // focus decides when the window manager does not announce it.
    if (!supports(m_connection.ewmh()->_NET_ACTIVE_WINDOW))
        return focusedClient();
    const QList<quint32> values = rootValues(m_connection.ewmh()->_NET_ACTIVE_WINDOW, 1);
    return values.isEmpty() ? XCB_NONE : values.first();
}

QList<xcb_window_t> X11Windows::clientList()
{
    if (!m_connection.isOpen())
        return {};
    // The fallback delivers stacking order, not the order in which the windows appeared.
    if (!supports(m_connection.ewmh()->_NET_CLIENT_LIST))
        return walkedClients();
    return rootValues(m_connection.ewmh()->_NET_CLIENT_LIST, maxWindows);
}

QList<xcb_window_t> X11Windows::stackingOrder()
{
    if (!m_connection.isOpen())
        return {};
    if (!supports(m_connection.ewmh()->_NET_CLIENT_LIST_STACKING))
        return walkedClients();
    return rootValues(m_connection.ewmh()->_NET_CLIENT_LIST_STACKING, maxWindows);
}

// Returns the children unfiltered, bottom to top, including unmapped windows and popups;
// walkTree() does the sorting out.
QList<xcb_window_t> X11Windows::rootChildren()
{
    if (!m_connection.isOpen())
        return {};
    xcb_connection_t* xcb = m_connection.xcb();
    const XcbProperty::Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(xcb, xcb_query_tree(xcb, m_connection.root()), nullptr));
    m_connection.readQueuedEventsSoon();
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = std::min(xcb_query_tree_children_length(tree.get()), int(maxWindows));
    return QList<xcb_window_t>(children, children + count);
}

// Relies on the caller having checked that the connection is open, as do walkTree() and
// focusedClient().
QList<xcb_window_t> X11Windows::walkedClients()
{
    QList<xcb_window_t> clients;
    for (const auto& [client, top] : walkTree())
        clients.append(client);
    return clients;
}

// Works in two passes. The first sorts the top-level windows into managed ones, shown ones and
// possible frames, and sends a WM_STATE request for each child of a frame. The second reads those
// answers and inserts the clients it finds at their place in the stacking order.
QList<std::pair<xcb_window_t, xcb_window_t>> X11Windows::walkTree()
{
    xcb_connection_t* xcb = m_connection.xcb();
    const xcb_atom_t wmState = m_connection.atom(X11Connection::Atom::wmState);
    const QList<xcb_window_t> tops = rootChildren();

    // One round trip for every top-level window, one more for the frames' children.
    struct Probe
    {
        xcb_get_property_cookie_t state;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_query_tree_cookie_t tree;
    };
    QList<Probe> probes;
    probes.reserve(tops.size());
    // WM_STATE consists of two 32-bit values, hence 8 bytes; only its type is looked at later.
    for (const xcb_window_t top : tops)
        probes.append(Probe{XcbProperty::request(xcb, top, wmState, 8), xcb_get_window_attributes(xcb, top),
                            xcb_query_tree(xcb, top)});

    // Each application window with the top-level window that holds it.
    QList<std::pair<xcb_window_t, xcb_window_t>> managed;
    // Filled alongside managed but returned only when no window carries WM_STATE.
    QList<std::pair<xcb_window_t, xcb_window_t>> shown;
    // frames, frameChildren and frameTops grow together, so one index addresses the same frame in
    // all three. The number in frames is the size of managed when the frame was met.
    QList<std::pair<qsizetype, QList<xcb_get_property_cookie_t>>> frames;
    QList<QList<xcb_window_t>> frameChildren;
    QList<xcb_window_t> frameTops;
    for (qsizetype i = 0; i < tops.size(); ++i) {
        const auto state = XcbProperty::reply(xcb, probes[i].state);
        const XcbProperty::Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(xcb, probes[i].attributes, nullptr));
        const XcbProperty::Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb, probes[i].tree, nullptr));
        // Override-redirect windows are menus, tooltips and the like that bypass the window
        // manager, and input-only windows never show anything. The three replies are already
        // collected here, so skipping leaves none behind.
        if (!attributes || attributes->override_redirect || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        // The property has the atom WM_STATE as its type as well, so a match proves that it
        // exists. Such a window sits directly under the root, and its children need no search.
        if (state && state->type == wmState) {
            managed.append({tops[i], tops[i]});
            continue;
        }
        if (attributes->map_state == XCB_MAP_STATE_VIEWABLE || m_hidden.contains(tops[i]))
            shown.append({tops[i], tops[i]});
        // Any remaining window with children may be a frame. At most 64 children are probed, and
        // their replies wait until the loop is done so that all frames share the round trip.
        if (tree && xcb_query_tree_children_length(tree.get()) > 0) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            QList<xcb_window_t> inside(children, children + std::min(xcb_query_tree_children_length(tree.get()), 64));
            QList<xcb_get_property_cookie_t> cookies;
            for (const xcb_window_t child : inside)
                cookies.append(XcbProperty::request(xcb, child, wmState, 8));
            frames.append({managed.size(), cookies});
            frameChildren.append(inside);
            frameTops.append(tops[i]);
        }
    }
    // Inside a frame, the child the window manager gave WM_STATE is the application's.
    qsizetype inserted = 0;
    for (qsizetype f = 0; f < frames.size(); ++f) {
        std::optional<xcb_window_t> client;
        // Goes on after the first match, because each request sent needs its reply collected; the
        // first match in child order stays the client.
        for (qsizetype c = 0; c < frames[f].second.size(); ++c) {
            const auto state = XcbProperty::reply(xcb, frames[f].second[c]);
            if (!client && state && state->type == wmState)
                client = frameChildren[f][c];
        }
        // Each earlier insertion shifts the later places by one. With the tops A, frame F, B,
        // frame G, managed starts as A, B and the places are 1 and 2: F's client goes to 1 + 0 and
        // G's to 2 + 1, which gives A, f, B, g. A frame without a client must not advance the
        // count.
        if (client)
            managed.insert(frames[f].first + inserted++, {*client, frameTops[f]});
    }
    m_connection.readQueuedEventsSoon();
    // Nobody sets WM_STATE without a window manager: then what is shown is what runs.
    return managed.isEmpty() ? shown : managed;
}

// Climbs from parent to parent, with one round trip per step since each request needs the previous
// answer. For a client in a frame the first step moves to the frame, and the second finds the root
// above it and returns the frame. The root itself has no parent and gives XCB_NONE, as does a
// window that vanishes or lies more than 16 levels deep.
xcb_window_t X11Windows::topLevelOf(xcb_window_t window)
{
    if (!m_connection.isOpen())
        return XCB_NONE;
    xcb_connection_t* xcb = m_connection.xcb();
    m_connection.readQueuedEventsSoon();
    for (int depth = 0; depth < 16 && window != XCB_NONE; ++depth) {
        const XcbProperty::Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(xcb, xcb_query_tree(xcb, window), nullptr));
        if (!tree)
            break;
        if (tree->parent == tree->root)
            return window;
        window = tree->parent;
    }
    return XCB_NONE;
}

xcb_window_t X11Windows::focusedClient()
{
    xcb_connection_t* xcb = m_connection.xcb();
    const XcbProperty::Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
    m_connection.readQueuedEventsSoon();
    // None, PointerRoot or the root itself: no window holds the focus.
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
        focus->focus == m_connection.root())
        return XCB_NONE;
    // The focus may rest on a window inside the application's, or on a frame around it.
    const xcb_window_t top = topLevelOf(focus->focus);
    // Both sides are compared by their top-level window, so it does not matter whether the focus
    // lies above or below the client. If the climb failed, top is XCB_NONE, matches nothing and is
    // returned as it is.
    for (const auto& [client, clientTop] : walkTree()) {
        if (clientTop == top)
            return client;
    }
    return top;
}

// Desktop 0 is a real answer, so a missing property is reported as no value.
std::optional<quint32> X11Windows::currentDesktop()
{
    if (!m_connection.isOpen())
        return std::nullopt;
    const QList<quint32> values = rootValues(m_connection.ewmh()->_NET_CURRENT_DESKTOP, 1);
    if (values.isEmpty())
        return std::nullopt;
    return values.first();
}

bool X11Windows::windowManagerAnswers()
{
    if (!m_connection.isOpen())
        return false;
    // The window manager names a window of its own on the root, and that window names itself.
    const xcb_atom_t check = m_connection.ewmh()->_NET_SUPPORTING_WM_CHECK;
    const QList<quint32> onRoot = rootValues(check, 1);
    if (onRoot.isEmpty() || onRoot.first() == XCB_NONE)
        return false;
    // The root property can outlive the window manager that set it. The window it names is then
    // gone, the second read fails and the answer is false.
    xcb_connection_t* xcb = m_connection.xcb();
    const auto reply = XcbProperty::reply(xcb, XcbProperty::request(xcb, onRoot.first(), check, 4));
    m_connection.readQueuedEventsSoon();
    const QList<quint32> onChild = XcbProperty::values(reply.get());
    return !onChild.isEmpty() && onChild.first() == onRoot.first();
}

// Wraps the window in a list for the overload below; an empty result means that it no longer
// exists.
std::optional<X11Windows::Window> X11Windows::inspect(xcb_window_t window)
{
    if (window == XCB_NONE)
        return std::nullopt;
    QList<Window> windows = inspect(QList<xcb_window_t>{window});
    if (windows.isEmpty())
        return std::nullopt;
    return windows.takeFirst();
}

// Sends the eight property requests of every window first, then builds the results one window at a
// time. The identity is settled in steps: own process, desktop entry, window class, executable,
// and last the window's number.
QList<X11Windows::Window> X11Windows::inspect(const QList<xcb_window_t>& windows)
{
    if (!m_connection.isOpen())
        return {};
    xcb_connection_t* xcb = m_connection.xcb();
    xcb_ewmh_connection_t* ewmh = m_connection.ewmh();
    // Pairs each property with the most bytes to read, in the order of Query. WM_CLASS gets twice
    // the room because it holds two strings.
    const std::array<std::pair<xcb_atom_t, quint32>, queryCount> queries{{
        {XCB_ATOM_WM_CLASS, 2 * textBytes},
        {m_connection.atom(X11Connection::Atom::gtkApplicationID), textBytes},
        {m_connection.atom(X11Connection::Atom::kdeDesktopFile), textBytes},
        {ewmh->_NET_WM_PID, 4},
        {XCB_ATOM_WM_CLIENT_MACHINE, 256},
        {ewmh->_NET_WM_WINDOW_TYPE, 64 * 4},
        {ewmh->_NET_WM_STATE, 64 * 4},
        {ewmh->_NET_WM_DESKTOP, 4},
    }};
    QList<std::array<xcb_get_property_cookie_t, queryCount>> cookies(windows.size());
    for (qsizetype i = 0; i < windows.size(); ++i) {
        for (std::size_t q = 0; q < queryCount; ++q)
            cookies[i][q] = XcbProperty::request(xcb, windows.at(i), queries[q].first, queries[q].second);
    }

    const QString hostName = QSysInfo::machineHostName();
    const qint64 ownProcessID = QCoreApplication::applicationPid();
    // Asked for once per call; the reference, and the entries matched from it, must stay valid
    // until the loop ends.
    const DesktopEntryIndex& index = m_index();
    QList<Window> result;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        std::array<XcbProperty::Reply<xcb_get_property_reply_t>, queryCount> replies;
        for (std::size_t q = 0; q < queryCount; ++q)
            replies[q] = XcbProperty::reply(xcb, cookies[i][q]);
        m_connection.readQueuedEventsSoon();
        // Every read of a window that is gone fails; one that exists answers, if only with "none".
        if (!replies[wmClass])
            continue;

        Window window;
        window.id = windows.at(i);
        window.desktop = firstValue(replies[desktop].get());

        // WM_CLASS holds the instance and the class, each ended by a NUL.
        const QByteArrayView classBytes = XcbProperty::bytes(replies[wmClass].get());
        const qsizetype split = classBytes.indexOf('\0');
        DesktopEntryIndex::WindowIdentity identity;
        identity.wmInstance = textOf(replies[wmClass].get(), XCB_ATOM_STRING);
        // For "xterm", NUL, "XTerm", NUL the split is 5 and the class starts at byte 6. Without a
        // NUL there is no second string, and wmClass stays empty.
        if (split >= 0) {
            xcb_get_property_reply_t* reply = replies[wmClass].get();
            identity.wmClass = reply->type == XCB_ATOM_STRING ? BoundedText::fromLatin1(classBytes.sliced(split + 1))
                                                              : BoundedText::fromUtf8(classBytes.sliced(split + 1));
        }
        identity.gtkApplicationID = textOf(replies[gtkApplicationID].get(), XCB_ATOM_STRING);
        identity.kdeDesktopFile = textOf(replies[kdeDesktopFile].get(), XCB_ATOM_STRING);

        // A process identifier only means something for a window of a program on this machine.
        const QString machine = textOf(replies[clientMachine].get(), XCB_ATOM_STRING);
        // A window that names no machine counts as local.
        const bool local = machine.isEmpty() || machine == hostName;
        window.application.processID = local ? firstValue(replies[pid].get()).value_or(0) : 0;

        // Own windows are recognised by process alone and leave the loop early: they get no
        // location, their window type is not examined and regular stays false.
        if (window.application.processID == ownProcessID) {
            window.application.name = u"Quilby"_s;
            window.application.bundleID = ProductInfo::bundleID;
            result.append(std::move(window));
            continue;
        }

        identity.executable = executableOf(window.application.processID);
        const QString windowClass = identity.wmClass.isEmpty() ? identity.wmInstance : identity.wmClass;
        // A desktop entry goes first because it supplies a proper name and a path; the branches
        // after it fall back on ever weaker clues.
        if (const DesktopEntryIndex::Entry* entry = index.match(identity)) {
            window.application.name = entry->name;
            window.application.bundleID = entry->id;
            window.location = entry->path;
        } else if (!windowClass.isEmpty()) {
            window.application.name = windowClass;
            window.application.bundleID = windowClass;
        } else if (!identity.executable.isEmpty()) {
            // Without a class or an entry, the program that owns the window names it, so
            // its windows are still guarded as one application.
            window.application.name = QFileInfo(identity.executable).fileName();
            window.application.bundleID = identity.executable;
        } else {
            // With no clue at all the window stands for itself, for example as "window:4194305",
            // and the name stays empty. Two such windows therefore never count as one application.
            window.application.bundleID = u"window:"_s + QString::number(window.id);
        }

        QString componentID;
        // A window may list several types in order of preference. The first one known here wins: a
        // list of NORMAL and DOCK gives the dock, since NORMAL matches no branch and the loop goes
        // on.
        for (const quint32 type : XcbProperty::values(replies[windowType].get())) {
            if (type == ewmh->_NET_WM_WINDOW_TYPE_DESKTOP)
                componentID = desktopWindowID;
            else if (type == ewmh->_NET_WM_WINDOW_TYPE_DOCK)
                componentID = dockWindowID;
            else if (type == ewmh->_NET_WM_WINDOW_TYPE_NOTIFICATION)
                componentID = notificationWindowID;
            if (!componentID.isEmpty())
                break;
        }
        // Replaces only the identifier; the name and location found above remain those of the
        // program.
        if (!componentID.isEmpty())
            window.application.bundleID = componentID;
        const bool skipsTaskbar = XcbProperty::values(replies[state].get()).contains(ewmh->_NET_WM_STATE_SKIP_TASKBAR);
        window.regular = componentID.isEmpty() && !skipsTaskbar;
        result.append(std::move(window));
    }
    return result;
}

std::optional<QString> X11Windows::title(xcb_window_t window)
{
    if (!m_connection.isOpen() || window == XCB_NONE)
        return std::nullopt;
    xcb_connection_t* xcb = m_connection.xcb();
    const auto netName = XcbProperty::request(xcb, window, m_connection.ewmh()->_NET_WM_NAME, textBytes);
    const auto wmName = XcbProperty::request(xcb, window, XCB_ATOM_WM_NAME, textBytes);
    // Both requests are already on their way, so the fallback name costs no second round trip.
    const auto netReply = XcbProperty::reply(xcb, netName);
    const auto wmReply = XcbProperty::reply(xcb, wmName);
    m_connection.readQueuedEventsSoon();
    if (!netReply && !wmReply)
        return std::nullopt;
    // An empty string in the result means that the window exists without a title, unlike no value
    // at all.
    const QString name = BoundedText::fromUtf8(XcbProperty::bytes(netReply.get()));
    // Old clients such as xterm only set WM_NAME, in Latin-1 or in UTF-8.
    return name.isEmpty() ? textOf(wmReply.get(), XCB_ATOM_STRING) : name;
}
