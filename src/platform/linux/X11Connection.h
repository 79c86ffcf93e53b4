#pragma once

#include <array>
#include <chrono>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

// Our own connection to the X server, read on the main thread's event loop. When the
// server goes away the connection is opened again after a growing pause, so a lost
// display costs neither a busy loop nor a flood of messages.
class X11Connection final : public QObject
{
    Q_OBJECT

public:
    enum class Atom { gtkApplicationID, kdeDesktopFile, wmChangeState, kdeBlurBehindRegion, count };

    // An empty name means $DISPLAY.
    explicit X11Connection(QByteArray displayName, QObject* parent = nullptr);
    ~X11Connection() override;
    Q_DISABLE_COPY_MOVE(X11Connection)

    // Connects; false when the display cannot be reached. Only a connection that worked
    // once is opened again after a loss.
    bool open();
    [[nodiscard]] bool isOpen() const { return m_xcb != nullptr; }
    [[nodiscard]] const QByteArray& displayName() const { return m_displayName; }

    // Valid while isOpen().
    [[nodiscard]] xcb_connection_t* xcb() const { return m_xcb; }
    [[nodiscard]] xcb_ewmh_connection_t* ewmh() { return &m_ewmh; }
    [[nodiscard]] int screenNumber() const { return m_screenNumber; }
    [[nodiscard]] xcb_window_t root() const { return m_root; }
    [[nodiscard]] xcb_atom_t atom(Atom atom) const { return m_atoms.at(std::size_t(atom)); }

    // Sends what is queued and notices a connection that broke meanwhile.
    void flush();
    // Waiting for a reply can pull events off the socket into xcb's own queue, where the
    // socket notifier never sees them: whoever waited for a reply calls this, and those
    // events are handled in the next turn of the event loop.
    void readQueuedEventsSoon();

Q_SIGNALS:
    // The connection is open again after a loss.
    void reopened();
    void rootPropertyChanged(quint32 atom);

private:
    bool connectOnce();
    void close();
    void readEvents(bool fromSocket);
    void checkConnection();
    void reconnect();

    const QByteArray m_displayName;
    xcb_connection_t* m_xcb = nullptr;
    xcb_ewmh_connection_t m_ewmh{};
    int m_screenNumber = 0;
    xcb_window_t m_root = XCB_NONE;
    std::array<xcb_atom_t, std::size_t(Atom::count)> m_atoms{};
    // Owned as a child, since it may be dropped while it is emitting.
    QSocketNotifier* m_notifier = nullptr;
    bool m_queuedReadPosted = false;
    QTimer m_reconnectTimer;
    std::chrono::milliseconds m_backoff;
};
