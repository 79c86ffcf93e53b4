/*
 * Runs one tab-following scenario against Chromium and Firefox ESR, each headless with the bridge
 * extension, and checks that a FocusSessionStore keeps up. A small Browser interface hides how
 * tabs are opened and activated: DevTools over HTTP for one, Marionette over a TCP socket for the
 * other. Page changes are ordered through the local page server, and the results return through
 * the bridge server, the reader and the watcher into the store. The temporary root, page server
 * and latency list serve both browsers, while store, bridge server, reader and watcher are built
 * anew for each run. Helpers that wait on a browser spin nested event loops, so reports can arrive
 * in the middle of a command.
 */
#include <algorithm>
#include <csignal>
#include <memory>

#include <sys/prctl.h>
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
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "BridgeProtocol.h"
#include "StoreFixture.h"
#include "TestPageServer.h"
#include "platform/linux/BridgeTabReader.h"
#include "platform/linux/BrowserBridgeInstaller.h"
#include "platform/linux/BrowserBridgeServer.h"
#include "sensing/BrowserTabWatcher.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Turns the event loop until sender emits signal, for at most five seconds.
template<typename Sender, typename Signal> void waitFor(Sender* sender, Signal signal)
{
    // The caller is not told whether the signal or the timeout ended the wait. A signal emitted
    // before this call is missed, and the wait then lasts the full five seconds.
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    // Tied to the loop as its context, so it cannot fire after this function has returned.
    QTimer::singleShot(5s, &loop, &QEventLoop::quit);
    loop.exec();
}

// A real browser of the system, headless, with the unpacked extension, a profile of its
// own and no way out to the network, driven the way its own tools drive it.
class Browser
{
public:
    Browser() = default;
    // The test owns its browser through a pointer to this base, so the derived destructor, which
    // stops the process, must be reached from here.
    virtual ~Browser() = default;
    Q_DISABLE_COPY_MOVE(Browser)

    [[nodiscard]] virtual QString bundleID() const = 0;
    [[nodiscard]] virtual QString name() const = 0;
    // 0 until the process has started; the test waits for a positive value before it uses it.
    [[nodiscard]] virtual qint64 processID() const = 0;
    // The tab in front, as a handle for activate().
    virtual QString currentTab() = 0;
    // Opens a tab in front and loads url in it; returns its handle.
    virtual QString openTab(const QString& url) = 0;
    // Has to bring the tab to the front, not just select it for later commands, because the store
    // follows the tab in front.
    virtual void activate(const QString& tab) = 0;

protected:
    // The browser, and the host it starts, find everything under root.
    static void prepare(QProcess& process, const QString& root)
    {
        // Starts from the system's environment so that PATH and the like survive, then redirects
        // the directories. They match what initTestCase() sets for this process and where the
        // test's server listens.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, root);
        environment.insert(u"XDG_CONFIG_HOME"_s, root + u"/config"_s);
        environment.insert(u"XDG_RUNTIME_DIR"_s, root + u"/runtime"_s);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        // A test that dies must not leave a browser behind.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    }

    // Called from the derived destructors, because the QProcess is a member there and is gone by
    // the time the base destructor runs. In the worst case it takes about seven seconds: five for
    // the polite request, two after the kill.
    static void stop(QProcess& process)
    {
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(2000);
        }
    }
};

// Chromium, driven through its DevTools HTTP endpoints.
class Chromium final : public Browser
{
public:
    Chromium(const QString& root, const QString& startUrl, const QString& blockedHost)
    {
        // Chromium's default profile place once XDG_CONFIG_HOME is root/config.
        const QString profile = root + u"/config/chromium"_s;
        prepare(m_process, root);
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
        // As root, Chromium does not start with its sandbox on.
        if (::geteuid() == 0)
            arguments << u"--no-sandbox"_s;
        arguments << startUrl;
        // Only the path is kept here; Chromium writes the file later, when its debugging port is
        // open.
        m_portFile = profile + u"/DevToolsActivePort"_s;
        m_process.start(u"chromium"_s, arguments);
    }

    ~Chromium() override { stop(m_process); }
    Q_DISABLE_COPY_MOVE(Chromium)

    [[nodiscard]] QString bundleID() const override { return u"chromium"_s; }
    [[nodiscard]] QString name() const override { return u"Chromium"_s; }
    [[nodiscard]] qint64 processID() const override { return m_process.processId(); }

