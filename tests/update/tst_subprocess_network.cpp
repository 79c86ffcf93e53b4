/*
 * Checks a QNetworkAccessManager whose requests are carried out by a child process, here the
 * Quilby executable itself started with a special argument. The shared fetch helper reads a reply
 * through the ordinary QNetworkReply signals and condenses it into a plain result, which the tests
 * compare with what the local FeedServer was told to send. The abort test holds the reply itself,
 * because it has to act while the request is still unanswered.
 */
#include <memory>

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include "FeedServer.h"
#include "update/SubprocessNetworkAccess.h"
#include "update/UpdateChecker.h"

using namespace Qt::StringLiterals;

namespace {

// Quilby itself as the child, as the running Quilby starts it.
SubprocessNetworkAccess quilbyNetwork()
{
    // A QNetworkAccessManager cannot be copied or moved; the return works because the object is
    // built directly in the caller's variable.
    return SubprocessNetworkAccess(QStringLiteral(QUILBY_EXECUTABLE), {u"--fetch-update-feed"_s});
}

struct Fetched
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int httpStatus = 0;
    QByteArray body;
    int finishedSignals = 0;
};

// Reads a reply as the update checker does: connected after get() returns, the body
// taken as it arrives, then the status once it has finished.
Fetched fetch(QNetworkAccessManager& network, const QUrl& url)
{
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    Fetched fetched;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
                     [&fetched, &reply] { fetched.body += reply->readAll(); });
    QObject::connect(reply.get(), &QNetworkReply::finished, reply.get(), [&fetched] { ++fetched.finishedSignals; });
    // On a timeout the error and status keep their defaults, which look like no error, so callers
    // also check finishedSignals to notice a reply that did not finish.
    if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 20000))
        return fetched;
    // This collects bytes that arrived without a readyRead of their own. Nothing is counted twice,
    // since each readAll() removes what it returns.
    fetched.body += reply->readAll();
    fetched.error = reply->error();
    fetched.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return fetched;
}

const QByteArray feedBody = R"({"version":"99.0","url":"https://quilby.app/download/Quilby-99.0.deb",)"
                            R"("notes":"Nouveautés — 新機能: Fokus-Sitzungen"})";

} // namespace

class TestSubprocessNetwork : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The child must reach the test's server directly, whatever this machine's proxy.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
    }

    void answersAsTheServerDid_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<bool>("received");

        QTest::newRow("the feed") << 200 << false << true;
        QTest::newRow("no feed there") << 404 << false << false;
        QTest::newRow("a server error") << 500 << false << false;
        QTest::newRow("a body that never ends") << 200 << true << false;
    }

    void answersAsTheServerDid()
    {
        QFETCH(int, status);
        QFETCH(bool, endless);
        QFETCH(bool, received);
        FeedServer server;
        if (endless)
            server.streamEndlessly();
        else
            server.respond(status, feedBody);
        SubprocessNetworkAccess network = quilbyNetwork();

        const Fetched fetched = fetch(network, server.feedUrl());
        QCOMPARE(fetched.finishedSignals, 1);
        QCOMPARE(fetched.error == QNetworkReply::NoError, received);
        // A failed fetch carries no HTTP status, so the missing attribute converts to 0. Even a
        // 404 shows up just as an error, not as the number 404.
        QCOMPARE(fetched.httpStatus, received ? 200 : 0);
        // A failure must leave the body empty: for the endless stream, not even the part below the
        // limit may be handed on.
        QCOMPARE(fetched.body, received ? feedBody : QByteArray());
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(server.requests().first().contains("User-Agent: Quilby/"));
        if (endless)
            QVERIFY(server.streamedBytes() > UpdateChecker::maxFeedBytes);
    }

    void aChildThatCannotStartIsAnError()
    {
        SubprocessNetworkAccess network(u"/nonexistent/quilby"_s, {u"--fetch-update-feed"_s});
        const Fetched fetched = fetch(network, QUrl(u"https://quilby.app/linux/version.json"_s));
        QCOMPARE(fetched.finishedSignals, 1);
        QVERIFY(fetched.error != QNetworkReply::NoError);
        QVERIFY(fetched.body.isEmpty());
    }

    // The checker's deadline aborts a fetch the server never answers: the reply ends at
    // once, and the child goes with it.
    void abortEndsTheFetchAndItsChild()
    {
        FeedServer server;
        server.stayQuiet();
        SubprocessNetworkAccess network = quilbyNetwork();
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(server.feedUrl())));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // The request has to reach the server first, so that the abort hits a child that is
        // waiting on an open connection.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 20000);

        reply->abort();
        // No event loop runs after abort(), so finished must be emitted from within the call. The
        // second abort below must not emit it again.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        reply->abort();
        QCOMPARE(finished.size(), 1);
        // The child held the server's connection open; killed, it lets go.
        QTRY_VERIFY_WITH_TIMEOUT(server.openConnections() == 0, 5000);
    }
};

QTEST_GUILESS_MAIN(TestSubprocessNetwork)
#include "tst_subprocess_network.moc"
