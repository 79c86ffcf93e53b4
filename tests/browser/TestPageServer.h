#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;

// A small web server on 127.0.0.1 for browser tests. GET /page/<name> answers a page
// titled "Page <name>" whose script waits for the test's next command (a new title, or
// an address to go to) on /control/<name>. Everything else is not found.
class TestPageServer final : public QObject
{
    Q_OBJECT

public:
    TestPageServer();
    Q_DISABLE_COPY_MOVE(TestPageServer)

    [[nodiscard]] bool isListening() const { return m_server.isListening(); }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    // The address of a page, on host (which the browser must resolve to 127.0.0.1).
    [[nodiscard]] QString pageUrl(const QString& name, const QString& host = QStringLiteral("127.0.0.1")) const;
    // Whether the page with this name waits for a command now.
    [[nodiscard]] bool isWaiting(const QString& name) const;

    // Commands to a waiting page.
    void setTitle(const QString& name, const QString& title);
    void navigate(const QString& name, const QString& url);

private:
    void handle(QTcpSocket* socket);
    void send(const QString& name, const QByteArray& command);

    QTcpServer m_server;
    QHash<QString, QPointer<QTcpSocket>> m_waiting;
};