    QString openTab(const QString& url) override
    {
        // This endpoint insists on PUT. The new tab comes to the front by itself, so no activate()
        // follows, unlike in Firefox.
        const QJsonObject target = devTools(u"/json/new?"_s + url, "PUT");
        return target.value("id"_L1).toString();
    }
    // Takes the last page in the list, the oldest tab. That is the tab in front as long as just
    // one is open, which is how the test calls it.
    QString currentTab() override
    {
        const QJsonDocument list = QJsonDocument::fromJson(devToolsRaw(u"/json/list"_s, "GET"));
        QString id;
        for (const auto& value : list.array()) {
            const QJsonObject target = value.toObject();
            if (target.value("type"_L1).toString() == u"page"_s)
                id = target.value("id"_L1).toString(); // the list is newest first
        }
        return id;
    }
    void activate(const QString& tab) override { devToolsRaw(u"/json/activate/"_s + tab, "GET"); }

private:
    // Returns an empty or partial body after an error or timeout. The JSON parsing in the callers
    // turns that into an empty object or list, and so into an empty handle.
    QByteArray devToolsRaw(const QString& path, const QByteArray& verb)
    {
        // The port stays 0 until the browser has written its file, and each call reads again until
        // then. Only the first line holds the port.
        if (m_devToolsPort == 0) {
            QFile file(m_portFile);
            if (file.open(QIODevice::ReadOnly))
                m_devToolsPort = quint16(file.readLine().trimmed().toUInt());
        }
        QNetworkRequest request(QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_devToolsPort).arg(path)));
        QNetworkReply* reply = m_network.sendCustomRequest(request, verb);
        waitFor(reply, &QNetworkReply::finished);
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }
    QJsonObject devTools(const QString& path, const QByteArray& verb)
    {
        return QJsonDocument::fromJson(devToolsRaw(path, verb)).object();
    }

    QProcess m_process;
    QString m_portFile;
    quint16 m_devToolsPort = 0;
    QNetworkAccessManager m_network;
};

// Firefox ESR, with the extension installed into a fresh profile (ESR honours the
// preference that lets an unsigned add-on in) and driven through Marionette.
class Firefox final : public Browser
{
public:
    Firefox(const QString& root, const QString& startUrl, const QString& blockedHost)
    {
        // Profile, add-on and preferences all have to be on disk before the process starts, since
        // Firefox reads them while starting.
        const QString profile = root + u"/firefox-profile"_s;
        // Creates the profile directory along with the subdirectory; user.js below could not be
        // opened without it.
        QDir().mkpath(profile + u"/extensions"_s);
        // Firefox takes an add-on from this directory only if the file is named after the add-on's
        // ID.
        QFile::copy(QStringLiteral(QUILBY_FIREFOX_XPI),
                    profile + u"/extensions/"_s + BridgeProtocol::firefoxAddonID + u".xpi"_s);
        QFile prefs(profile + u"/user.js"_s);
        if (prefs.open(QIODevice::WriteOnly)) {
            // Values are written as they stand, so a string has to bring its own quotes: the
            // blocked host becomes user_pref("network.dns.localDomains", "distraction.test");
            // while false and 0 go in bare. That preference resolves the listed host to loopback.
            // Port 0 has Marionette choose a free port and record it in the profile.
            for (const auto& [key, value] : std::initializer_list<std::pair<const char*, QString>>{
                     {"xpinstall.signatures.required", u"false"_s},
                     {"extensions.autoDisableScopes", u"0"_s},
                     {"extensions.enabledScopes", u"15"_s},
                     {"marionette.port", u"0"_s},
                     {"network.dns.localDomains", u"\"%1\""_s.arg(blockedHost)},
                     {"dom.security.https_first", u"false"_s},
                     {"browser.shell.checkDefaultBrowser", u"false"_s},
                     {"datareporting.policy.dataSubmissionEnabled", u"false"_s},
                     {"app.update.disabledForTesting", u"true"_s},
                     {"browser.safebrowsing.update.enabled", u"false"_s},
                 })
                prefs.write("user_pref(\"" + QByteArray(key) + "\", " + value.toUtf8() + ");\n");
        }
        // Flushes the preferences to disk before the browser is started.
        prefs.close();
        m_portFile = profile + u"/MarionetteActivePort"_s;
        prepare(m_process, root);
        // The option --no-remote keeps the start from being handed to a Firefox that is already
        // running, which would leave this process without a browser of its own.
        m_process.start(u"firefox-esr"_s,
                        {u"--headless"_s, u"--no-remote"_s, u"--marionette"_s, u"--profile"_s, profile, startUrl});
    }

