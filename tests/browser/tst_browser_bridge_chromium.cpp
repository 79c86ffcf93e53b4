/*
 * Runs a headless Chromium with the bridge extension loaded against pages of a local test server,
 * and checks that what happens in its tabs shows up in a FocusSessionStore. Commands go out by two
 * routes: the page server navigates or retitles a page, and the DevTools HTTP endpoints open and
 * activate tabs. Tab state comes back through the bridge server and the reader, whose report makes
 * the watcher poll and the store change. The environment, the installed host and the listening
 * server have to be in place before the browser starts, since both sides meet under one temporary
 * root.
 */
#include <algorithm>
#include <memory>

#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "BridgeProtocol.h"
#include "BridgeTabReader.h"
#include "BrowserBridgeInstaller.h"
#include "BrowserBridgeServer.h"
#include "BrowserTabWatcher.h"
#include "StoreFixture.h"
#include "TestPageServer.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The real headless Chromium of the system with the unpacked extension, a profile of its
// own and no way out to the network.
class Chromium
{
public:
    // Returns as soon as the start is requested, so the browser is not up yet and a failed start
    // shows only through isRunning().
    Chromium(const QString& root, const QString& startUrl, const QString& blockedHost)
    {
        // With XDG_CONFIG_HOME set to root/config, this is also where Chromium would keep its
        // profile by default.
        const QString profile = root + u"/config/chromium"_s;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, root);
        environment.insert(u"XDG_CONFIG_HOME"_s, root + u"/config"_s);
        // Has to name the same directory the test's server listens under, root/runtime.
        environment.insert(u"XDG_RUNTIME_DIR"_s, root + u"/runtime"_s);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        QStringList arguments{
            u"--headless=new"_s,
            u"--user-data-dir="_s + profile,
            u"--load-extension="_s + QStringLiteral(QUILBY_CHROMIUM_EXTENSION_DIR),
            u"--disable-extensions-except="_s + QStringLiteral(QUILBY_CHROMIUM_EXTENSION_DIR),
            u"--remote-debugging-port=0"_s,
            u"--host-resolver-rules=MAP %1 127.0.0.1, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"_s.arg(blockedHost),
            u"--disable-gpu"_s,
            u"--disable-quic"_s,
            u"--no-first-run"_s,
            u"--disable-background-networking"_s,
            u"--disable-component-update"_s,
            u"--disable-sync"_s,
            u"--log-level=3"_s,
        };
        // Chromium refuses to start as root while its sandbox is on.
        if (::geteuid() == 0)
            arguments << u"--no-sandbox"_s;
        arguments << startUrl;
        m_portFile = profile + u"/DevToolsActivePort"_s;
        m_process.start(u"chromium"_s, arguments);
    }

    ~Chromium()
    {
        // Asks first and kills after five seconds. The waits matter because the next member to go
        // is the QProcess itself, which should not be destroyed while its child still runs.
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    Q_DISABLE_COPY_MOVE(Chromium)

    [[nodiscard]] bool isRunning() const { return m_process.state() == QProcess::Running; }
    [[nodiscard]] qint64 processID() const { return m_process.processId(); }

    // Opens a new tab in front; returns the tab's target ID for activate().
    [[nodiscard]] QString openTab(const QString& url)
    {
        // Chromium accepts only PUT for this endpoint. A failed request yields an empty object and
        // so an empty ID, which the test checks for.
        const QJsonObject target = devTools(u"/json/new?"_s + url, "PUT");
        return target.value("id"_L1).toString();
    }
    [[nodiscard]] QString firstTabID()
    {
        const QJsonDocument list = QJsonDocument::fromJson(devToolsRaw(u"/json/list"_s, "GET"));
        QString id;
        // No break here: the last page entry wins, which is the oldest tab. With tabs listed as
        // three, two the result is the ID of two. The type check passes over targets that are not
        // tabs, such as an extension's service worker.
        for (const auto& value : list.array()) {
            const QJsonObject target = value.toObject();
            if (target.value("type"_L1).toString() == u"page"_s)
                id = target.value("id"_L1).toString(); // the list is newest first
        }
        return id;
    }
    void activate(const QString& targetID) { devToolsRaw(u"/json/activate/"_s + targetID, "GET"); }

private:
    // Blocks the caller in a nested event loop, so bridge traffic and watcher polls go on
    // meanwhile. After a failure or five seconds it returns whatever has arrived, possibly
    // nothing, and the callers then parse that into empty values.
    QByteArray devToolsRaw(const QString& path, const QByteArray& verb)
    {
        // Read on first use because the file does not exist until the browser is up. While the
        // port is still 0, each call tries again. The port is the first line only, hence
        // readLine().
        if (m_devToolsPort == 0) {
            QFile file(m_portFile);
            if (file.open(QIODevice::ReadOnly))
                m_devToolsPort = quint16(file.readLine().trimmed().toUInt());
        }
        QNetworkRequest request(QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_devToolsPort).arg(path)));
        QNetworkReply* reply = m_network.sendCustomRequest(request, verb);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The loop is the timer's context object, so a reply that comes early takes the pending
        // timeout away with the loop.
        QTimer::singleShot(5s, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }
    // For endpoints that answer with one object. A JSON array would come out empty here, which is
    // why firstTabID() parses the raw body itself.
    QJsonObject devTools(const QString& path, const QByteArray& verb)
    {
        return QJsonDocument::fromJson(devToolsRaw(path, verb)).object();
    }

    QProcess m_process;
    QString m_portFile;
    quint16 m_devToolsPort = 0;
    QNetworkAccessManager m_network;
};

} // namespace

