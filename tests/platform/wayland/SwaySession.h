#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A headless sway of our own for one test program: started on a private runtime folder,
// with one 1280x800 output and no input devices, and stopped by its process ID. sway will
// not run as root, so under root it runs as the unprivileged user nobody.
class SwaySession final
{
public:
    static constexpr int width = 1280;
    static constexpr int height = 800;

    // Starts sway and waits (bounded) until its Wayland and IPC sockets answer.
    SwaySession();
    ~SwaySession();
    Q_DISABLE_COPY_MOVE(SwaySession)

    [[nodiscard]] bool isRunning() const { return !m_waylandSocket.isEmpty(); }
    // Why it did not start, with sway's own words.
    [[nodiscard]] QString failure() const { return m_failure; }
    // The absolute path of its Wayland socket, for WAYLAND_DISPLAY.
    [[nodiscard]] const QString& waylandSocket() const { return m_waylandSocket; }
    [[nodiscard]] qint64 processID() const { return m_sway.processId(); }

    // Runs a sway command (swaymsg); true when sway says it succeeded.
    bool command(const QString& command);
    // sway's tree as JSON (swaymsg -t get_tree).
    [[nodiscard]] QByteArray tree();
    // A picture of the output, taken with grim; null when that failed.
    [[nodiscard]] QImage screenshot();
    // Types text on a virtual keyboard (wtype) into whatever has the keyboard focus.
    bool type(const QString& text);

    // Stops sway now, as a compositor that crashes would go.
    void kill();

private:
    [[nodiscard]] QProcessEnvironment clientEnvironment() const;
    bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);

    QTemporaryDir m_dir;
    QString m_runtimeDir;
    QProcess m_sway;
    QString m_waylandSocket;
    QString m_ipcSocket;
    QString m_failure;
};