    ~Firefox() override
    {
        // Drops the connection at once, without waiting for unsent data, before the process is
        // told to quit.
        m_marionette.abort();
        stop(m_process);
    }
    Q_DISABLE_COPY_MOVE(Firefox)

    [[nodiscard]] QString bundleID() const override { return u"firefox-esr"_s; }
    [[nodiscard]] QString name() const override { return u"Firefox ESR"_s; }
    [[nodiscard]] qint64 processID() const override { return m_process.processId(); }

    QString currentTab() override { return command("WebDriver:GetWindowHandle", {}).value("value"_L1).toString(); }
    QString openTab(const QString& url) override
    {
        // A new tab does not become the session's current one. Without the activate() below,
        // Navigate would load the address in the old tab.
        const QString tab =
            command("WebDriver:NewWindow", {{"type"_L1, "tab"_L1}, {"focus"_L1, true}}).value("handle"_L1).toString();
        activate(tab);
        command("WebDriver:Navigate", {{"url"_L1, url}});
        return tab;
    }
    void activate(const QString& tab) override
    {
        // The handle redirects later commands to this tab; focus also brings it to the front,
        // which is what the extension can see.
        command("WebDriver:SwitchToWindow", {{"handle"_L1, tab}, {"focus"_L1, true}});
    }

private:
    // One Marionette command: "length:[0, id, name, parameters]" out, "length:[1, id, error, result]" back.
    QJsonObject command(const char* name, const QJsonObject& parameters)
    {
        // The first command connects and opens a session, which itself calls command(). That inner
        // call finds the socket connected and goes straight on, so the recursion ends after one
        // level.
        if (!connectOnce())
            return {};
        const QByteArray message = QJsonDocument(QJsonArray{0, ++m_lastID, QString::fromLatin1(name), parameters})
                                       .toJson(QJsonDocument::Compact);
        // The length counts the bytes of the JSON, not its characters. The first message of a
        // session is 31:[0,1,"WebDriver:NewSession",{}].
        m_marionette.write(QByteArray::number(message.size()) + ':' + message);
        const QJsonArray reply = readMessage().array();
        // A timeout gives an empty array, and an error reply carries a null result. Both end as an
        // empty object, so callers see an empty handle.
        return reply.size() == 4 ? reply.at(3).toObject() : QJsonObject();
    }

    bool connectOnce()
    {
        if (m_marionette.state() == QAbstractSocket::ConnectedState)
            return true;
        // The file is missing until Marionette listens. The command then fails quietly and the
        // next one tries again.
        QFile file(m_portFile);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        m_marionette.connectToHost(QHostAddress::LocalHost, quint16(file.readAll().trimmed().toUInt()));
        if (!m_marionette.waitForConnected(5000))
            return false;
        // Has to be taken out of the stream here, or it would pass for the reply to NewSession.
        readMessage(); // the greeting
        // Marionette refuses tab commands until a session exists.
        command("WebDriver:NewSession", {});
        return true;
    }

    // Takes one framed message off the front of the buffer, reading more until it is complete. An
    // empty document means that time ran out.
    QJsonDocument readMessage()
    {
        QElapsedTimer timer;
        timer.start();
        // Checked between waits, and a single wait can last five seconds itself, so giving up can
        // take almost ten.
        while (timer.elapsed() < 5000) {
            const qsizetype colon = m_buffer.indexOf(':');
            if (colon > 0) {
                const qsizetype length = m_buffer.first(colon).toLongLong();
                // With 5:[0,1] at the front, the colon is at 1 and the length is 5, so seven bytes
                // have to be there. The body starts at 2, all seven are removed, and whatever
                // follows stays for the next call.
                if (m_buffer.size() >= colon + 1 + length) {
                    const QByteArray body = m_buffer.mid(colon + 1, length);
                    m_buffer.remove(0, colon + 1 + length);
                    return QJsonDocument::fromJson(body);
                }
            }
            waitFor(&m_marionette, &QTcpSocket::readyRead);
            m_buffer += m_marionette.readAll();
        }
        return {};
    }

