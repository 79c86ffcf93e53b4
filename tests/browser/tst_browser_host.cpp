#include <memory>

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "BridgeProtocol.h"
#include "FrameDecoder.h"

using namespace Qt::StringLiterals;
using BridgeProtocol::TabReport;

namespace {

const QString chromiumOrigin = u"chrome-extension://"_s + BridgeProtocol::chromiumExtensionID + u'/';

QByteArray reportFrame(const QString& url, const QString& title)
{
    return BridgeProtocol::frame(BridgeProtocol::tabReportMessage(TabReport{url, title}));
}

// Every whole payload in bytes, in order; refusals are listed by name.
QList<QByteArray> payloads(const QByteArray& bytes)
{
    FrameDecoder decoder;
    decoder.append(bytes);
    QList<QByteArray> result;
    while (const auto item = decoder.next()) {
        const auto* payload = std::get_if<QByteArray>(&*item);
        result << (payload ? *payload : "<refused>");
    }
    return result;
}

// Stands in for Quilby: listens where the host looks and keeps what each host sends.
class FakeQuilby final : public QObject
{
public:
    explicit FakeQuilby(const QString& path)
    {
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                    m_decoder.append(socket->readAll());
                    while (const auto item = m_decoder.next()) {
                        if (const auto* payload = std::get_if<QByteArray>(&*item))
                            reports << std::get<TabReport>(BridgeProtocol::parseTabReport(*payload));
                    }
                });
                ++connections;
            }
        });
        QVERIFY(m_server.listen(path));
    }

    QList<TabReport> reports;
    int connections = 0;

private:
    QLocalServer m_server;
    FrameDecoder m_decoder;
};

} // namespace

