#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A headless weston of our own: a Wayland compositor that shows ordinary clients none of
// the other windows. Started on a private runtime folder and stopped by its process ID.
class WestonSession final
{
public:
    // Starts weston and waits (bounded) until its socket is there.
    WestonSession();
    ~WestonSession();
    Q_DISABLE_COPY_MOVE(WestonSession)

    [[nodiscard]] bool isRunning() const { return !m_socket.isEmpty(); }
    [[nodiscard]] QString failure() const { return m_failure; }
    // The absolute path of its socket, for WAYLAND_DISPLAY.
    [[nodiscard]] const QString& waylandSocket() const { return m_socket; }

private:
    QTemporaryDir m_dir;
    QProcess m_weston;
    QString m_socket;
    QString m_failure;
};
