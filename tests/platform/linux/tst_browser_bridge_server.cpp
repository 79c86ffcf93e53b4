#include <cerrno>
#include <cstring>
#include <memory>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "BridgeProtocol.h"
#include "FakePlatform.h"
#include "platform/linux/BridgeTabReader.h"
#include "platform/linux/BrowserBridgeServer.h"
#include <grp.h>

using namespace Qt::StringLiterals;
using BridgeProtocol::TabReport;

namespace {

QByteArray reportFrame(const QString& url, const QString& title)
{
    return BridgeProtocol::frame(BridgeProtocol::tabReportMessage(TabReport{url, title}));
}

const std::optional<TabReport> noTab;

std::optional<TabReport> tab(const QString& url, const QString& title)
{
    return TabReport{url, title};
}

int folderMode(const QString& path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

const QString chromiumOrigin = u"chrome-extension://"_s + BridgeProtocol::chromiumExtensionID + u'/';

// A stand-in browser: the real host, started by this test process, which so plays the
// browser that the report belongs to.
std::unique_ptr<QProcess> startHost(const QString& runtimeDir)
{
    auto host = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir);
    host->setProcessEnvironment(environment);
    host->start(QStringLiteral(QUILBY_BROWSER_HOST), {chromiumOrigin});
    return host;
}

// With --be-a-browser RUNTIME URL this program is a second browser, started by the test's
// browser: it starts a host of its own, reports URL through it, and waits to be killed.
int beABrowser(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto host = startHost(QString::fromLocal8Bit(argv[2]));
    host->write(reportFrame(QString::fromLocal8Bit(argv[3]), u"Second browser"_s));
    return app.exec();
}

// In a child process running as the user "nobody": connects to the socket at path and
// sends a tab report. Exits with 0 when the server then closed the connection unheard,
// 2 when the socket could not be reached at all, 3 when the server kept it open.
[[noreturn]] void connectAsNobody(const QByteArray& path)
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(4);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::min(size_t(path.size()), sizeof(address.sun_path) - 1));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        ::_exit(2);
    const QByteArray frame = reportFrame(u"https://example.org/intruder"_s, u"Intruder"_s);
    if (::write(fd, frame.constData(), size_t(frame.size())) != frame.size())
        ::_exit(0);
    // Give up after two seconds when the server neither answers nor closes.
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    char byte = 0;
    const ssize_t count = ::read(fd, &byte, 1);
    ::_exit(count == 0 || (count < 0 && errno == ECONNRESET) ? 0 : 3);
}

} // namespace

class TestBrowserBridgeServer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_runtimeDir;

    [[nodiscard]] QString socketFolder() const { return m_runtimeDir->path() + u"/quilby"_s; }
    [[nodiscard]] QString socketPath() const { return socketFolder() + u"/browser-bridge"_s; }

