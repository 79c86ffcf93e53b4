#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl+C in a terminal) into a signal
// on the main thread, so Quilby quits through its normal teardown: the sockets removed,
// the AI tools stopped, the history and the settings written. The handler only writes
// the signal's number into a pipe; everything else happens when the event loop reads it.
// A second signal while quitting ends the process at once, as if nothing were installed.
//
// One at a time: signal handlers belong to the whole process.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    // Puts the default handling back.
    ~TerminationSignals() override;
    Q_DISABLE_COPY_MOVE(TerminationSignals)

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();
    static void restoreDefaults();

    int m_readFd = -1;
    int m_writeFd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
