#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A small HTTP server on 127.0.0.1 for the update checker's tests. Every request gets
// the answer chosen last; the header block of each request is kept.
class FeedServer final : public QObject
{
    Q_OBJECT

public:
    FeedServer();
    Q_DISABLE_COPY_MOVE(FeedServer)

    [[nodiscard]] QUrl feedUrl() const;

    // Answers with this status and body, then closes the connection.
    void respond(int statusCode, const QByteArray& body);
    // Reads the request and never answers.
    void stayQuiet();
    // Answers 200 with a body that does not end until the client goes away.
    void streamEndlessly();

    // The request line and headers of every request received, in order.
    [[nodiscard]] const QList<QByteArray>& requests() const { return m_requests; }
    // Body bytes sent by streamEndlessly() so far.
    [[nodiscard]] qint64 streamedBytes() const { return m_streamedBytes; }
    // Connections accepted that the client has not closed yet.
    [[nodiscard]] int openConnections() const { return m_openConnections; }

private:
    enum class Mode { respond, quiet, endless };

    void accept();
    void answer(QTcpSocket* socket);
    void stream(QTcpSocket* socket);

    QTcpServer m_server;
    Mode m_mode = Mode::respond;
    int m_statusCode = 200;
    QByteArray m_body;
    QList<QByteArray> m_requests;
    qint64 m_streamedBytes = 0;
    int m_openConnections = 0;
};