class TestBrowserHost : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtimeDir;

    std::unique_ptr<QProcess> startHost(const QStringList& arguments)
    {
        auto host = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtimeDir.path());
        host->setProcessEnvironment(environment);
        host->start(QStringLiteral(QUILBY_BROWSER_HOST), arguments);
        if (!host->waitForStarted())
            return nullptr;
        return host;
    }

    [[nodiscard]] QString socketPath() const { return m_runtimeDir.path() + u"/quilby/browser-bridge"_s; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_runtimeDir.isValid());
        QVERIFY(QDir().mkpath(m_runtimeDir.path() + u"/quilby"_s));
    }

    void cleanup() { QLocalServer::removeServer(socketPath()); }

    void refusesOtherCallers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no origin") << QStringList{};
        QTest::newRow("another extension") << QStringList{u"chrome-extension://abcdefghijklmnopabcdefghijklmnop/"_s};
        QTest::newRow("another add-on") << QStringList{u"/x/app.quilby.browser_bridge.json"_s, u"evil@example.org"_s};
    }

    void refusesOtherCallers()
    {
        QFETCH(QStringList, arguments);
        const auto host = startHost(arguments);
        QVERIFY(host);
        QVERIFY(host->waitForFinished(5000));
        QCOMPARE(host->exitStatus(), QProcess::NormalExit);
        QCOMPARE(host->exitCode(), 1);
        QCOMPARE(host->readAllStandardOutput(), QByteArray());
        QVERIFY(host->readAllStandardError().contains("only Quilby's browser extension"));
    }

    // Good reports reach Quilby, the browser gets nothing but framed queries back, bad
    // messages are dropped without ending the host, and a closed pipe ends it cleanly.
    void relaysReportsAndDropsBadMessages()
    {
        FakeQuilby quilby(socketPath());
        const auto host = startHost({chromiumOrigin});
        QVERIFY(host);
        QTRY_COMPARE(quilby.connections, 1);

        QByteArray badMessages = BridgeProtocol::frame("{\"url\":\"x\",\"title\":\"\xff\"}") +
                                 BridgeProtocol::frame("{\"url\":1,\"title\":\"t\"}") + BridgeProtocol::frame("nope") +
                                 BridgeProtocol::frame("");
        const QByteArray tooLong(BridgeProtocol::maxMessageBytes + 10, ' ');
        badMessages += BridgeProtocol::frame(tooLong);
        host->write(reportFrame(u"https://example.org/one"_s, u"One"_s));
        host->write(badMessages);
        host->write(reportFrame(u"https://example.org/two"_s, QString(9000, u'é')));
        QTRY_COMPARE(quilby.reports.size(), 2);
        QCOMPARE(quilby.reports.at(0), (TabReport{u"https://example.org/one"_s, u"One"_s}));
        QCOMPARE(quilby.reports.at(1), (TabReport{u"https://example.org/two"_s, QString(4096, u'é')}));
        QCOMPARE(host->state(), QProcess::Running);

        host->closeWriteChannel();
        QVERIFY(host->waitForFinished(5000));
        QCOMPARE(host->exitStatus(), QProcess::NormalExit);
        QCOMPARE(host->exitCode(), 0);
        const QByteArray toBrowser = host->readAllStandardOutput();
        QVERIFY(!toBrowser.isEmpty());
        for (const QByteArray& payload : payloads(toBrowser))
            QCOMPARE(payload, BridgeProtocol::queryMessage());
        const QByteArray log = host->readAllStandardError();
        QVERIFY(log.contains("not valid UTF-8"));
        QVERIFY(log.contains("must both be text"));
        QVERIFY(log.contains("not valid JSON"));
        QVERIFY(log.contains("empty message"));
        QVERIFY(log.contains("longer than"));
    }

    void endsCleanlyWhenThePipeClosesMidMessage()
    {
        const auto host = startHost({chromiumOrigin});
        QVERIFY(host);
        host->write(reportFrame(u"https://example.org/"_s, u"t"_s).first(10));
        host->closeWriteChannel();
        QVERIFY(host->waitForFinished(5000));
        QCOMPARE(host->exitStatus(), QProcess::NormalExit);
        QCOMPARE(host->exitCode(), 0);
    }

    // The browser usually starts before Quilby, and Quilby may restart: the host keeps
    // the latest report and delivers it to each new Quilby, asking the browser afresh.
    void reachesQuilbyWhenItStartsLater()
    {
        const QString firefoxManifest = u"/home/u/.mozilla/native-messaging-hosts/app.quilby.browser_bridge.json"_s;
        const auto host = startHost({firefoxManifest, QString(BridgeProtocol::firefoxAddonID)});
        QVERIFY(host);
        host->write(reportFrame(u"https://example.org/early"_s, u"Early"_s));
        QTest::qWait(300);
        QCOMPARE(host->state(), QProcess::Running);

        for (int round = 0; round < 2; ++round) {
            host->readAllStandardOutput();
            FakeQuilby quilby(socketPath());
            QTRY_COMPARE_WITH_TIMEOUT(quilby.reports.size(), 1, 5000);
            QCOMPARE(quilby.reports.first(), (TabReport{u"https://example.org/early"_s, u"Early"_s}));
            QByteArray toBrowser;
            QTRY_VERIFY((toBrowser += host->readAllStandardOutput(),
                         payloads(toBrowser) == QList{BridgeProtocol::queryMessage()}));
            QLocalServer::removeServer(socketPath());
        }
        host->closeWriteChannel();
        QVERIFY(host->waitForFinished(5000));
        QCOMPARE(host->exitCode(), 0);
    }

    // A page retitling itself as fast as it can: Quilby hears of the burst at once, then
    // only of the latest report, not of every one in between.
    void aBurstReachesQuilbyAsItsFirstAndLatestReports()
    {
        FakeQuilby quilby(socketPath());
        const auto host = startHost({chromiumOrigin});
        QVERIFY(host);
        QTRY_COMPARE(quilby.connections, 1);

        const auto reportNumber = [](int i) {
            return TabReport{u"https://news.example/live/%1"_s.arg(i), u"(%1) Live — Ticker · 速報"_s.arg(i)};
        };
        // A report every 10 ms for a second, as a browser hands them over.
        constexpr int burst = 100;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < burst; ++i) {
            host->write(BridgeProtocol::frame(BridgeProtocol::tabReportMessage(reportNumber(i))));
            QTest::qWait(10);
        }
        QTRY_VERIFY(!quilby.reports.isEmpty() && quilby.reports.last() == reportNumber(burst - 1));
        QCOMPARE(quilby.reports.first(), reportNumber(0));
        // The first at once, then at most one a quarter second, however long a busy machine
        // took to write them all.
        const qint64 quarters = clock.elapsed() / 250;
        QVERIFY2(quilby.reports.size() <= quarters + 2,
                 qPrintable(u"%1 reports in %2 ms"_s.arg(quilby.reports.size()).arg(clock.elapsed())));

        // One more report, while the host may still be holding reports back, arrives too.
        host->write(reportFrame(u"https://example.org/after"_s, u"After"_s));
        QTRY_COMPARE(quilby.reports.last(), (TabReport{u"https://example.org/after"_s, u"After"_s}));

        host->closeWriteChannel();
        QVERIFY(host->waitForFinished(5000));
        QCOMPARE(host->exitCode(), 0);
    }

    // A Quilby that reads slowly, or not at all for a while, must not make the host keep
    // every report since: only the latest matters.
    void aQuilbyThatDoesNotReadCostsTheHostOneReport()
    {
        QLocalServer server;
        QVERIFY(server.listen(socketPath()));
        const auto host = startHost({chromiumOrigin});
        QVERIFY(host);
        QVERIFY(server.waitForNewConnection(5000));
        QLocalSocket* quilby = server.nextPendingConnection();
        quilby->setReadBufferSize(1); // takes nothing off the socket
        const auto peakKiB = [&host] {
            QFile status(u"/proc/%1/status"_s.arg(host->processId()));
            if (!status.open(QIODevice::ReadOnly))
                return qint64(-1);
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmHWM:"))
                    return line.mid(6).trimmed().split(' ').value(0).toLongLong();
            }
            return qint64(-1);
        };
        host->write(reportFrame(u"https://example.org/first"_s, u"First"_s));
        QTRY_COMPARE_WITH_TIMEOUT(host->bytesToWrite(), 0, 10000);
        const qint64 startKiB = peakKiB();
        QVERIFY(startKiB > 0);

        // 2 500 reports of about 8 KB: 20 MB, were they all kept.
        const QString title(4000, u'ß');
        QByteArray flood;
        for (int i = 0; i < 100; ++i)
            flood += reportFrame(u"https://example.org/%1"_s.arg(i), title);
        for (int round = 0; round < 25; ++round) {
            host->write(flood);
            QVERIFY(host->waitForBytesWritten(10000) || host->bytesToWrite() == 0);
        }
        host->write(reportFrame(u"https://example.org/last"_s, u"Last"_s));
        QTRY_COMPARE_WITH_TIMEOUT(host->bytesToWrite(), 0, 20000);

        // Quilby reads again: it gets what was on its way, then the latest.
        FrameDecoder decoder;
        QList<TabReport> received;
        quilby->setReadBufferSize(0);
        const auto readAll = [&] {
            decoder.append(quilby->readAll());
            while (const auto item = decoder.next())
                received << std::get<TabReport>(BridgeProtocol::parseTabReport(std::get<QByteArray>(*item)));
        };
        connect(quilby, &QLocalSocket::readyRead, this, readAll);
        readAll();
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty() && received.last().url == u"https://example.org/last"_s, 10000);
        QVERIFY2(received.size() < 500, qPrintable(QString::number(received.size())));
#ifndef __SANITIZE_ADDRESS__
        // AddressSanitizer holds freed memory back for its checks, so the peak says nothing there.
        const qint64 grownKiB = peakKiB() - startKiB;
        QVERIFY2(grownKiB < 8 * 1024, qPrintable(u"grew by %1 KiB"_s.arg(grownKiB)));
#endif

        host->closeWriteChannel();
        QVERIFY(host->waitForFinished(5000));
        QCOMPARE(host->exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBrowserHost)
#include "tst_browser_host.moc"
