#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A headless KWin of our own for one test program, on a private session bus of its own:
// started on a private runtime folder with one 1280x800 virtual output, and stopped by its
// process ID. KWin's binary carries a file capability that restricted sandboxes refuse, so
// a copy of it (keeping its name) is what runs. It can be killed, as a crash would end it,
// and started again on the same bus. QUILBY_TEST_KWIN_LOG=FILE keeps what KWin says there.
class KWinSession final
{
public:
    static constexpr int width = 1280;
    static constexpr int height = 800;

    enum class Start { busAndKWin, busOnly };

    // Starts the bus and KWin and waits (bounded) until KWin's socket is there and it owns
    // its name on the bus; or the bus alone, for a stand-in of KWin.
    explicit KWinSession(Start what = Start::busAndKWin);
    ~KWinSession();
    Q_DISABLE_COPY_MOVE(KWinSession)

    [[nodiscard]] bool isRunning() const { return !m_waylandSocket.isEmpty(); }
    [[nodiscard]] bool hasBus() const { return !m_busAddress.isEmpty() && bus().isConnected(); }
    // Why it did not start, with KWin's own last words.
    [[nodiscard]] QString failure() const { return m_failure; }
    // The absolute path of its Wayland socket, for WAYLAND_DISPLAY.
    [[nodiscard]] const QString& waylandSocket() const { return m_waylandSocket; }
    // The private session bus, for DBUS_SESSION_BUS_ADDRESS.
    [[nodiscard]] const QString& busAddress() const { return m_busAddress; }
    // A connection of the session's own to that bus, apart from the program's.
    [[nodiscard]] QDBusConnection bus() const;
    // The environment for a client of this KWin: its socket and its bus.
    [[nodiscard]] QProcessEnvironment clientEnvironment() const;

    // Stops KWin now, as a crash would; the bus stays.
    void kill();
    // Starts a new KWin on the same bus, on a new socket; false (and failure() says why)
    // when it did not come up.
    bool start();

    // What KWin says of one of its windows (org.kde.KWin.getWindowInfo): its geometry,
    // keepAbove, skipTaskbar and so on; empty when it knows no such window.
    [[nodiscard]] QVariantMap windowInfo(const QString& windowID) const;

private:
    bool startBus();

    QTemporaryDir m_dir;
    QString m_runtimeDir;
    QString m_program;
    QProcess m_bus;
    QString m_busAddress;
    QProcess m_kwin;
    QString m_waylandSocket;
    QString m_failure;
    int m_starts = 0;
};
