#include "BrowserBridgeServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

#include "FrameDecoder.h"

using namespace Qt::StringLiterals;

namespace {

// Browsers start their hosts directly; a wrapper script or two may stand in between.
constexpr int maxProcessesBetween = 4;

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

std::optional<qint64> parentProcessID(qint64 processID)
{
    QFile stat(u"/proc/"_s + QString::number(processID) + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, so read after the last ')'.
    const QByteArray line = stat.readLine(4096);
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(nameEnd + 1).simplified().split(' ');
    bool ok = false;
    const qint64 parent = fields.size() >= 2 ? fields.at(1).toLongLong(&ok) : 0;
    return ok ? std::optional{parent} : std::nullopt;
}

} // namespace

struct BrowserBridgeServer::Host
{
    QLocalSocket* socket = nullptr;
    FrameDecoder decoder;
    // The host's parent first, then its parent, and so on.
    QList<qint64> ancestors;
    std::optional<BridgeProtocol::TabReport> latest;
    quint64 reportNumber = 0;
};

BrowserBridgeServer::BrowserBridgeServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, &BrowserBridgeServer::accept);
}

BrowserBridgeServer::~BrowserBridgeServer()
{
    // The sockets die with m_server, after m_hosts: what they say on the way out is not for us.
    for (const auto& host : m_hosts)
        host->socket->disconnect(this);
}

bool BrowserBridgeServer::listen(const QString& socketPath)
{
    if (!makePrivateFolder(QFileInfo(socketPath).absolutePath(), &m_errorString))
        return false;
    // Listening replaces whatever is at the path, so first make sure no Quilby answers there.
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

std::optional<BridgeProtocol::TabReport> BrowserBridgeServer::latestReport(qint64 browserProcessID) const
{
    if (browserProcessID <= 0)
        return std::nullopt;
    const Host* newest = nullptr;
    for (const auto& host : m_hosts) {
        if (host->latest && host->ancestors.contains(browserProcessID) &&
            (!newest || host->reportNumber > newest->reportNumber))
            newest = host.get();
    }
    return newest ? newest->latest : std::nullopt;
}

void BrowserBridgeServer::accept()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // The folder already keeps other users out; the kernel's word on the peer makes sure.
        ucred peer = {};
        socklen_t length = sizeof(peer);
        if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            peer.uid != ::geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto host = std::make_unique<Host>();
        host->socket = socket;
        for (std::optional<qint64> process = parentProcessID(peer.pid);
             process && *process > 1 && host->ancestors.size() < maxProcessesBetween;
             process = parentProcessID(*process))
            host->ancestors << *process;
        Host& added = *host;
        m_hosts.push_back(std::move(host));
        connect(socket, &QLocalSocket::readyRead, this, [this, &added] { read(added); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { forget(socket); });
        Q_EMIT connectedHostCountChanged(connectedHostCount());
        read(added);
    }
}

void BrowserBridgeServer::read(Host& host)
{
    host.decoder.append(host.socket->readAll());
    bool reported = false;
    while (const auto item = host.decoder.next()) {
        const auto* payload = std::get_if<QByteArray>(&*item);
        if (!payload)
            continue;
        const auto parsed = BridgeProtocol::parseTabReport(*payload);
        if (const auto* report = std::get_if<BridgeProtocol::TabReport>(&parsed)) {
            host.latest = *report;
            host.reportNumber = ++m_reportCount;
            reported = true;
        }
    }
    if (reported)
        Q_EMIT tabReported();
}

void BrowserBridgeServer::forget(QLocalSocket* socket)
{
    const auto it =
        std::find_if(m_hosts.begin(), m_hosts.end(), [socket](const auto& host) { return host->socket == socket; });
    if (it == m_hosts.end())
        return;
    m_hosts.erase(it);
    // Nothing queued for this socket may reach the host record just erased.
    socket->disconnect(this);
    socket->deleteLater();
    Q_EMIT connectedHostCountChanged(connectedHostCount());
}
