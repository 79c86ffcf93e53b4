/*
 * Feeds made-up browser tab reports to the store and checks what it does with each: raise an
 * alert, calm down, ask the judge or just record the tab. A report carries an address and a title,
 * and the outcome is read back from the store's alert count, face, island texts and event log. The
 * outcome also depends on what came before: whether a session runs, which address last raised an
 * alert and how long ago, and whether the face is already mad. Time moves only where a test
 * advances it, so the twelve-second limits are tested to the millisecond.
 */
#include <QTest>

#include "StoreFixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Tone = GuardrailEvent::Tone;

namespace {

// Starts every test inside a running session. The app name and the goal set here turn up again in
// expected values, "return to Writer" and the first judge argument, so changing them means
// changing those too.
struct BrowserFixture : StoreFixture
{
    BrowserFixture()
    {
        store.setPrimaryAppName(u"Writer"_s);
        store.setGoal(u"Finish chapter 3"_s);
        store.startSession();
    }

    void report(const QString& url, const QString& title = u"A page"_s)
    {
        store.handleBrowserTabUpdate(url, title, u"Chromium"_s);
    }

    // The log is newest first. A report that logs nothing leaves an older entry here, so a test of
    // silence compares the log's size instead. The log must not be empty.
    [[nodiscard]] const GuardrailEvent& lastEvent() const { return store.eventLog().first(); }
};

} // namespace