    QProcess m_process;
    QString m_portFile;
    QTcpSocket m_marionette;
    // Bytes received but not yet consumed. It outlives a single read because one chunk can end
    // inside a message or hold the start of the next.
    QByteArray m_buffer;
    int m_lastID = 0;
};

} // namespace

// Carries the temporary root, the page server and the latencies across both browsers; everything
// whose state a run changes lives inside the test function.
class TestBrowserBridgeE2E : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    TestPageServer m_pages;
    QList<std::pair<QString, qint64>> m_latencies;

    // Takes the store as an argument because each data row has its own.
    [[nodiscard]] static bool shows(const FocusSessionStore& store, const QString& url, const QString& title)
    {
        return store.activeBrowserURL() == url && store.activeWindowTitle() == title;
    }

    // Waits until the store shows the tab. Keeps how long the change took to reach it: the
    // new address where the address changes (the guardrail judges by it), else the title.
    bool awaitInStore(const FocusSessionStore& store, const QString& change, const QElapsedTimer& since,
                      const QString& url, const QString& title)
    {
        // Looked up before waiting. A title change leaves the address equal to url, so the title
        // is timed; navigation and tab changes are timed by the address.
        const bool addressChanges = store.activeBrowserURL() != url;
        const bool arrived = QTest::qWaitFor(
            [&] { return addressChanges ? store.activeBrowserURL() == url : store.activeWindowTitle() == title; },
            5000);
        // Stops the measurement at the first of the two values; the title may still follow within
        // its own five seconds.
        const qint64 elapsed = since.elapsed();
        if (!arrived || !QTest::qWaitFor([&] { return shows(store, url, title); }, 5000)) {
            qWarning() << "the store shows" << store.activeBrowserURL() << store.activeWindowTitle();
            return false;
        }
        m_latencies.append({change, elapsed});
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(m_pages.isListening());
        // Comes before the install, which runs in this process and would otherwise see the user's
        // real directories.
        qputenv("HOME", QFile::encodeName(m_root.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_root.path() + u"/config"_s));
        const auto installed = BrowserBridgeInstaller::install(QStringLiteral(QUILBY_BROWSER_HOST));
        QVERIFY2(installed.errors.isEmpty(), qPrintable(installed.errors.join(u'\n')));
        QVERIFY(QDir(m_root.path()).mkdir(u"runtime"_s));
        // Owner-only access, as is required of a directory that XDG_RUNTIME_DIR names.
        QVERIFY(QFile::setPermissions(m_root.path() + u"/runtime"_s,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void cleanupTestCase()
    {
        // Holds successful changes only, since awaitInStore() appends nothing when it fails.
        for (const auto& [change, milliseconds] : std::as_const(m_latencies))
            qInfo("%s reached the store after %lld ms", qPrintable(change), milliseconds);
    }

    void followsTheActiveTab_data()
    {
        // The value is both the executable to look for and the switch that picks the driver class.
        QTest::addColumn<QString>("program");
        QTest::newRow("Chromium") << u"chromium"_s;
        QTest::newRow("Firefox ESR") << u"firefox-esr"_s;
    }

    // Navigation, a title change, a new tab and a switch back each reach the store; a tab on
    // a blocked domain raises a distraction alert.
    void followsTheActiveTab()
    {
        QFETCH(QString, program);
        // Skips this row alone, so one missing browser does not stop the other from being tested.
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP("the browser is not installed (scripts/bootstrap installs it)");

        // A new store for each row starts the alert count at zero, which the comparisons with 0
        // and 1 below rely on.
        StoreFixture fixture;
        FocusSessionStore& store = fixture.store;
        store.setPrimaryAppName(u"Writer"_s);
        store.setGoal(u"Finish chapter 3"_s);
        store.setBlockedDomains(FocusSessionStore::defaultBlockedDomains() << u"distraction.test"_s);
        store.startSession();
        BrowserBridgeServer server;
        // Both rows use this path. The server is local to the run, so the first has gone before
        // the second listens.
        QVERIFY2(server.listen(m_root.path() + u"/runtime/quilby/browser-bridge"_s), qPrintable(server.errorString()));
        BridgeTabReader reader(server, fixture.platform);
        // A report brings the watcher's next poll forward, as the application wires them.
        BrowserTabWatcher watcher(&store, fixture.platform, reader, fixture.scheduler);
        connect(&reader, &BridgeTabReader::tabReported, &watcher, &BrowserTabWatcher::poll);

        const QString blockedHost = u"distraction.test"_s;
        const QString start = m_pages.pageUrl(u"one"_s);
        // Declared after the server, reader and watcher, so it is destroyed first, also when a
        // failed check returns early, and the browser stops while its peers still exist. The first
        // branch is converted by hand because the two make_unique results share no common type.
        const std::unique_ptr<Browser> browser =
            program == u"chromium"_s
                ? std::unique_ptr<Browser>(std::make_unique<Chromium>(m_root.path(), start, blockedHost))
                : std::make_unique<Firefox>(m_root.path(), start, blockedHost);
        QTRY_VERIFY(browser->processID() > 0);
        fixture.platform.frontmost = FrontmostApplication{browser->name(), browser->bundleID(), browser->processID()};
        // The browser's name goes into the label because both rows report into one list, for
        // example "Chromium: navigation".
        const auto change = [&](const char* what) -> QString {
            return browser->name() + u": "_s + QLatin1StringView(what);
        };

        // A browser's first start on a busy machine (a sanitizer build beside it, say) takes
        // most of a minute before its extension reports.
        QTRY_VERIFY_WITH_TIMEOUT(shows(store, start, u"Page one"_s), 60000);
        QTRY_VERIFY(m_pages.isWaiting(u"one"_s));

        QElapsedTimer since;
        since.start();
        m_pages.navigate(u"one"_s, m_pages.pageUrl(u"two"_s));
        QVERIFY(awaitInStore(store, change("navigation"), since, m_pages.pageUrl(u"two"_s), u"Page two"_s));

        QTRY_VERIFY(m_pages.isWaiting(u"two"_s));
        since.restart();
        m_pages.setTitle(u"two"_s, u"Chapter 3 — draft"_s);
        QVERIFY(awaitInStore(store, change("title change"), since, m_pages.pageUrl(u"two"_s), u"Chapter 3 — draft"_s));

        // Asked for before the new tab opens; afterwards a Firefox session would answer with the
        // new tab's handle.
        const QString firstTab = browser->currentTab();
        QVERIFY(!firstTab.isEmpty());
        since.restart();
        // For Firefox the measured time includes opening the tab, switching to it and waiting for
        // the load, since the timer starts before all three.
        QVERIFY(!browser->openTab(m_pages.pageUrl(u"three"_s)).isEmpty());
        QVERIFY(awaitInStore(store, change("new tab"), since, m_pages.pageUrl(u"three"_s), u"Page three"_s));

        since.restart();
        browser->activate(firstTab);
        QVERIFY(awaitInStore(store, change("tab switch"), since, m_pages.pageUrl(u"two"_s), u"Chapter 3 — draft"_s));
        // Nothing visited so far is on a blocked domain, so this guards against false alerts
        // before the real one is provoked.
        QCOMPARE(store.distractionAlerts(), 0);

        // Served by the same local server, reached under the blocked name through each browser's
        // own name mapping.
        const QString blocked = m_pages.pageUrl(u"feed"_s, blockedHost);
        QTRY_VERIFY(m_pages.isWaiting(u"two"_s));
        since.restart();
        m_pages.navigate(u"two"_s, blocked);
        QVERIFY(awaitInStore(store, change("navigation to a blocked page"), since, blocked, u"Page feed"_s));
        // Waits for the count, as the alert can trail the address. The comparisons after it are
        // immediate and expect face, title and log to have changed together with it.
        QTRY_COMPARE(store.distractionAlerts(), 1);
        QCOMPARE(store.faceState(), QuilbyState::mad);
        QCOMPARE(store.islandTitle(), u"Tab Switch Distraction Detected!"_s);
        QCOMPARE(store.eventLog().first().tag, u"DISTRACTION"_s);
    }
};

// Creates a core application without a display; the headless browsers need none either.
QTEST_GUILESS_MAIN(TestBrowserBridgeE2E)
#include "tst_browser_bridge_e2e.moc"