class TestBrowserBridgeChromium : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    StoreFixture m_fixture;
    BrowserBridgeServer m_server;
    // Holds on to the server and the platform, so it has to be declared after both: members are
    // built in this order and destroyed in reverse.
    BridgeTabReader m_reader{m_server, m_fixture.platform};
    TestPageServer m_pages;
    QList<std::pair<QString, qint64>> m_latencies;

    [[nodiscard]] bool storeShows(const QString& url, const QString& title) const
    {
        return m_fixture.store.activeBrowserURL() == url && m_fixture.store.activeWindowTitle() == title;
    }

    // Waits until the store shows the tab. Keeps how long the change took to reach it: the
    // new address where the address changes (the guardrail judges by it), else the title.
    bool awaitInStore(const char* change, const QElapsedTimer& since, const QString& url, const QString& title)
    {
        const FocusSessionStore& store = m_fixture.store;
        // Decided from the store on entry. If the new address already landed while a nested event
        // loop ran, the title is what gets waited for.
        const bool addressChanges = store.activeBrowserURL() != url;
        const bool arrived = QTest::qWaitFor(
            [&] { return addressChanges ? store.activeBrowserURL() == url : store.activeWindowTitle() == title; },
            5000);
        // Taken before the second wait, so a title that trails the address does not count towards
        // the latency.
        const qint64 elapsed = since.elapsed();
        if (!arrived || !QTest::qWaitFor([&] { return storeShows(url, title); }, 5000)) {
            qWarning() << "the store shows" << store.activeBrowserURL() << store.activeWindowTitle();
            return false;
        }
        m_latencies.append({QString::fromLatin1(change), elapsed});
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(u"chromium"_s).isEmpty())
            QSKIP("chromium is not installed (scripts/bootstrap installs it)");
        QVERIFY(m_root.isValid());
        QVERIFY(m_pages.isListening());
        // Set before the installer runs, so that paths derived from these variables in this
        // process lead into the temporary root and not into the user's own home.
        qputenv("HOME", QFile::encodeName(m_root.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_root.path() + u"/config"_s));
        const auto installed = BrowserBridgeInstaller::install(QStringLiteral(QUILBY_BROWSER_HOST));
        QVERIFY2(installed.errors.isEmpty(), qPrintable(installed.errors.join(u'\n')));
        QVERIFY(QDir(m_root.path()).mkdir(u"runtime"_s));
        // A runtime directory has to be accessible to its owner alone, and mkdir() under a usual
        // umask leaves it wider than that.
        QVERIFY(QFile::setPermissions(m_root.path() + u"/runtime"_s,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY2(m_server.listen(m_root.path() + u"/runtime/quilby/browser-bridge"_s),
                 qPrintable(m_server.errorString()));
    }

    void cleanupTestCase()
    {
        for (const auto& [change, milliseconds] : std::as_const(m_latencies))
            qInfo("%s reached the store after %lld ms", qPrintable(change), milliseconds);
    }

    // Navigation, a title change, a new tab and a switch back each reach the store; a tab on
    // a blocked domain raises a distraction alert.
    void followsTheActiveTab()
    {
        FocusSessionStore& store = m_fixture.store;
        store.setPrimaryAppName(u"Writer"_s);
        store.setGoal(u"Finish chapter 3"_s);
        store.setBlockedDomains(FocusSessionStore::defaultBlockedDomains() << u"distraction.test"_s);
        store.startSession();

        Chromium chromium(m_root.path(), m_pages.pageUrl(u"one"_s), u"distraction.test"_s);
        QTRY_VERIFY(chromium.isRunning());
        // Filled in only once the process runs, because the process ID is 0 before that.
        m_fixture.platform.frontmost = FrontmostApplication{u"Chromium"_s, u"chromium"_s, chromium.processID()};
        // A report brings the watcher's next poll forward, as the application wires them.
        BrowserTabWatcher watcher(&store, m_fixture.platform, m_reader, m_fixture.scheduler);
        connect(&m_reader, &BridgeTabReader::tabReported, &watcher, &BrowserTabWatcher::poll);

        // The longer limit covers the browser's start and the loading of the extension, not just
        // one report.
        QTRY_VERIFY_WITH_TIMEOUT(storeShows(m_pages.pageUrl(u"one"_s), u"Page one"_s), 15000);
        // A page has to be waiting before it can be given a command; the same check precedes each
        // later page command.
        QTRY_VERIFY(m_pages.isWaiting(u"one"_s));

        QElapsedTimer since;
        since.start();
        m_pages.navigate(u"one"_s, m_pages.pageUrl(u"two"_s));
        QVERIFY(awaitInStore("navigation", since, m_pages.pageUrl(u"two"_s), u"Page two"_s));

        QTRY_VERIFY(m_pages.isWaiting(u"two"_s));
        since.restart();
        m_pages.setTitle(u"two"_s, u"Chapter 3 — draft"_s);
        QVERIFY(awaitInStore("title change", since, m_pages.pageUrl(u"two"_s), u"Chapter 3 — draft"_s));

        // Taken while page two is in the only tab, so this is the tab to come back to later.
        const QString firstTab = chromium.firstTabID();
        QVERIFY(!firstTab.isEmpty());
        since.restart();
        const QString secondTab = chromium.openTab(m_pages.pageUrl(u"three"_s));
        QVERIFY(!secondTab.isEmpty());
        QVERIFY(awaitInStore("new tab", since, m_pages.pageUrl(u"three"_s), u"Page three"_s));

        since.restart();
        // The first tab still holds page two under its changed title, so the store has to return
        // to both.
        chromium.activate(firstTab);
        QVERIFY(awaitInStore("tab switch", since, m_pages.pageUrl(u"two"_s), u"Chapter 3 — draft"_s));
        QCOMPARE(store.distractionAlerts(), 0);

        // The same page server under the blocked name, which the resolver rules lead to loopback.
        const QString blocked = m_pages.pageUrl(u"feed"_s, u"distraction.test"_s);
        QTRY_VERIFY(m_pages.isWaiting(u"two"_s));
        since.restart();
        m_pages.navigate(u"two"_s, blocked);
        QVERIFY(awaitInStore("navigation to a blocked page", since, blocked, u"Page feed"_s));
        // The alert may come after the address, so the count is waited for. The checks below do
        // not wait: face, title and log entry have to be in place once the count is 1.
        QTRY_COMPARE(store.distractionAlerts(), 1);
        QCOMPARE(store.faceState(), QuilbyState::mad);
        QCOMPARE(store.islandTitle(), u"Tab Switch Distraction Detected!"_s);
        QCOMPARE(store.eventLog().first().tag, u"DISTRACTION"_s);
    }
};

// No display is needed, but the application's event loop is: sockets, timers and QProcess depend
// on it.
QTEST_GUILESS_MAIN(TestBrowserBridgeChromium)
#include "tst_browser_bridge_chromium.moc"
