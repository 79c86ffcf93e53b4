#pragma once

#include <QProcess>
#include <QStringList>

class SwaySession;

// A running quilby_wayland_test_window on a compositor of ours: a real toplevel of another
// process.
class WaylandFixtureWindow final
{
public:
    // Starts the program on sway's socket and waits (bounded) until its window is shown.
    WaylandFixtureWindow(const SwaySession& sway, const QString& appID,
                         const QString& title = QStringLiteral("Fixture"));
    // The same on the compositor of this absolute socket path.
    WaylandFixtureWindow(const QString& waylandSocket, const QString& appID,
                         const QString& title = QStringLiteral("Fixture"));
    ~WaylandFixtureWindow();
    Q_DISABLE_COPY_MOVE(WaylandFixtureWindow)

    [[nodiscard]] bool isReady() const { return m_ready; }
    [[nodiscard]] bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    [[nodiscard]] qint64 processID() const { return m_process.processId(); }
    // Whether it printed this line so far.
    [[nodiscard]] bool said(const QString& line);
    void send(const QByteArray& command);

private:
    QProcess m_process;
    QStringList m_lines;
    bool m_ready = false;
};
