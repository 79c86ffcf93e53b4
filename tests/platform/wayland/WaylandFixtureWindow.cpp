/*
 * Runs the test window program as a child and converses with it in lines of text: commands go to
 * its standard input, and said() gathers its replies from standard output.
 */
#include "WaylandFixtureWindow.h"

#include <QDeadlineTimer>

#include "SwaySession.h"

using namespace Qt::StringLiterals;

WaylandFixtureWindow::WaylandFixtureWindow(const SwaySession& sway, const QString& appID, const QString& title)
    : WaylandFixtureWindow(sway.waylandSocket(), appID, title)
{}

WaylandFixtureWindow::WaylandFixtureWindow(const QString& waylandSocket, const QString& appID, const QString& title)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"WAYLAND_DISPLAY"_s, waylandSocket);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
    environment.remove(u"DISPLAY"_s);
    m_process.setProcessEnvironment(environment);
    // Errors go to the test's own output, which keeps them out of the lines said() reads.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(QUILBY_WAYLAND_TEST_WINDOW), {u"--app-id"_s, appID, u"--title"_s, title});
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && isRunning() && !said(u"ready"_s))
        m_process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 100)));
    // Looks once more, since the line may have arrived as the loop ended.
    m_ready = said(u"ready"_s);
}

WaylandFixtureWindow::~WaylandFixtureWindow()
{
    // Closing its input ends the program the normal way.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished(1000);
}

// Takes in complete lines; a partial one stays buffered until its newline comes. Lines are kept,
// so an earlier reply still matches a later question.
bool WaylandFixtureWindow::said(const QString& line)
{
    while (m_process.canReadLine())
        m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
    return m_lines.contains(line);
}

void WaylandFixtureWindow::send(const QByteArray& command)
{
    m_process.write(command + '\n');
    m_process.waitForBytesWritten(1000);
}
