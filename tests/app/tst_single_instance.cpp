#include <future>
#include <thread>

#include <sys/stat.h>

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "CapturedWarnings.h"
#include "ManualScheduler.h"
#include "app/SingleInstance.h"

using namespace Qt::StringLiterals;
using Outcome = SingleInstance::Reply::Outcome;

namespace {

// The second launch runs in a process of its own; a thread stands in for it here, since
// its blocking request must not block the event loop the running instance answers on.
SingleInstance::Reply requestFromElsewhere(QByteArrayView request, const QString& path, int timeoutMs = 3000)
{
    auto answer = std::async(std::launch::async, [request = request.toByteArray(), path, timeoutMs] {
        return SingleInstance::request(request, timeoutMs, path);
    });
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return answer.get();
}

// A peer that connects and says only what it is given.
std::unique_ptr<QLocalSocket> peer(const QString& path, const QByteArray& says)
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    if (!socket->waitForConnected(1000))
        return nullptr;
    if (!says.isEmpty()) {
        socket->write(says);
        socket->waitForBytesWritten(1000);
    }
    return socket;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime;
    ManualScheduler m_scheduler;
    QByteArrayList m_requests;

    [[nodiscard]] QString path() const { return m_runtime.path() + u"/quilby/instance"_s; }
    // Echoes the request, so a test sees exactly what reached the handler.
    SingleInstance::Handler echo()
    {
        return [this](const QByteArray& request) {
            m_requests << request;
            return "heard " + request;
        };
    }

private Q_SLOTS:
    void init() { m_requests.clear(); }

    void theFirstInstanceAnswersTheSecond()
    {
        SingleInstance running(m_scheduler, echo());
        QVERIFY2(running.listen(path()), qPrintable(running.errorString()));
        SingleInstance second(m_scheduler, echo());
        QVERIFY(!second.listen(path()));
        QVERIFY(second.errorString().contains(path()));

        const SingleInstance::Reply reply = requestFromElsewhere("start {\"goal\":\"Kapitel 3 — 第三章\"}", path());
        QCOMPARE(reply.outcome, Outcome::answered);
        QCOMPARE(reply.line, QByteArray("heard start {\"goal\":\"Kapitel 3 — 第三章\"}"));
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(running.peerCount(), 0);
    }

    void nobodyAnswersWhenNoInstanceRuns()
    {
        QCOMPARE(requestFromElsewhere("status", path()).outcome, Outcome::notRunning);
    }

    void aHugeLineIsRefusedUnread()
    {
        SingleInstance running(m_scheduler, echo());
        QVERIFY(running.listen(path()));
        CapturedWarnings warnings;
        const SingleInstance::Reply reply =
            requestFromElsewhere(QByteArray(SingleInstance::maxRequestBytes + 10, 'x'), path());
        QCOMPARE(reply.outcome, Outcome::answered);
        QCOMPARE(reply.line, QByteArray("error: request too long"));
        QVERIFY(m_requests.isEmpty());
        QCOMPARE(warnings.countContaining(u"longer than"_s), 1);
        // The longest line that is allowed still reaches the handler.
        QCOMPARE(requestFromElsewhere(QByteArray(SingleInstance::maxRequestBytes, 'y'), path()).line.size(),
                 SingleInstance::maxRequestBytes + 6);
    }

    void aHalfLineLeftOpenIsDropped()
    {
        SingleInstance running(m_scheduler, echo());
        QVERIFY(running.listen(path()));
        std::unique_ptr<QLocalSocket> silent = peer(path(), "sta");
        QVERIFY(silent);
        QTRY_COMPARE(running.peerCount(), 1);

        // Meanwhile others are answered.
        QCOMPARE(requestFromElsewhere("status", path()).line, QByteArray("heard status"));

        CapturedWarnings warnings;
        m_scheduler.advance(SingleInstance::idleTimeout);
        QCOMPARE(running.peerCount(), 0);
        QTRY_COMPARE(silent->state(), QLocalSocket::UnconnectedState);
        QCOMPARE(warnings.countContaining(u"no whole request in time"_s), 1);
        QCOMPARE(m_requests, QByteArrayList{"status"});
    }

    void onlyAFewPeersAtOnce()
    {
        SingleInstance running(m_scheduler, echo());
        QVERIFY(running.listen(path()));
        std::vector<std::unique_ptr<QLocalSocket>> silent;
        for (int i = 0; i < SingleInstance::maxPeers; ++i)
            silent.push_back(peer(path(), {}));
        QTRY_COMPARE(running.peerCount(), SingleInstance::maxPeers);

        // One more is turned away at once rather than kept.
        std::unique_ptr<QLocalSocket> extra = peer(path(), "status\n");
        QVERIFY(extra);
        QTRY_COMPARE(extra->state(), QLocalSocket::UnconnectedState);
        QCOMPARE(running.peerCount(), SingleInstance::maxPeers);

        // Once the silent ones have had their time, Quilby answers again.
        CapturedWarnings warnings;
        m_scheduler.advance(SingleInstance::idleTimeout);
        QCOMPARE(running.peerCount(), 0);
        QCOMPARE(requestFromElsewhere("status", path()).line, QByteArray("heard status"));
    }

    void aStaleSocketIsTakenOver()
    {
        {
            SingleInstance crashed(m_scheduler, echo());
            QVERIFY(crashed.listen(path()));
        } // a server that is gone leaves nothing listening at the path
        SingleInstance next(m_scheduler, echo());
        QVERIFY2(next.listen(path()), qPrintable(next.errorString()));
    }

    void quittingRemovesOnlyItsOwnSocket()
    {
        {
            SingleInstance running(m_scheduler, echo());
            QVERIFY(running.listen(path()));
            QVERIFY(QFile::exists(path()));
        }
        QVERIFY(!QFile::exists(path()));

        // A socket another Quilby put at the path since is left where it is.
        auto first = std::make_unique<SingleInstance>(m_scheduler, echo());
        QVERIFY(first->listen(path()));
        QVERIFY(QFile::remove(path()));
        SingleInstance second(m_scheduler, echo());
        QVERIFY(second.listen(path()));
        first.reset();
        QVERIFY(QFile::exists(path()));
        QCOMPARE(requestFromElsewhere("status", path()).outcome, Outcome::answered);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
