/*
 * Checks how BrowserTabWatcher copies the front window's title and the browser's tab into the
 * focus session store, both on its regular poll and when a report arrives. The fake reader records
 * each read and holds it open until the test answers, which makes overlapping and late reads
 * visible. Time moves only through the manual scheduler, so read counts can be compared with the
 * number of intervals that passed. The title needs no session, whereas the tab is read only during
 * a session and with a supported browser in front.
 */
#include <QTest>

#include "FakeTabReader.h"
#include "StoreFixture.h"
#include "sensing/BrowserTabWatcher.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString browserID = u"org.example.Browser"_s;
const FrontmostApplication browser{u"Browser"_s, browserID, 10};
const FrontmostApplication editor{u"Editor"_s, u"org.example.Editor"_s, 11};

struct TabFixture : StoreFixture
{
    FakeTabReader reader;
    // Held by pointer so that a test can destroy the watcher while the store, the platform and the
    // reader live on.
    std::unique_ptr<BrowserTabWatcher> watcher;

    TabFixture()
    {
        // The reader supports only this one identifier, so having the editor in front must never
        // cause a read.
        reader.supported = {browserID};
        watcher = std::make_unique<BrowserTabWatcher>(&store, platform, reader, scheduler);
        platform.runningBundleIDs = {store.primaryAppBundleID()};
        platform.frontmost = browser;
        platform.windowTitle = u"A page"_s;
    }

    void tick() { advance(BrowserTabWatcher::pollInterval); }
};

} // namespace

