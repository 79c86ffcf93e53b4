#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QStringList>

// An X server of the test's own, with or without a window manager, for what the shared
// display and its openbox cannot show: desktops with less than full EWMH. It never resets
// when a client leaves, and it is stopped with the test.
class PrivateXServer final
{
public:
    // Starts Xvfb on a free display with one screen of this size and makes it $DISPLAY
    // for this process and the programs it starts.
    explicit PrivateXServer(QSize screen = QSize(1280, 800));
    ~PrivateXServer();
    Q_DISABLE_COPY_MOVE(PrivateXServer)

    [[nodiscard]] bool isRunning() const { return !m_display.isEmpty(); }
    [[nodiscard]] const QByteArray& display() const { return m_display; }

    // Starts quilby_test_wm with these arguments and waits until it manages the screen.
    [[nodiscard]] bool startWindowManager(const QStringList& arguments);
    // Ends the X server, as a crash or a log-out would.
    void stop();

private:
    QProcess m_server;
    QProcess m_windowManager;
    QByteArray m_display;
    QByteArray m_previousDisplay;
};
