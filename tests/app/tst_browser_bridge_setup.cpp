/*
 * Runs the browser bridge's setup in a throwaway home directory and checks what it tells the user,
 * what it leaves on disk and whether it notices a connected host. Before each test, init() makes a
 * new home and empties the two lists that the setup's callback fills. The server is one object
 * shared by the tests, and only the last of them makes it listen.
 */
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include "app/DesktopBrowserBridgeSetup.h"
#include "platform/linux/BrowserBridgeServer.h"

using namespace Qt::StringLiterals;

class TestBrowserBridgeSetup final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;
    BrowserBridgeServer m_server;
    QStringList m_told;
    QList<bool> m_succeeded;

    [[nodiscard]] DesktopBrowserBridgeSetup bridge(const QString& host)
    {
        // The callback keeps this, so a setup must not outlive the test object.
        return {m_server,
                {host, u"/opt/quilby/extension-chromium"_s, u"/opt/quilby/extension-firefox"_s},
                [this](const QString& text, bool succeeded) {
                    m_told << text;
                    m_succeeded << succeeded;
                }};
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        // Set before a test builds its setup, so that install() writes below the temporary home
        // and not into the real one.
        qputenv("HOME", QFile::encodeName(m_home->path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->path() + u"/config"_s));
        m_told.clear();
        m_succeeded.clear();
    }

    void installTellsWhereTheExtensionIs()
    {
        DesktopBrowserBridgeSetup setup = bridge(QStringLiteral(QUILBY_BROWSER_HOST));
        QVERIFY(!setup.isInstalled());
        setup.install();
        QVERIFY(setup.isInstalled());
        // Comparing the whole list also proves that the callback ran exactly once.
        QCOMPARE(m_succeeded, QList<bool>{true});
        QVERIFY2(m_told.first().contains(u"/opt/quilby/extension-chromium"_s), qPrintable(m_told.first()));
        QVERIFY(m_told.first().contains(u"/opt/quilby/extension-firefox"_s));
        QVERIFY(QFile::exists(m_home->path() + u"/.mozilla/native-messaging-hosts/app.quilby.browser_bridge.json"_s));
    }

    void aMissingHostIsToldAndNothingIsWritten()
    {
        DesktopBrowserBridgeSetup setup = bridge(m_home->path() + u"/no-such-host"_s);
        setup.install();
        QVERIFY(!setup.isInstalled());
        QCOMPARE(m_succeeded, QList<bool>{false});
        QVERIFY2(m_told.first().contains(u"missing"_s), qPrintable(m_told.first()));
        QVERIFY(!QDir(m_home->path() + u"/.mozilla"_s).exists());
    }

    void connectedWhileAHostTalks()
    {
        const QString socketPath = m_home->path() + u"/run/bridge"_s;
        QVERIFY2(m_server.listen(socketPath), qPrintable(m_server.errorString()));
        const DesktopBrowserBridgeSetup setup = bridge(QStringLiteral(QUILBY_BROWSER_HOST));
        QVERIFY(!setup.isConnected());
        QLocalSocket host;
        host.connectToServer(socketPath);
        QVERIFY(host.waitForConnected(5000));
        // waitForConnected() speaks for the client's end only; the server learns of the connection
        // in the event loop, which QTRY_VERIFY keeps running.
        QTRY_VERIFY(setup.isConnected());
        host.disconnectFromServer();
        QTRY_VERIFY(!setup.isConnected());
    }
};

QTEST_GUILESS_MAIN(TestBrowserBridgeSetup)
#include "tst_browser_bridge_setup.moc"
