/*
 * Drives AppWatcher with a fake platform and reads the results from the focus session store. Time
 * moves only when a test advances the scheduler, so the usual pattern is to emit an event, check
 * that the store has not changed, advance by 0 ms and check again. The size of the event log
 * serves as a counter of activations that asked for a reason. The last test destroys the store and
 * then a watcher while an activation is still queued.
 */
#include <QTest>

#include "StoreFixture.h"
#include "sensing/AppWatcher.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString writerID = u"org.example.Writer"_s;

struct WatcherFixture : StoreFixture
{
    AppWatcher watcher{&store, platform, scheduler};

    WatcherFixture()
    {
        // Writer is both running and the primary application, so once a session has started,
        // bringing another application to the front leads to a request for a reason.
        platform.runningBundleIDs = {writerID};
        store.setPrimaryAppName(u"Writer"_s);
        store.setPrimaryAppBundleID(writerID);
    }

    // A session in which every activation of another application asks for a reason and
    // logs it, so the log counts what reached the store.
    void startSession()
    {
        store.startSession();
        advance(5s);
    }
};

} // namespace

class TestAppWatcher final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void seedsTheStoreAtStart_data()
    {
        QTest::addColumn<std::optional<FrontmostApplication>>("front");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bundleID");
        QTest::newRow("named") << std::optional(FrontmostApplication{u"Browser"_s, u"org.example.Browser"_s, 42})
                               << u"Browser"_s << u"org.example.Browser"_s;
        // The placeholders differ by path: seeding names a nameless application "Unknown", while a
        // later activation names it "Unknown App". An empty identifier is passed on as it is.
        QTest::newRow("without a name") << std::optional(FrontmostApplication{QString(), u"org.example.Nameless"_s, 7})
                                        << u"Unknown"_s << u"org.example.Nameless"_s;
        QTest::newRow("without an identifier")
            << std::optional(FrontmostApplication{u"Tool"_s, QString(), 7}) << u"Tool"_s << QString();
        QTest::newRow("nothing in front") << std::optional<FrontmostApplication>() << u"None"_s << QString();
    }

    void seedsTheStoreAtStart()
    {
        QFETCH(std::optional<FrontmostApplication>, front);
        QFETCH(QString, name);
        QFETCH(QString, bundleID);

        WatcherFixture f;
        f.startSession();
        // The size is taken after the session has started, so entries from the start itself do not
        // count against the seeding.
        const qsizetype logSize = f.store.eventLog().size();
        f.platform.frontmost = front;
        f.watcher.start();
        // Runs whatever start may have queued, so that a delayed report would show up in the
        // checks on the log and the modal below.
        f.advance(0ms);

        QCOMPARE(f.store.activeAppName(), name);
        QCOMPARE(f.store.activeAppBundleID(), bundleID);
        // Seeding never asks for a reason, even for an application that is not allowed.
        QCOMPARE(f.store.eventLog().size(), logSize);
        QVERIFY(!f.store.isApprovalModalVisible());
        QVERIFY(f.watcher.isStarted());
    }

    void reportsActivationsInALaterTurn()
    {
        WatcherFixture f;
        f.watcher.start();
        f.platform.bringToFront({QString(), u"org.example.Nameless"_s, 3});
        // The watcher was started with nothing in front, so the store still shows the seeded
        // "None" until the queued turn runs.
        QCOMPARE(f.store.activeAppName(), u"None"_s);
        f.advance(0ms);
        QCOMPARE(f.store.activeAppName(), u"Unknown App"_s);
        QCOMPARE(f.store.activeAppBundleID(), u"org.example.Nameless"_s);

        // Two in a row arrive in the order they came.
        f.platform.bringToFront({u"Editor"_s, u"org.example.Editor"_s, 4});
        // The store keeps just the latest application, so ending on Tool shows the order:
        // delivered the other way round, it would end on Editor.
        f.platform.bringToFront({u"Tool"_s, QString(), 5});
        f.advance(0ms);
        QCOMPARE(f.store.activeAppName(), u"Tool"_s);
        QCOMPARE(f.store.activeAppBundleID(), QString());
    }

    void reportsAnApplicationThatIsGone()
    {
        WatcherFixture f;
        f.startSession();
        f.watcher.start();
        f.platform.bringToFront({u"Browser"_s, u"org.example.Browser"_s, 4});
        f.advance(0ms);
        QVERIFY(f.store.isApprovalModalVisible());

        Q_EMIT f.platform.applicationTerminated(u"org.example.Browser"_s);
        QVERIFY(f.store.isApprovalModalVisible()); // in a later turn, as activations
        f.advance(0ms);
        QVERIFY(!f.store.isApprovalModalVisible());
        // The newest entry is at the front of the log, so first() is the message about the
        // closing.
        QCOMPARE(f.store.eventLog().first().message, u"Browser closed before a reason was given."_s);

        f.watcher.stop();
        f.platform.bringToFront({u"Chat"_s, u"org.example.Chat"_s, 5});
        // The stopped watcher no longer turns the activation into a request, so the test makes the
        // request itself. It must then survive the termination signal.
        f.store.requestAppApproval(u"Chat"_s, u"org.example.Chat"_s);
        Q_EMIT f.platform.applicationTerminated(u"org.example.Chat"_s);
        f.advance(0ms);
        QVERIFY(f.store.isApprovalModalVisible());
    }

    void startingTwiceLeavesOneRegistration()
    {
        WatcherFixture f;
        f.startSession();
        f.watcher.start();
        f.watcher.start();
        // Measured after both starts. A second registration would deliver the activation twice,
        // and the growth by exactly one entry guards against that.
        const qsizetype logSize = f.store.eventLog().size();

        f.platform.bringToFront({u"Browser"_s, u"org.example.Browser"_s, 4});
        f.advance(0ms);
        QCOMPARE(f.store.eventLog().size(), logSize + 1);
        QCOMPARE(f.store.pendingAppBundleID(), std::optional<QString>(u"org.example.Browser"_s));
    }

    void stoppedWatcherReportsNothing()
    {
        WatcherFixture f;
        f.watcher.start();
        f.watcher.stop();
        QVERIFY(!f.watcher.isStarted());
        f.platform.bringToFront({u"Browser"_s, u"org.example.Browser"_s, 4});
        f.advance(0ms);
        QCOMPARE(f.store.activeAppName(), u"None"_s);
    }

    void goneStoreOrWatcherIsIgnored()
    {
        // The parts are built by hand because the store has to be destroyed in the middle of the
        // test, which the fixture's member does not allow.
        ManualScheduler scheduler;
        FakePlatform platform;
        auto store = std::make_unique<FocusSessionStore>(scheduler, platform, std::make_unique<FakeJudge>());
        AppWatcher watcher(store.get(), platform, scheduler);
        watcher.start();

        platform.bringToFront({u"Browser"_s, u"org.example.Browser"_s, 4});
        // The Browser activation is still queued when the store goes, and the Editor one arrives
        // afterwards. Nothing is compared here; the test passes if both turns run without touching
        // the dead store.
        store.reset();
        scheduler.advance(0ms);
        platform.bringToFront({u"Editor"_s, u"org.example.Editor"_s, 5});
        scheduler.advance(0ms);

        // An activation already on its way when the watcher goes reaches nobody.
        auto other = std::make_unique<FocusSessionStore>(scheduler, platform, std::make_unique<FakeJudge>());
        auto shortLived = std::make_unique<AppWatcher>(other.get(), platform, scheduler);
        shortLived->start();
        // No time has been advanced since start, so seeding happens within start itself. Editor is
        // what the platform last had in front.
        QCOMPARE(other->activeAppName(), u"Editor"_s);
        platform.bringToFront({u"Browser"_s, u"org.example.Browser"_s, 4});
        shortLived.reset();
        scheduler.advance(0ms);
        QCOMPARE(other->activeAppName(), u"Editor"_s);
    }
};

// Provides a main with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestAppWatcher)
#include "tst_app_watcher.moc"
