/*
 * Drives a MenuBarPopoverView over a session store whose time moves only when a test advances the
 * scheduler, with test doubles for the update feed, the alerts and the browser. Each test builds
 * its own Popover, changes the store or the checker or clicks a button, and reads the outcome back
 * from child widgets found by object name. Texts and visibility are read straight after a change,
 * so the view has to follow the store's changes at once. Heights are different: they are valid
 * only after relayout().
 */
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "FakeFeedFetcher.h"
#include "StoreFixture.h"
#include "ui/animation/AnimationClock.h"
#include "ui/display/MenuBarPopoverView.h"
#include "ui/display/QuilbyView.h"
#include "ui/kit/AppIconImage.h"
#include "ui/kit/PopoverButton.h"
#include "ui/kit/PopoverText.h"
#include "update/DownloadOpener.h"
#include "update/UpdateAlertPresenter.h"
#include "update/UpdateChecker.h"

using namespace Qt::StringLiterals;

namespace {

// Returns at once instead of opening a dialog, so no test blocks in a modal loop; the count is all
// that is kept.
class CountingAlerts final : public UpdateAlertPresenter
{
public:
    int runModal(const UpdateAlert& /*alert*/) override
    {
        ++shown;
        return -1;
    }
    int shown = 0;
};

// Keeps the addresses in the order they were opened and launches nothing. Comparing the whole list
// also catches a second, unwanted opening.
class RecordingBrowser final : public DownloadOpener
{
public:
    void openInBrowser(const QUrl& address) override { opened.append(address); }
    QList<QUrl> opened;
};

// The order of the fields is the order of construction. The checker is built from the scheduler,
// fetcher, settings, alerts and browser, and the popover from the store, checker and clock, so
// each has to stand below what it uses. Destruction runs the other way round, which takes the
// popover down before the objects it was given.
struct Popover
{
    Popover()
    {
        popover.show();
        relayout();
    }

