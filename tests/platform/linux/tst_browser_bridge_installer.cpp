/*
 * Runs BrowserBridgeInstaller against a throwaway home folder and checks the manifests it writes,
 * the errors it returns and the instructions built from its result. A new folder is set up before
 * each test function and each data row, so no test sees manifests left by another. The tests cover
 * a full install, hosts that must be refused, and an install that fails for one browser while the
 * rest succeed.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "BridgeProtocol.h"
#include "platform/linux/BrowserBridgeInstaller.h"

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened or parsed gives an empty object. Checks that a key is absent would
// pass on that, so callers also compare a value that must be present.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestBrowserBridgeInstaller : public QObject
{
    Q_OBJECT

private:
    // Assigning a new folder destroys the old QTemporaryDir, which deletes its contents.
    std::unique_ptr<QTemporaryDir> m_home;
    const QString m_host = QStringLiteral(QUILBY_BROWSER_HOST);

    [[nodiscard]] QString home(const QString& path) const { return m_home->path() + u'/' + path; }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        // Both variables must be set before the installer is called, or it would work on the real
        // home. The config folder itself is not created here, which refusesAHostThatIsNotThere
        // relies on.
        qputenv("HOME", QFile::encodeName(m_home->path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home(u"config"_s)));
    }

    void writesAManifestForEachBrowser()
    {
        QVERIFY(!BrowserBridgeInstaller::isInstalled(m_host));
        const auto result = BrowserBridgeInstaller::install(m_host);
        QCOMPARE(result.errors, QStringList());
        const QString name = u"/app.quilby.browser_bridge.json"_s;
        const QStringList chromiumFamily{home(u"config/google-chrome/NativeMessagingHosts"_s) + name,
                                         home(u"config/chromium/NativeMessagingHosts"_s) + name,
                                         home(u"config/BraveSoftware/Brave-Browser/NativeMessagingHosts"_s) + name};
        const QString firefox = home(u".mozilla/native-messaging-hosts"_s) + name;
        // The comparison includes order: Chrome, Chromium, Brave, then Firefox.
        QCOMPARE(result.manifests, chromiumFamily + QStringList{firefox});

        for (const QString& path : chromiumFamily) {
            const QJsonObject manifest = readJson(path);
            QCOMPARE(manifest.value("name"_L1).toString(), u"app.quilby.browser_bridge"_s);
            QCOMPARE(manifest.value("path"_L1).toString(), m_host);
            QCOMPARE(manifest.value("type"_L1).toString(), u"stdio"_s);
            QCOMPARE(manifest.value("allowed_origins"_L1).toArray(),
                     QJsonArray{u"chrome-extension://eipfediihccoaomchgmeggkianelfhem/"_s});
            // The two browser families name their permitted callers under different keys, and
            // neither manifest may carry the other's key.
            QVERIFY(!manifest.contains("allowed_extensions"_L1));
        }
        const QJsonObject manifest = readJson(firefox);
        QCOMPARE(manifest.value("path"_L1).toString(), m_host);
        QCOMPARE(manifest.value("allowed_extensions"_L1).toArray(), QJsonArray{u"browser-bridge@quilby.app"_s});
        QVERIFY(!manifest.contains("allowed_origins"_L1));

        QVERIFY(BrowserBridgeInstaller::isInstalled(m_host));
        // Manifests exist by now but name m_host, so the answer has to depend on the path asked
        // about.
        QVERIFY(!BrowserBridgeInstaller::isInstalled(u"/elsewhere/quilby-browser-host"_s));

        // Installing again, say after Quilby moved, rewrites the manifests in place.
        QCOMPARE(BrowserBridgeInstaller::install(m_host).manifests, result.manifests);

        const QString text = BrowserBridgeInstaller::instructions(result, u"/ext/chromium"_s, u"/ext/firefox"_s);
        QVERIFY(text.contains(firefox));
        QVERIFY(text.contains(u"pick /ext/chromium"_s));
        QVERIFY(text.contains(u"/ext/firefox/manifest.json"_s));
    }

    void refusesAHostThatIsNotThere_data()
    {
        QTest::addColumn<QString>("hostPath");
        QTest::newRow("relative") << u"quilby-browser-host"_s;
        QTest::newRow("missing") << u"/nonexistent/quilby-browser-host"_s;
        QTest::newRow("not executable") << QStringLiteral(QUILBY_NOT_EXECUTABLE);
    }

    void refusesAHostThatIsNotThere()
    {
        QFETCH(QString, hostPath);
        const auto result = BrowserBridgeInstaller::install(hostPath);
        QCOMPARE(result.manifests, QStringList());
        QCOMPARE(result.errors.size(), 1);
        QVERIFY(result.errors.first().contains(hostPath));
        // A refused host must leave no trace, not even an empty folder.
        QVERIFY(!QDir(home(u"config"_s)).exists());
        const QString text = BrowserBridgeInstaller::instructions(result, u"/ext/c"_s, u"/ext/f"_s);
        QVERIFY(text.contains(hostPath));
        // With no manifest written, the text explains the error and leaves out the steps for
        // loading the extension.
        QVERIFY(!text.contains(u"Load unpacked"_s));
    }

    void reportsEachBrowserItCannotWriteFor()
    {
        // A file where Brave's folders would go.
        QVERIFY(QDir().mkpath(home(u"config"_s)));
        // A plain file in the way stops folder creation even for root, whom missing write
        // permission would not stop.
        QFile blocker(home(u"config/BraveSoftware"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        const auto result = BrowserBridgeInstaller::install(m_host);
        // Four browsers less the blocked one leaves three, so one failure must not stop the
        // others.
        QCOMPARE(result.manifests.size(), 3);
        QCOMPARE(result.errors.size(), 1);
        QVERIFY(result.errors.first().startsWith(u"Brave: "_s));
        QVERIFY(BrowserBridgeInstaller::instructions(result, u"/c"_s, u"/f"_s).contains(u"could not be installed"_s));
    }
};

QTEST_GUILESS_MAIN(TestBrowserBridgeInstaller)
#include "tst_browser_bridge_installer.moc"