class TestBrowserTabWatcher final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pollsEveryInterval()
    {
        TabFixture f;
        f.watcher->start();
        // One millisecond short of the interval there is still no title, which shows that start
        // does not poll at once but waits a full interval.
        f.advance(BrowserTabWatcher::pollInterval - 1ms);
        QCOMPARE(f.store.activeWindowTitle(), QString());
        f.advance(1ms);
        QCOMPARE(f.store.activeWindowTitle(), u"A page"_s);
        f.platform.windowTitle = u"Another page"_s;
        f.tick();
        QCOMPARE(f.store.activeWindowTitle(), u"Another page"_s);
    }

    void readsTitleAndTab_data()
    {
        QTest::addColumn<bool>("session");
        QTest::addColumn<std::optional<FrontmostApplication>>("front");
        QTest::addColumn<bool>("titlesReadable");
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QString>("expectedTitle");
        QTest::addColumn<QStringList>("expectedReads");

        // This title is put in the store before the poll. Finding it afterwards means the poll
        // wrote nothing, which an empty starting title could not show.
        const QString before = u"Before"_s;
        const QStringList browserRead{browserID};
        QTest::newRow("no session: title only")
            << false << std::optional(browser) << true << std::optional(u"A page"_s) << u"A page"_s << QStringList();
        QTest::newRow("session, browser in front")
            << true << std::optional(browser) << true << std::optional(u"A page"_s) << u"A page"_s << browserRead;
        QTest::newRow("session, other application")
            << true << std::optional(editor) << true << std::optional(u"Notes"_s) << u"Notes"_s << QStringList();
        QTest::newRow("empty title keeps the last one")
            << true << std::optional(browser) << true << std::optional(QString()) << before << browserRead;
        QTest::newRow("no title") << false << std::optional(editor) << true << std::optional<QString>() << before
                                  << QStringList();
        // The title and the tab are independent: an unreadable or empty title leaves the old one
        // in place, but the browser's tab is still read.
        QTest::newRow("titles not readable")
            << true << std::optional(browser) << false << std::optional(u"A page"_s) << before << browserRead;
        QTest::newRow("nothing in front") << true << std::optional<FrontmostApplication>() << true
                                          << std::optional(u"A page"_s) << before << QStringList();
    }

    void readsTitleAndTab()
    {
        QFETCH(bool, session);
        QFETCH(std::optional<FrontmostApplication>, front);
        QFETCH(bool, titlesReadable);
        QFETCH(std::optional<QString>, title);
        QFETCH(QString, expectedTitle);
        QFETCH(QStringList, expectedReads);

        TabFixture f;
        if (session)
            f.store.startSession();
        f.store.setActiveWindowTitle(u"Before"_s);
        f.platform.frontmost = front;
        f.platform.windowTitlesReadable = titlesReadable;
        f.platform.windowTitle = title;
        // Polls directly, without start, so each row sees the effect of exactly one poll.
        f.watcher->poll();
        QCOMPARE(f.store.activeWindowTitle(), expectedTitle);
        QCOMPARE(f.reader.reads, expectedReads);
    }

    void tabGoesToTheBrowserGuardrail()
    {
        TabFixture f;
        f.store.startSession();
        f.watcher->start();
        f.tick();
        QCOMPARE(f.reader.pendingCount(), 1);
        // Taken while the read is still open, so the increase by one is due to the answer and not
        // to the poll.
        const qint64 alerts = f.store.distractionAlerts();
        f.reader.answer(BrowserTab{u"https://www.reddit.com/r/all"_s, u"Reddit"_s});
        QCOMPARE(f.store.activeBrowserURL(), u"https://www.reddit.com/r/all"_s);
        QCOMPARE(f.store.distractionAlerts(), alerts + 1);

        // A browser with no window answers nothing, and nothing changes.
        f.tick();
        f.reader.answer(std::nullopt);
        QCOMPARE(f.store.activeBrowserURL(), u"https://www.reddit.com/r/all"_s);
    }

    void readsNeverOverlap()
    {
        TabFixture f;
        f.store.startSession();
        f.watcher->start();
        // The first tick opens a read that nobody answers, and the next two must not open another.
        // Once it is answered, the following tick reads again.
        f.tick();
        f.tick();
        f.tick();
        QCOMPARE(f.reader.reads.size(), 1);
        f.reader.answer(BrowserTab{u"https://example.org"_s, u"Example"_s});
        f.tick();
        QCOMPARE(f.reader.reads.size(), 2);
    }

    void aReportIsReadAtOnceAndABurstOncePerInterval()
    {
        TabFixture f;
        f.store.startSession();
        f.watcher->start();
        const auto reportAndAnswer = [&f](std::chrono::milliseconds after) {
            f.advance(after);
            f.watcher->reportArrived();
            // Each read is answered at once. An open read would block the next one, and the counts
            // below would then measure that rule instead of the limit per interval.
            while (f.reader.pendingCount() > 0)
                f.reader.answer(BrowserTab{u"https://example.org/live"_s, u"Live — 12 new"_s});
        };

        // A lone report, between two polls: read at once.
        reportAndAnswer(500ms);
        QCOMPARE(f.reader.reads.size(), 1);
        // Another soon after belongs to the same burst: left to the next poll, which comes
        // one interval after the read, not at the old rhythm's 1.5 s.
        reportAndAnswer(200ms);
        QCOMPARE(f.reader.reads.size(), 1);
        // The lone report was read at 500 ms, so this advance ends one millisecond before 500 ms
        // plus an interval. A poll still on the rhythm set by start would have fired by now and
        // made the count 2. The last millisecond brings the poll that was moved by the read.
        reportAndAnswer(BrowserTabWatcher::pollInterval - 200ms - 1ms);
        QCOMPARE(f.reader.reads.size(), 1);
        reportAndAnswer(1ms);
        QCOMPARE(f.reader.reads.size(), 2);

        // A page retitling itself every millisecond for ten seconds: one read per interval.
        reportAndAnswer(5s);
        const qsizetype before = f.reader.reads.size();
        for (int i = 0; i < 10'000; ++i)
            reportAndAnswer(1ms);
        const qsizetype reads = f.reader.reads.size() - before;
        // The division drops the remainder and the extra one allows for a partly used interval.
        // With an interval of 1.5 s, ten seconds give 6, so 6 or 7 reads pass.
        QVERIFY2(reads <= 10s / BrowserTabWatcher::pollInterval + 1, qPrintable(QString::number(reads)));
        QVERIFY2(reads >= 10s / BrowserTabWatcher::pollInterval, qPrintable(QString::number(reads)));

        // After a quiet interval the next report is read at once again.
        f.advance(BrowserTabWatcher::pollInterval);
        // Reads opened by the polls are closed before counting, so that no open read can hold back
        // the report that follows.
        while (f.reader.pendingCount() > 0)
            f.reader.answer(std::nullopt);
        const qsizetype quiet = f.reader.reads.size();
        reportAndAnswer(0ms);
        QCOMPARE(f.reader.reads.size(), quiet + 1);
    }

    void withoutItsRhythmABurstIsStillReadOncePerInterval()
    {
        // start is never called in this test, so every read comes from a report, made at once or
        // put off by the watcher.
        TabFixture f;
        f.store.startSession();
        // Numbers the answers, so the URL in the store tells which read came last: after two reads
        // it ends in /2.
        int answered = 0;
        const auto report = [&](std::chrono::milliseconds after) {
            f.advance(after);
            f.watcher->reportArrived();
            while (f.reader.pendingCount() > 0)
                f.reader.answer(BrowserTab{u"https://example.org/%1"_s.arg(++answered), u"Live — 12 new"_s});
        };
        report(0ms);
        QCOMPARE(f.reader.reads.size(), 1);
        report(200ms);
        QCOMPARE(f.reader.reads.size(), 1);
        // The burst's end is read within an interval, whatever came last.
        report(BrowserTabWatcher::pollInterval);
        QCOMPARE(f.reader.reads.size(), 2);
        QCOMPARE(f.store.activeBrowserURL(), u"https://example.org/2"_s);

        const qsizetype before = f.reader.reads.size();
        for (int i = 0; i < 10'000; ++i)
            report(1ms);
        const qsizetype reads = f.reader.reads.size() - before;
        // The lower bound is one less than with the regular poll: at an interval of 1.5 s, 5 to 7
        // reads pass.
        QVERIFY2(reads >= 10s / BrowserTabWatcher::pollInterval - 1 &&
                     reads <= 10s / BrowserTabWatcher::pollInterval + 1,
                 qPrintable(QString::number(reads)));
        // The last of the flood is read, and then nothing wakes the watcher any more.
        report(BrowserTabWatcher::pollInterval);
        const qsizetype settled = f.reader.reads.size();
        // Many intervals go by without a report. An unchanged count means that putting off a
        // report does not leave a repeating timer behind.
        f.advance(30s);
        QCOMPARE(f.reader.reads.size(), settled);
        QVERIFY(!f.watcher->isPolling());
    }

    void startTwiceLeavesOneTimer()
    {
        TabFixture f;
        // The tests compare against the count before start, so timers that were already pending do
        // not matter.
        const int before = f.scheduler.pendingCount();
        f.watcher->start();
        f.watcher->start();
        QCOMPARE(f.scheduler.pendingCount(), before + 1);
        QVERIFY(f.watcher->isPolling());
        f.watcher->stop();
        QVERIFY(!f.watcher->isPolling());
        f.tick();
        QCOMPARE(f.store.activeWindowTitle(), QString());
    }

    void goneWatcherOrStoreIsIgnored()
    {
        TabFixture f;
        f.store.startSession();
        f.watcher->start();
        f.tick();
        // A read under way outlives its watcher: its answer still reaches the store.
        f.watcher.reset();
        // With the watcher gone this tick must not open a second read, which the count of 1 below
        // confirms. The read opened earlier can still be answered.
        f.tick();
        f.reader.answer(BrowserTab{u"https://example.org"_s, u"Example"_s});
        QCOMPARE(f.store.activeBrowserURL(), u"https://example.org"_s);
        QCOMPARE(f.reader.reads.size(), 1);

        ManualScheduler scheduler;
        FakePlatform platform;
        platform.frontmost = browser;
        platform.windowTitle = u"A page"_s;
        auto store = std::make_unique<FocusSessionStore>(scheduler, platform, std::make_unique<FakeJudge>());
        // The orphan shares the first fixture's reader, whose count already stands at 1. After its
        // store is destroyed, the poll that comes due must leave that count alone.
        BrowserTabWatcher orphan(store.get(), platform, f.reader, scheduler);
        orphan.start();
        store.reset();
        scheduler.advance(BrowserTabWatcher::pollInterval);
        QCOMPARE(f.reader.reads.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestBrowserTabWatcher)
#include "tst_browser_tab_watcher.moc"