    // With a null receiver, the posted layout requests of all widgets are delivered, and no other
    // event. The event loop does not turn, so no timer or pending check can slip in between. Call
    // it after a change of text and before reading a height.
    void relayout()
    {
        // Wrapped texts learn their width from one layout pass and their height from the next.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    // Searches the whole tree below the popover, by name and by type: a child of the right name
    // but another class counts as missing. It aborts the run instead of returning null, which is
    // why callers use the result unchecked.
    template<typename T> [[nodiscard]] T* find(const QString& name) const
    {
        T* child = popover.findChild<T*>(name);
        if (!child)
            qFatal("no child %s", qPrintable(name));
        return child;
    }
    [[nodiscard]] QString text(const QString& name) const { return find<PopoverText>(name)->text(); }
    // Asks whether the child would be seen if the popover were open, so a hidden card in between
    // counts but a closed popover does not.
    [[nodiscard]] bool shows(const QString& name) const { return find<QWidget>(name)->isVisibleTo(&popover); }
    // The layout is settled first so that the button has its final size and its centre is a real
    // target. A failed QVERIFY2 leaves only this helper: the test is marked as failed and the
    // click is skipped, but the caller's next lines still run.
    void click(const QString& name)
    {
        relayout();
        auto* button = find<PopoverButton>(name);
        QVERIFY2(button->isVisibleTo(&popover), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Draws the dot alone on a transparent image, without the window background, so a translucent
    // dot keeps its own alpha instead of being blended with what lies behind it.
    [[nodiscard]] QColor statusDotColour() const
    {
        auto* dot = find<QWidget>(u"statusDot"_s);
        QImage image(dot->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        dot->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.pixelColor(3, 3);
    }

    StoreFixture fixture;
    FocusSessionStore& store = fixture.store;
    AnimationClock clock{fixture.scheduler, [] { return false; }};
    QTemporaryDir settingsFolder;
    // An INI file in the temporary folder keeps the user's own settings out of the test; the
    // folder is declared first because the path is taken from it.
    QSettings settings{settingsFolder.filePath(u"quilby.conf"_s), QSettings::IniFormat};
    FakeFeedFetcher updateFetcher;
    CountingAlerts alerts;
    RecordingBrowser browser;
    UpdateChecker checker{fixture.scheduler, updateFetcher, settings, alerts, browser};
    int setupOpened = 0;
    int quitAsked = 0;
    MenuBarPopoverView popover{store, checker, clock};
    // Kept as fields so that the connections are made during construction, after the popover and
    // both counters exist.
    QMetaObject::Connection setupCounting =
        QObject::connect(&popover, &MenuBarPopoverView::openSetupRequested, &popover, [this] { ++setupOpened; });
    QMetaObject::Connection quitCounting =
        QObject::connect(&popover, &MenuBarPopoverView::quitRequested, &popover, [this] { ++quitAsked; });
};

} // namespace

// Lets QuilbyState travel through addColumn() and QFETCH(). The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QuilbyState)

class TestMenuBarPopover : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fix which state wins. A mad face turns the dot red with or without a session;
    // otherwise a session makes it green and standby grey. The line ignores the face: it names the
    // primary application in a session, and the target in standby.
    void headerTellsTheSessionState_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("target");
        QTest::addColumn<QuilbyState>("face");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QColor>("dot");
        // White at alpha 89 of 255, about 35 percent.
        const QColor grey(255, 255, 255, 89);
        const QColor green(53, 164, 92);
        const QColor red(210, 69, 60);
        QTest::newRow("open target") << false << 0 << QuilbyState::idle << u"Ready to lock in"_s << grey;
        // Zero and less both mean an open target, so -3 must not come out as "-3m sprint ready".
        QTest::newRow("negative target") << false << -3 << QuilbyState::idle << u"Ready to lock in"_s << grey;
        QTest::newRow("sprint") << false << 25 << QuilbyState::idle << u"25m sprint ready"_s << grey;
        QTest::newRow("locked in") << true << 25 << QuilbyState::idle << u"Locked in on Claude"_s << green;
        QTest::newRow("mad in standby") << false << 25 << QuilbyState::mad << u"25m sprint ready"_s << red;
        QTest::newRow("mad in a session") << true << 0 << QuilbyState::mad << u"Locked in on Claude"_s << red;
    }

    void headerTellsTheSessionState()
    {
        QFETCH(bool, active);
        QFETCH(int, target);
        QFETCH(QuilbyState, face);
        QFETCH(QString, line);
        QFETCH(QColor, dot);
        Popover p;
        p.store.setTargetDurationMinutes(target);
        p.store.setSessionActive(active);
        p.store.setFaceState(face);
        QCOMPARE(p.text(u"statusLine"_s), line);
        const QColor shown = p.statusDotColour();
        QCOMPARE(shown.alpha(), dot.alpha());
        // Blending can round the colour channels of a translucent pixel, so for the grey dot the
        // alpha alone is compared.
        if (dot.alpha() == 255)
            QCOMPARE(shown, dot);
        QCOMPARE(p.popover.mascot().state(), face);
        QCOMPARE(p.text(u"clockText"_s), p.store.formattedDuration());
    }

    void aClosedPopoverWaitsAndCatchesUpWhenItOpens()
    {
        Popover p;
        p.store.setTargetDurationMinutes(25);
        p.store.startSession();
        // Opening the popover and starting the session may already have read icons, so the later
        // checks count from here.
        const int iconReads = p.fixture.platform.iconReads;

        // Open: the clock follows every second, and the icon is not read again for it.
        p.fixture.scheduler.advance(std::chrono::seconds(5));
        QCOMPARE(p.text(u"clockText"_s), p.store.formattedDuration());
        QCOMPARE(p.fixture.platform.iconReads, iconReads);

        // Closed: a minute of ticks and a new goal leave it as it was.
        p.popover.hide();
        // Taken after hiding. The session runs on for 60 simulated seconds in the store, so an
        // unchanged text shows that the label was left alone, not that time stood still.
        const QString clockWhenClosed = p.text(u"clockText"_s);
        p.store.setGoal(u"Kapitel 3 überarbeiten — 第三章"_s);
        p.fixture.scheduler.advance(std::chrono::seconds(60));
        QCOMPARE(p.text(u"clockText"_s), clockWhenClosed);
        QVERIFY(p.text(u"goalText"_s) != p.store.goal());

        // Opened again: all of it at once.
        p.popover.show();
        // Read with no turn of the event loop after show(), so the catching up has to happen
        // within the showing itself.
        QCOMPARE(p.text(u"clockText"_s), p.store.formattedDuration());
        QCOMPARE(p.text(u"goalText"_s), p.store.goal());
        QCOMPARE(p.fixture.platform.iconReads, iconReads);

        // A new primary application is the one change that reads an icon, once.
        const QString entry = u"/usr/share/applications/org.gnome.TextEditor.desktop"_s;
        p.fixture.platform.locations.insert(u"org.gnome.TextEditor"_s, entry);
        p.store.selectPrimaryApp({u"org.gnome.TextEditor"_s, u"Text Editor"_s, entry});
        QCOMPARE(p.fixture.platform.iconReads, iconReads + 1);
        QCOMPARE(p.text(u"primaryAppName"_s), u"Text Editor"_s);
    }

    // The bar needs both a running session and a target above zero. The first half relies on the
    // store starting with such a target, as none is set here. With target 0 the clock shows the
    // time elapsed, still 00:00 because the scheduler was never advanced.
    void progressShowsOnlyInCountdownSessions()
    {
        Popover p;
        QVERIFY(!p.shows(u"progressBar"_s));
        p.store.setSessionActive(true);
        QVERIFY(p.shows(u"progressBar"_s));
        p.store.setTargetDurationMinutes(0);
        QVERIFY(!p.shows(u"progressBar"_s));
        QCOMPARE(p.text(u"clockText"_s), u"00:00"_s);
    }

    void goalOrItsPlaceholder_data()
    {
        QTest::addColumn<QString>("goal");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("dim");
        QTest::newRow("empty") << QString() << u"Set your focus goal in Setup & Settings"_s << true;
        // Whether a goal is blank is judged without its white space, yet a real goal is shown
        // exactly as typed, outer spaces included, as the next row checks.
        QTest::newRow("only spaces") << u"   \n "_s << u"Set your focus goal in Setup & Settings"_s << true;
        QTest::newRow("a goal, untrimmed") << u" Ship it "_s << u" Ship it "_s << false;
    }

    void goalOrItsPlaceholder()
    {
        QFETCH(QString, goal);
        QFETCH(QString, shown);
        QFETCH(bool, dim);
        Popover p;
        p.store.setGoal(goal);
        QCOMPARE(p.text(u"goalText"_s), shown);
        // Dim means a text colour less than half opaque: the placeholder has to fall below that, a
        // real goal must not.
        QCOMPARE(p.find<PopoverText>(u"goalText"_s)->color().alphaF() < 0.5f, dim);
    }

    void passCardShowsExactlyWhileAPassExists()
    {
        Popover p;
        p.store.setSessionActive(true);
        QVERIFY(!p.shows(u"passCard"_s));
        p.store.setTempAppBundleID(u"firefox-esr"_s);
        p.store.setTempAppName(u"Firefox"_s);
        p.store.setTempReason(u"Read the OAuth docs"_s);
        p.store.setHandoffMode(TempAppHandoffMode::hide);
        QVERIFY(p.shows(u"passCard"_s));
        QCOMPARE(p.find<PopoverButton>(u"passDoneButton"_s)->text(), u"Done — Hide & return to Claude"_s);
        QVERIFY(p.popover.findChildren<PopoverText*>().size() > 0);
        QCOMPARE(p.text(u"passReason"_s), u"Read the OAuth docs"_s);
        // The mode changes while the card is open, so the button has to take its new wording
        // without the pass being set again.
        p.store.setHandoffMode(TempAppHandoffMode::quit);
        QCOMPARE(p.find<PopoverButton>(u"passDoneButton"_s)->text(), u"Done — Quit & return to Claude"_s);

        p.click(u"passDoneButton"_s);
        QVERIFY(!p.store.tempAppName());
        // The log is read from its newest end: first() has to be the entry that this click made.
        QCOMPARE(p.store.eventLog().first().tag, u"COMPLETED"_s);
        QVERIFY(!p.shows(u"passCard"_s));
    }

    // The clicks build on one another. The milestone button is hidden until the lock-in button has
    // started a session, so the session controls are used before the session is ended.
    void eachControlCallsItsOperation()
    {
        Popover p;
        QVERIFY(p.shows(u"lockInButton"_s));
        QVERIFY(!p.shows(u"milestoneButton"_s));
        p.click(u"lockInButton"_s);
        QVERIFY(p.store.sessionActive());
        QVERIFY(!p.shows(u"lockInButton"_s));

        p.click(u"milestoneButton"_s);
        QCOMPARE(p.store.eventLog().first().tag, u"MILESTONE"_s);

        p.click(u"endSessionButton"_s);
        QVERIFY(!p.store.sessionActive());

        p.click(u"setupButton"_s);
        QCOMPARE(p.setupOpened, 1);

        p.click(u"unstickButton"_s);
        QVERIFY(p.store.isGeneratingUnstick());

        // The click above left the store waiting for a nudge. The test finishes that by hand,
        // clearing the flag and setting a message, so the card appears without any answer from a
        // backend.
        p.store.setGeneratingUnstick(false);
        p.store.setUnstickMessage(u"Write the failing test first."_s);
        QVERIFY(p.shows(u"nudgeCard"_s));
        p.click(u"nudgeCloseButton"_s);
        QVERIFY(p.store.unstickMessage().isEmpty());
        QVERIFY(!p.shows(u"nudgeCard"_s));

        p.click(u"quitButton"_s);
        QCOMPARE(p.quitAsked, 1);
        QCOMPARE(p.setupOpened, 1); // each control calls only its own action
    }

    void unstickWaitsWhileANudgeIsWritten()
    {
        Popover p;
        p.store.setGeneratingUnstick(true);
        // The button is relabelled and disabled, not replaced, so this pointer serves for both
        // halves of the test.
        auto* unstick = p.find<PopoverButton>(u"unstickButton"_s);
        QCOMPARE(unstick->text(), u"Thinking..."_s);
        QVERIFY(!unstick->isEnabled());
        p.store.setGeneratingUnstick(false);
        QCOMPARE(unstick->text(), u"Unstick Me"_s);
        QVERIFY(unstick->isEnabled());
    }

    void aLongNudgeGrowsThePopover()
    {
        Popover p;
        p.store.setUnstickMessage(u"Short."_s);
        p.relayout();
        const int shortHeight = p.popover.height();
        const QString longNudge =
            u"Close every tab but the docs, write the one failing test for the redirect, run it, and only then "
            "touch the handler; if it still fails after ten minutes, write down what you tried and ask."_s;
        p.store.setUnstickMessage(longNudge);
        p.relayout();
        // The width stays fixed, so a longer text can gain room only by wrapping, and the popover
        // has to grow in height with it.
        QVERIFY(p.popover.height() > shortHeight + 20);
        QCOMPARE(p.popover.width(), MenuBarPopoverView::popoverWidth);
        const QStringList lines = p.find<PopoverText>(u"nudgeText"_s)->shownLines();
        QVERIFY(lines.size() >= 3);
        // The nudge itself contains no ellipsis, so one in the shown lines would mean that the
        // text was cut off.
        QVERIFY(!lines.join(u' ').contains(u'…'));
    }

    void aNudgeKeepsItsLineBreaks_data()
    {
        QTest::addColumn<QString>("nudge");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("two lines") << u"Close the docs tab.\nWrite the failing test first."_s
                                   << QStringList{u"Close the docs tab."_s, u"Write the failing test first."_s};
        // "\r\n" is one break. Splitting at both characters would put an empty line between the
        // two sentences.
        QTest::newRow("written on another system")
            << u"Erst der Test.\r\nDann der Code."_s << QStringList{u"Erst der Test."_s, u"Dann der Code."_s};
        // Two breaks in a row give three lines, the middle one empty; it must not be dropped.
        QTest::newRow("a blank line between")
            << u"先写测试。\n\nThen the handler."_s << QStringList{u"先写测试。"_s, QString(), u"Then the handler."_s};
    }

    void aNudgeKeepsItsLineBreaks()
    {
        QFETCH(QString, nudge);
        QFETCH(QStringList, lines);
        Popover p;
        p.store.setUnstickMessage(u"One line."_s);
        p.relayout();
        // The height with a single line serves twice: as the lower bound for the nudge of two or
        // three lines, and as the exact height to come back to.
        const int oneLine = p.popover.height();
        p.store.setUnstickMessage(nudge);
        p.relayout();
        QCOMPARE(p.find<PopoverText>(u"nudgeText"_s)->shownLines(), lines);
        QVERIFY(p.popover.height() > oneLine);
        // And back: the popover follows its content both ways.
        p.store.setUnstickMessage(u"One line."_s);
        p.relayout();
        QCOMPARE(p.popover.height(), oneLine);
    }

    void aPrimaryThatIsNotInstalledShowsTheGenericApplicationIcon()
    {
        Popover p; // the default primary, Claude, is not installed here
        QVERIFY(p.store.availableApps().isEmpty());
        auto* tile = p.find<QWidget>(u"primaryAppIcon"_s);
        // Twice the pixels at a device pixel ratio of 2 keeps the logical size of the tile: one 20
        // units wide would fill a 40-pixel image.
        QImage shown(tile->size() * 2, QImage::Format_ARGB32_Premultiplied);
        shown.setDevicePixelRatio(2);
        shown.fill(Qt::transparent);
        tile->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        // An application's picture: several colours over most of the tile, not a blank slot.
        QSet<QRgb> colours;
        int opaque = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb pixel = shown.pixel(x, y);
                opaque += qAlpha(pixel) == 255 ? 1 : 0;
                colours.insert(pixel);
            }
        }
        // A blank slot would give no opaque pixels and a single colour, and so fail both limits.
        QVERIFY(opaque > shown.width() * shown.height() / 2);
        QVERIFY(colours.size() > 8);
        const QImage generic = appIconPixmap(AppIcon{}, tile->width(), 2).toImage();
        // Each centre is taken from its own image's size, so the two images need not be equally
        // large.
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2),
                 generic.pixelColor(generic.width() / 2, generic.height() / 2));
    }

    void theKeyboardFindsEveryButtonAndShowsWhereItIs()
    {
        Popover p;
        // Keyboard focus belongs to the active window; without the wait, focusWidget() could still
        // be null.
        p.popover.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.popover));
        // Opened, the popover holds the focus itself: a stray Space presses nothing.
        QCOMPARE(QApplication::focusWidget(), &p.popover);
        QTest::keyClick(&p.popover, Qt::Key_Space);
        QVERIFY(!p.store.sessionActive());

        auto* lockIn = p.find<PopoverButton>(u"lockInButton"_s);
        QVERIFY(!lockIn->showsFocusRing());
        QTest::keyClick(&p.popover, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), lockIn);
        QVERIFY(lockIn->showsFocusRing());
        // The ring shows on the white button as on the dark ones.
        for (const QString& name : {u"lockInButton"_s, u"setupButton"_s}) {
            auto* button = p.find<PopoverButton>(name);
            // The reason matters: the ring is checked as it looks after reaching the button with
            // Tab.
            button->setFocus(Qt::TabFocusReason);
            QImage image(p.popover.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            p.popover.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            // One pixel in from the left edge at half height, mapped from the button to the
            // popover, since the image covers the whole popover.
            const QColor edge = image.pixelColor(button->mapTo(&p.popover, QPoint(1, button->height() / 2)));
            // Tells the blue ring from a bare button: on white, blue and red are both 255, a
            // difference of 0, far from the 120 required.
            QVERIFY2(edge.blue() > edge.red() + 120, qPrintable(name + u' ' + edge.name()));
        }
        // The loop ended with the focus on the setup button, so Space presses that one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(p.setupOpened, 1);

        // Texts with "&" keep it, in the accessible name too, and make no mnemonic.
        auto* setup = p.find<PopoverButton>(u"setupButton"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(setup)->text(QAccessible::Name), u"Setup & Settings"_s);
        // Qt turns "&" in a button's text into a shortcut unless it is escaped, so an empty
        // shortcut proves the escaping.
        QVERIFY(setup->shortcut().isEmpty());
    }

    void updateOfferAndCheck()
    {
        Popover p;
        QVERIFY(!p.shows(u"updateOfferButton"_s));
        auto* version = p.find<PopoverButton>(u"versionButton"_s);
        QCOMPARE(version->text(), u"v%1 · Updates"_s.arg(p.checker.currentVersion()));
        QCOMPARE(version->toolTip(), u"Check for updates"_s);
        QCOMPARE(p.text(u"backendText"_s), u"AI: Claude CLI"_s);

        // The status is set directly, with no fetch, so the offer is tested apart from the check
        // that the version button starts below.
        p.checker.setStatus(UpdateStatus::available(Release{u"9.0.0"_s, u"https://quilby.app/download"_s, {}}));
        QVERIFY(p.shows(u"updateOfferButton"_s));
        QCOMPARE(p.find<PopoverButton>(u"updateOfferButton"_s)->text(), u"Update available: Quilby 9.0.0"_s);
        p.click(u"updateOfferButton"_s);
        QCOMPARE(p.browser.opened, QList<QUrl>{QUrl(u"https://quilby.app/download"_s)});

        p.checker.setStatus(UpdateStatus::upToDate());
        QVERIFY(!p.shows(u"updateOfferButton"_s));
        p.click(u"versionButton"_s);
        // The check starts in a later turn of the event loop; meanwhile the button waits.
        QTRY_COMPARE(version->text(), u"Checking..."_s);
        QVERIFY(!version->isEnabled());
        QVERIFY(p.updateFetcher.isFetching());
        // The fetch stays open until the test ends it, which is what allows the waiting state to
        // be examined first.
        p.updateFetcher.fail();
        QCOMPARE(p.checker.status().kind(), UpdateStatus::Kind::failed);
        QCOMPARE(p.alerts.shown, 1); // asked for by the user: answered with an alert
        QVERIFY(version->isEnabled());
    }
};

QTEST_MAIN(TestMenuBarPopover)
#include "tst_menu_bar_popover.moc"
