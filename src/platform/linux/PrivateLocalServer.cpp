#include "platform/linux/PrivateLocalServer.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include "core/PrivateFolder.h"
#include "platform/linux/LocalConnection.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// After running out of descriptors, the server looks again this often, then less often.
constexpr auto firstRetry = 100ms;
constexpr auto longestRetry = 2s;

QString systemError(const QString& what, int error)
{
    return what + u": "_s + QString::fromLocal8Bit(std::strerror(error));
}

// Errors of accept() that say the process or the system is out of something for now;
// the connection waits in the queue until there is room again.
bool isShortage(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// Errors of accept() that concern only the one connection, already gone.
bool isPeerGone(int error)
{
    return error == ECONNABORTED || error == EPROTO || error == EPERM || error == EINTR;
}

} // namespace

PrivateLocalServer::PrivateLocalServer(QObject* parent) : QObject(parent), m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &PrivateLocalServer::retry);
}

PrivateLocalServer::~PrivateLocalServer()
{
    close();
}

bool PrivateLocalServer::listen(const QString& socketPath)
{
    close();
    if (const std::optional<QString> unfit = PrivateFolder::ensure(QFileInfo(socketPath).absolutePath())) {
        m_errorString = *unfit;
        return false;
    }
    // Listening replaces whatever is at the path, so first make sure nothing answers there.
    // A listener whose queue is full is there all the same.
    if (LocalConnection::connectTo(socketPath) || errno == EAGAIN) {
        m_errorString = u"Another Quilby is already listening at "_s + socketPath;
        return false;
    }
    m_path = socketPath;
    if (openSocket())
        return true;
    m_path.clear();
    return false;
}

bool PrivateLocalServer::openSocket()
{
    sockaddr_un address;
    if (!LocalConnection::toAddress(m_path, address)) {
        m_errorString = m_path + u" is too long a path for a socket address"_s;
        return false;
    }
    const QByteArray native = QFile::encodeName(m_path);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        m_errorString = systemError(u"Cannot create a socket"_s, errno);
        return false;
    }
    ::unlink(native.constData());
    // The folder is private already; the socket is made so as well, in case it is moved.
    const mode_t previousMask = ::umask(0177);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    const int bindError = errno;
    ::umask(previousMask);
    if (!bound || ::listen(fd, SOMAXCONN) != 0) {
        m_errorString = systemError(u"Cannot listen at "_s + m_path, bound ? errno : bindError);
        ::close(fd);
        return false;
    }
    struct stat info = {};
    m_inode = ::stat(native.constData(), &info) == 0 ? info.st_ino : 0;
    m_fd = fd;
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PrivateLocalServer::accept);
    m_retryDelay = firstRetry;
    return true;
}

void PrivateLocalServer::closeSocket()
{
    m_retry->stop();
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void PrivateLocalServer::close()
{
    closeSocket();
    if (m_path.isEmpty())
        return;
    // Only our own socket is removed, never one a later Quilby put at the same path.
    const QByteArray native = QFile::encodeName(m_path);
    struct stat info = {};
    if (::lstat(native.constData(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_ino == m_inode)
        ::unlink(native.constData());
    m_path.clear();
}

void PrivateLocalServer::accept()
{
    while (m_fd >= 0) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return;
            if (isPeerGone(error))
                continue;
            if (isShortage(error)) {
                // The listening socket stays, so nobody mistakes Quilby for gone; the
                // waiting connection is taken once descriptors are free again.
                if (!m_toldShortage)
                    qWarning("Quilby: %s: %s; waiting for room", qPrintable(m_path), std::strerror(error));
                m_toldShortage = true;
                m_notifier->setEnabled(false);
                m_retry->start(m_retryDelay);
                m_retryDelay = std::min<std::chrono::milliseconds>(m_retryDelay * 2, longestRetry);
                return;
            }
            // The listening socket itself is broken: a new one takes its place.
            qWarning("Quilby: %s stopped accepting (%s); listening again", qPrintable(m_path), std::strerror(error));
            reopen();
            return;
        }
        m_toldShortage = false;
        m_retryDelay = firstRetry;
        ucred peer = {};
        socklen_t length = sizeof(peer);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        Q_EMIT peerConnected(new LocalConnection(fd, this), qint64(peer.pid));
    }
}

void PrivateLocalServer::retry()
{
    if (!m_notifier)
        return;
    m_notifier->setEnabled(true);
    accept();
}

void PrivateLocalServer::reopen()
{
    closeSocket();
    if (openSocket())
        return;
    // Perhaps out of descriptors for the new socket too: try again a little later.
    qWarning("Quilby: %s: %s", qPrintable(m_path), qPrintable(m_errorString));
    QTimer::singleShot(m_retryDelay, this, [this] {
        if (m_fd < 0 && !m_path.isEmpty())
            reopen();
    });
    m_retryDelay = std::min<std::chrono::milliseconds>(m_retryDelay * 2, longestRetry);
}
