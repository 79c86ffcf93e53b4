/*
 * Starts a headless weston in a temporary folder and polls for up to 10 s until its socket accepts
 * a connection, storing the path on success and weston's last output in m_failure otherwise.
 */
#include "WestonSession.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>

using namespace Qt::StringLiterals;

WestonSession::WestonSession()
{
    // Must match the runtime folder and the --socket name passed below, from which weston forms
    // the same path.
    const QString socket = m_dir.path() + u"/wayland-weston"_s;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"WAYLAND_SOCKET"_s})
        environment.remove(name);
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_dir.path());
    m_weston.setProcessEnvironment(environment);
    m_weston.setProcessChannelMode(QProcess::MergedChannels);
    m_weston.start(u"weston"_s, {u"--backend=headless-backend.so"_s, u"--socket=wayland-weston"_s, u"--no-config"_s,
                                 u"--shell=desktop-shell.so"_s});
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && m_weston.state() != QProcess::NotRunning) {
        if (QFileInfo::exists(socket)) {
            QLocalSocket probe;
            probe.connectToServer(socket);
            // The file's existence does not prove that weston is listening, so a real connection
            // decides.
            if (probe.waitForConnected(500)) {
                m_socket = socket;
                return;
            }
        }
        m_weston.waitForReadyRead(50);
    }
    m_failure = u"weston did not come up: "_s + QString::fromLocal8Bit(m_weston.readAll().right(2000));
}

WestonSession::~WestonSession()
{
    if (m_weston.state() == QProcess::NotRunning)
        return;
    // Asks politely for 3 s before killing.
    m_weston.terminate();
    if (!m_weston.waitForFinished(3000)) {
        m_weston.kill();
        m_weston.waitForFinished(2000);
    }
}