private Q_SLOTS:
    void init()
    {
        m_runtimeDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtimeDir->isValid());
    }

    void listensInAPrivateFolder_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("listens");
        QTest::newRow("no folder yet") << QString() << true;
        QTest::newRow("a folder others can open") << u"open folder"_s << true;
        QTest::newRow("a symbolic link") << u"link"_s << false;
        QTest::newRow("a plain file") << u"file"_s << false;
    }

    void listensInAPrivateFolder()
    {
        QFETCH(QString, existing);
        QFETCH(bool, listens);
        if (existing == u"open folder"_s) {
            QVERIFY(QDir().mkdir(socketFolder()));
            QVERIFY(::chmod(QFile::encodeName(socketFolder()).constData(), 0755) == 0);
        } else if (existing == u"link"_s) {
            QVERIFY(QFile::link(m_runtimeDir->path(), socketFolder()));
        } else if (existing == u"file"_s) {
            QFile file(socketFolder());
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        BrowserBridgeServer server;
        QCOMPARE(server.listen(socketPath()), listens);
        if (listens) {
            QCOMPARE(folderMode(socketFolder()), 0700);
            QVERIFY(QFile::exists(socketPath()));
        } else {
            QVERIFY(server.errorString().contains(socketFolder()));
            QVERIFY(!QFile::exists(socketPath()));
        }
    }

    void replacesOnlyAStaleSocket()
    {
        {
            // A socket file whose listener is gone, as a crashed Quilby leaves it.
            QVERIFY(QDir().mkdir(socketFolder()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(socketPath());
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
            ::close(fd);
        }
        BrowserBridgeServer first;
        QVERIFY2(first.listen(socketPath()), qPrintable(first.errorString()));

        BrowserBridgeServer second;
        QVERIFY(!second.listen(socketPath()));
        QVERIFY(second.errorString().contains(u"Another Quilby"_s));
        // The running one still hears its hosts.
        QLocalSocket client;
        client.connectToServer(socketPath());
        QVERIFY(client.waitForConnected(1000));
        QTRY_COMPARE(first.connectedHostCount(), 1);
    }

    // A report belongs to the browser that started the host; other processes get nothing,
    // and a host that leaves takes its report along.
    void attributesReportsToTheBrowserProcess()
    {
        BrowserBridgeServer server;
        QVERIFY(server.listen(socketPath()));
        QSignalSpy counts(&server, &BrowserBridgeServer::connectedHostCountChanged);
        const qint64 browser = QCoreApplication::applicationPid();

        const auto first = startHost(m_runtimeDir->path());
        QTRY_COMPARE(server.connectedHostCount(), 1);
        QCOMPARE(server.latestReport(browser), noTab);
        first->write(reportFrame(u"https://example.org/one"_s, u"One"_s));
        QTRY_COMPARE(server.latestReport(browser), tab(u"https://example.org/one"_s, u"One"_s));
        QCOMPARE(server.latestReport(first->processId()), noTab);
        QCOMPARE(server.latestReport(0), noTab);

        // A second profile of the same browser: the newest report is the window in front.
        const auto second = startHost(m_runtimeDir->path());
        QTRY_COMPARE(server.connectedHostCount(), 2);
        second->write(reportFrame(u"https://example.org/two"_s, u"Two"_s));
        QTRY_COMPARE(server.latestReport(browser), tab(u"https://example.org/two"_s, u"Two"_s));
        first->write(reportFrame(u"https://example.org/three"_s, u"Three"_s));
        QTRY_COMPARE(server.latestReport(browser), tab(u"https://example.org/three"_s, u"Three"_s));

        first->closeWriteChannel();
        QTRY_COMPARE(server.connectedHostCount(), 1);
        QCOMPARE(server.latestReport(browser), tab(u"https://example.org/two"_s, u"Two"_s));
        second->closeWriteChannel();
        QTRY_COMPARE(server.connectedHostCount(), 0);
        QCOMPARE(server.latestReport(browser), noTab);
        QCOMPARE(counts.size(), 4);
        QTRY_COMPARE(first->state(), QProcess::NotRunning);
        QTRY_COMPARE(second->state(), QProcess::NotRunning);
    }

    // A report belongs to the nearest browser above its host: a browser started by another
    // browser never lends its tab to the one that started it. Wrapper scripts in between
    // are looked through.
    void eachBrowserKeepsItsOwnTab()
    {
        BrowserBridgeServer server;
        QVERIFY(server.listen(socketPath()));
        const qint64 firstBrowser = QCoreApplication::applicationPid();

        auto wrapped = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtimeDir->path());
        wrapped->setProcessEnvironment(environment);
        wrapped->start(u"/bin/sh"_s,
                       {u"-c"_s, u"\"$0\" \"$@\"; exit $?"_s, QStringLiteral(QUILBY_BROWSER_HOST), chromiumOrigin});
        QTRY_COMPARE(server.connectedHostCount(), 1);
        wrapped->write(reportFrame(u"https://example.org/docs"_s, u"Docs"_s));
        QTRY_COMPARE(server.latestReport(firstBrowser), tab(u"https://example.org/docs"_s, u"Docs"_s));

        QProcess secondBrowser;
        secondBrowser.start(QCoreApplication::applicationFilePath(),
                            {u"--be-a-browser"_s, m_runtimeDir->path(), u"https://youtube.com/watch"_s});
        QVERIFY(secondBrowser.waitForStarted());
        QTRY_COMPARE(server.latestReport(secondBrowser.processId()),
                     tab(u"https://youtube.com/watch"_s, u"Second browser"_s));
        // The newer report is the second browser's; the first still reads its own.
        QCOMPARE(server.latestReport(firstBrowser), tab(u"https://example.org/docs"_s, u"Docs"_s));

        secondBrowser.kill();
        QVERIFY(secondBrowser.waitForFinished());
        QTRY_COMPARE(server.connectedHostCount(), 1);
        wrapped->closeWriteChannel();
        QTRY_COMPARE(wrapped->state(), QProcess::NotRunning);
    }

    void ignoresBadMessagesFromAPeer()
    {
        BrowserBridgeServer server;
        QVERIFY(server.listen(socketPath()));
        QSignalSpy reports(&server, &BrowserBridgeServer::tabReported);
        QLocalSocket client;
        client.connectToServer(socketPath());
        QVERIFY(client.waitForConnected(1000));
        client.write(BridgeProtocol::frame("{\"url\":3}") + BridgeProtocol::frame("\xff") + BridgeProtocol::frame(""));
        client.write(reportFrame(u"https://example.org/ok"_s, u"Ok"_s));
        QTRY_COMPARE(reports.size(), 1);
        QCOMPARE(server.connectedHostCount(), 1);
    }

    // A page that retitles itself sends bursts: the newest report that parses is kept,
    // however the burst arrives, and junk after it changes nothing.
    void aBurstLeavesItsNewestReport()
    {
        BrowserBridgeServer server;
        QVERIFY(server.listen(socketPath()));
        const qint64 browser = QCoreApplication::applicationPid();
        const auto host = startHost(m_runtimeDir->path());
        QTRY_COMPARE(server.connectedHostCount(), 1);
        QByteArray burst;
        for (int i = 0; i < 500; ++i)
            burst += reportFrame(u"https://news.example/live/%1"_s.arg(i), u"(%1) Live — 速報"_s.arg(i));
        host->write(burst + BridgeProtocol::frame("{\"url\":3}") + BridgeProtocol::frame("\xff"));
        QTRY_COMPARE(server.latestReport(browser), tab(u"https://news.example/live/499"_s, u"(499) Live — 速報"_s));
        host->closeWriteChannel();
        QTRY_COMPARE(host->state(), QProcess::NotRunning);
    }

    // A read answers the report of the browser whose window is in front, and only that.
    void readsTheTabOfTheBrowserInFront_data()
    {
        QTest::addColumn<QString>("frontBundleID");
        QTest::addColumn<bool>("frontIsTheBrowser");
        QTest::addColumn<QString>("askedBundleID");
        QTest::addColumn<bool>("answers");
        QTest::newRow("Debian's Chromium") << u"chromium"_s << true << u"chromium"_s << true;
        QTest::newRow("Firefox ESR") << u"firefox-esr"_s << true << u"firefox-esr"_s << true;
        QTest::newRow("Google Chrome") << u"google-chrome"_s << true << u"google-chrome"_s << true;
        QTest::newRow("Brave") << u"brave-browser"_s << true << u"brave-browser"_s << true;
        QTest::newRow("another browser's window in front") << u"firefox"_s << false << u"firefox"_s << false;
        QTest::newRow("not a browser") << u"org.gnome.Terminal"_s << true << u"org.gnome.Terminal"_s << false;
        QTest::newRow("asked for another browser than the one in front")
            << u"chromium"_s << true << u"firefox"_s << false;
        QTest::newRow("nothing in front") << QString() << false << u"chromium"_s << false;
    }

    void readsTheTabOfTheBrowserInFront()
    {
        QFETCH(QString, frontBundleID);
        QFETCH(bool, frontIsTheBrowser);
        QFETCH(QString, askedBundleID);
        QFETCH(bool, answers);

        BrowserBridgeServer server;
        QVERIFY(server.listen(socketPath()));
        FakePlatform platform;
        BridgeTabReader reader(server, platform);
        QSignalSpy reported(&reader, &BridgeTabReader::tabReported);
        const auto host = startHost(m_runtimeDir->path());
        host->write(reportFrame(u"https://example.org/front"_s, u"Front"_s));
        QTRY_COMPARE(reported.size(), 1);

        if (!frontBundleID.isEmpty()) {
            const qint64 owner = frontIsTheBrowser ? QCoreApplication::applicationPid() : host->processId();
            platform.frontmost = FrontmostApplication{u"Front"_s, frontBundleID, owner};
        }
        std::optional<std::optional<BrowserTab>> answer;
        reader.readActiveTab(askedBundleID, [&](std::optional<BrowserTab> tab) { answer = tab; });
        QVERIFY(answer.has_value());
        const std::optional<BrowserTab> expected =
            answers ? std::optional{BrowserTab{u"https://example.org/front"_s, u"Front"_s}} : std::nullopt;
        QCOMPARE(*answer, expected);
        host->closeWriteChannel();
        QTRY_COMPARE(host->state(), QProcess::NotRunning);
    }

    // The folder keeps other users from reaching the socket at all; where they could
    // reach it, the server still hears nobody but its own user.
    void hearsOnlyItsOwnUser()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as another user");
        BrowserBridgeServer server;
        QVERIFY(server.listen(socketPath()));
        QSignalSpy counts(&server, &BrowserBridgeServer::connectedHostCountChanged);
        QSignalSpy reports(&server, &BrowserBridgeServer::tabReported);
        // The temporary folder around it must let the other user pass.
        QVERIFY(::chmod(QFile::encodeName(m_runtimeDir->path()).constData(), 0711) == 0);

        const auto runAsNobody = [this] {
            const pid_t child = ::fork();
            if (child == 0)
                connectAsNobody(QFile::encodeName(socketPath()));
            int status = -1;
            // Keep the event loop turning: the server must see and answer the child.
            if (!QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5000)) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                return -1;
            }
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        };

        QCOMPARE(runAsNobody(), 2);

        QVERIFY(::chmod(QFile::encodeName(socketFolder()).constData(), 0711) == 0);
        QVERIFY(::chmod(QFile::encodeName(socketPath()).constData(), 0777) == 0);
        QCOMPARE(runAsNobody(), 0);
        QCOMPARE(counts.size(), 0);
        QCOMPARE(reports.size(), 0);
        QCOMPARE(server.connectedHostCount(), 0);
    }
};

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArrayView(argv[1]) == "--be-a-browser")
        return beABrowser(argc, argv);
    QCoreApplication app(argc, argv);
    TestBrowserBridgeServer test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_browser_bridge_server.moc"