// Each test builds its own fixture, so no alert count, clock or block list carries over. A slot
// ending in _data supplies the rows for the slot of the same name, which runs once per row.
class TestBrowserGuardrail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blockedTabRaisesAnAlert_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("detail");
        QTest::newRow("host with www") << u"https://www.reddit.com/r/cpp"_s << u"r/cpp"_s << u"www.reddit.com"_s
                                       << u"r/cpp"_s;
        QTest::newRow("capital letters in the address")
            << u"HTTPS://X.COM/home"_s << u"Home"_s << u"x.com"_s << u"Home"_s;
        QTest::newRow("untitled tab uses the host twice")
            << u"https://tiktok.com/"_s << QString() << u"tiktok.com"_s << u"tiktok.com"_s;
        QTest::newRow("no scheme: the whole address stands in")
            << u"reddit.com/r/all"_s << u"all"_s << u"reddit.com/r/all"_s << u"all"_s;
        // The match looks at the whole address, not just the host: search.example is blamed
        // because reddit.com appears in its query.
        QTest::newRow("mentioned in the query")
            << u"https://search.example/?q=reddit.com"_s << u"search"_s << u"search.example"_s << u"search"_s;
    }

    void blockedTabRaisesAnAlert()
    {
        QFETCH(QString, url);
        QFETCH(QString, title);
        QFETCH(QString, source);
        QFETCH(QString, detail);
        BrowserFixture f;
        f.report(url, title);
        QCOMPARE(f.store.activeBrowserURL(), url);
        QCOMPARE(f.store.distractionAlerts(), 1);
        QCOMPARE(f.store.faceState(), QuilbyState::mad);
        QCOMPARE(f.store.islandShakeTrigger(), 1);
        QCOMPARE(f.store.islandTitle(), u"Tab Switch Distraction Detected!"_s);
        QCOMPARE(f.store.islandSubtitle(), u"Off-task: %1 — return to Writer"_s.arg(detail));
        QCOMPARE(f.lastEvent().tag, u"DISTRACTION"_s);
        // The two-argument arg() fills both places in one pass, so a "%1" inside a source would
        // not be replaced a second time.
        QCOMPARE(f.lastEvent().message, u"Off-task tab \"%1\" (%2). Quilby turned Mad red!"_s.arg(source, detail));
        QCOMPARE(f.lastEvent().tone, Tone::alert);
        QVERIFY(f.platform.calls.isEmpty()); // an alert brings nothing to the front
    }

    void entriesAreTrimmedAndLowerCased()
    {
        BrowserFixture f;
        // Setting the list replaces the earlier one. The blank entry has to be dropped: an empty
        // string is contained in every address, so keeping it would make the x.com report below
        // raise a second alert.
        f.store.setBlockedDomains({u"   "_s, u"  News.Example \n"_s});
        f.report(u"https://news.example/today"_s);
        QCOMPARE(f.store.distractionAlerts(), 1);
        f.report(u"https://x.com/"_s); // no longer listed
        QCOMPARE(f.store.distractionAlerts(), 1);
    }

    void theSameAddressAlertsOncePerTwelveSeconds()
    {
        BrowserFixture f;
        const QString url = u"https://reddit.com/r/cpp"_s;
        // Eight polls 1.5 s apart. Only the first alerts, and the repeats do not restart the wait:
        // it runs from the alert at 0 s, so the report at 12 s alerts again although the previous
        // one came just 1.5 s earlier.
        for (int poll = 0; poll < 8; ++poll) { // 0 s .. 10.5 s
            f.report(url);
            f.advance(1500ms);
        }
        QCOMPARE(f.store.distractionAlerts(), 1);
        f.report(url); // 12 s
        QCOMPARE(f.store.distractionAlerts(), 2);

        // Another blocked address is acted on at once.
        f.report(u"https://reddit.com/r/rust"_s);
        QCOMPARE(f.store.distractionAlerts(), 3);
        // Pins the boundary: 11999 ms after the alert is still too early, exactly 12000 ms is
        // enough.
        f.advance(11999ms);
        f.report(u"https://reddit.com/r/rust"_s);
        QCOMPARE(f.store.distractionAlerts(), 3);
        f.advance(1ms);
        f.report(u"https://reddit.com/r/rust"_s);
        QCOMPARE(f.store.distractionAlerts(), 4);
    }

    void aNewSessionAlertsAtOnceForATabAlreadyOpen()
    {
        BrowserFixture f;
        const QString url = u"https://reddit.com/r/cpp"_s;
        f.report(url);
        // Three seconds is well inside the twelve-second wait, so the alert below proves that the
        // wait does not survive into a new session. Had it done so, the count would be 0.
        f.advance(3s);
        f.store.stopSession();
        f.store.startSession();
        f.report(url);
        QCOMPARE(f.store.distractionAlerts(), 1); // counted afresh in the new session
        QCOMPARE(f.lastEvent().tag, u"DISTRACTION"_s);
    }

    void calmDownThenImmediateReAlert()
    {
        BrowserFixture f;
        f.report(u"https://reddit.com/r/cpp"_s);
        f.report(u"https://en.cppreference.com/w/"_s, u"cppreference"_s);
        QCOMPARE(f.store.faceState(), QuilbyState::idle);
        QCOMPARE(f.store.islandTitle(), u"Back on track"_s);
        QCOMPARE(f.store.islandSubtitle(), u"cppreference"_s);
        QCOMPARE(f.lastEvent().tag, u"TAB"_s);
        QCOMPARE(f.lastEvent().message, u"Navigated back to on-task tab: cppreference"_s);

        // No time has been advanced since the first alert, yet the same address alerts again:
        // calming down ends the wait, so hopping between a good and a bad tab is caught each time.
        f.report(u"https://reddit.com/r/cpp"_s);
        QCOMPARE(f.store.distractionAlerts(), 2);
    }

    void calmDownSubtitleFallsBack_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("logged");
        // With no title, the two texts fall back differently: the island shows the host, or the
        // browser's name if there is none, while the log shows the full address.
        QTest::newRow("host") << u"https://docs.example/page"_s << u"docs.example"_s
                              << u"Navigated back to on-task tab: https://docs.example/page"_s;
        QTest::newRow("no host: the browser's name")
            << u"about:blank"_s << u"Chromium"_s << u"Navigated back to on-task tab: about:blank"_s;
    }

    void calmDownSubtitleFallsBack()
    {
        QFETCH(QString, url);
        QFETCH(QString, subtitle);
        QFETCH(QString, logged);
        BrowserFixture f;
        f.store.applyQuilbyState(QuilbyState::mad, false); // a denied app reason calms down the same way
        f.report(url, QString());
        QCOMPARE(f.store.islandSubtitle(), subtitle);
        QCOMPARE(f.lastEvent().message, logged);
    }

    void unblockedTabWhileCalmOnlyRecordsIt()
    {
        BrowserFixture f;
        // The face is not mad here, so there is nothing to calm down from and no "TAB" entry is
        // written. Comparing sizes shows that, whatever the session start has logged.
        const qsizetype logSize = f.store.eventLog().size();
        f.report(u"https://docs.example/"_s, u"Docs"_s);
        QCOMPARE(f.store.activeBrowserURL(), u"https://docs.example/"_s);
        QCOMPARE(f.store.activeWindowTitle(), u"Docs"_s);
        QCOMPARE(f.store.eventLog().size(), logSize);
        f.report(u"https://docs.example/2"_s, QString()); // an empty title keeps the last one
        QCOMPARE(f.store.activeWindowTitle(), u"Docs"_s);
    }

    void youtube_data()
    {
        QTest::addColumn<bool>("pass");
        QTest::addColumn<AIBackend>("backend");
        QTest::addColumn<bool>("judged");
        // The judge is asked only when a temporary reason is set and the backend is an AI one. If
        // either is lacking, the tab is treated like any other blocked one and alerts at once.
        QTest::newRow("pass, AI backend") << true << AIBackend::claudeCLI << true;
        QTest::newRow("pass, local rules") << true << AIBackend::localRulesOnly << false;
        QTest::newRow("no pass") << false << AIBackend::claudeCLI << false;
    }

    void youtube()
    {
        QFETCH(bool, pass);
        QFETCH(AIBackend, backend);
        QFETCH(bool, judged);
        BrowserFixture f;
        f.store.setAiBackend(backend);
        if (pass)
            f.store.setTempReason(u"watch the CMake talk"_s);
        f.report(u"https://www.youtube.com/watch?v=1"_s, u"CMake talk"_s);
        // The judge is left unanswered, so a judged tab stays in the thinking state with no alert
        // counted.
        QCOMPARE(f.judge->requests.size(), judged ? 1 : 0);
        QCOMPARE(f.store.distractionAlerts(), judged ? 0 : 1);
        QCOMPARE(f.store.faceState(), judged ? QuilbyState::thinking : QuilbyState::mad);
        if (judged) {
            QCOMPARE(f.store.islandTitle(), u"Checking if tab fits your goal..."_s);
            QCOMPARE(f.store.islandSubtitle(), u"CMake talk"_s);
            // The order is goal, reason, address, title. The parentheses are needed because the
            // macro would otherwise split its arguments at the commas inside the braces.
            QCOMPARE(f.judge->requests[0].arguments,
                     (QStringList{u"Finish chapter 3"_s, u"watch the CMake talk"_s,
                                  u"https://www.youtube.com/watch?v=1"_s, u"CMake talk"_s}));
        }
    }

    void youtubeVerdicts()
    {
        BrowserFixture f;
        f.store.setTempReason(u"watch the CMake talk"_s);
        f.store.setBlockedDomains({u"youtube.com"_s});
        f.report(u"https://www.youtube.com/watch?v=1"_s, u"CMake talk"_s);
        // The verdict arrives after the report has returned, so the state is checked only once it
        // has been delivered.
        f.judge->answer(AIVerdict{true, u"Relevant talk"_s});
        QCOMPARE(f.store.faceState(), QuilbyState::idle);
        QCOMPARE(f.store.islandTitle(), u"On-task tab verified"_s);
        QCOMPARE(f.store.islandSubtitle(), u"Relevant talk"_s);
        QCOMPARE(f.lastEvent().tag, u"VERIFIED"_s);
        QCOMPARE(f.lastEvent().message, u"AI approved tab \"CMake talk\": Relevant talk"_s);
        QCOMPARE(f.store.distractionAlerts(), 0);

        // 12 s later the same tab is judged again; this time it is denied.
        f.advance(12s);
        f.report(u"https://www.youtube.com/watch?v=1"_s, u"CMake talk"_s);
        // A denial ends in the same alert as a plainly blocked tab, with the host and title taken
        // from the report. The empty reason leaves no trace in the message.
        f.judge->answer(AIVerdict{false, QString()});
        QCOMPARE(f.store.distractionAlerts(), 1);
        QCOMPARE(f.store.faceState(), QuilbyState::mad);
        QCOMPARE(f.lastEvent().message, u"Off-task tab \"www.youtube.com\" (CMake talk). Quilby turned Mad red!"_s);
    }

    void outsideASessionOnlyRecords_data()
    {
        QTest::addColumn<bool>("session");
        QTest::addColumn<QString>("url");
        QTest::newRow("standby") << false << u"https://reddit.com/"_s;
        // Here the session is running, so it is the empty address alone that stops the handling.
        QTest::newRow("empty address") << true << QString();
    }

    void outsideASessionOnlyRecords()
    {
        QFETCH(bool, session);
        QFETCH(QString, url);
        BrowserFixture f;
        if (!session)
            f.store.stopSession();
        // A known address and a mad face are set first so that changes would show: the new address
        // must replace the old one, even when it is empty, and the face must neither calm down nor
        // lead to a counted alert.
        f.store.setActiveBrowserURL(u"https://before.example/"_s);
        f.store.applyQuilbyState(QuilbyState::mad, false);
        const qsizetype logSize = f.store.eventLog().size();
        f.report(url, u"Title"_s);
        QCOMPARE(f.store.activeBrowserURL(), url);
        QCOMPARE(f.store.activeWindowTitle(), u"Title"_s);
        QCOMPARE(f.store.eventLog().size(), logSize);
        QCOMPARE(f.store.distractionAlerts(), 0);
        QCOMPARE(f.store.faceState(), QuilbyState::mad);
    }
};

// Runs without a GUI application. The moc output is included below because the Q_OBJECT class is
// defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestBrowserGuardrail)
#include "tst_browser_guardrail.moc"
