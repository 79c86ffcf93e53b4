// One end of a local stream socket: what arrives before a hang-up is still told and read,
// a long answer reaches the peer whole before the close, and a peer that has gone away
// ends the connection once, without taking the process down.

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/linux/LocalConnection.h"
#include "platform/linux/PrivateLocalServer.h"

using namespace Qt::StringLiterals;

namespace {

// A connected pair: the connection under test and the raw descriptor of its peer.
struct Pair
{
    Pair()
    {
        int fds[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
            connection = std::make_unique<LocalConnection>(fds[0]);
            peer = fds[1];
        }
    }
    ~Pair()
    {
        if (peer >= 0)
            ::close(peer);
    }
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;

    void hangUp()
    {
        ::close(peer);
        peer = -1;
    }

    // Everything the peer receives until the connection closes, or until timeout.
    QByteArray peerReadsToTheEnd()
    {
        QByteArray received;
        char chunk[65536];
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents();
            const ssize_t count = ::recv(peer, chunk, sizeof(chunk), MSG_DONTWAIT);
            if (count == 0)
                break;
            if (count > 0)
                received.append(chunk, count);
        }
        return received;
    }

    std::unique_ptr<LocalConnection> connection;
    int peer = -1;
};

} // namespace

class TestLocalConnection final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whatArrivesBeforeAHangUpIsToldFirstAndStaysReadable()
    {
        Pair pair;
        QVERIFY(pair.connection);
        QStringList told;
        connect(pair.connection.get(), &LocalConnection::readyRead, this, [&] { told << u"readyRead"_s; });
        connect(pair.connection.get(), &LocalConnection::disconnected, this, [&] { told << u"disconnected"_s; });

        const QByteArray request = u"start Écrire le chapitre 3 — 自分の仕事\nrest"_s.toUtf8();
        QCOMPARE(::write(pair.peer, request.constData(), std::size_t(request.size())), ssize_t(request.size()));
        pair.hangUp();

        QTRY_COMPARE(told, (QStringList{u"readyRead"_s, u"disconnected"_s}));
        QVERIFY(!pair.connection->isOpen());
        QVERIFY(pair.connection->canReadLine());
        QCOMPARE(pair.connection->readLine(1024), u"start Écrire le chapitre 3 — 自分の仕事\n"_s.toUtf8());
        // A line longer than asked for comes in pieces of the size asked for.
        QCOMPARE(pair.connection->readLine(2), QByteArray("re"));
        QCOMPARE(pair.connection->readAll(), QByteArray("st"));
        QCOMPARE(pair.connection->bytesAvailable(), 0);
    }

    void aLongAnswerReachesThePeerWholeBeforeTheClose()
    {
        Pair pair;
        QVERIFY(pair.connection);
        QSignalSpy closed(pair.connection.get(), &LocalConnection::disconnected);
        // Far more than a socket's buffer holds, so most of it waits for the peer.
        QByteArray answer(4 * 1024 * 1024, 'q');
        answer.append('\n');
        pair.connection->write(answer);
        pair.connection->closeAfterWriting();
        QVERIFY(pair.connection->isOpen());

        QCOMPARE(pair.peerReadsToTheEnd(), answer);
        QCOMPARE(closed.size(), 1);
    }

    void aPeerThatLeftEndsTheConnectionOnce()
    {
        Pair pair;
        QVERIFY(pair.connection);
        QSignalSpy closed(pair.connection.get(), &LocalConnection::disconnected);
        pair.hangUp();
        // Writing to a socket nobody reads any more must not raise SIGPIPE.
        pair.connection->write(QByteArray(256 * 1024, 'x'));
        pair.connection->write("more\n");
        QTRY_VERIFY(!pair.connection->isOpen());
        QTest::qWait(20);
        QCOMPARE(closed.size(), 1);
        pair.connection->abort();
        QCOMPARE(closed.size(), 1);
    }

    void connectingWhereNothingListens()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(u"socket"_s);
        QVERIFY(!LocalConnection::connectTo(path));
        QCOMPARE(errno, ENOENT);
        QVERIFY(!LocalConnection::connectTo(folder.filePath(QString(200, u'x'))));

        PrivateLocalServer server;
        QVERIFY2(server.listen(path), qPrintable(server.errorString()));
        QSignalSpy accepted(&server, &PrivateLocalServer::peerConnected);
        const std::unique_ptr<LocalConnection> client = LocalConnection::connectTo(path);
        QVERIFY(client);
        QTRY_COMPARE(accepted.size(), 1);
        // A client waits for an answer without an event loop, up to its deadline.
        client->write("status\n");
        QVERIFY(client->waitForWritten(QDeadlineTimer(1000)));
        QVERIFY(!client->waitForReadyRead(QDeadlineTimer(50)));
        server.close();
    }
};

QTEST_GUILESS_MAIN(TestLocalConnection)
#include "tst_local_connection.moc"
