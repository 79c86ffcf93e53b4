/*
 * Runs the fixture program as a child process and talks to it in lines: commands go to its
 * standard input, and what it prints is gathered in one growing list. The constructor finds the
 * window ids in that list, and the destructor ends the process.
 */
#include "FixtureWindow.h"

#include <QDeadlineTimer>

using namespace Qt::StringLiterals;

FixtureWindow::FixtureWindow(const QStringList& arguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(programPath(), arguments);
    const QDeadlineTimer deadline(5000);
    while (m_windows.isEmpty() && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(int(deadline.remainingTime()));
        for (const QString& line : output()) {
            // "ready 12 34" is cut after its first six characters and split into the ids 12 and
            // 34.
            if (!line.startsWith(u"ready "_s))
                continue;
            for (const QString& id : line.mid(6).split(u' '))
                m_windows.append(id.toUInt());
        }
    }
}

QString FixtureWindow::programPath()
{
    return QString::fromLocal8Bit(QUILBY_TEST_WINDOW);
}

FixtureWindow::~FixtureWindow()
{
    // Closing its input ends the program the normal way.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(2000))
        m_process.kill();
    m_process.waitForFinished(1000);
}

void FixtureWindow::send(const QByteArray& command)
{
    m_process.write(command + '\n');
    m_process.waitForBytesWritten(1000);
}

QStringList FixtureWindow::output()
{
    // A line that has only half arrived stays in the process's buffer for the next call.
    while (m_process.canReadLine())
        m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
    return m_lines;
}
