#pragma once

#include <xcb/xcb.h>

#include <QList>
#include <QProcess>
#include <QStringList>

// A running quilby_test_window: real top-level windows of another process.
class FixtureWindow final
{
public:
    // Starts the program with these arguments and waits until its windows are mapped.
    explicit FixtureWindow(const QStringList& arguments);
    ~FixtureWindow();
    Q_DISABLE_COPY_MOVE(FixtureWindow)

    // Where the fixture program is.
    [[nodiscard]] static QString programPath();

    [[nodiscard]] bool isReady() const { return !m_windows.isEmpty(); }
    [[nodiscard]] const QList<xcb_window_t>& windows() const { return m_windows; }
    [[nodiscard]] xcb_window_t window() const { return m_windows.value(0); }
    [[nodiscard]] qint64 processID() const { return m_process.processId(); }
    [[nodiscard]] bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    void send(const QByteArray& command);
    // The lines it printed so far.
    [[nodiscard]] QStringList output();

private:
    QProcess m_process;
    QStringList m_lines;
    QList<xcb_window_t> m_windows;
};
