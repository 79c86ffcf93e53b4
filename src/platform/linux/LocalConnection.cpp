/*
 * Moves bytes between a non-blocking socket and two buffers. onReadable() appends what arrives to
 * m_input, from which readLine() and readAll() take; write() appends to m_output and sends at
 * once, leaving any rest to onWritable(). The notifiers drive both handlers from the event loop,
 * and the wait functions call the same handlers after poll(). An m_fd of -1 marks a closed
 * connection, which both handlers check for first.
 */
#include "platform/linux/LocalConnection.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>

#include <poll.h>

namespace {

// Read at most readsPerTurn chunks per turn of the event loop, so that a peer sending
// without pause cannot keep the loop from everything else.
constexpr std::size_t readChunk = 16 * 1024;
// With readChunk this caps one turn at 16 times 16 KiB, or 256 KiB; the notifier fires again for
// what is left.
constexpr int readsPerTurn = 16;

// Waits until fd is ready for events or the deadline passes; false when it passed.
bool waitFor(int fd, short events, QDeadlineTimer deadline)
{
    pollfd watched{fd, events, 0};
    for (;;) {
        // Worked out anew on each pass, so signals that interrupt poll() do not lengthen the wait.
        // A deadline that never expires gives -1, which poll() takes as no limit.
        const qint64 remaining = deadline.remainingTime();
        const int result = ::poll(&watched, 1, remaining < 0 ? -1 : int(std::min<qint64>(remaining, 1 << 30)));
        if (result > 0)
            return true;
        if (result == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

LocalConnection::LocalConnection(int fd, QObject* parent)
    : QObject(parent), m_fd(fd), m_readNotifier(new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this)),
      m_writeNotifier(new QSocketNotifier(qintptr(fd), QSocketNotifier::Write, this))
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // An idle socket can usually take data, so an enabled write notifier would keep waking the
    // loop for nothing. It is switched on only while m_output holds something.
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &LocalConnection::onReadable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &LocalConnection::onWritable);
}

LocalConnection::~LocalConnection()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LocalConnection::toAddress(const QString& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // One byte of sun_path is kept for the closing zero, which the clearing above supplies: of 108
    // bytes, 107 are left for the path.
    if (native.isEmpty() || native.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    return true;
}

std::unique_ptr<LocalConnection> LocalConnection::connectTo(const QString& path)
{
    sockaddr_un address;
    if (!toAddress(path, address)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return nullptr;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // close() may change errno, from which the caller learns the reason.
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    return std::make_unique<LocalConnection>(fd);
}

QByteArray LocalConnection::readLine(qsizetype maxSize)
{
    const qsizetype end = m_input.indexOf('\n');
    // With "ab\ncd" held and maxSize 10, end is 2 and three bytes go out, leaving "cd"; with
    // maxSize 2 only "ab" goes and the line break stays for the next call.
    const qsizetype size = std::min(end < 0 ? m_input.size() : end + 1, maxSize);
    QByteArray line = m_input.left(size);
    m_input.remove(0, size);
    return line;
}

QByteArray LocalConnection::readAll()
{
    return std::exchange(m_input, {});
}

void LocalConnection::write(const QByteArray& data)
{
    if (m_fd < 0 || data.isEmpty())
        return;
    m_output += data;
    if (!sendQueued()) {
        // Told from the event loop, as a read would: the caller is still in the middle of
        // its own work with this connection.
        QMetaObject::invokeMethod(this, &LocalConnection::close, Qt::QueuedConnection);
        return;
    }
    m_writeNotifier->setEnabled(!m_output.isEmpty());
}

void LocalConnection::closeAfterWriting()
{
    if (m_fd < 0)
        return;
    if (m_output.isEmpty()) {
        close();
        return;
    }
    m_closeWhenSent = true;
}

void LocalConnection::abort()
{
    m_output.clear();
    close();
}

bool LocalConnection::waitForWritten(QDeadlineTimer deadline)
{
    while (m_fd >= 0 && !m_output.isEmpty()) {
        if (!waitFor(m_fd, POLLOUT, deadline))
            return false;
        onWritable();
    }
    return m_output.isEmpty();
}

bool LocalConnection::waitForReadyRead(QDeadlineTimer deadline)
{
    while (m_fd >= 0) {
        if (!waitFor(m_fd, POLLIN, deadline))
            return false;
        const qsizetype before = m_input.size();
        onReadable();
        if (m_input.size() > before)
            return true;
    }
    return false;
}

LocalConnection::Read LocalConnection::readAvailable()
{
    Read outcome = Read::nothing;
    char chunk[readChunk];
    for (int turn = 0; turn < readsPerTurn; ++turn) {
        const ssize_t count = ::read(m_fd, chunk, readChunk);
        const int error = errno;
        if (count > 0) {
            m_input.append(chunk, count);
            outcome = Read::input;
            continue;
        }
        if (count < 0 && error == EINTR)
            continue;
        if (count < 0 && (error == EAGAIN || error == EWOULDBLOCK))
            return outcome;
        // A count of 0 is the peer's hang-up. Input read earlier in this turn is in m_input
        // already, so onReadable() still announces it.
        return Read::closed;
    }
    return outcome;
}

bool LocalConnection::sendQueued()
{
    while (!m_output.isEmpty()) {
        // MSG_NOSIGNAL turns a write to a vanished peer into an EPIPE error instead of a SIGPIPE,
        // which by default ends the process.
        const ssize_t sent = ::send(m_fd, m_output.constData(), std::size_t(m_output.size()), MSG_NOSIGNAL);
        if (sent >= 0) {
            m_output.remove(0, sent);
            continue;
        }
        if (errno == EINTR)
            continue;
        // A full socket buffer is no failure: the unsent rest stays queued in order.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;
}

void LocalConnection::onReadable()
{
    if (m_fd < 0)
        return;
    const Read outcome = readAvailable();
    // What came before the end is told first, as it was sent.
    if (outcome == Read::input || (outcome == Read::closed && !m_input.isEmpty()))
        Q_EMIT readyRead();
    if (outcome == Read::closed)
        close();
}

void LocalConnection::onWritable()
{
    if (m_fd < 0)
        return;
    if (!sendQueued()) {
        close();
        return;
    }
    m_writeNotifier->setEnabled(!m_output.isEmpty());
    if (m_output.isEmpty() && m_closeWhenSent)
        close();
}

void LocalConnection::close()
{
    if (m_fd < 0)
        return;
    // The notifiers go before the descriptor, whose number the system may hand out again at once.
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    ::close(m_fd);
    // Set before the signal, so a slot that calls back in finds the connection closed and
    // disconnected() is not sent twice.
    m_fd = -1;
    Q_EMIT disconnected();
}
