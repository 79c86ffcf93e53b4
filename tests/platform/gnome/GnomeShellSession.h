#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A headless GNOME Shell of our own for one test program, on Wayland with one 1280x800
// virtual monitor: its own runtime folder, session bus and stand-in system bus, its
// settings in the sandbox the test set up (HOME and the XDG folders). Quilby's extension
// (the legacy format, which this shell loads) is installed for the user and turned on
// before the shell starts, serving the program named (this test program unless told
// otherwise). This process is pointed at the session bus, so QtDBus talks to the shell.
// Every process is stopped by its process group at the end.
class GnomeShellSession final
{
public:
    static constexpr int width = 1280;
    static constexpr int height = 800;

    struct Options
    {
        // Install and turn on Quilby's extension before the shell starts.
        bool installExtension = true;
        // The program the extension serves; empty: this test program.
        QString executable;
    };

    // Starts the buses and the shell, and waits (bounded) until the shell and, when
    // installed, the extension answer and the overview is closed.
    GnomeShellSession() : GnomeShellSession(Options{}) {}
    explicit GnomeShellSession(const Options& options);
    ~GnomeShellSession();
    Q_DISABLE_COPY_MOVE(GnomeShellSession)

    [[nodiscard]] bool isRunning() const { return m_shell.state() == QProcess::Running && m_failure.isEmpty(); }
    // Why it did not start, with the shell's own last words.
    [[nodiscard]] QString failure() const { return m_failure; }
    // The absolute path of its Wayland socket, for WAYLAND_DISPLAY.
    [[nodiscard]] QString waylandSocket() const;
    [[nodiscard]] QString runtimeFolder() const { return m_runtime; }
    [[nodiscard]] QString sessionBusAddress() const { return m_sessionAddress; }
    // What a program on this desktop sees: the buses, the Wayland socket, a GNOME session.
    [[nodiscard]] QProcessEnvironment clientEnvironment() const;
    [[nodiscard]] qint64 processID() const { return m_shell.processId(); }
    // The last of what the shell said (its log and the extension's), for a failure.
    [[nodiscard]] QString output() const;

    // A picture of the monitor, taken by the shell; null when that failed. This program
    // takes the name of the screenshot tool on the private bus, which the shell lets take it.
    [[nodiscard]] QImage screenshot();

    // Stops the shell and starts it again on the same buses, as a log out and in would load
    // extensions that were installed meanwhile; waits as the constructor does.
    bool restart(bool expectExtension = true);
    // Stops the shell now, as a shell that crashes would go.
    void kill();

private:
    bool startBuses();
    bool startShell(bool expectExtension);
    void stopShell();
    bool fail(const QString& why);
    bool setting(const QString& schema, const QString& key, const QString& value);
    [[nodiscard]] QString logPath() const;

    QTemporaryDir m_dir;
    QString m_runtime;
    QProcessEnvironment m_environment;
    QProcess m_systemBus;
    QProcess m_sessionBus;
    QProcess m_shell;
    QString m_sessionAddress;
    QString m_failure;
};
