/*
 * Calls createPlatform under a changed process environment and checks which platform object comes
 * back, then tries NullPlatform directly. The environment is shared by the whole process, so the
 * tests put back or clear what they set before their first check: a failing check returns from the
 * slot at once and would leave the changes to later rows. The slots run in the order they are
 * declared, and the bus test relies on being first.
 */
#include <optional>
#include <vector>

#include <QDBusConnection>
#include <QTemporaryDir>
#include <QTest>

#include "platform/linux/NullPlatform.h"
#include "platform/linux/PlatformFactory.h"
#include "platform/linux/X11Platform.h"

using namespace Qt::StringLiterals;

class TestPlatformFactory final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Where the session names no bus, choosing asks none: the D-Bus library would otherwise
    // start a bus of its own for this program through the X11 display, where neither KWin
    // nor GNOME Shell is. First, before anything else here could open the bus.
    void anUnnamedSessionBusIsNeverOpened_data()
    {
        QTest::addColumn<QByteArray>("forced");
        QTest::addColumn<QByteArray>("desktop");
        QTest::newRow("GNOME") << QByteArray() << QByteArray("GNOME");
        QTest::newRow("KDE") << QByteArray() << QByteArray("KDE");
        // The forced rows matter because these overrides name the very backends that are looked
        // for over the bus.
        QTest::newRow("forced gnome") << QByteArray("gnome") << QByteArray("GNOME");
        QTest::newRow("forced kwin") << QByteArray("kwin") << QByteArray("KDE");
    }

    void anUnnamedSessionBusIsNeverOpened()
    {
        QFETCH(QByteArray, forced);
        QFETCH(QByteArray, desktop);
        // An empty runtime folder, because the D-Bus library also looks for a socket named bus in
        // XDG_RUNTIME_DIR when no address is set.
        const QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        const QByteArray names[] = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE",
                                    "XDG_CURRENT_DESKTOP",      "WAYLAND_DISPLAY", "QUILBY_PLATFORM"};
        // An optional keeps an unset variable apart from one set to an empty value, so each is
        // restored as it was.
        std::vector<std::optional<QByteArray>> saved;
        for (const QByteArray& name : names)
            saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        qputenv("XDG_SESSION_TYPE", "wayland");
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        // A path inside the empty folder, so no compositor can be listening there whatever desktop
        // runs the test.
        qputenv("WAYLAND_DISPLAY", QFile::encodeName(runtime.path() + u"/wayland-nothing"_s));
        qputenv("QUILBY_PLATFORM", forced);
        const std::unique_ptr<DesktopBackend> platform = createPlatform();
        // saved was filled in the order of names, so one index serves both.
        for (std::size_t i = 0; i < std::size(names); ++i) {
            if (saved[i])
                qputenv(names[i], *saved[i]);
            else
                qunsetenv(names[i]);
        }

        // Finding no backend still gives an object, the one named none, which carries the reason.
        QCOMPARE(platform->name(), u"none"_s);
        QVERIFY(!platform->sensingUnavailableReason().isEmpty());
        // QtDBus keeps every bus it was asked for by name, connected or not.
        QVERIFY(QDBusConnection(u"qt_default_session_bus"_s).name().isEmpty());
    }

    void choosesAtRunTime_data()
    {
        QTest::addColumn<QByteArray>("forced");
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<bool>("x11");

        // Read while the table is built, so the rows that should reach X11 use the display the
        // test was started with.
        const QByteArray display = qgetenv("DISPLAY");
        QTest::newRow("x11 session") << QByteArray() << QByteArray("x11") << display << true;
        QTest::newRow("no session type") << QByteArray() << QByteArray() << display << true;
        QTest::newRow("forced null") << QByteArray("null") << QByteArray("x11") << display << false;
        // The display works, yet a wayland session type must not end up on it.
        QTest::newRow("unknown session type") << QByteArray() << QByteArray("wayland") << display << false;
        // No KWin on this test's session bus: the Null platform, with the reason.
        QTest::newRow("forced kwin") << QByteArray("kwin") << QByteArray("wayland") << display << false;
        QTest::newRow("forced x11") << QByteArray("x11") << QByteArray("wayland") << display << true;
        QTest::newRow("no display") << QByteArray() << QByteArray("x11") << QByteArray() << false;
        // A named display that cannot be reached ends in the Null platform, just as a missing one
        // does.
        QTest::newRow("display that does not answer")
            << QByteArray() << QByteArray("x11") << QByteArray(":4242") << false;
    }

    void choosesAtRunTime()
    {
        QFETCH(QByteArray, forced);
        QFETCH(QByteArray, sessionType);
        QFETCH(QByteArray, display);
        QFETCH(bool, x11);
        // The guard runs again for each row and reads the live variable, so DISPLAY must be
        // restored after every row. Left empty by the "no display" row, it would make the next row
        // skip instead of run.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the test display");

        const QByteArray savedDisplay = qgetenv("DISPLAY");
        // On Linux an empty value leaves the variable set but empty, so the rows without an
        // override also check that this counts as no override.
        qputenv("QUILBY_PLATFORM", forced);
        qputenv("XDG_SESSION_TYPE", sessionType);
        qputenv("DISPLAY", display);
        const std::unique_ptr<DesktopBackend> platform = createPlatform();
        qputenv("DISPLAY", savedDisplay);
        qunsetenv("QUILBY_PLATFORM");
        qunsetenv("XDG_SESSION_TYPE");

        // Checks the concrete class as well as the name: exactly one of the two casts must
        // succeed. The reason is empty only for X11.
        QCOMPARE(qobject_cast<X11Platform*>(platform.get()) != nullptr, x11);
        QCOMPARE(qobject_cast<NullPlatform*>(platform.get()) != nullptr, !x11);
        QCOMPARE(platform->name(), x11 ? u"x11"_s : u"none"_s);
        QCOMPARE(platform->sensingUnavailableReason().isEmpty(), x11);
    }

    void anUnknownOverrideIsAnError()
    {
        // Begins with a valid name, so matching by prefix would wrongly accept it.
        qputenv("QUILBY_PLATFORM", "kwin-ish");
        QString error;
        // An unknown override gives a null pointer and a message, unlike a session without a
        // usable backend, which gives a NullPlatform. Callers have to tell the two apart.
        const std::unique_ptr<DesktopBackend> platform = createPlatform(nullptr, &error);
        qunsetenv("QUILBY_PLATFORM");
        QVERIFY(!platform);
        QVERIFY2(error.contains(u"kwin-ish"_s) && error.contains(u"x11, wlroots, kwin, gnome or null"_s),
                 qPrintable(error));
    }

    void nullPlatformAnswersNothing()
    {
        // The reason is handed in by whoever builds the object; the platform only repeats it, here
        // and in the permission wording.
        NullPlatform platform(u"Quilby cannot see which app is in front on Mir (Wayland)."_s);
        QCOMPARE(platform.name(), u"none"_s);
        QVERIFY(platform.sensingUnavailableReason().contains(u"Mir (Wayland)"_s));
        // The setup window's desktop row says it, not granted.
        QCOMPARE(platform.permissionWording().windowTitles.subtitle, platform.sensingUnavailableReason());
        QVERIFY(!platform.activateRunningApplication(u"org.example.App"_s));
        QVERIFY(!platform.hideRunningApplication(u"org.example.App"_s));
        QVERIFY(!platform.quitRunningApplication(u"org.example.App"_s));
        QVERIFY(!platform.applicationLocation(u"org.example.App"_s));
        // This call, beep and openPermissionSettings are made without a result to compare: the
        // test only needs them to return without harm.
        platform.openApplication(u"/nonexistent.desktop"_s);
        QVERIFY(platform.installedApplications().isEmpty());
        QVERIFY(platform.runningApplications().isEmpty());
        // An application with no icon gives a default AppIcon, the value callers can compare
        // against.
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
