/*
 * Checks that PermissionsManager mirrors what the desktop and the browser bridge report. It reads
 * the state when it is created, again a fixed delay after a request, and whenever refresh is
 * called, and it signals only real changes. The fakes are plain values that a test flips between
 * those moments, so the point at which the manager notices a flip shows when it looked. Requests
 * for browser access take one of two ways, depending on whether a bridge was given.
 */
#include <QSignalSpy>
#include <QTest>

#include "FakeBrowserBridgeSetup.h"
#include "FakePlatform.h"
#include "ManualScheduler.h"
#include "sensing/PermissionsManager.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestPermissionsManager final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheDesktopAtCreation_data()
    {
        QTest::addColumn<bool>("titles");
        QTest::addColumn<bool>("capture");
        QTest::newRow("both") << true << true;
        QTest::newRow("titles only") << true << false;
        QTest::newRow("neither") << false << false;
    }

    void readsTheDesktopAtCreation()
    {
        QFETCH(bool, titles);
        QFETCH(bool, capture);
        ManualScheduler scheduler;
        FakePlatform platform;
        // The fake is set up before the manager is built, because these values are read during
        // construction and the test never refreshes.
        platform.windowTitlesReadable = titles;
        platform.screenCaptureAllowed = capture;
        const PermissionsManager permissions(platform, scheduler);
        QCOMPARE(permissions.accessibilityGranted(), titles);
        QCOMPARE(permissions.screenRecordingGranted(), capture);
    }

    void requestsLookAgainASecondLater()
    {
        ManualScheduler scheduler;
        FakePlatform platform;
        platform.windowTitlesReadable = false;
        platform.screenCaptureAllowed = false;
        PermissionsManager permissions(platform, scheduler);
        QSignalSpy titlesChanged(&permissions, &PermissionsManager::accessibilityGrantedChanged);

        permissions.requestAccessibility();
        // The permission is granted only after the request was made, so nothing but the delayed
        // second look can notice it. One millisecond before the delay the old answer still stands,
        // and at the full delay the new one appears with a single signal.
        platform.windowTitlesReadable = true;
        scheduler.advance(PermissionsManager::refreshDelay - 1ms);
        QVERIFY(!permissions.accessibilityGranted());
        scheduler.advance(1ms);
        QVERIFY(permissions.accessibilityGranted());
        QCOMPARE(titlesChanged.count(), 1);

        permissions.requestScreenRecording();
        platform.screenCaptureAllowed = true;
        scheduler.advance(PermissionsManager::refreshDelay);
        QVERIFY(permissions.screenRecordingGranted());
        // Reading the same state again tells nobody.
        permissions.refresh();
        // The count also covers the screen recording request in between: its refresh read the
        // titles again, found them unchanged and sent no signal for them.
        QCOMPARE(titlesChanged.count(), 1);
    }

    void requestAfterTheManagerIsGoneDoesNothing()
    {
        ManualScheduler scheduler;
        FakePlatform platform;
        auto permissions = std::make_unique<PermissionsManager>(platform, scheduler);
        permissions->requestAccessibility();
        permissions.reset();
        // The look scheduled by the request comes due after its manager is gone. There is nothing
        // to compare; running through this step without touching the dead object is the check.
        scheduler.advance(PermissionsManager::refreshDelay);
    }

    // The browsers report their tabs only once the bridge is installed and a host is
    // connected; a manifest left from an old install with no host talking is not enough.
    void browserBridgeNeedsInstallAndConnection_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("ready");
        QTest::newRow("nothing") << false << false << false;
        QTest::newRow("installed, no browser") << true << false << false;
        QTest::newRow("installed and connected") << true << true << true;
        // A connection alone does not count either. Ready is true only in the row where both
        // conditions hold.
        QTest::newRow("a host from elsewhere") << false << true << false;
    }

    void browserBridgeNeedsInstallAndConnection()
    {
        QFETCH(bool, installed);
        QFETCH(bool, connected);
        QFETCH(bool, ready);
        ManualScheduler scheduler;
        FakePlatform platform;
        FakeBrowserBridgeSetup bridge;
        PermissionsManager permissions(platform, scheduler, &bridge);
        QVERIFY(!permissions.browserBridgeConnected());
        bridge.installed = installed;
        bridge.connected = connected;
        // Changing the fake is not enough, since the manager keeps the state it last read. The new
        // values show only after this refresh.
        permissions.refresh();
        QCOMPARE(permissions.browserBridgeConnected(), ready);
    }

    void askingForTheBrowserInstallsTheBridge()
    {
        ManualScheduler scheduler;
        FakePlatform platform;
        FakeBrowserBridgeSetup bridge;
        // With the connection already there, installing is the only condition left. Readiness is
        // therefore expected straight after the call, without advancing the scheduler.
        bridge.connected = true; // a browser with the extension already waits for the host
        PermissionsManager permissions(platform, scheduler, &bridge);
        QSignalSpy changed(&permissions, &PermissionsManager::browserBridgeConnectedChanged);
        permissions.openAutomationSettings();
        QCOMPARE(bridge.installs, 1);
        QVERIFY(permissions.browserBridgeConnected());
        QCOMPARE(changed.count(), 1);
        // With a bridge to install, no settings page of the desktop is opened.
        QVERIFY(platform.calls.isEmpty());
    }

    void settingsPagesAreTheDesktops()
    {
        ManualScheduler scheduler;
        FakePlatform platform;
        PermissionsManager permissions(platform, scheduler);
        permissions.openAccessibilitySettings();
        permissions.openScreenRecordingSettings();
        // Without a bridge the same call falls back to the desktop's own page, recorded as the
        // third entry, settings:2.
        permissions.openAutomationSettings(); // no bridge to install
        QCOMPARE(platform.calls, (QStringList{u"settings:0"_s, u"settings:1"_s, u"settings:2"_s}));
    }
};

QTEST_GUILESS_MAIN(TestPermissionsManager)
#include "tst_permissions_manager.moc"
