/*
 * Opens an xcb connection, resolves the atoms the other X11 classes use, and turns incoming events
 * into Qt signals. open() sets m_xcb only after the EWMH data and all atoms have arrived, and
 * close() clears it, so the other methods test it before they act. Events reach readEvents() from
 * the socket notifier or, after someone waited for a reply, through readQueuedEventsSoon(). A
 * broken connection is noticed in checkConnection(), after each flush and each round of reading.
 */
#include "platform/linux/X11Connection.h"

#include <cstdlib>
#include <cstring>

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcX11, "quilby.x11")

constexpr std::array<const char*, std::size_t(X11Connection::Atom::count)> atomNames{
    "_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE",      "WM_CHANGE_STATE", "WM_STATE",
    "WM_DELETE_WINDOW",    "_KDE_NET_WM_BLUR_BEHIND_REGION"};

} // namespace

X11Connection::X11Connection(QByteArray displayName, QObject* parent)
    : QObject(parent), m_displayName(std::move(displayName))
{}

X11Connection::~X11Connection()
{
    close();
}

bool X11Connection::open()
{
    close();
    int screenNumber = 0;
    xcb_connection_t* xcb = xcb_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData(), &screenNumber);
    // xcb_connect() returns an object even on failure, and that object too has to be released.
    if (xcb_connection_has_error(xcb)) {
        xcb_disconnect(xcb);
        return false;
    }
    xcb_intern_atom_cookie_t* ewmhCookies = xcb_ewmh_init_atoms(xcb, &m_ewmh);
    std::array<xcb_intern_atom_cookie_t, atomNames.size()> cookies{};
    // All requests go out before the first reply is awaited, so the six names cost about one round
    // trip instead of six.
    for (std::size_t i = 0; i < atomNames.size(); ++i)
        cookies[i] = xcb_intern_atom(xcb, 0, uint16_t(std::strlen(atomNames[i])), atomNames[i]);
    const bool ewmhReady = xcb_ewmh_init_atoms_replies(&m_ewmh, ewmhCookies, nullptr);
    bool atomsReady = true;
    // The loop goes on after a failure so that every reply is collected and freed.
    for (std::size_t i = 0; i < atomNames.size(); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(xcb, cookies[i], nullptr);
        atomsReady = atomsReady && reply;
        m_atoms[i] = reply ? reply->atom : XCB_NONE;
        std::free(reply);
    }
    // The screen number indexes the EWMH screen list below, so it has to lie within it.
    if (!ewmhReady || !atomsReady || screenNumber >= m_ewmh.nb_screens) {
        if (ewmhReady)
            xcb_ewmh_connection_wipe(&m_ewmh);
        xcb_disconnect(xcb);
        return false;
    }

    m_xcb = xcb;
    m_screenNumber = screenNumber;
    m_root = m_ewmh.screens[screenNumber]->root;
    listenToRootChildren(false);

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_xcb), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(true); });
    return true;
}

void X11Connection::close()
{
    if (!m_xcb)
        return;
    // Deletion waits for the event loop, while the descriptor is closed right here, so the
    // notifier must stop watching first.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    xcb_ewmh_connection_wipe(&m_ewmh);
    xcb_disconnect(m_xcb);
    m_xcb = nullptr;
    m_root = XCB_NONE;
}

void X11Connection::listenToRootChildren(bool listen)
{
    if (!m_xcb)
        return;
    // The new mask replaces our old one on the root, so property changes have to be named each
    // time.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | (listen ? XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : 0);
    xcb_change_window_attributes(m_xcb, m_root, XCB_CW_EVENT_MASK, &mask);
    flush();
}

void X11Connection::listenToFocus(xcb_window_t window)
{
    if (!m_xcb)
        return;
    // Our event mask on another client's window is ours alone; theirs is untouched.
    const uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    // Only queued: the caller flushes once after its last window.
    xcb_change_window_attributes(m_xcb, window, XCB_CW_EVENT_MASK, &mask);
}

void X11Connection::flush()
{
    if (!m_xcb)
        return;
    xcb_flush(m_xcb);
    checkConnection();
}

void X11Connection::readQueuedEventsSoon()
{
    if (m_queuedReadPosted)
        return;
    m_queuedReadPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before reading, so a slot that waits for a reply can post another read.
            m_queuedReadPosted = false;
            readEvents(false);
        },
        Qt::QueuedConnection);
}

void X11Connection::readEvents(bool fromSocket)
{
    while (m_xcb) {
        xcb_generic_event_t* event = fromSocket ? xcb_poll_for_event(m_xcb) : xcb_poll_for_queued_event(m_xcb);
        if (!event)
            break;
        // The top bit marks events sent by another client: 0x89 becomes 9, XCB_FOCUS_IN. Errors
        // have type 0 and fall to the default.
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->window == m_root)
                Q_EMIT rootPropertyChanged(notify->atom);
            break;
        }
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT:
            Q_EMIT focusChanged();
            break;
        case XCB_CREATE_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_REPARENT_NOTIFY:
            Q_EMIT rootChildrenChanged();
            break;
        default:
            break;
        }
        std::free(event);
    }
    checkConnection();
}

void X11Connection::checkConnection()
{
    if (!m_xcb || !xcb_connection_has_error(m_xcb))
        return;
    qCWarning(lcX11) << "Lost the connection to the X server";
    // Closed before the signal, so receivers already see isOpen() as false and a second check
    // returns early.
    close();
    Q_EMIT lost();
}
