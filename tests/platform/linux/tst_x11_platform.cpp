/*
 * Drives X11Platform against a live X display with a window manager and checks which application
 * it reports, hides, quits, launches and lists. The windows belong to separate fixture programs,
 * while a second connection, TestDisplay, reads window state and plays the part of other clients.
 * One platform and one display serve all the tests, so a test has to clear the recorded
 * activations before counting them and undo changes to the desktop. Desktop entries are written to
 * a sandbox before the platform is made. Most steps are answered by other processes, so results
 * are polled with a time limit.
 */
#include <algorithm>
#include <memory>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "FixtureWindow.h"
#include "TestDisplay.h"
#include "XdgSandbox.h"
#include "core/ProductInfo.h"
#include "platform/linux/X11Platform.h"
#include "platform/linux/X11Windows.h"

using namespace Qt::StringLiterals;

namespace {

// Builds a minimal desktop entry. The extra text is added after the last line break, so each line
// in it must end with its own, as in "Icon=alpha\n". Exec names the program true, which does
// nothing should it be started.
QByteArray entry(const QByteArray& name, const QByteArray& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
}

} // namespace

// Each test starts its own fixture programs, and they end with the test's scope. What stays
// between tests is the platform, the display connection and the list of reports.
class TestX11Platform final : public QObject
{
    Q_OBJECT

public:
    // Only a reference is kept, so the sandbox must outlive the test object. main() sees to that
    // by declaring it first.
    explicit TestX11Platform(XdgSandbox& sandbox) : m_sandbox(sandbox) {}

private:
    // Brings the fixture's application to the front through the platform and waits until
    // the platform reports it. A window just mapped may not be managed yet, hence the retries.
    void bringToFront(const QString& bundleID)
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_platform->activateRunningApplication(bundleID), 5000);
        // Raising several windows passes through moments with none active: wait for the
        // application once, then for the window manager to finish.
        QVERIFY(QTest::qWaitFor([&] { return frontmostBundleID() == bundleID; }, 5000));
        // The second check after the pause makes sure the application stays in front, and was not
        // just passing through while windows were being raised.
        settle();
        QCOMPARE(frontmostBundleID(), bundleID);
    }

    // With no frontmost application this gives an empty string, so callers can compare identifiers
    // without testing for a value first.
    QString frontmostBundleID() { return m_platform->frontmostApplication().value_or(FrontmostApplication{}).bundleID; }

    // The window manager and the platform answer each other's events for a moment after a
    // change; let that run out so the next step starts from a known state.
    static void settle() { QTest::qWait(100); }

    XdgSandbox& m_sandbox;
    // The paths are kept as writeEntry() returned them, since the platform is expected to report
    // the very same paths as application locations.
    QString m_alphaPath;
    QString m_launchedPath;
    std::unique_ptr<X11Platform> m_platform;
    std::unique_ptr<TestDisplay> m_display;
    // Filled by the connection made in initTestCase() for the whole run, including activations
    // that only prepare a test. Clear it right before the step whose reports matter.
    QList<FrontmostApplication> m_reported;

