#include "PrivateLocalServer.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

using namespace Qt::StringLiterals;

namespace {

QString systemError(const QString& what, int error)
{
    return what + u": "_s + QString::fromLocal8Bit(std::strerror(error));
}

// Creates the folder with mode 0700, or checks that an existing one is a real folder of
// this user that nobody else can open.
bool makePrivateFolder(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *error = systemError(u"Cannot create "_s + path, errno);
        return false;
    }
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0) {
        *error = systemError(u"Cannot read "_s + path, errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        *error = path + u" is not a folder of this user"_s;
        return false;
    }
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
        *error = systemError(u"Cannot make "_s + path + u" private"_s, errno);
        return false;
    }
    return true;
}

} // namespace

PrivateLocalServer::PrivateLocalServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, &PrivateLocalServer::accept);
}

bool PrivateLocalServer::listen(const QString& socketPath)
{
    if (!makePrivateFolder(QFileInfo(socketPath).absolutePath(), &m_errorString))
        return false;
    // Listening replaces whatever is at the path, so first make sure nothing answers there.
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.state() == QLocalSocket::ConnectedState || probe.waitForConnected(500)) {
        m_errorString = u"Another Quilby is already listening at "_s + socketPath;
        return false;
    }
    QLocalServer::removeServer(socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(socketPath))
        return true;
    m_errorString = m_server.errorString();
    return false;
}

void PrivateLocalServer::accept()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        ucred peer = {};
        socklen_t length = sizeof(peer);
        if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            peer.uid != ::geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Q_EMIT peerConnected(socket, qint64(peer.pid));
    }
}
