#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// A request is a short word; anything longer is not one of ours.
constexpr qint64 maxRequestBytes = 64;

} // namespace

QString SingleInstance::defaultSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u"/quilby/instance"_s;
}

SingleInstance::SingleInstance(std::function<QByteArray()> statusProvider, QObject* parent)
    : QObject(parent), m_statusProvider(std::move(statusProvider))
{
    connect(&m_server, &PrivateLocalServer::peerConnected, this,
            [this](QLocalSocket* socket, qint64 /*processID*/) { serve(socket); });
}

bool SingleInstance::listen(const QString& socketPath)
{
    return m_server.listen(socketPath);
}

void SingleInstance::serve(QLocalSocket* socket)
{
    const auto answer = [socket](const QByteArray& line) {
        // Closing with unread input would reset the connection and lose the answer.
        socket->readAll();
        socket->write(line + '\n');
        socket->disconnectFromServer();
    };
    const auto handle = [this, socket, answer] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > maxRequestBytes) {
                socket->disconnect(this);
                answer("error: request too long");
            }
            return;
        }
        const QByteArray line = socket->readLine(maxRequestBytes + 1);
        socket->disconnect(this);
        const QByteArray request = line.trimmed();
        if (!line.endsWith('\n')) {
            answer("error: request too long");
        } else if (request == showRequest) {
            answer("ok");
            Q_EMIT showRequested();
        } else if (request == statusRequest) {
            answer(m_statusProvider());
        } else {
            answer("error: unknown request");
        }
    };
    connect(socket, &QLocalSocket::readyRead, this, handle);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    handle();
}

std::optional<QByteArray> SingleInstance::request(QByteArrayView request, int timeoutMs, const QString& socketPath)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return std::nullopt;
    socket.write(request.toByteArray() + '\n');
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) {
        return std::nullopt;
    }
    while (!socket.canReadLine()) {
        if (socket.state() != QLocalSocket::ConnectedState || !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    if (!socket.canReadLine()) {
        return std::nullopt;
    }
    return socket.readLine().trimmed();
}
