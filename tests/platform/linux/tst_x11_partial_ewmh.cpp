// The X11 platform on desktops that keep less than full EWMH: no window manager at all,
// or one that keeps no window list, or sets no active window. Each case runs on an X
// server of its own, with the test's small window manager.

#include <algorithm>
#include <memory>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include "FixtureWindow.h"
#include "PrivateXServer.h"
#include "XdgSandbox.h"
#include "platform/linux/X11Platform.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int waitMs = 5000;

QByteArray entry(const QByteArray& name, const QByteArray& windowClass)
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\nStartupWMClass=" + windowClass + "\n";
}

} // namespace

class TestX11PartialEwmh final : public QObject
{
    Q_OBJECT

public:
    explicit TestX11PartialEwmh(XdgSandbox& sandbox) : m_sandbox(sandbox) {}

private:
    XdgSandbox& m_sandbox;

    static QString frontmostBundleID(X11Platform& platform)
    {
        return platform.frontmostApplication().value_or(FrontmostApplication{}).bundleID;
    }

    static bool runs(X11Platform& platform, const QString& bundleID)
    {
        const QList<InstalledAppOption> running = platform.runningApplications();
        return std::any_of(running.cbegin(), running.cend(),
                           [&](const InstalledAppOption& option) { return option.id == bundleID; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"alpha.desktop"_s, entry("Alpha", "QuilbyAlpha"));
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"beta.desktop"_s, entry("Beta", "BetaClass"));
    }

    void desktops_data()
    {
        QTest::addColumn<bool>("windowManager");
        QTest::addColumn<QStringList>("keepsLess");
        QTest::newRow("no window manager") << false << QStringList{};
        QTest::newRow("no window list") << true << QStringList{u"--no-client-list"_s};
        QTest::newRow("no active window") << true << QStringList{u"--no-active-window"_s};
        QTest::newRow("neither") << true << QStringList{u"--no-client-list"_s, u"--no-active-window"_s};
    }

    // Running windows are found, brought forward again and again without starting another
    // copy, and every switch is seen, however little the window manager keeps.
    void desktops()
    {
        QFETCH(bool, windowManager);
        QFETCH(QStringList, keepsLess);
        PrivateXServer server;
        QVERIFY(server.isRunning());
        if (windowManager)
            QVERIFY(server.startWindowManager(keepsLess));
        X11Platform platform(server.display());
        QVERIFY(platform.isConnected());
        // Without a window manager, app switches cannot be told reliably: the permission
        // says so rather than showing green.
        QCOMPARE(platform.canReadWindowTitles(), windowManager);
        // The user's hand on the desktop: another program that brings windows forward.
        X11Platform hand(server.display());
        QList<FrontmostApplication> reported;
        QStringList gone;
        connect(&platform, &Platform::applicationActivated, this,
                [&](const FrontmostApplication& application) { reported.append(application); });
        connect(&platform, &Platform::applicationTerminated, this, [&](const QString& bundleID) { gone << bundleID; });

        FixtureWindow alpha({u"--class"_s, u"quilbyalpha,QuilbyAlpha"_s});
        auto beta = std::make_unique<FixtureWindow>(QStringList{u"--class"_s, u"betainst,BetaClass"_s});
        QVERIFY(alpha.isReady() && beta->isReady());
        QTRY_VERIFY_WITH_TIMEOUT(runs(platform, u"alpha"_s) && runs(platform, u"beta"_s), waitMs);

        for (int round = 0; round < 3; ++round) {
            for (const QString& bundleID : {u"alpha"_s, u"beta"_s}) {
                QVERIFY(hand.activateRunningApplication(bundleID));
                QTRY_COMPARE_WITH_TIMEOUT(frontmostBundleID(platform), bundleID, waitMs);
                QTRY_COMPARE_WITH_TIMEOUT(reported.value(reported.size() - 1).bundleID, bundleID, waitMs);
            }
        }
        QCOMPARE(alpha.output(), QStringList{u"ready %1"_s.arg(alpha.window())});

        // Quitting asks the window to close, and the application's going is noticed.
        QVERIFY(platform.quitRunningApplication(u"beta"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!beta->isRunning(), waitMs);
        QVERIFY(beta->output().contains(u"delete %1"_s.arg(beta->window())));
        QTRY_COMPARE_WITH_TIMEOUT(gone, QStringList{u"beta"_s}, waitMs);
        QVERIFY(!platform.activateRunningApplication(u"beta"_s));

        // Hidden, and still the running application that comes back.
        QVERIFY(platform.hideRunningApplication(u"alpha"_s));
        QTest::qWait(100);
        QVERIFY(platform.activateRunningApplication(u"alpha"_s));
        QTRY_COMPARE_WITH_TIMEOUT(frontmostBundleID(platform), u"alpha"_s, waitMs);
        QVERIFY(gone == QStringList{u"beta"_s});
    }

    void losingTheServerIsReportedOnce()
    {
        PrivateXServer server;
        QVERIFY(server.isRunning());
        X11Platform platform(server.display());
        QVERIFY(platform.isConnected());
        int lost = 0;
        connect(&platform, &DesktopBackend::desktopLost, this, [&] { ++lost; });
        server.stop();
        // Noticed on the next read or request, whichever comes first.
        QTRY_VERIFY_WITH_TIMEOUT((platform.beep(), lost == 1), waitMs);
        QVERIFY(!platform.isConnected());
        platform.beep();
        QVERIFY(!platform.activateRunningApplication(u"alpha"_s));
        QCOMPARE(lost, 1);
    }
};

int main(int argc, char** argv)
{
    XdgSandbox sandbox;
    QCoreApplication app(argc, argv);
    TestX11PartialEwmh test(sandbox);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_partial_ewmh.moc"
