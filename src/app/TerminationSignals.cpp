#include "app/TerminationSignals.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

constexpr std::array watchedSignals{SIGTERM, SIGINT, SIGHUP};

// Where the handler writes; a plain int is all a signal handler may safely touch.
volatile sig_atomic_t pipeForHandler = -1;

void handleSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    if (pipeForHandler >= 0) {
        // Nothing can be done about a full pipe here; one byte waiting is enough anyway.
        [[maybe_unused]] const ssize_t written = ::write(pipeForHandler, &number, 1);
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    Q_ASSERT(pipeForHandler < 0);
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        qWarning("Quilby: cannot watch for termination signals: %s", std::strerror(errno));
        return;
    }
    m_readFd = fds[0];
    m_writeFd = fds[1];
    pipeForHandler = m_writeFd;
    m_notifier = new QSocketNotifier(qintptr(m_readFd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);

    struct sigaction action = {};
    action.sa_handler = &handleSignal;
    sigemptyset(&action.sa_mask);
    // A second signal of the same kind finds the default action back: it ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signalNumber : watchedSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    restoreDefaults();
    pipeForHandler = -1;
    delete m_notifier;
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_writeFd >= 0)
        ::close(m_writeFd);
}

void TerminationSignals::restoreDefaults()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : watchedSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

void TerminationSignals::readPipe()
{
    unsigned char number = 0;
    while (::read(m_readFd, &number, 1) == 1) {
        // Quitting has begun: whatever comes next ends the process straight away.
        restoreDefaults();
        Q_EMIT received(int(number));
    }
}
