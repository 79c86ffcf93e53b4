/*
 * Serves one-line requests over a local socket and, in request(), plays the client's side of the
 * same exchange. On the serving side a peer is held in m_peers with its timeout from being
 * accepted until it is answered, dropped or disconnected. Only a socket in that map is read, so a
 * peer gets at most one answer.
 */
#include "app/SingleInstance.h"

#include <cerrno>

#include <QDeadlineTimer>

#include "RuntimeFolder.h"
#include "platform/linux/LocalConnection.h"

using namespace Qt::StringLiterals;

QString SingleInstance::defaultSocketPath()
{
    return RuntimeFolder::locate().path + u"/instance"_s;
}

SingleInstance::SingleInstance(Scheduler& scheduler, Handler handler, QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_handler(std::move(handler))
{
    connect(&m_server, &PrivateLocalServer::peerConnected, this,
            [this](LocalConnection* socket, qint64 /*processID*/) { accept(socket); });
}

SingleInstance::~SingleInstance()
{
    // The timeouts and the socket signals call back into this object, so both are cut before its
    // members go.
    for (auto it = m_peers.begin(); it != m_peers.end(); ++it) {
        it.value().cancel();
        it.key()->disconnect(this);
    }
}

bool SingleInstance::listen(const QString& socketPath)
{
    return m_server.listen(socketPath);
}

void SingleInstance::accept(LocalConnection* socket)
{
    // The socket is its own context here, so this deletion survives the disconnect(this) in
    // answer().
    connect(socket, &LocalConnection::disconnected, socket, &QObject::deleteLater);
    if (m_peers.size() >= maxPeers) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    const TaskHandle timeout =
        m_scheduler.after(idleTimeout, [this, socket] { drop(socket, "no whole request in time"); });
    m_peers.insert(socket, timeout);
    connect(socket, &LocalConnection::readyRead, this, [this, socket] { read(socket); });
    connect(socket, &LocalConnection::disconnected, this, [this, socket] {
        if (auto it = m_peers.find(socket); it != m_peers.end()) {
            it->cancel();
            m_peers.erase(it);
        }
    });
    // Bytes may have arrived before readyRead was connected, and no signal would announce them.
    read(socket);
}

void SingleInstance::read(LocalConnection* socket)
{
    if (!m_peers.contains(socket))
        return;
    if (!socket->canReadLine()) {
        // Exactly 65536 bytes may still be a full line waiting for its break; one more cannot be.
        if (socket->bytesAvailable() > maxRequestBytes)
            answer(socket, "error: request too long");
        return;
    }
    const QByteArray line = socket->readLine(maxRequestBytes + 2);
    // An overlong line that arrives together with its break gets past the check above, so the
    // length is tested again: 65537 bytes with the break is the most that passes.
    if (!line.endsWith('\n') || line.size() - 1 > maxRequestBytes) {
        answer(socket, "error: request too long");
        return;
    }
    answer(socket, m_handler(line.chopped(1)));
}

void SingleInstance::answer(LocalConnection* socket, const QByteArray& line)
{
    if (auto it = m_peers.find(socket); it != m_peers.end()) {
        it->cancel();
        m_peers.erase(it);
    }
    socket->disconnect(this);
    if (line.startsWith("error: request too long"))
        qWarning("Quilby: refused a request longer than %lld bytes on the instance socket", qlonglong(maxRequestBytes));
    // Closing with unread input would reset the connection and lose the answer.
    socket->readAll();
    socket->write(line + '\n');
    socket->closeAfterWriting();
}

void SingleInstance::drop(LocalConnection* socket, const char* why)
{
    m_peers.remove(socket);
    qWarning("Quilby: dropped a peer of the instance socket: %s", why);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

SingleInstance::Reply SingleInstance::request(QByteArrayView request, int timeoutMs, const QString& socketPath)
{
    // One deadline covers both waits, so a slow write leaves less time for the answer.
    const QDeadlineTimer deadline(timeoutMs);
    const std::unique_ptr<LocalConnection> socket = LocalConnection::connectTo(socketPath);
    // A full backlog makes connecting fail with EAGAIN: something listens but is busy, unlike when
    // nobody is there.
    if (!socket)
        return {errno == EAGAIN ? Reply::Outcome::noAnswer : Reply::Outcome::notRunning, {}};
    socket->write(request.toByteArray() + '\n');
    if (!socket->waitForWritten(deadline))
        return {Reply::Outcome::noAnswer, {}};
    while (!socket->canReadLine() && socket->waitForReadyRead(deadline)) {
    }
    if (!socket->canReadLine())
        return {Reply::Outcome::noAnswer, {}};
    QByteArray line = socket->readLine(socket->bytesAvailable());
    line.chop(1);
    return {Reply::Outcome::answered, line};
}
