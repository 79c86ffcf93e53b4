#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSocketNotifier>

struct wl_display;
struct wl_interface;
struct wl_registry;

// Our own connection to the Wayland compositor, beside whatever Qt uses for its windows,
// read on the main thread's event loop through a socket notifier: no thread, no busy loop.
// The globals the compositor offers are known once the constructor returns. A connection
// that breaks (the compositor went away, or a protocol error) stays closed and says so once.
class WaylandConnection final : public QObject
{
    Q_OBJECT

public:
    struct Global
    {
        quint32 name = 0;
        QByteArray interface;
        quint32 version = 0;
    };

    // Connects to socket (empty: $WAYLAND_DISPLAY) and reads the globals; see isOpen().
    explicit WaylandConnection(const QByteArray& socket = {}, QObject* parent = nullptr);
    ~WaylandConnection() override;
    Q_DISABLE_COPY_MOVE(WaylandConnection)

    [[nodiscard]] bool isOpen() const { return m_display != nullptr && !m_broken; }
    // Valid while the object lives, even after a loss (requests then go nowhere).
    [[nodiscard]] wl_display* display() const { return m_display; }
    [[nodiscard]] const QList<Global>& globals() const { return m_globals; }
    [[nodiscard]] bool offers(QByteArrayView interface) const;
    // Binds the first global of this interface at the highest version both sides know
    // (at least minVersion); null when the compositor offers none.
    [[nodiscard]] void* bind(const wl_interface* interface, quint32 minVersion, quint32 maxVersion,
                             quint32* boundVersion = nullptr);

    // Sends what is queued.
    void flush();
    // Waits until the compositor has handled every request sent so far, and handles the
    // events it sent meanwhile. False when the connection broke.
    bool roundtrip();

Q_SIGNALS:
    // Events were handled: what they changed can be announced now, outside the protocol
    // library's own callbacks.
    void eventsHandled();
    // The connection broke; emitted once, from the event loop.
    void lost();
    void globalRemoved(quint32 name);

private:
    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, uint32_t name);
    void readEvents();
    // After any failing call: notices a broken connection.
    bool checkError();

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    QList<Global> m_globals;
    // Owned as a child, since it may be disabled while it is emitting.
    QSocketNotifier* m_notifier = nullptr;
    bool m_broken = false;
};
