#include <QTest>

#include "NullPlatform.h"
#include "PlatformFactory.h"
#include "X11Platform.h"

using namespace Qt::StringLiterals;

class TestPlatformFactory final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choosesAtRunTime_data()
    {
        QTest::addColumn<QByteArray>("forced");
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<bool>("x11");

        const QByteArray display = qgetenv("DISPLAY");
        QTest::newRow("x11 session") << QByteArray() << QByteArray("x11") << display << true;
        QTest::newRow("no session type") << QByteArray() << QByteArray() << display << true;
        QTest::newRow("forced null") << QByteArray("null") << QByteArray("x11") << display << false;
        QTest::newRow("unknown session type") << QByteArray() << QByteArray("wayland") << display << false;
        // No KWin on this test's session bus: the Null platform, with the reason.
        QTest::newRow("forced kwin") << QByteArray("kwin") << QByteArray("wayland") << display << false;
        QTest::newRow("forced x11") << QByteArray("x11") << QByteArray("wayland") << display << true;
        QTest::newRow("no display") << QByteArray() << QByteArray("x11") << QByteArray() << false;
        QTest::newRow("display that does not answer")
            << QByteArray() << QByteArray("x11") << QByteArray(":4242") << false;
    }

    void choosesAtRunTime()
    {
        QFETCH(QByteArray, forced);
        QFETCH(QByteArray, sessionType);
        QFETCH(QByteArray, display);
        QFETCH(bool, x11);
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the test display");

        const QByteArray savedDisplay = qgetenv("DISPLAY");
        qputenv("QUILBY_PLATFORM", forced);
        qputenv("XDG_SESSION_TYPE", sessionType);
        qputenv("DISPLAY", display);
        const std::unique_ptr<DesktopBackend> platform = createPlatform();
        qputenv("DISPLAY", savedDisplay);
        qunsetenv("QUILBY_PLATFORM");
        qunsetenv("XDG_SESSION_TYPE");

        QCOMPARE(qobject_cast<X11Platform*>(platform.get()) != nullptr, x11);
        QCOMPARE(qobject_cast<NullPlatform*>(platform.get()) != nullptr, !x11);
        QCOMPARE(platform->name(), x11 ? u"x11"_s : u"none"_s);
        QCOMPARE(platform->sensingUnavailableReason().isEmpty(), x11);
    }

    void anUnknownOverrideIsAnError()
    {
        qputenv("QUILBY_PLATFORM", "kwin-ish");
        QString error;
        const std::unique_ptr<DesktopBackend> platform = createPlatform(nullptr, &error);
        qunsetenv("QUILBY_PLATFORM");
        QVERIFY(!platform);
        QVERIFY2(error.contains(u"kwin-ish"_s) && error.contains(u"x11, wlroots, kwin, gnome or null"_s), qPrintable(error));
    }

    void nullPlatformAnswersNothing()
    {
        NullPlatform platform(u"Quilby cannot see which app is in front on Mir (Wayland)."_s);
        QCOMPARE(platform.name(), u"none"_s);
        QVERIFY(platform.sensingUnavailableReason().contains(u"Mir (Wayland)"_s));
        // The setup window's desktop row says it, not granted.
        QCOMPARE(platform.permissionWording().windowTitles.subtitle, platform.sensingUnavailableReason());
        QVERIFY(!platform.activateRunningApplication(u"org.example.App"_s));
        QVERIFY(!platform.hideRunningApplication(u"org.example.App"_s));
        QVERIFY(!platform.quitRunningApplication(u"org.example.App"_s));
        QVERIFY(!platform.applicationLocation(u"org.example.App"_s));
        platform.openApplication(u"/nonexistent.desktop"_s);
        QVERIFY(platform.installedApplications().isEmpty());
        QVERIFY(platform.runningApplications().isEmpty());
        QCOMPARE(platform.applicationIcon(u"/nonexistent.desktop"_s), AppIcon{});
        QVERIFY(platform.systemComponentBundleIDs().isEmpty());
        platform.beep();
        QVERIFY(!platform.frontmostApplication());
        QVERIFY(!platform.focusedWindowTitle());
        QVERIFY(!platform.openScreenReader());
        QVERIFY(!platform.canReadWindowTitles());
        QVERIFY(!platform.canCaptureScreen());
        platform.openPermissionSettings(Platform::PermissionPage::screenCapture);
    }
};

QTEST_GUILESS_MAIN(TestPlatformFactory)
#include "tst_platform_factory.moc"
