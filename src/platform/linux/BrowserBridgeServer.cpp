#include "platform/linux/BrowserBridgeServer.h"

#include <algorithm>

#include <QFile>
#include <QSet>

#include "FrameDecoder.h"
#include "platform/linux/LocalConnection.h"

using namespace Qt::StringLiterals;

namespace {

// Browsers start their hosts directly; a wrapper script or two may stand in between.
constexpr int maxProcessesBetween = 4;

// Processes that only pass a start on: a shell running a wrapper script, a sandbox's
// launcher. The first ancestor of a host that is none of these is its browser.
const QSet<QByteArray> wrapperNames{"sh", "bash", "dash", "zsh", "fish", "env", "bwrap", "flatpak-spawn", "snap"};

QByteArray processName(qint64 processID)
{
    QFile comm(u"/proc/"_s + QString::number(processID) + u"/comm"_s);
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return comm.readLine(64).trimmed();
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
    LocalConnection* socket = nullptr;
    FrameDecoder decoder;
    // The browser process that started the host: its nearest ancestor that is not a
    // wrapper. A browser started by another browser keeps its tabs to itself.
    std::optional<qint64> browser;
    std::optional<BridgeProtocol::TabReport> latest;
    quint64 reportNumber = 0;
};

BrowserBridgeServer::BrowserBridgeServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &PrivateLocalServer::peerConnected, this, &BrowserBridgeServer::accept);
}

BrowserBridgeServer::~BrowserBridgeServer()
{
    // The sockets die with m_server, after m_hosts: what they say on the way out is not for us.
    for (const auto& host : m_hosts)
        host->socket->disconnect(this);
}

bool BrowserBridgeServer::listen(const QString& socketPath)
{
    return m_server.listen(socketPath);
}

std::optional<BridgeProtocol::TabReport> BrowserBridgeServer::latestReport(qint64 browserProcessID) const
{
    if (browserProcessID <= 0)
        return std::nullopt;
    const Host* newest = nullptr;
    for (const auto& host : m_hosts) {
        if (host->latest && host->browser == browserProcessID && (!newest || host->reportNumber > newest->reportNumber))
            newest = host.get();
    }
    return newest ? newest->latest : std::nullopt;
}

void BrowserBridgeServer::accept(LocalConnection* socket, qint64 processID)
{
    auto host = std::make_unique<Host>();
    host->socket = socket;
    std::optional<qint64> process = parentProcessID(processID);
    for (int step = 0; process && *process > 1 && step < maxProcessesBetween; ++step) {
        if (!wrapperNames.contains(processName(*process))) {
            host->browser = process;
            break;
        }
        process = parentProcessID(*process);
    }
    Host& added = *host;
    m_hosts.push_back(std::move(host));
    connect(socket, &LocalConnection::readyRead, this, [this, &added] { read(added); });
    connect(socket, &LocalConnection::disconnected, this, [this, socket] { forget(socket); });
    Q_EMIT connectedHostCountChanged(connectedHostCount());
    read(added);
}

void BrowserBridgeServer::read(Host& host)
{
    host.decoder.append(host.socket->readAll());
    QList<QByteArray> payloads;
    while (auto item = host.decoder.next()) {
        if (auto* payload = std::get_if<QByteArray>(&*item))
            payloads.append(std::move(*payload));
    }
    // Only the newest report counts, so a burst read at once is parsed from its end: the
    // first report that parses is the one kept.
    for (auto it = payloads.crbegin(); it != payloads.crend(); ++it) {
        const auto parsed = BridgeProtocol::parseTabReport(*it);
        if (const auto* report = std::get_if<BridgeProtocol::TabReport>(&parsed)) {
            host.latest = *report;
            host.reportNumber = ++m_reportCount;
            Q_EMIT tabReported();
            return;
        }
    }
}

void BrowserBridgeServer::forget(LocalConnection* socket)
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