private Q_SLOTS:
    void initTestCase()
    {
        // The identifier is the file name without its ending, here alpha. StartupWMClass is what
        // ties windows of class QuilbyAlpha to it.
        m_alphaPath = m_sandbox.writeEntry(m_sandbox.userApplications(), u"alpha.desktop"_s,
                                           entry("Alpha", "StartupWMClass=QuilbyAlpha\nIcon=alpha\n"));
        // This entry names no window class. Its windows are recognised by the identifier they
        // carry themselves, see the --gtk-id argument below.
        m_sandbox.writeEntry(m_sandbox.systemApplications(), u"org.example.Gamma.desktop"_s, entry("Gamma"));
        // Started through a link of another name, so the entry's Exec matches no other fixture
        // window by its executable.
        const QString launcher = m_sandbox.path() + u"/launched-fixture"_s;
        QVERIFY(QFile::link(FixtureWindow::programPath(), launcher));
        // Written out in full because entry() fixes Exec to true, and this application really has
        // to start and show a window.
        m_launchedPath =
            m_sandbox.writeEntry(m_sandbox.userApplications(), u"launched.desktop"_s,
                                 "[Desktop Entry]\nType=Application\nName=Launched\nStartupWMClass=LaunchClass\nExec=" +
                                     QFile::encodeName(launcher) + " --class launchinst,LaunchClass --ignore-input\n");

        m_display = std::make_unique<TestDisplay>();
        QVERIFY(m_display->isOpen());
        m_platform = std::make_unique<X11Platform>();
        QVERIFY(m_platform->isConnected());
        // Connected once, after the platform is known to work. The reports are stored as they
        // arrive, so the list also shows their order.
        connect(m_platform.get(), &Platform::applicationActivated, this,
                [this](const FrontmostApplication& app) { m_reported.append(app); });
    }

    void activationsReachListenersInOrder()
    {
        // The three windows are recognised in three ways: Alpha by the class in its entry,
        // Betaclass by its bare class because it has no entry, and Gamma by its GTK identifier.
        FixtureWindow alpha({u"--class"_s, u"quilbyalpha,QuilbyAlpha"_s});
        FixtureWindow beta({u"--class"_s, u"betainst,Betaclass"_s});
        FixtureWindow gamma({u"--class"_s, u"gammainst,Gammaclass"_s, u"--gtk-id"_s, u"org.example.Gamma"_s});
        QVERIFY(alpha.isReady() && beta.isReady() && gamma.isReady());
        // Gamma is last in the expected list, so starting from it makes every step a real switch,
        // the first one and the final return to Gamma included.
        bringToFront(u"org.example.Gamma"_s);
        m_reported.clear();

        const QList<FrontmostApplication> expected{
            {u"Alpha"_s, u"alpha"_s, alpha.processID()},
            {u"Betaclass"_s, u"Betaclass"_s, beta.processID()},
            {u"Gamma"_s, u"org.example.Gamma"_s, gamma.processID()},
        };
        for (qsizetype i = 0; i < expected.size(); ++i) {
            bringToFront(expected.at(i).bundleID);
            // After step i there must be i + 1 reports. Waiting here keeps a late report from
            // being counted in the next step.
            QTRY_COMPARE_WITH_TIMEOUT(m_reported.size(), i + 1, 5000);
        }
        // Each switch is reported once, in order, although the window manager clears the
        // active window in between.
        QCOMPARE(m_reported, expected);
        QVERIFY(!m_platform->activateRunningApplication(u"org.example.NotRunning"_s));
    }

    // A window with neither a class nor a desktop entry is still an application: the
    // program that owns it names it, so it is guarded like any other.
    void aWindowWithoutAClassIsNamedByItsProgram()
    {
        FixtureWindow nameless({u"--no-class"_s, u"--title"_s, u"Nameless"_s});
        QVERIFY(nameless.isReady());
        // The path is resolved through any links, because the platform identifies the program by
        // its real location. The same string then serves to activate and to quit it.
        const QString program = QFileInfo(FixtureWindow::programPath()).canonicalFilePath();
        m_reported.clear();
        bringToFront(program);
        QTRY_VERIFY_WITH_TIMEOUT(!m_reported.isEmpty(), 5000);
        // The extra parentheses keep the macro from splitting the braces at their commas. The file
        // name serves as display name and the full path as identifier.
        QCOMPARE(m_reported.last(),
                 (FrontmostApplication{QFileInfo(program).fileName(), program, nameless.processID()}));
        QVERIFY(m_platform->quitRunningApplication(program));
        QTRY_VERIFY_WITH_TIMEOUT(!nameless.isRunning(), 5000);
    }

    void readsTheFocusedTitle_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("expected");

        const QStringList plain{u"--title"_s, u"Grüße ✓"_s};
        QTest::newRow("utf-8 name") << plain << QByteArray() << u"Grüße ✓"_s;
        QTest::newRow("renamed") << plain << QByteArray("title Second") << u"Second"_s;
        // The bytes 43 61 66 e9 are "Café" in Latin-1, where e9 is é. Read as UTF-8 the last byte
        // would be broken, so the old property needs its own decoding.
        QTest::newRow("old client, latin-1 WM_NAME")
            << QStringList{u"--wm-name-only"_s} << QByteArray("rawwmname 436166e9") << u"Café"_s;
        // The byte ff is never valid in UTF-8. It becomes one replacement character, and the
        // letters on both sides stay.
        QTest::newRow("invalid utf-8 replaced") << plain << QByteArray("rawtitle 6162ff6364") << u"ab\uFFFDcd"_s;
        // Of 5000 letters the first 4096 remain. Raw titles travel as hex, so a command can carry
        // any bytes.
        QTest::newRow("long title cut at 4 KiB")
            << plain << "rawtitle " + QByteArray(5000, 'x').toHex() << QString(4096, u'x');
        // The title is 4095 letters and the two bytes of é, 4097 bytes in all. A cut at 4096 would
        // leave half of é, so that half goes too and 4095 letters remain.
        QTest::newRow("cut never splits a character")
            << plain << "rawtitle " + QByteArray(4095, 'x').toHex() + "c3a9" << QString(4095, u'x');
    }

    void readsTheFocusedTitle()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, command);
        QFETCH(QString, expected);

        // All rows add the same class, so the window can be brought forward by one identifier
        // whatever its title is.
        FixtureWindow window(arguments + QStringList{u"--class"_s, u"titleinst,TitleClass"_s});
        QVERIFY(window.isReady());
        bringToFront(u"TitleClass"_s);
        if (!command.isEmpty())
            window.send(command);
        // The window changes its title in its own process, so the new text may take a moment to
        // arrive. The "(none)" shows a missing title apart from an empty one when the test fails.
        QTRY_COMPARE_WITH_TIMEOUT(m_platform->focusedWindowTitle().value_or(u"(none)"_s), expected, 5000);
    }

    void hidesAndRestoresEveryWindow()
    {
        // Two windows, because hiding and restoring must reach all windows of an application and
        // not just the active one.
        FixtureWindow app({u"--class"_s, u"hideinst,HideClass"_s, u"--windows"_s, u"2"_s});
        FixtureWindow other({u"--class"_s, u"otherinst,OtherClass"_s});
        QVERIFY(app.isReady() && other.isReady());
        bringToFront(u"HideClass"_s);

        QVERIFY(m_platform->hideRunningApplication(u"HideClass"_s));
        // The WM_STATE values of ICCCM: 1 for a window shown normally, 3 for one that is
        // minimised.
        constexpr quint32 normal = 1;
        constexpr quint32 iconic = 3;
        for (const xcb_window_t window : app.windows())
            QTRY_COMPARE_WITH_TIMEOUT(m_display->wmState(window), iconic, 5000);
        // The other program's window must not be minimised along with the hidden application.
        QCOMPARE(m_display->wmState(other.window()), normal);

        // Activating is also the way back from hiding: both windows must return to the normal
        // state.
        bringToFront(u"HideClass"_s);
        for (const xcb_window_t window : app.windows())
            QTRY_COMPARE_WITH_TIMEOUT(m_display->wmState(window), normal, 5000);
        QVERIFY(!m_platform->hideRunningApplication(u"org.example.NotRunning"_s));
    }

    void quitAsksEachWindowToClose()
    {
        FixtureWindow app({u"--class"_s, u"quitinst,QuitClass"_s, u"--windows"_s, u"2"_s});
        FixtureWindow other({u"--class"_s, u"otherinst,OtherClass"_s});
        QVERIFY(app.isReady() && other.isReady());

        QVERIFY(m_platform->quitRunningApplication(u"QuitClass"_s));
        // The fixture prints "delete" and the window's number when that window is asked to close.
        // Looking for each number proves that no window was left out.
        for (const xcb_window_t window : app.windows())
            QTRY_VERIFY_WITH_TIMEOUT(app.output().contains(u"delete "_s + QString::number(window)), 5000);
        // It ended by itself after its last window closed; the other program was not asked.
        QTRY_VERIFY_WITH_TIMEOUT(!app.isRunning(), 5000);
        QVERIFY(other.isRunning());
        QVERIFY(!other.output().join(u'\n').contains(u"delete"_s));
        // Once the program has ended there is nothing left to ask, so the same call now returns
        // false.
        QVERIFY(!m_platform->quitRunningApplication(u"QuitClass"_s));
    }

    void windowThatVanishedIsSkipped()
    {
        FixtureWindow app({u"--class"_s, u"afterinst,AfterClass"_s});
        FixtureWindow other({u"--class"_s, u"otherinst,OtherClass"_s});
        QVERIFY(app.isReady() && other.isReady());
        bringToFront(u"OtherClass"_s);
        // Created and destroyed at once, which leaves a window number that no longer belongs to
        // anything.
        const xcb_window_t ghost = m_display->createWindow("ghost", "Ghost", 1);
        m_display->destroyWindow(ghost);
        m_reported.clear();

        // The window manager names a window that is already gone.
        m_display->setActiveWindow(ghost);
        // That no report comes cannot be polled for, so the test gives one a fixed time to arrive.
        QTest::qWait(200);
        QVERIFY(m_reported.isEmpty());
        QVERIFY(!m_platform->frontmostApplication());
        QVERIFY(!m_platform->focusedWindowTitle());

        // A real window afterwards shows that the stale number did not stop the platform from
        // following later changes.
        m_display->setActiveWindow(app.window());
        QTRY_COMPARE_WITH_TIMEOUT(m_reported.size(), 1, 5000);
        QCOMPARE(m_reported.first().bundleID, u"AfterClass"_s);
    }

    void desktopComponentsAndOwnWindowsAreIgnoredOnes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dock") << u"dock"_s << X11Windows::dockWindowID;
        QTest::newRow("desktop") << u"desktop"_s << X11Windows::desktopWindowID;
        QTest::newRow("notification") << u"notification"_s << X11Windows::notificationWindowID;
        // The empty type is the mark for Quilby's own window, which the test below creates itself
        // instead of starting a fixture program.
        QTest::newRow("quilby's own window") << QString() << ProductInfo::bundleID;
    }

    void desktopComponentsAndOwnWindowsAreIgnoredOnes()
    {
        QFETCH(QString, type);
        QFETCH(QString, expected);

        FixtureWindow before({u"--class"_s, u"beforeinst,BeforeClass"_s});
        QVERIFY(before.isReady());
        // An ordinary application comes first, so the component's report is a change from a known
        // state. The list is emptied after that.
        bringToFront(u"BeforeClass"_s);
        m_reported.clear();

        std::unique_ptr<FixtureWindow> component;
        xcb_window_t window = XCB_NONE;
        if (type.isEmpty()) {
            // The window carries this test's process number, which is how the platform can tell it
            // is its own. A fixture program would have a different one.
            window = m_display->createWindow("quilby", "Quilby", quint32(QCoreApplication::applicationPid()));
        } else {
            component = std::make_unique<FixtureWindow>(
                QStringList{u"--class"_s, u"componentinst,Component"_s, u"--type"_s, type});
            QVERIFY(component->isReady());
            window = component->window();
        }
        m_display->setActiveWindow(window);
        // Searches all reports instead of taking the last, as the window manager may move the
        // active window on before the check runs.
        const auto reportedExpected = [&] {
            return std::any_of(m_reported.cbegin(), m_reported.cend(),
                               [&](const FrontmostApplication& app) { return app.bundleID == expected; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(reportedExpected(), 5000);
        // Quilby's own identifier does not have to be among the system components; the other three
        // do. In all four cases the identifier must be absent from the running applications.
        QVERIFY(expected == ProductInfo::bundleID || m_platform->systemComponentBundleIDs().contains(expected));
        const QList<InstalledAppOption> running = m_platform->runningApplications();
        QVERIFY(std::none_of(running.cbegin(), running.cend(),
                             [&](const InstalledAppOption& option) { return option.id == expected; }));
        // A fixture window goes away with its program, but this one belongs to the test's display
        // connection and would stay for later tests.
        if (type.isEmpty())
            m_display->destroyWindow(window);
    }

    void runningApplicationsAreThoseWithAnEntry()
    {
        FixtureWindow alpha({u"--class"_s, u"quilbyalpha,QuilbyAlpha"_s, u"--windows"_s, u"2"_s});
        FixtureWindow beta({u"--class"_s, u"betainst,Betaclass"_s});
        // The dock has Alpha's class on purpose: together with Alpha's two windows it must still
        // give a single Alpha. Betaclass has no entry and does not appear.
        FixtureWindow dock({u"--class"_s, u"quilbyalpha,QuilbyAlpha"_s, u"--type"_s, u"dock"_s});
        QVERIFY(alpha.isReady() && beta.isReady() && dock.isReady());

        // Compares the complete list, so a program with an entry left running by an earlier test
        // would fail this one too.
        QCOMPARE(m_platform->runningApplications(),
                 QList<InstalledAppOption>{(InstalledAppOption{u"alpha"_s, u"Alpha"_s, m_alphaPath})});
    }

    void activatingSwitchesToTheWindowsDesktop()
    {
        FixtureWindow app({u"--class"_s, u"deskinst,DeskClass"_s});
        FixtureWindow other({u"--class"_s, u"otherinst,OtherClass"_s});
        QVERIFY(app.isReady() && other.isReady());
        // Moves the window alone. The next two checks make sure the view stayed on desktop 0, or
        // the activation would have nothing to switch.
        m_display->requestDesktop(app.window(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_display->desktopOf(app.window()), 1, 5000);
        QCOMPARE(m_display->currentDesktop(), 0u);

        bringToFront(u"DeskClass"_s);
        QCOMPARE(m_display->currentDesktop(), 1u);
        QCOMPARE(m_display->activeWindow(), app.window());

        // Later tests use the same display and expect to start on the first desktop, so the switch
        // is undone and waited for.
        m_display->requestCurrentDesktop(0);
        QTRY_COMPARE_WITH_TIMEOUT(m_display->currentDesktop(), 0u, 5000);
    }

    void launchesByDesktopEntry()
    {
        // A known identifier leads to its entry file. One for which no entry exists gives no
        // location, even though its last part matches.
        QCOMPARE(m_platform->applicationLocation(u"launched"_s), std::optional<QString>(m_launchedPath));
        QCOMPARE(m_platform->applicationLocation(u"custom.launched"_s), std::nullopt);

        m_platform->openApplication(m_launchedPath);
        // Nothing activates the application here: its first window has to come to the front on its
        // own, within the time a program start may take.
        QVERIFY(QTest::qWaitFor([&] { return frontmostBundleID() == u"launched"_s; }, 5000));
        QCOMPARE(m_platform->frontmostApplication()->name, u"Launched"_s);
        // The program was started by the platform and not held by a FixtureWindow, so no
        // destructor ends it. It must be quit here and waited for.
        QVERIFY(m_platform->quitRunningApplication(u"launched"_s));
        QTRY_VERIFY_WITH_TIMEOUT(m_platform->runningApplications().isEmpty(), 5000);
    }

    void catalogueAndPermissions()
    {
        const QList<InstalledAppOption> installed = m_platform->installedApplications();
        QVERIFY(installed.contains((InstalledAppOption{u"alpha"_s, u"Alpha"_s, m_alphaPath})));
        // The entry's Icon value is a plain name and not a path, so it comes back as a name to
        // look up in the icon theme.
        QCOMPARE(m_platform->applicationIcon(m_alphaPath), (AppIcon{AppIcon::Kind::themeName, u"alpha"_s}));
        QVERIFY(m_platform->canReadWindowTitles());
        QVERIFY(m_platform->canCaptureScreen());
        // These two calls return nothing to compare. The check after them shows that the
        // connection to the display survived both.
        m_platform->beep();
        m_platform->openPermissionSettings(Platform::PermissionPage::windowTitles);
        QVERIFY(m_platform->isConnected());
    }

    // Last: a window on every desktop is best gone before other tests move windows around.
    void quilbysWindowsGoOnEveryDesktop()
    {
        // EWMH uses the largest 32-bit number for "all desktops". It is held in 64 bits so that it
        // stays positive and apart from the negative value of a window with no desktop.
        constexpr qint64 everyDesktop = 0xFFFFFFFF;
        // Before it is shown, the window says so itself; once shown, the window manager is asked.
        const xcb_window_t unmapped =
            m_display->createWindow("ownpanel", "OwnPanel", quint32(QCoreApplication::applicationPid()));
        m_platform->keepWindowOnEveryDesktop(unmapped);
        QTRY_COMPARE_WITH_TIMEOUT(m_display->desktopOf(unmapped), everyDesktop, 5000);
        m_display->destroyWindow(unmapped);

        FixtureWindow shown({u"--class"_s, u"stickyinst,StickyClass"_s});
        QVERIFY(shown.isReady());
        // A desktop number of zero or more shows that the window manager has taken the window
        // over. Before that, a request to it could go unheard.
        QTRY_VERIFY_WITH_TIMEOUT(m_display->desktopOf(shown.window()) >= 0, 5000);
        m_platform->keepWindowOnEveryDesktop(shown.window());
        QTRY_COMPARE_WITH_TIMEOUT(m_display->desktopOf(shown.window()), everyDesktop, 5000);

        // openbox composites nothing; a blur request is harmless without a compositor.
        QVERIFY(!m_platform->isCompositing());
        // One call sets a region and the next, with an empty list, takes it away. Both must get by
        // without a compositor.
        m_platform->setWindowBlurRegion(shown.window(), {QRect(0, 0, 10, 10)});
        m_platform->setWindowBlurRegion(shown.window(), {});
        // Zero is no window at all, as when a window has not been created yet. The call has to
        // return without doing harm.
        m_platform->keepWindowOnEveryDesktop(0);
    }
};

// Written out instead of using a Qt Test macro because the test takes the sandbox as an argument.
// The sandbox is made before the application object, so it is already in place when Qt starts up,
// and it is destroyed last.
int main(int argc, char** argv)
{
    XdgSandbox sandbox;
    QCoreApplication app(argc, argv);
    TestX11Platform test(sandbox);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_platform.moc"
