/*
 * Drives the session setup window through simulated typing, clicks and key presses, then checks
 * what reaches the store and what the controls show. Each test builds its own Setup, which feeds a
 * list of apps to the fixture's platform, opens the window and settles it, so each starts from a
 * fresh store and window. Several tests also go the other way, changing the store, platform or
 * bridge and expecting the open window to follow. Animations and delayed work are stepped with
 * advance(), while settle() comes before reads that depend on layout. Functions ending in _data
 * supply the rows for the test of the same name, read with QFETCH or compared directly with QTEST.
 */
#include <QAccessible>
#include <QFontMetricsF>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include "DialogFixture.h"
#include "FakeBrowserBridgeSetup.h"
#include "core/KnownApplications.h"
#include "sensing/PermissionsManager.h"
#include "ui/dialogs/AppDropdown.h"
#include "ui/dialogs/AppOptionList.h"
#include "ui/dialogs/AppPicker.h"
#include "ui/dialogs/BackendOptionButton.h"
#include "ui/dialogs/DomainChip.h"
#include "ui/dialogs/DomainRadarCard.h"
#include "ui/dialogs/EvaluatorCard.h"
#include "ui/dialogs/FocusSessionCard.h"
#include "ui/dialogs/LockInTimer.h"
#include "ui/dialogs/PermissionRow.h"
#include "ui/dialogs/PermissionsCard.h"
#include "ui/dialogs/SessionSetupView.h"
#include "ui/dialogs/SessionSetupWindowController.h"
#include "ui/kit/CallToActionButton.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/PaintedButton.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/PlainTextField.h"
#include "ui/kit/QuilbyTheme.h"
#include "ui/kit/SegmentedSwitch.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/kit/WrappedTextLabel.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The order, names and identifiers here are relied on throughout the tests. The list is
// deliberately not in display order, and "org.gnome.Terminal" holds text that its name lacks, so a
// match on the identifier can be told apart from a match on the name.
QList<InstalledAppOption> someApps()
{
    return {{u"code"_s, u"Code"_s, u"/apps/code.desktop"_s},
            {u"org.gnome.Terminal"_s, u"Terminal"_s, u"/apps/org.gnome.Terminal.desktop"_s},
            {u"chromium"_s, u"Chromium"_s, u"/apps/chromium.desktop"_s},
            {u"terminology"_s, u"Terminology"_s, u"/apps/terminology.desktop"_s},
            {u"firefox-esr"_s, u"Firefox ESR"_s, u"/apps/firefox-esr.desktop"_s}};
}

// Every text the widget and its descendants show.
QStringList shownTexts(const QWidget& root)
{
    // Visibility is not checked, because one caller passes a card that is never shown and would
    // otherwise get an empty list. Texts come grouped by label class rather than in layout order,
    // so callers should test for membership and not for position.
    QStringList texts;
    for (const QLabel* label : root.findChildren<QLabel*>())
        texts << label->text();
    for (const WrappedTextLabel* label : root.findChildren<WrappedTextLabel*>())
        texts << label->text();
    return texts;
}

// Adds the browser bridge, permissions and window controller to the shared dialog fixture, plus
// short paths to the widgets that the tests touch.
struct Setup : DialogFixture
{
    explicit Setup(const QList<InstalledAppOption>& apps = someApps())
    {
        // The apps must be in place before the refresh, and the refresh before show(), so that the
        // first picture of the window already has the wanted list.
        platform.installed = apps;
        store.refreshInstalledApps();
        controller.show();
        settle();
    }

    // Dereferences the controller's pointer unchecked, which relies on the constructor having
    // shown the window. The accessors below all go through this one.
    [[nodiscard]] SessionSetupView& view() const { return *controller.view(); }
    [[nodiscard]] FocusSessionCard& focus() const { return view().focusSessionCard(); }
    [[nodiscard]] AppPicker& picker() const { return focus().appPicker(); }
    [[nodiscard]] PlainTextField& search() const { return picker().searchField(); }
    [[nodiscard]] LockInTimer& timer() const { return focus().lockInTimer(); }
    [[nodiscard]] DomainRadarCard& radar() const { return view().domainRadarCard(); }

    // Reads the names in the order the dropdown holds them. The custom row is not among the
    // options, so it has to be checked through customRowText().
    [[nodiscard]] QStringList listedNames() const
    {
        QStringList names;
        for (const InstalledAppOption& option : picker().dropdown().list().options())
            names << option.name;
        return names;
    }

    // Adds to whatever the field already holds, since nothing is cleared first. Focus is set
    // beforehand because controls such as the search field react to being focused as well as to
    // the text, and an empty text therefore still focuses the field.
    void type(QWidget& field, const QString& text) const
    {
        field.setFocus();
        QTest::keyClicks(&field, text);
    }

    // The index counts the rows as drawn, including the custom row: with no matching app, row 0 is
    // the custom one. Settling first matters because the click position is computed from the row's
    // current rectangle.
    void clickRow(int index) const
    {
        settle();
        AppOptionList& list = picker().dropdown().list();
        QTest::mouseClick(&list, Qt::LeftButton, {}, list.rowRect(index).center());
    }

