/*
 * Serves canned HTTP answers from the event loop. Each accepted socket gathers bytes until its
 * header block is complete, then answer() acts on the mode set at that moment. Mode and streamed
 * total are shared by all connections, so choose the answer before the request arrives.
 */
#include "FeedServer.h"

#include <memory>

#include <QHostAddress>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace {

// Far past any limit of the checker; keeps a broken checker from filling memory.
constexpr qint64 endlessStreamCap = 16 * 1024 * 1024;
constexpr qint64 streamChunkBytes = 16 * 1024;

} // namespace

FeedServer::FeedServer()
{
    // No port is given, so the system picks a free one; feedUrl() reads it back.
    if (!m_server.listen(QHostAddress::LocalHost))
        qFatal("FeedServer: cannot listen on 127.0.0.1: %s", qPrintable(m_server.errorString()));
    connect(&m_server, &QTcpServer::newConnection, this, &FeedServer::accept);
}

QUrl FeedServer::feedUrl() const
{
    return QUrl(u"http://127.0.0.1:%1/version.json"_s.arg(m_server.serverPort()));
}

void FeedServer::respond(int statusCode, const QByteArray& body)
{
    m_mode = Mode::respond;
    m_statusCode = statusCode;
    m_body = body;
}

void FeedServer::stayQuiet()
{
    m_mode = Mode::quiet;
}

void FeedServer::streamEndlessly()
{
    m_mode = Mode::endless;
}

void FeedServer::accept()
{
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_openConnections;
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --m_openConnections;
            socket->deleteLater();
        });
        // Headers can arrive in pieces; the lambda's shared pointer keeps this socket's buffer
        // between reads.
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
            *received += socket->readAll();
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            m_requests.append(received->left(end));
            received->remove(0, end + 4);
            answer(socket);
        });
    }
}

void FeedServer::answer(QTcpSocket* socket)
{
    switch (m_mode) {
    case Mode::quiet:
        return;
    case Mode::endless:
        // With no Content-Length, the body lasts until the connection closes.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"version\":\"");
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { stream(socket); });
        stream(socket);
        return;
    case Mode::respond:
        socket->write("HTTP/1.1 " + QByteArray::number(m_statusCode) + " Status\r\nContent-Type: application/json\r\n" +
                      "Content-Length: " + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" +
                      m_body);
        // Closes only after the queued answer has been written.
        socket->disconnectFromHost();
        return;
    }
}

void FeedServer::stream(QTcpSocket* socket)
{
    // Refills only while at most one chunk is queued, so a slow client holds back the stream. The
    // cap counts across connections and is never reset.
    if (socket->bytesToWrite() > streamChunkBytes || m_streamedBytes >= endlessStreamCap)
        return;
    socket->write(QByteArray(streamChunkBytes, '9'));
    m_streamedBytes += streamChunkBytes;
}
