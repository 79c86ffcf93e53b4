/*
 * Runs Xvfb and, on request, a window manager as child processes, waiting at most about ten
 * seconds for each to report on its standard output. The display name goes into DISPLAY, which
 * programs started later inherit, so the window manager can only be started once the constructor
 * has set it.
 */
#include "PrivateXServer.h"

#include <QDeadlineTimer>

using namespace Qt::StringLiterals;

PrivateXServer::PrivateXServer(QSize screen) : m_previousDisplay(qgetenv("DISPLAY"))
{
    // Xvfb picks a free display itself and names it on the descriptor given.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-noreset"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s,
                               u"%1x%2x24"_s.arg(screen.width()).arg(screen.height())});
    const QDeadlineTimer deadline(10000);
    QByteArray number;
    // The number can come in pieces, and only the newline shows that it is complete: "1" may be
    // the start of "12".
    while (!number.endsWith('\n') && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning) {
        m_server.waitForReadyRead(int(deadline.remainingTime()));
        number += m_server.readAllStandardOutput();
    }
    if (!number.endsWith('\n'))
        return;
    // "12" and its newline become ":12".
    m_display = ':' + number.trimmed();
    qputenv("DISPLAY", m_display);
}

PrivateXServer::~PrivateXServer()
{
    stop();
    qputenv("DISPLAY", m_previousDisplay);
}

bool PrivateXServer::startWindowManager(const QStringList& arguments)
{
    m_windowManager.start(QStringLiteral(QUILBY_TEST_WM), arguments);
    const QDeadlineTimer deadline(10000);
    QByteArray said;
    while (!said.contains("ready") && !deadline.hasExpired() && m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.waitForReadyRead(int(deadline.remainingTime()));
        said += m_windowManager.readAllStandardOutput();
    }
    return said.contains("ready");
}

void PrivateXServer::stop()
{
    // The window manager is ended first, while the server it is connected to still runs.
    for (QProcess* process : {&m_windowManager, &m_server}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished(1000);
    }
}
