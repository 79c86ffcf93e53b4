/*
 * Serves pages that a test can steer while they are open in a browser. A page is answered at once,
 * and its script then asks for a command; that request is kept open in m_waiting under the page's
 * name until send answers it. After a new title the script asks again, after a navigation it
 * stops. A command for a page with no kept request is dropped, so wait for isWaiting before each
 * one.
 */
#include "TestPageServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace {

const char* const pageTemplate = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Page %1</title></head>
<body>%1
<script>
(async () => {
    for (;;) {
        let command;
        try {
            command = await (await fetch("/control/%1", {cache: "no-store"})).json();
        } catch {
            return;
        }
        if (command.title !== undefined) document.title = command.title;
        if (command.navigate !== undefined) { location.href = command.navigate; return; }
    }
})();
</script></body></html>
)";

void respond(QTcpSocket* socket, const QByteArray& status, const QByteArray& type, const QByteArray& body)
{
    // One answer per connection: the script's next request comes on a new socket.
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

} // namespace

TestPageServer::TestPageServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { handle(socket); });
            // Once the socket is deleted, a QPointer to it in m_waiting turns null, so a page that
            // went away leaves no dangling entry.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // With no port given the system picks a free one, which port() then reports.
    m_server.listen(QHostAddress::LocalHost);
}

QString TestPageServer::pageUrl(const QString& name, const QString& host) const
{
    return u"http://%1:%2/page/%3"_s.arg(host).arg(port()).arg(name);
}

bool TestPageServer::isWaiting(const QString& name) const
{
    const QPointer<QTcpSocket> socket = m_waiting.value(name);
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

void TestPageServer::setTitle(const QString& name, const QString& title)
{
    send(name, QJsonDocument(QJsonObject{{"title"_L1, title}}).toJson(QJsonDocument::Compact));
}

void TestPageServer::navigate(const QString& name, const QString& url)
{
    send(name, QJsonDocument(QJsonObject{{"navigate"_L1, url}}).toJson(QJsonDocument::Compact));
}

void TestPageServer::handle(QTcpSocket* socket)
{
    // readyRead can fire before the first line is whole and again for later headers; the property
    // keeps a request from being handled twice.
    if (!socket->canReadLine() || socket->property("handled").toBool())
        return;
    socket->setProperty("handled", true);
    const QList<QByteArray> request = socket->readLine().simplified().split(' ');
    const QString path = request.size() >= 2 ? QString::fromLatin1(request.at(1)) : QString();
    if (path.startsWith(u"/page/"_s)) {
        respond(socket, "200 OK", "text/html; charset=utf-8",
                QString::fromUtf8(pageTemplate).arg(path.mid(6).toHtmlEscaped()).toUtf8());
    } else if (path.startsWith(u"/control/"_s)) {
        m_waiting.insert(path.mid(9), socket);
    } else {
        respond(socket, "404 Not Found", "text/plain", "not found");
    }
}

void TestPageServer::send(const QString& name, const QByteArray& command)
{
    // Taking the entry out means each kept request is answered at most once.
    const QPointer<QTcpSocket> socket = m_waiting.take(name);
    if (socket)
        respond(socket, "200 OK", "application/json", command);
}
