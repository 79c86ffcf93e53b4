/*
 * Drives the watchers, the permissions and the capture service against live X11 windows opened by
 * FixtureWindow. The main function first puts a desktop entry into a sandbox, so one window class
 * resolves to a known application while the others do not. The platform and the store are shared
 * by the tests, except that the capture test starts its own server and platform. Window managers
 * answer late, so the tests retry or wait with a time limit wherever a change has to travel
 * through the display.
 */
#include <QCoreApplication>
#include <QTest>

#include "FakeJudge.h"
#include "FakeTabReader.h"
#include "FixtureWindow.h"
#include "PrivateXServer.h"
#include "XdgSandbox.h"
#include "core/FocusSessionStore.h"
#include "core/QtScheduler.h"
#include "platform/linux/X11Platform.h"
#include "sensing/AppWatcher.h"
#include "sensing/BrowserTabWatcher.h"
#include "sensing/PermissionsManager.h"
#include "sensing/ScreenCaptureService.h"

using namespace Qt::StringLiterals;

// The watchers, the permissions and the capture on a real display, through the real
// platform, into a real store.
class TestX11Sensing final : public QObject
{
    Q_OBJECT

private:
    void bringToFront(const QString& bundleID)
    {
        // A request to activate can come too early or get lost, so the outer wait repeats it for
        // up to five seconds. The inner wait gives each attempt 500 ms to show up as the front
        // application.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return m_platform->activateRunningApplication(bundleID) &&
                       QTest::qWaitFor(
                           [&] {
                               return m_platform->frontmostApplication().value_or(FrontmostApplication{}).bundleID ==
                                      bundleID;
                           },
                           500);
            },
            5000));
        QTest::qWait(100);
    }

    QtScheduler m_scheduler;
    // The store is built from the scheduler and the platform. Members are destroyed in reverse
    // order, so it goes before both.
    std::unique_ptr<X11Platform> m_platform;
    std::unique_ptr<FocusSessionStore> m_store;

private Q_SLOTS:
    void initTestCase()
    {
        m_platform = std::make_unique<X11Platform>();
        // A failure in initTestCase makes Qt Test skip the test functions, so none of them meets a
        // platform without a connection.
        QVERIFY(m_platform->isConnected());
        m_store = std::make_unique<FocusSessionStore>(m_scheduler, *m_platform, std::make_unique<FakeJudge>());
    }

    void appWatcherSeedsAndReports()
    {
        FixtureWindow writer({u"--class"_s, u"writerinst,WriterClass"_s});
        FixtureWindow other({u"--class"_s, u"otherinst,OtherClass"_s});
        QVERIFY(writer.isReady() && other.isReady());
        bringToFront(u"writer"_s);

        AppWatcher watcher(m_store.get(), *m_platform, m_scheduler);
        watcher.start();
        // No waiting here: start() itself has to put the current front application into the store.
        QCOMPARE(m_store->activeAppName(), u"Writer"_s);
        QCOMPARE(m_store->activeAppBundleID(), u"writer"_s);

        QVERIFY(m_platform->activateRunningApplication(u"OtherClass"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_store->activeAppBundleID(), u"OtherClass"_s, 5000);
        // This class has no desktop entry, so the class name serves as both identifier and name,
        // unlike WriterClass, which became "writer" and "Writer".
        QCOMPARE(m_store->activeAppName(), u"OtherClass"_s);
    }

    void tabWatcherReadsTheFocusedTitle()
    {
        FixtureWindow writer({u"--class"_s, u"writerinst,WriterClass"_s, u"--title"_s, u"Draft"_s});
        QVERIFY(writer.isReady());
        bringToFront(u"writer"_s);
        FakeTabReader reader;
        BrowserTabWatcher tabs(m_store.get(), *m_platform, reader, m_scheduler);
        // The watcher is not started. Calling poll() by hand makes the moment of reading certain.
        tabs.poll();
        QCOMPARE(m_store->activeWindowTitle(), u"Draft"_s);

        writer.send("title Chapter 2");
        // The new title reaches the display some time after the command is sent, so the test polls
        // again until it appears.
        QVERIFY(QTest::qWaitFor(
            [&] {
                tabs.poll();
                return m_store->activeWindowTitle() == u"Chapter 2"_s;
            },
            5000));
    }

    void capturesTheFrontWindow_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QSize>("expected");
        // Scaled by 1280 / 1600 = 0.8 on both sides.
        QTest::newRow("large window, capped") << u"1600x1000"_s << QSize(1280, 800);
        QTest::newRow("ordinary window") << u"400x300"_s << QSize(400, 300);
        // An invalid size stands for no picture, as the window is too small to be captured.
        QTest::newRow("small window") << u"100x100"_s << QSize();
    }

    void capturesTheFrontWindow()
    {
        QFETCH(QString, size);
        QFETCH(QSize, expected);
        // A screen of its own, large enough for every row whatever the shared display's size.
        PrivateXServer server(QSize(2560, 1600));
        QVERIFY(server.isRunning() && server.startWindowManager({}));
        X11Platform platform(server.display());

        FixtureWindow window({u"--class"_s, u"capinst,CaptureClass"_s, u"--size"_s, size, u"--color"_s, u"ff0000"_s});
        QVERIFY(window.isReady());
        // A window just mapped may not be listed by the window manager yet.
        QTRY_VERIFY_WITH_TIMEOUT(platform.activateRunningApplication(u"CaptureClass"_s), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(platform.frontmostApplication().value_or(FrontmostApplication{}).bundleID,
                                  u"CaptureClass"_s, 5000);

        ScreenCaptureService service(platform);
        QFuture<std::optional<QImage>> future = service.captureFrontmostWindowImage();
        // Waits with the event loop running, and gives up after five seconds instead of hanging.
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 5000);
        const std::optional<QImage> image = future.result();
        QCOMPARE(image.has_value(), expected.isValid());
        if (!image)
            return;
        QCOMPARE(image->size(), expected);
        QCOMPARE(image->pixel(image->rect().center()), qRgb(255, 0, 0));
    }

    void permissionsAreGrantedOnX11()
    {
        const PermissionsManager permissions(*m_platform, m_scheduler);
        QVERIFY(permissions.accessibilityGranted());
        QVERIFY(permissions.screenRecordingGranted());
    }
};

int main(int argc, char** argv)
{
    // The entry is written before the application object and the platform exist, so it is there
    // for the first lookup. StartupWMClass ties the window class WriterClass to writer.desktop,
    // hence the identifier "writer".
    XdgSandbox sandbox;
    sandbox.writeEntry(sandbox.userApplications(), u"writer.desktop"_s,
                       "[Desktop Entry]\nType=Application\nName=Writer\nExec=true\nStartupWMClass=WriterClass\n");
    QCoreApplication app(argc, argv);
    TestX11Sensing test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_sensing.moc"