    // These three must stay in this order. The permissions manager takes the bridge's address and
    // the controller takes the manager, so each has to be built before its user and destroyed
    // after it.
    FakeBrowserBridgeSetup bridge;
    PermissionsManager permissions{platform, scheduler, &bridge};
    SessionSetupWindowController controller{store, permissions, clock, &desktop};
};

} // namespace

class TestSetupWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Closing must only hide the window: the same widget, position and search text have to come
    // back, while the app list and permissions are read anew on each show.
    void theWindowIsMadeOnceAndKeptWhereTheUserLeftIt()
    {
        Setup setup;
        QWidget* window = setup.controller.window();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), u"Quilby Companion"_s);
        QCOMPARE(window->width(), SessionSetupView::formWidth);

        setup.type(setup.search(), u"chrom"_s);
        // The offset is arbitrary but not zero, so a window put back at its default place would
        // fail the comparison below.
        window->move(window->pos() + QPoint(37, 21));
        const QPoint moved = window->pos();
        window->close();
        // Both changes are made while the window is closed and nothing is refreshed by hand, so
        // only show() can bring them in.
        setup.platform.installed << InstalledAppOption{u"slack"_s, u"Slack"_s, u"/apps/slack.desktop"_s};
        setup.platform.windowTitlesReadable = false;
        setup.controller.show();
        QCOMPARE(setup.controller.window(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->pos(), moved);
        QCOMPARE(setup.view().appSearchText(), u"chrom"_s);
        // The five apps from someApps() plus the one added while the window was closed.
        QCOMPARE(setup.store.availableApps().size(), 6);
        QVERIFY(!setup.permissions.accessibilityGranted());
    }

    void textsNameThisProductAndWhatThisDesktopAdmits()
    {
        Setup setup;
        const QStringList texts = shownTexts(*setup.controller.window());
        for (const QString& expected : {u"FOCUS COMPANION"_s, u"Claude Code CLI Companion"_s,
                                        u"BROWSER DISTRACTION RADAR"_s, u"Define Your Focus Scope"_s})
            QVERIFY2(texts.contains(expected), qPrintable(expected));
        // The forbidden words are searched for inside every text, not compared whole, so a longer
        // sentence that mentions one of them fails too.
        for (const QString& text : texts) {
            QVERIFY2(!text.contains(u"Vivudiriz"_s), qPrintable(text));
            QVERIFY2(!text.contains(u"iTerm2"_s), qPrintable(text));
            QVERIFY2(!text.contains(u"CHROME"_s), qPrintable(text));
        }
        QCOMPARE(setup.focus().companionSwitch().accessibleName(), u"Claude Code CLI Companion"_s);

        // The companions named are those the store admits on this desktop.
        StoreFixture desktop;
        // Built on a second store and never shown. It is declared after that store, so it is
        // destroyed before it.
        FocusSessionCard card(desktop.store, setup.clock, {});
        QVERIFY(shownTexts(card).contains(u"Allow GNOME Terminal, Console, Konsole, Ghostty, Warp, kitty, Alacritty, "
                                          u"WezTerm, xterm, Cursor & VS Code "
                                          "alongside your main app"_s));
        const QSet<QString> admitted = desktop.store.claudeCodeCompanionBundleIDs();
        // Checks one direction only: a companion named in the subtitle must be admitted by the
        // store. Companions that are not named on this desktop are skipped, even if the store
        // admits them.
        for (const KnownApplications::Companion& companion : KnownApplications::companions()) {
            if (KnownApplications::companionNamesHere().contains(companion.name))
                QVERIFY2(admitted.contains(companion.id), qPrintable(companion.id));
        }
        // One name stands alone and two are joined by an ampersand; in the longer list above,
        // commas separate the names and the ampersand comes only before the last.
        QCOMPARE(FocusSessionCard::companionSubtitle({u"kitty"_s}), u"Allow kitty alongside your main app"_s);
        QCOMPARE(FocusSessionCard::companionSubtitle({u"kitty"_s, u"Cursor"_s}),
                 u"Allow kitty & Cursor alongside your main app"_s);
    }

    // The names range from short to far too long for the row, because the current app's name and
    // the search hint share the same width.
    void theSearchHintReadsInFull_data()
    {
        QTest::addColumn<QString>("primary");
        QTest::newRow("the default") << u"Claude"_s;
        QTest::newRow("a longer name") << u"Terminal"_s;
        QTest::newRow("a very long name") << u"LibreOffice Impress — Presentation Software"_s;
        QTest::newRow("another script") << u"微信"_s;
    }

    void theSearchHintReadsInFull()
    {
        QFETCH(QString, primary);
        Setup setup;
        setup.store.setPrimaryAppName(primary);
        setup.settle();
        PlainTextField& search = setup.search();
        // Measured in the field's own font, so the check follows the font in use instead of a
        // fixed pixel count. Four pixels of the field's width are held back in the comparison
        // below.
        const qreal hint = QFontMetricsF(search.font()).horizontalAdvance(search.placeholderText());
        QVERIFY2(search.width() - 4 >= hint, qPrintable(u"%1 < %2"_s.arg(search.width()).arg(hint)));
        PillLabel& name = setup.picker().currentName();
        // A long name may be shortened to make room for the hint, but three characters must
        // survive. The minimum also covers names that are shorter than that: the two-character
        // name needs only its two.
        QVERIFY(name.shownText().size() >= std::min<qsizetype>(primary.size(), 3));
        // Assistive technology gets the full name even when the drawn one is cut.
        QCOMPARE(name.accessibleName(), primary);
        // Once the user types, the hint is gone and the name has its room back.
        setup.type(search, u"co"_s);
        setup.settle();
        // Only names narrower than 120 pixels in this font are expected to fit whole. For wider
        // ones the earlier checks are all that applies.
        if (QFontMetricsF(QuilbyTheme::font(11.5, QFont::DemiBold)).horizontalAdvance(primary) < 120)
            QCOMPARE(name.shownText(), primary);
    }

    // An empty customRow means that no custom row is offered. That is the case for blank input and
    // for input that equals a listed name regardless of case; a partial match such as "term" still
    // offers it, next to the matches.
    void theSearchFiltersByNameOrIdentifier_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("customRow");
        // This is the display order: Terminal comes first although it is second in someApps(), and
        // the others follow alphabetically.
        const QStringList everything{u"Terminal"_s, u"Chromium"_s, u"Code"_s, u"Firefox ESR"_s, u"Terminology"_s};
        QTest::newRow("blank") << u"   "_s << everything << QString();
        QTest::newRow("part of names and an identifier")
            << u"term"_s << QStringList{u"Terminal"_s, u"Terminology"_s} << u"Use custom app \"term\""_s;
        QTest::newRow("a name in capitals") << u"TERMINAL"_s << QStringList{u"Terminal"_s} << QString();
        QTest::newRow("part of an identifier only")
            << u"gnome"_s << QStringList{u"Terminal"_s} << u"Use custom app \"gnome\""_s;
        // The spaces around the word are dropped both for matching and in the offered name.
        QTest::newRow("nothing matches") << u"  Obsidian "_s << QStringList{} << u"Use custom app \"Obsidian\""_s;
    }

    void theSearchFiltersByNameOrIdentifier()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        QFETCH(QString, customRow);
        Setup setup;
        setup.type(setup.search(), typed);
        QVERIFY(setup.view().isAppDropdownOpen());
        QCOMPARE(setup.listedNames(), listed);
        QCOMPARE(setup.picker().dropdown().list().customRowText(), customRow);
    }

    // Return takes the first listed row if there is one, and only falls back to the typed text
    // when nothing matches.
    void returnInTheSearchField_data()
    {
        QTest::addColumn<bool>("appsInstalled");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bundleID");
        QTest::newRow("first match, never the typed name") << true << u"chrom"_s << u"Chromium"_s << u"chromium"_s;
        QTest::newRow("first of several matches") << true << u"term"_s << u"Terminal"_s << u"org.gnome.Terminal"_s;
        QTest::newRow("a match in the identifier") << true << u"gnome"_s << u"Terminal"_s << u"org.gnome.Terminal"_s;
        QTest::newRow("empty field: the first installed app")
            << true << QString() << u"Terminal"_s << u"org.gnome.Terminal"_s;
        // The name is trimmed, and the identifier is made from it: "My Editor" becomes lower case,
        // its space turns into a hyphen, and "custom." goes in front, giving "custom.my-editor".
        QTest::newRow("no match: the typed name")
            << true << u"  My Editor  "_s << u"My Editor"_s << u"custom.my-editor"_s;
        // With no row and no text there is nothing to choose, so the expected values are simply
        // the ones the test sets at the start.
        QTest::newRow("nothing installed, empty field")
            << false << QString() << u"Claude"_s << u"com.anthropic.claudefordesktop"_s;
    }

    void returnInTheSearchField()
    {
        QFETCH(bool, appsInstalled);
        QFETCH(QString, typed);
        Setup setup(appsInstalled ? someApps() : QList<InstalledAppOption>{});
        // A known starting choice, so that a Return which should change nothing can be told from
        // one that picks an app.
        setup.store.setPrimaryAppName(u"Claude"_s);
        setup.store.setPrimaryAppBundleID(u"com.anthropic.claudefordesktop"_s);
        setup.type(setup.search(), typed);
        QTest::keyClick(&setup.search(), Qt::Key_Return);
        // QTEST compares with the data column of that name, which is why name and bundleID are not
        // fetched above.
        QTEST(setup.store.primaryAppName(), "name");
        QTEST(setup.store.primaryAppBundleID(), "bundleID");
        // Every outcome, including the one that leaves the app unchanged, empties the search and
        // closes the dropdown.
        QCOMPARE(setup.view().appSearchText(), QString());
        QVERIFY(!setup.view().isAppDropdownOpen());
    }

    void pickingARowOrTheCustomRow()
    {
        Setup setup;
        setup.type(setup.search(), u"fire"_s);
        setup.clickRow(0);
        QCOMPARE(setup.store.primaryAppBundleID(), u"firefox-esr"_s);
        QCOMPARE(setup.store.primaryAppName(), u"Firefox ESR"_s);
        QCOMPARE(setup.view().appSearchText(), QString());
        QVERIFY(!setup.view().isAppDropdownOpen());

        setup.type(setup.search(), u" Zed "_s);
        // No app matches, so the single row is the custom one and index 0 below refers to it.
        QCOMPARE(setup.picker().dropdown().list().rowCount(), 1);
        setup.clickRow(0);
        QCOMPARE(setup.store.primaryAppName(), u"Zed"_s);
        QCOMPARE(setup.store.primaryAppBundleID(), u"custom.zed"_s);
        QVERIFY(!setup.view().isAppDropdownOpen());
    }

    // Rows count from 0 and nothing is highlighted at first. For "term" the rows are Terminal,
    // Terminology and the custom row, so two presses of Down land on index 1, Terminology.
    void theKeyboardMovesThroughTheRows_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bundleID");
        const int down = Qt::Key_Down;
        const int up = Qt::Key_Up;
        QTest::newRow("the second match")
            << u"term"_s << QList<int>{down, down} << u"Terminology"_s << u"terminology"_s;
        // Five presses on three rows go 0, 1, 2, 2, 2: the highlight stops at the custom row and
        // does not wrap round.
        QTest::newRow("past the end, the custom row")
            << u"term"_s << QList<int>{down, down, down, down, down} << u"term"_s << u"custom.term"_s;
        // Up without a highlight enters from the bottom. An empty search has no custom row, so the
        // last row is the fifth app.
        QTest::newRow("up from nothing, the last row")
            << QString() << QList<int>{up} << u"Terminology"_s << u"terminology"_s;
        QTest::newRow("down, down, up") << QString() << QList<int>{down, down, up} << u"Terminal"_s
                                        << u"org.gnome.Terminal"_s;
        // Terminal is in this list only because its identifier contains an "o". The highlight goes
        // 0, 0, 0, which shows that Up does not wrap or drop the highlight.
        QTest::newRow("up at the top stays")
            << u"o"_s << QList<int>{down, up, up} << u"Terminal"_s << u"org.gnome.Terminal"_s;
    }

    void theKeyboardMovesThroughTheRows()
    {
        QFETCH(QString, typed);
        QFETCH(QList<int>, keys);
        Setup setup;
        setup.type(setup.search(), typed);
        for (const int key : keys)
            QTest::keyClick(&setup.search(), Qt::Key(key));
        // Moving the highlight alone must neither close the list nor commit a choice; that waits
        // for Return.
        QVERIFY(setup.view().isAppDropdownOpen());
        QVERIFY(setup.search().hasFocus()); // typing goes on where it was
        QTest::keyClick(&setup.search(), Qt::Key_Return);
        QTEST(setup.store.primaryAppName(), "name");
        QTEST(setup.store.primaryAppBundleID(), "bundleID");
        QVERIFY(!setup.view().isAppDropdownOpen());
        QCOMPARE(setup.view().appSearchText(), QString());
    }

    // Uses far more rows than fit, so the highlight can only stay visible if the list scrolls
    // along with it.
    void theKeyboardsRowStaysInViewAndEscapeCloses()
    {
        QList<InstalledAppOption> many;
        for (int i = 0; i < 40; ++i)
            many << InstalledAppOption{u"app.number%1"_s.arg(i), u"Application %1"_s.arg(i), {}};
        Setup setup(many);
        setup.search().setFocus();
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(&setup.search(), Qt::Key_Down);
        // Lets any unfolding or scrolling finish before geometry is read.
        setup.advance(1s);
        setup.settle();
        AppOptionList& list = setup.picker().dropdown().list();
        // The first Down highlights row 0, so thirty presses end on row 29.
        QCOMPARE(list.highlighted(), 29);
        QScrollArea& scroller = setup.picker().dropdown().scroller();
        // A row's rectangle is relative to the list, and the list moves inside the viewport as it
        // scrolls. Adding its position gives viewport coordinates: with the list at y = -500, a
        // row at 520 lies at 20.
        const QRect row = list.rowRect(29).translated(list.pos());
        QVERIFY(scroller.viewport()->rect().contains(row));

        // Row 29 is still highlighted at this point, so an unchanged name shows that Escape
        // discards the highlight instead of choosing it.
        const QString before = setup.store.primaryAppName();
        QTest::keyClick(&setup.search(), Qt::Key_Escape);
        QVERIFY(!setup.view().isAppDropdownOpen());
        QCOMPARE(setup.store.primaryAppName(), before);
    }

    void eachRowIsAnAccessibleListItem()
    {
        Setup setup;
        setup.store.selectPrimaryApp(someApps().at(1)); // Terminal
        setup.type(setup.search(), u"term"_s);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&setup.picker().dropdown().list());
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        // Terminal, Terminology and the custom row, which counts as a child like the others.
        QCOMPARE(list->childCount(), 3);
        QAccessibleInterface* terminal = list->child(0);
        QCOMPARE(terminal->role(), QAccessible::ListItem);
        QCOMPARE(terminal->text(QAccessible::Name), u"Terminal"_s);
        QCOMPARE(terminal->text(QAccessible::Description), u"org.gnome.Terminal"_s);
        // Selected means the app that the store currently holds. Focused, checked further down,
        // means the row the arrow keys have reached, so the two can sit on different rows.
        QVERIFY(terminal->state().selected);
        QVERIFY(!list->child(1)->state().selected);
        QCOMPARE(list->child(2)->text(QAccessible::Name), u"Use custom app \"term\""_s);

        QTest::keyClick(&setup.search(), Qt::Key_Down);
        QVERIFY(terminal->state().focused);
        // Compares pointers, so the list has to hand out the same interface object for a row each
        // time it is asked, also after the highlight has moved.
        QCOMPARE(list->focusChild(), terminal);

        // Pressing a row through assistive technology chooses it.
        QAccessibleActionInterface* actions = list->child(1)->actionInterface();
        QVERIFY(actions);
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(setup.store.primaryAppName(), u"Terminology"_s);
        QVERIFY(!setup.view().isAppDropdownOpen());
    }

    // A click in the field opens the list and the chevron closes it again, which leaves it closed
    // for the typing step that follows.
    void theDropdownOpensAndStaysOpenWhereTheUserExpects()
    {
        Setup setup;
        QVERIFY(!setup.view().isAppDropdownOpen());
        QTest::mouseClick(&setup.search(), Qt::LeftButton);
        QVERIFY(setup.view().isAppDropdownOpen());
        QTest::mouseClick(&setup.picker().chevronButton(), Qt::LeftButton);
        QVERIFY(!setup.view().isAppDropdownOpen());

        // Typing while closed opens it; clearing keeps it open and lists everything again.
        setup.type(setup.search(), u"chro"_s);
        QVERIFY(setup.view().isAppDropdownOpen());
        QCOMPARE(setup.listedNames(), QStringList{u"Chromium"_s});
        QVERIFY(setup.picker().clearButton().isVisible());
        QTest::mouseClick(&setup.picker().clearButton(), Qt::LeftButton);
        QCOMPARE(setup.view().appSearchText(), QString());
        QVERIFY(setup.view().isAppDropdownOpen());
        QCOMPARE(setup.listedNames().size(), 5);
        // The clear button is there only while there is text to clear.
        QVERIFY(!setup.picker().clearButton().isVisible());

        // Unfolded, it is as tall as its rows, up to its limit.
        setup.advance(1s);
        setup.settle();
        // The height is exact here because the five rows are already enough to reach the limit.
        QCOMPARE(setup.picker().dropdown().height(), AppDropdown::tallest);
    }

    // Each row uses either a chip or typed text, and the empty one of the two decides which path
    // the test takes. The selected column is the chip's index, with -1 when no chip stands for the
    // stored minutes.
    void theTimerChipsAndMinutesField_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("mode");
        QTest::newRow("45m") << u"45m"_s << QString() << 45 << 2 << u"45 min countdown"_s;
        QTest::newRow("open") << u"∞ Open"_s << QString() << 0 << 4 << u"Open-ended stopwatch"_s;
        QTest::newRow("typed 90") << QString() << u"90"_s << 90 << -1 << u"90 min countdown"_s;
        // A negative number is stored as it is and counts as open-ended, just like 0, but the open
        // chip stands for 0 alone and so stays unselected.
        QTest::newRow("typed a negative value") << QString() << u"-5"_s << -5 << -1 << u"Open-ended stopwatch"_s;
        // Typing a preset's value selects its chip, so the selection follows the minutes and not
        // the click.
        QTest::newRow("typed 15") << QString() << u"15"_s << 15 << 0 << u"15 min countdown"_s;
        // Letters change nothing: the 25 minutes from the start remain and chip 1 stays selected.
        QTest::newRow("typed letters") << QString() << u"abc"_s << 25 << 1 << u"25 min countdown"_s;
    }

    void theTimerChipsAndMinutesField()
    {
        QFETCH(QString, chip);
        QFETCH(QString, typed);
        Setup setup;
        if (!chip.isEmpty()) {
            const QList<LockInTimer::Preset> presets = LockInTimer::presets();
            for (int i = 0; i < presets.size(); ++i) {
                if (presets.at(i).label == chip)
                    QTest::mouseClick(&setup.timer().chip(i), Qt::LeftButton);
            }
        } else {
            PlainTextField& field = setup.timer().minutesField();
            field.setFocus();
            // Selecting everything makes the typed characters replace the old number; otherwise
            // they would be added to it.
            field.selectAll();
            QTest::keyClicks(&field, typed);
            QTest::keyClick(&field, Qt::Key_Return);
        }
        QTEST(setup.store.targetDurationMinutes(), "minutes");
        QTEST(setup.timer().selectedChip(), "selected");
        QTEST(setup.timer().modeText(), "mode");
        // Checked for each row, so the field must show the stored value again even after rejected
        // input.
        QCOMPARE(setup.timer().minutesField().text(), QString::number(setup.store.targetDurationMinutes()));
    }

    void handoffAndCompanionSwitchesEditTheStore()
    {
        Setup setup;
        SegmentedSwitch& handoff = setup.focus().handoffSwitch();
        QCOMPARE(handoff.selected(), 0);
        QTest::mouseClick(&handoff.segment(1), Qt::LeftButton);
        QCOMPARE(setup.store.handoffMode(), TempAppHandoffMode::hide);
        setup.store.setHandoffMode(TempAppHandoffMode::quit); // as the sticky note's picker does
        // Segment 0 stands for quit and segment 1 for hide, and the switch must move when the
        // store changes without a click on it.
        QCOMPARE(handoff.selected(), 0);

        QVERIFY(setup.focus().companionSwitch().isChecked());
        QTest::mouseClick(&setup.focus().companionSwitch(), Qt::LeftButton);
        QVERIFY(!setup.store.claudeCodeEnabled());
    }

    // Each control gets two rows, one with normal and one with reduced motion.
    void choicesChangeWithTheirSprings_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("reduced");
        for (const QString& control : {u"duration chip"_s, u"handoff switch"_s, u"AI tool row"_s}) {
            QTest::addRow("%s", qPrintable(control)) << control << false;
            QTest::addRow("%s, less motion", qPrintable(control)) << control << true;
        }
    }

    void choicesChangeWithTheirSprings()
    {
        QFETCH(QString, control);
        QFETCH(bool, reduced);
        Setup setup;
        // Set before the click, because the choice made by the click is what must or must not
        // animate.
        setup.reduceMotion = reduced;
        // How far the newly chosen one and the one left behind are drawn as chosen, 0 to 1.
        std::function<std::pair<double, double>()> chosen;
        if (control == u"duration chip"_s) {
            LockInTimer& timer = setup.timer();
            // Turns the fill's opacity into a 0 to 1 scale: 0.06 gives 0, 0.94 gives (0.94 - 0.06)
            // / 0.88 = 1, and 0.5 gives 0.5.
            const auto level = [](const PaintedButton& chip) {
                return (chip.shownLook().fill.color().alphaF() - 0.06) / 0.88;
            };
            QTest::mouseClick(&timer.chip(0), Qt::LeftButton); // 15m, from 25m
            // The helper is copied into the lambda because it ends with this branch, while the
            // lambda is called after it.
            chosen = [&timer, level] { return std::pair{level(timer.chip(0)), level(timer.chip(1))}; };
        } else if (control == u"handoff switch"_s) {
            SegmentedSwitch& handoff = setup.focus().handoffSwitch();
            const auto level = [](const PaintedButton& segment) {
                const QBrush& fill = segment.shownLook().fill;
                // A brush without a pattern still carries a colour, so its opacity would be
                // misleading and the missing fill is read as 0. Otherwise an opacity of 0.07 gives
                // 0.5 and 0.14 gives 1.
                return fill.style() == Qt::NoBrush ? 0.0 : fill.color().alphaF() / 0.14;
            };
            QTest::mouseClick(&handoff.segment(1), Qt::LeftButton);
            chosen = [&handoff, level] { return std::pair{level(handoff.segment(1)), level(handoff.segment(0))}; };
        } else {
            EvaluatorCard& card = setup.view().evaluatorCard();
            QTest::mouseClick(&card.option(AIBackend::localRulesOnly), Qt::LeftButton);
            // These rows report their own progress, so nothing has to be worked out from colours.
            chosen = [&card] {
                return std::pair{card.option(AIBackend::localRulesOnly).selection(),
                                 card.option(AIBackend::claudeCLI).selection()};
            };
        }
        const auto atRest = [&chosen] {
            const auto [arriving, leaving] = chosen();
            return std::abs(arriving - 1) < 0.001 && std::abs(leaving) < 0.001;
        };
        // With reduced motion the change must be complete straight after the click, before any
        // time has passed.
        if (reduced) {
            QVERIFY(atRest());
            return;
        }
        setup.advance(40ms);
        const auto [arriving, leaving] = chosen();
        // Shortly after the click both must be somewhere in between. The wide bounds prove that
        // there is motion without tying the test to the exact curve of the spring.
        QVERIFY2(arriving > 0.05 && arriving < 0.95, qPrintable(QString::number(arriving)));
        QVERIFY2(leaving > 0.05 && leaving < 0.95, qPrintable(QString::number(leaving)));
        setup.advance(1s);
        QVERIFY(atRest());
    }

    void switchesAndToolRowsSayWhichIsChosen()
    {
        Setup setup;
        const auto accessible = [](QWidget& widget) { return QAccessible::queryAccessibleInterface(&widget); };
        SegmentedSwitch& handoff = setup.focus().handoffSwitch();
        setup.store.setHandoffMode(TempAppHandoffMode::hide);
        QCOMPARE(accessible(handoff.segment(1))->role(), QAccessible::RadioButton);
        QCOMPARE(accessible(handoff.segment(1))->text(QAccessible::Name), u"Hide App"_s);
        QVERIFY(accessible(handoff.segment(1))->state().checked);
        QVERIFY(!accessible(handoff.segment(0))->state().checked);

        EvaluatorCard& card = setup.view().evaluatorCard();
        setup.store.setAiBackend(AIBackend::localRulesOnly);
        QAccessibleInterface* local = accessible(card.option(AIBackend::localRulesOnly));
        QCOMPARE(local->role(), QAccessible::RadioButton);
        QCOMPARE(local->text(QAccessible::Name), u"Local Rules Only (Fast)"_s);
        QVERIFY(local->state().checked);
        QVERIFY(!accessible(card.option(AIBackend::claudeCLI))->state().checked);

        // The arrow keys move the choice, as in any group of radio buttons.
        QVERIFY(QTest::qWaitForWindowActive(setup.controller.window()));
        card.option(AIBackend::localRulesOnly).setFocus(Qt::TabFocusReason);
        QTest::keyClick(&card.option(AIBackend::localRulesOnly), Qt::Key_Up);
        // Moving up to the neighbouring row chooses it at once; no further key is needed to
        // confirm.
        QCOMPARE(setup.store.aiBackend(), AIBackend::opencodeCLI);
        QVERIFY(accessible(card.option(AIBackend::opencodeCLI))->state().checked);
    }

    // The goal reaches the store without Return or a change of focus, and a goal set in the store
    // appears in the field.
    void theGoalIsWrittenAsItIsTyped()
    {
        Setup setup;
        setup.type(setup.focus().goalField(), u"Ship it"_s);
        QCOMPARE(setup.store.goal(), u"Ship it"_s);
        setup.store.setGoal(u"Write the docs"_s);
        QCOMPARE(setup.focus().goalField().text(), u"Write the docs"_s);
    }

    void lockingInStartsTheSessionAndClosesTheWindow()
    {
        Setup setup;
        CallToActionButton& cta = setup.focus().callToAction();
        QCOMPARE(cta.text(), u"Lock In Focus Session"_s);
        QCOMPARE(cta.glyph(), SymbolGlyph::lockFill);
        // isHidden() reports the button's own state, whereas isVisible() would also be false just
        // because the window is closed.
        QVERIFY(setup.focus().resetButton().isHidden());

        QTest::mouseClick(&cta, Qt::LeftButton);
        QVERIFY(setup.store.sessionActive());
        QVERIFY(!setup.controller.window()->isVisible());

        setup.controller.show();
        // The button reference taken before the session started is still used here, since
        // reopening updates the same widgets and does not build new ones.
        QCOMPARE(cta.text(), u"Update & Keep Focus Locked"_s);
        QCOMPARE(cta.accessibleName(), u"Update & Keep Focus Locked"_s);
        // Qt reads an ampersand in a button's text as the mark for a keyboard shortcut, so this
        // label must not end up with an accidental one.
        QVERIFY(cta.shortcut().isEmpty());
        QCOMPARE(cta.glyph(), SymbolGlyph::checkmarkShieldFill);
        QVERIFY(!setup.focus().resetButton().isHidden());
        QTest::mouseClick(&setup.focus().resetButton(), Qt::LeftButton);
        QVERIFY(!setup.store.sessionActive());
        // Resetting ends the session but leaves the window open, unlike locking in.
        QVERIFY(setup.controller.window()->isVisible());
        QVERIFY(setup.focus().resetButton().isHidden());
    }

    // An empty added value means that the list must not change. The left column is what remains in
    // the field afterwards.
    void addingADomain_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("left");
        QTest::newRow("scheme, capitals and spaces")
            << u"  https://News.Example.COM  "_s << u"news.example.com"_s << QString();
        // Both schemes are removed, not just the leading one. The path is kept, but in lower case.
        QTest::newRow("a scheme anywhere")
            << u"http://https://Example.org/Path"_s << u"example.org/path"_s << QString();
        QTest::newRow("www and a port stay") << u"www.example.net:8080"_s << u"www.example.net:8080"_s << QString();
        // After lowering the case it equals an entry already in the list, so nothing is added, yet
        // the field is cleared as if it had been.
        QTest::newRow("a duplicate") << u"REDDIT.com"_s << QString() << QString();
        // Nothing is left once the scheme is removed, so nothing is added and the text stays for
        // the user to finish.
        QTest::newRow("a scheme alone") << u"https://"_s << QString() << u"https://"_s;
    }

    void addingADomain()
    {
        QFETCH(QString, typed);
        QFETCH(QString, added);
        Setup setup;
        const QStringList before = setup.store.blockedDomains();
        setup.type(setup.radar().domainField(), typed);
        QVERIFY(setup.radar().addButton().isEnabled());
        QTest::keyClick(&setup.radar().domainField(), Qt::Key_Return);
        // A new entry goes to the end and the existing ones keep their order.
        QCOMPARE(setup.store.blockedDomains(), added.isEmpty() ? before : before + QStringList{added});
        QTEST(setup.view().newDomain(), "left");
        if (!added.isEmpty()) {
            setup.settle();
            QVERIFY(setup.radar().chip(added));
            QVERIFY(setup.radar().chip(added)->isVisible());
        }
    }

    void theAddButtonWaitsForText()
    {
        Setup setup;
        QVERIFY(!setup.radar().addButton().isEnabled());
        setup.type(setup.radar().domainField(), u"   "_s);
        QVERIFY(!setup.radar().addButton().isEnabled());
        // The three spaces typed above are still in the field, so this also checks that they do
        // not end up in the stored domain.
        setup.type(setup.radar().domainField(), u"example.com"_s);
        QTest::mouseClick(&setup.radar().addButton(), Qt::LeftButton);
        QCOMPARE(setup.store.blockedDomains().last(), u"example.com"_s);
    }

    void removingAChipRemovesEveryEqualEntry()
    {
        Setup setup;
        // Written straight to the store because adding through the field refuses duplicates.
        // Removal goes by value, so one click takes out both equal entries and leaves only
        // reddit.com.
        setup.store.setBlockedDomains({u"x.com"_s, u"reddit.com"_s, u"x.com"_s});
        setup.settle();
        DomainChip* chip = setup.radar().chip(u"x.com"_s);
        QVERIFY(chip);
        QTest::mouseClick(&chip->removeButton(), Qt::LeftButton);
        QCOMPARE(setup.store.blockedDomains(), QStringList{u"reddit.com"_s});
        setup.settle();
        QVERIFY(!setup.radar().chip(u"x.com"_s));
    }

    void domainChipsFadeInAndOut_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("with motion") << false;
        QTest::newRow("less motion") << true;
    }

    void domainChipsFadeInAndOut()
    {
        QFETCH(bool, reduced);
        Setup setup;
        setup.reduceMotion = reduced;
        setup.type(setup.radar().domainField(), u"news.example.com"_s);
        QTest::keyClick(&setup.radar().domainField(), Qt::Key_Return);
        setup.settle();
        // A guarded pointer, which becomes null when the chip is destroyed. The last check depends
        // on that; a plain pointer would dangle.
        const QPointer<DomainChip> chip = setup.radar().chip(u"news.example.com"_s);
        QVERIFY(chip);
        if (!reduced) {
            setup.advance(40ms);
            QVERIFY2(chip->opacity() > 0.05 && chip->opacity() < 0.95, qPrintable(QString::number(chip->opacity())));
        }
        setup.advance(1s);
        QCOMPARE(chip->opacity(), 1.0);

        QTest::mouseClick(&chip->removeButton(), Qt::LeftButton);
        // The lookup must forget the chip as soon as it is removed, even though its widget may
        // still be on screen fading out.
        QVERIFY(!setup.radar().chip(u"news.example.com"_s));
        if (!reduced) {
            // Still where it stood, fading, and out of the pointer's way.
            setup.advance(40ms);
            QVERIFY(chip && chip->isVisible() && chip->isLeaving());
            QVERIFY(chip->opacity() < 0.95);
            setup.advance(1s);
        }
        // Objects released with deleteLater() are destroyed only when this event is delivered, so
        // it is sent explicitly before checking that the chip is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!chip);
    }

    void theEvaluatorShowsWhereEachToolWasFound()
    {
        Setup setup;
        setup.judge->cliPaths.insert(AIBackend::agyCLI, u"/home/u/.local/bin/agy"_s);
        // The path was added after Setup had opened the window, so it is closed and shown again to
        // make it look for the tools once more.
        setup.controller.window()->close();
        setup.controller.show();
        setup.advance(0ms);
        QCOMPARE(setup.view().cliStatus().value(AIBackend::agyCLI), u"/home/u/.local/bin/agy"_s);
        QVERIFY(!setup.view().cliStatus().contains(AIBackend::claudeCLI));
        EvaluatorCard& card = setup.view().evaluatorCard();
        QCOMPARE(card.option(AIBackend::agyCLI).statusText(), u"/home/u/.local/bin/agy"_s);
        QCOMPARE(card.option(AIBackend::claudeCLI).statusText(), u"Not found in PATH"_s);
        // This option runs no command line tool, so it shows a fixed description instead of a path
        // or a "not found" text.
        QCOMPARE(card.option(AIBackend::localRulesOnly).statusText(), u"Zero latency, offline domain & rule engine"_s);

        // A tool that disappears keeps its last known place until the program restarts.
        setup.judge->cliPaths.clear();
        setup.controller.window()->close();
        setup.controller.show();
        setup.advance(0ms);
        QVERIFY(setup.view().cliStatus().contains(AIBackend::agyCLI));

        QTest::mouseClick(&card.option(AIBackend::localRulesOnly), Qt::LeftButton);
        QCOMPARE(setup.store.aiBackend(), AIBackend::localRulesOnly);
        QVERIFY(card.option(AIBackend::localRulesOnly).isSelected());
        QVERIFY(!card.option(AIBackend::claudeCLI).isSelected());
    }

    // Follows two rows from missing to granted. One changes after a delayed second look, the other
    // only when the bridge reports a connection.
    void permissionRowsFollowTheManager()
    {
        Setup setup;
        setup.platform.windowTitlesReadable = false;
        setup.permissions.refresh();
        PermissionsCard& card = setup.view().permissionsCard();
        // Expected labels come from the manager itself, so the test holds for whichever wording
        // applies to the platform.
        const PermissionWording wording = setup.permissions.wording();
        PermissionRow& titles = card.windowTitlesRow();
        QVERIFY(!titles.isGranted());
        QCOMPARE(titles.button().text(), wording.requestLabel);
        QVERIFY(titles.button().isEnabled());

        // Asking looks again a moment later, and the row turns green by itself.
        setup.platform.windowTitlesReadable = true;
        QTest::mouseClick(&titles.button(), Qt::LeftButton);
        // The platform already grants access, but the row must not change until the delayed
        // refresh has run.
        QVERIFY(!titles.isGranted());
        setup.advance(PermissionsManager::refreshDelay);
        QVERIFY(titles.isGranted());
        QCOMPARE(titles.button().text(), wording.grantedLabel);
        QVERIFY(!titles.button().isEnabled());

        QVERIFY(card.screenCaptureRow().isGranted());

        // The browser row installs the bridge, and turns green once a browser's host talks.
        PermissionRow& browser = card.browserAutomationRow();
        QVERIFY(!browser.isGranted());
        QCOMPARE(browser.button().text(), wording.browserAutomationLabel);
        QTest::mouseClick(&browser.button(), Qt::LeftButton);
        QCOMPARE(setup.bridge.installs, 1);
        // Installing is not the same as being connected, so the row stays open and its button can
        // be pressed again.
        QVERIFY(!browser.isGranted());
        QVERIFY(browser.button().isEnabled());
        setup.bridge.connected = true;
        setup.permissions.refresh();
        QVERIFY(browser.isGranted());
        QCOMPARE(browser.button().text(), wording.browserConnectedLabel);
        QVERIFY(!browser.button().isEnabled());
    }
};

// Supplies main() with the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSetupWindow)
#include "tst_setup_window.moc"
