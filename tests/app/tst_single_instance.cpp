#include <future>
#include <thread>

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "SingleInstance.h"

using namespace Qt::StringLiterals;

namespace {

// The second launch runs in a process of its own; a thread stands in for it here, since
// its blocking request must not block the event loop the running instance answers on.
std::optional<QByteArray> requestFromElsewhere(QByteArrayView request, const QString& path, int timeoutMs = 3000)
{
    auto answer = std::async(std::launch::async, [request = request.toByteArray(), path, timeoutMs] {
        return SingleInstance::request(request, timeoutMs, path);
    });
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return answer.get();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime;
    [[nodiscard]] QString path() const { return m_runtime.path() + u"/quilby/instance"_s; }

private Q_SLOTS:
    void theFirstInstanceAnswersTheSecond()
    {
        SingleInstance running([] { return QByteArray(R"({"sessionActive":true})"); });
        QVERIFY2(running.listen(path()), qPrintable(running.errorString()));
        QSignalSpy shown(&running, &SingleInstance::showRequested);

        SingleInstance second([] { return QByteArray(); });
        QVERIFY(!second.listen(path()));
        QVERIFY(second.errorString().contains(path()));

        QCOMPARE(requestFromElsewhere(SingleInstance::showRequest, path()), QByteArray("ok"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(requestFromElsewhere(SingleInstance::statusRequest, path()), QByteArray(R"({"sessionActive":true})"));
        QCOMPARE(requestFromElsewhere("quit", path()), QByteArray("error: unknown request"));
        QCOMPARE(requestFromElsewhere(QByteArray(200, 'x'), path()), QByteArray("error: request too long"));
        QCOMPARE(shown.size(), 1);
    }

    void nobodyAnswersWhenNoInstanceRuns()
    {
        QCOMPARE(requestFromElsewhere(SingleInstance::statusRequest, path()), std::nullopt);
    }

    void aSilentPeerDoesNotBlockTheNextOne()
    {
        SingleInstance running([] { return QByteArray("{}"); });
        QVERIFY(running.listen(path()));
        QLocalSocket silent;
        silent.connectToServer(path());
        QVERIFY(silent.waitForConnected(1000));
        silent.write("sta");
        QVERIFY(silent.waitForBytesWritten(1000));
        QCOMPARE(requestFromElsewhere(SingleInstance::statusRequest, path()), QByteArray("{}"));
    }

    void aStaleSocketIsTakenOver()
    {
        {
            SingleInstance crashed([] { return QByteArray(); });
            QVERIFY(crashed.listen(path()));
        } // a server that is gone leaves nothing listening at the path
        SingleInstance next([] { return QByteArray(); });
        QVERIFY2(next.listen(path()), qPrintable(next.errorString()));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
