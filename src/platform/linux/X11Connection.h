#pragma once

#include <array>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

// Our own connection to the X server, read on the main thread's event loop. Losing it is
// final: Qt's own connection to the same server goes at the same moment and takes the
// application with it, so there is nothing to reconnect for; the loss is reported once.
class X11Connection final : public QObject
{
    Q_OBJECT

public:
    enum class Atom {
        gtkApplicationID,
        kdeDesktopFile,
        wmChangeState,
        wmState,
        wmDeleteWindow,
        kdeBlurBehindRegion,
        count
    };

    // An empty name means $DISPLAY.
    explicit X11Connection(QByteArray displayName, QObject* parent = nullptr);
    ~X11Connection() override;
    Q_DISABLE_COPY_MOVE(X11Connection)

    // Connects; false when the display cannot be reached.
    bool open();
    [[nodiscard]] bool isOpen() const { return m_xcb != nullptr; }
    [[nodiscard]] const QByteArray& displayName() const { return m_displayName; }

    // Valid while isOpen().
    [[nodiscard]] xcb_connection_t* xcb() const { return m_xcb; }
    [[nodiscard]] xcb_ewmh_connection_t* ewmh() { return &m_ewmh; }
    [[nodiscard]] int screenNumber() const { return m_screenNumber; }
    [[nodiscard]] xcb_window_t root() const { return m_root; }
    [[nodiscard]] xcb_atom_t atom(Atom atom) const { return m_atoms.at(std::size_t(atom)); }

    // The events of the root window we listen to: property changes always, the comings
    // and goings of its children on request.
    void listenToRootChildren(bool listen);
    // Focus changes of one window; nothing when it is gone.
    void listenToFocus(xcb_window_t window);

    // Sends what is queued and notices a connection that broke meanwhile.
    void flush();
    // Waiting for a reply can pull events off the socket into xcb's own queue, where the
    // socket notifier never sees them: whoever waited for a reply calls this, and those
    // events are handled in the next turn of the event loop.
    void readQueuedEventsSoon();

Q_SIGNALS:
    void rootPropertyChanged(quint32 atom);
    // A child of the root window was created, mapped, unmapped, reparented or destroyed.
    void rootChildrenChanged();
    // A window we listen to for focus got or lost it.
    void focusChanged();
    // The X server is gone.
    void lost();

private:
    void close();
    void readEvents(bool fromSocket);
    void checkConnection();

    const QByteArray m_displayName;
    xcb_connection_t* m_xcb = nullptr;
    xcb_ewmh_connection_t m_ewmh{};
    int m_screenNumber = 0;
    xcb_window_t m_root = XCB_NONE;
    std::array<xcb_atom_t, std::size_t(Atom::count)> m_atoms{};
    // Owned as a child, since it may be dropped while it is emitting.
    QSocketNotifier* m_notifier = nullptr;
    bool m_queuedReadPosted = false;
};
