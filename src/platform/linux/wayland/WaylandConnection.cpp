/*
 * Collects the compositor's globals during one blocking round trip, then lets the socket notifier
 * drive readEvents() from Qt's event loop. Later failures in reading, flushing and round trips go
 * through checkError(), which sets m_broken; from then on bind(), flush() and roundtrip() return
 * at once. Objects made through bind() have to be destroyed before this one, since the destructor
 * disconnects the display.
 */
#include "platform/linux/wayland/WaylandConnection.h"

#include <algorithm>
#include <cerrno>

#include <wayland-client.h>

WaylandConnection::WaylandConnection(const QByteArray& socket, QObject* parent) : QObject(parent)
{
    m_display = wl_display_connect(socket.isEmpty() ? nullptr : socket.constData());
    if (!m_display)
        return;
    static const wl_registry_listener listener{&WaylandConnection::onGlobal, &WaylandConnection::onGlobalRemove};
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &listener, this);
    if (wl_display_roundtrip(m_display) < 0) {
        // The notifier does not exist yet, so checkError(), which disables it, cannot be used
        // here. The object stays closed from the start and lost() is not emitted.
        m_broken = true;
        return;
    }
    m_notifier = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WaylandConnection::readEvents);
}

WaylandConnection::~WaylandConnection()
{
    if (!m_display)
        return;
    if (m_registry)
        wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

void WaylandConnection::onGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version)
{
    static_cast<WaylandConnection*>(data)->m_globals.append(Global{name, QByteArray(interface), version});
}

void WaylandConnection::onGlobalRemove(void* data, wl_registry*, uint32_t name)
{
    auto* self = static_cast<WaylandConnection*>(data);
    // Removed before the signal goes out, so a slot that asks offers() gets the new answer.
    self->m_globals.removeIf([name](const Global& global) { return global.name == name; });
    Q_EMIT self->globalRemoved(name);
}

bool WaylandConnection::offers(QByteArrayView interface) const
{
    return std::any_of(m_globals.cbegin(), m_globals.cend(),
                       [interface](const Global& global) { return global.interface == interface; });
}

void* WaylandConnection::bind(const wl_interface* interface, quint32 minVersion, quint32 maxVersion,
                              quint32* boundVersion)
{
    if (!isOpen())
        return nullptr;
    for (const Global& global : std::as_const(m_globals)) {
        if (global.interface != interface->name || global.version < minVersion)
            continue;
        // With a compositor at 4, a maxVersion of 3 and generated code at 5, this gives 3: neither
        // side is sent a message it does not know.
        const quint32 version = std::min({global.version, maxVersion, quint32(interface->version)});
        if (boundVersion)
            *boundVersion = version;
        return wl_registry_bind(m_registry, global.name, interface, version);
    }
    return nullptr;
}

void WaylandConnection::flush()
{
    if (!isOpen())
        return;
    // A full socket buffer is sent on the next flush; anything else is a loss.
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN)
        checkError();
}

bool WaylandConnection::roundtrip()
{
    if (!isOpen())
        return false;
    if (wl_display_roundtrip(m_display) < 0) {
        checkError();
        return false;
    }
    Q_EMIT eventsHandled();
    // Asked again, because a slot may have run into a loss of its own.
    return isOpen();
}

void WaylandConnection::readEvents()
{
    if (!isOpen())
        return;
    // Events already queued are handled first; then what the socket holds is read without
    // waiting, and handled.
    while (wl_display_prepare_read(m_display) != 0) {
        if (wl_display_dispatch_pending(m_display) < 0) {
            checkError();
            return;
        }
    }
    if (wl_display_read_events(m_display) < 0 || wl_display_dispatch_pending(m_display) < 0) {
        checkError();
        return;
    }
    // Handlers may have queued requests in answer; without this they would wait for the next
    // flush.
    flush();
    Q_EMIT eventsHandled();
}

bool WaylandConnection::checkError()
{
    if (m_broken)
        return false;
    if (wl_display_get_error(m_display) == 0)
        return true;
    m_broken = true;
    // A socket that was hung up stays readable and would wake the event loop without end.
    m_notifier->setEnabled(false);
    // Whoever reacts may end the program or drop this object: not from inside a read.
    QMetaObject::invokeMethod(this, &WaylandConnection::lost, Qt::QueuedConnection);
    return false;
}
