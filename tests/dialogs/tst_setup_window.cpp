#include <QScrollArea>
#include <QTest>

#include "AppDropdown.h"
#include "AppOptionList.h"
#include "AppPicker.h"
#include "BackendOptionButton.h"
#include "CallToActionButton.h"
#include "DialogFixture.h"
#include "DomainChip.h"
#include "DomainRadarCard.h"
#include "EvaluatorCard.h"
#include "FakeBrowserBridgeSetup.h"
#include "FocusSessionCard.h"
#include "LockInTimer.h"
#include "PaintedButton.h"
#include "PermissionRow.h"
#include "PermissionsCard.h"
#include "PermissionsManager.h"
#include "PlainTextField.h"
#include "SegmentedSwitch.h"
#include "SessionSetupView.h"
#include "SessionSetupWindowController.h"
#include "ToggleSwitch.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

QList<InstalledAppOption> someApps()
{
    return {{u"code"_s, u"Code"_s, u"/apps/code.desktop"_s},
            {u"org.gnome.Terminal"_s, u"Terminal"_s, u"/apps/org.gnome.Terminal.desktop"_s},
            {u"chromium"_s, u"Chromium"_s, u"/apps/chromium.desktop"_s},
            {u"terminology"_s, u"Terminology"_s, u"/apps/terminology.desktop"_s},
            {u"firefox-esr"_s, u"Firefox ESR"_s, u"/apps/firefox-esr.desktop"_s}};
}

struct Setup : DialogFixture
{
    explicit Setup(const QList<InstalledAppOption>& apps = someApps())
    {
        platform.installed = apps;
        store.refreshInstalledApps();
        controller.show();
        settle();
    }

    [[nodiscard]] SessionSetupView& view() const { return *controller.view(); }
    [[nodiscard]] FocusSessionCard& focus() const { return view().focusSessionCard(); }
    [[nodiscard]] AppPicker& picker() const { return focus().appPicker(); }
    [[nodiscard]] PlainTextField& search() const { return picker().searchField(); }
    [[nodiscard]] LockInTimer& timer() const { return focus().lockInTimer(); }
    [[nodiscard]] DomainRadarCard& radar() const { return view().domainRadarCard(); }

    [[nodiscard]] QStringList listedNames() const
    {
        QStringList names;
        for (const InstalledAppOption& option : picker().dropdown().list().options())
            names << option.name;
        return names;
    }

    void type(QWidget& field, const QString& text) const
    {
        field.setFocus();
        QTest::keyClicks(&field, text);
    }

    void clickRow(int index) const
    {
        settle();
        AppOptionList& list = picker().dropdown().list();
        QTest::mouseClick(&list, Qt::LeftButton, {}, list.rowRect(index).center());
    }

    FakeBrowserBridgeSetup bridge;
    PermissionsManager permissions{platform, scheduler, &bridge};
    SessionSetupWindowController controller{store, permissions, clock, &desktop};
};

} // namespace

class TestSetupWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theWindowIsMadeOnceAndKeptWhereTheUserLeftIt()
    {
        Setup setup;
        QWidget* window = setup.controller.window();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), u"Quilby Vivudiriz"_s);
        QCOMPARE(window->width(), SessionSetupView::formWidth);

        setup.type(setup.search(), u"chrom"_s);
        window->move(window->pos() + QPoint(37, 21));
        const QPoint moved = window->pos();
        window->close();
        setup.platform.installed << InstalledAppOption{u"slack"_s, u"Slack"_s, u"/apps/slack.desktop"_s};
        setup.platform.windowTitlesReadable = false;
        setup.controller.show();
        QCOMPARE(setup.controller.window(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->pos(), moved);
        QCOMPARE(setup.view().appSearchText(), u"chrom"_s);
        QCOMPARE(setup.store.availableApps().size(), 6);
        QVERIFY(!setup.permissions.accessibilityGranted());
    }

    void theSearchFiltersByNameOrIdentifier_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("customRow");
        const QStringList everything{u"Terminal"_s, u"Chromium"_s, u"Code"_s, u"Firefox ESR"_s, u"Terminology"_s};
        QTest::newRow("blank") << u"   "_s << everything << QString();
        QTest::newRow("part of names and an identifier")
            << u"term"_s << QStringList{u"Terminal"_s, u"Terminology"_s} << u"Use custom app \"term\""_s;
        QTest::newRow("a name in capitals") << u"TERMINAL"_s << QStringList{u"Terminal"_s} << QString();
        QTest::newRow("part of an identifier only")
            << u"gnome"_s << QStringList{u"Terminal"_s} << u"Use custom app \"gnome\""_s;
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
        QTest::newRow("no match: the typed name")
            << true << u"  My Editor  "_s << u"My Editor"_s << u"custom.my-editor"_s;
        QTest::newRow("nothing installed, empty field")
            << false << QString() << u"Claude"_s << u"com.anthropic.claudefordesktop"_s;
    }

    void returnInTheSearchField()
    {
        QFETCH(bool, appsInstalled);
        QFETCH(QString, typed);
        Setup setup(appsInstalled ? someApps() : QList<InstalledAppOption>{});
        setup.store.setPrimaryAppName(u"Claude"_s);
        setup.store.setPrimaryAppBundleID(u"com.anthropic.claudefordesktop"_s);
        setup.type(setup.search(), typed);
        QTest::keyClick(&setup.search(), Qt::Key_Return);
        QTEST(setup.store.primaryAppName(), "name");
        QTEST(setup.store.primaryAppBundleID(), "bundleID");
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
        QCOMPARE(setup.picker().dropdown().list().rowCount(), 1);
        setup.clickRow(0);
        QCOMPARE(setup.store.primaryAppName(), u"Zed"_s);
        QCOMPARE(setup.store.primaryAppBundleID(), u"custom.zed"_s);
        QVERIFY(!setup.view().isAppDropdownOpen());
    }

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
        QVERIFY(!setup.picker().clearButton().isVisible());

        // Unfolded, it is as tall as its rows, up to its limit.
        setup.advance(1s);
        setup.settle();
        QCOMPARE(setup.picker().dropdown().height(), AppDropdown::tallest);
    }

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
        QTest::newRow("typed a negative value") << QString() << u"-5"_s << -5 << -1 << u"Open-ended stopwatch"_s;
        QTest::newRow("typed 15") << QString() << u"15"_s << 15 << 0 << u"15 min countdown"_s;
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
            field.selectAll();
            QTest::keyClicks(&field, typed);
            QTest::keyClick(&field, Qt::Key_Return);
        }
        QTEST(setup.store.targetDurationMinutes(), "minutes");
        QTEST(setup.timer().selectedChip(), "selected");
        QTEST(setup.timer().modeText(), "mode");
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
        QCOMPARE(handoff.selected(), 0);

        QVERIFY(setup.focus().companionSwitch().isChecked());
        QTest::mouseClick(&setup.focus().companionSwitch(), Qt::LeftButton);
        QVERIFY(!setup.store.claudeCodeEnabled());
    }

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
        QVERIFY(setup.focus().resetButton().isHidden());

        QTest::mouseClick(&cta, Qt::LeftButton);
        QVERIFY(setup.store.sessionActive());
        QVERIFY(!setup.controller.window()->isVisible());

        setup.controller.show();
        QCOMPARE(cta.text(), u"Update & Keep Focus Locked"_s);
        QCOMPARE(cta.glyph(), SymbolGlyph::checkmarkShieldFill);
        QVERIFY(!setup.focus().resetButton().isHidden());
        QTest::mouseClick(&setup.focus().resetButton(), Qt::LeftButton);
        QVERIFY(!setup.store.sessionActive());
        QVERIFY(setup.controller.window()->isVisible());
        QVERIFY(setup.focus().resetButton().isHidden());
    }

    void addingADomain_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("left");
        QTest::newRow("scheme, capitals and spaces")
            << u"  https://News.Example.COM  "_s << u"news.example.com"_s << QString();
        QTest::newRow("a scheme anywhere")
            << u"http://https://Example.org/Path"_s << u"example.org/path"_s << QString();
        QTest::newRow("www and a port stay") << u"www.example.net:8080"_s << u"www.example.net:8080"_s << QString();
        QTest::newRow("a duplicate") << u"REDDIT.com"_s << QString() << QString();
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
        setup.type(setup.radar().domainField(), u"example.com"_s);
        QTest::mouseClick(&setup.radar().addButton(), Qt::LeftButton);
        QCOMPARE(setup.store.blockedDomains().last(), u"example.com"_s);
    }

    void removingAChipRemovesEveryEqualEntry()
    {
        Setup setup;
        setup.store.setBlockedDomains({u"x.com"_s, u"reddit.com"_s, u"x.com"_s});
        setup.settle();
        DomainChip* chip = setup.radar().chip(u"x.com"_s);
        QVERIFY(chip);
        QTest::mouseClick(&chip->removeButton(), Qt::LeftButton);
        QCOMPARE(setup.store.blockedDomains(), QStringList{u"reddit.com"_s});
        setup.settle();
        QVERIFY(!setup.radar().chip(u"x.com"_s));
    }

    void theEvaluatorShowsWhereEachToolWasFound()
    {
        Setup setup;
        setup.judge->cliPaths.insert(AIBackend::agyCLI, u"/home/u/.local/bin/agy"_s);
        setup.controller.window()->close();
        setup.controller.show();
        setup.advance(0ms);
        QCOMPARE(setup.view().cliStatus().value(AIBackend::agyCLI), u"/home/u/.local/bin/agy"_s);
        QVERIFY(!setup.view().cliStatus().contains(AIBackend::claudeCLI));
        EvaluatorCard& card = setup.view().evaluatorCard();
        QCOMPARE(card.option(AIBackend::agyCLI).statusText(), u"/home/u/.local/bin/agy"_s);
        QCOMPARE(card.option(AIBackend::claudeCLI).statusText(), u"Not found in PATH"_s);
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

    void permissionRowsFollowTheManager()
    {
        Setup setup;
        setup.platform.windowTitlesReadable = false;
        setup.permissions.refresh();
        PermissionsCard& card = setup.view().permissionsCard();
        const PermissionWording wording = setup.permissions.wording();
        PermissionRow& titles = card.windowTitlesRow();
        QVERIFY(!titles.isGranted());
        QCOMPARE(titles.button().text(), wording.requestLabel);
        QVERIFY(titles.button().isEnabled());

        // Asking looks again a moment later, and the row turns green by itself.
        setup.platform.windowTitlesReadable = true;
        QTest::mouseClick(&titles.button(), Qt::LeftButton);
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
        QVERIFY(!browser.isGranted());
        QVERIFY(browser.button().isEnabled());
        setup.bridge.connected = true;
        setup.permissions.refresh();
        QVERIFY(browser.isGranted());
        QCOMPARE(browser.button().text(), wording.browserConnectedLabel);
        QVERIFY(!browser.button().isEnabled());
    }
};

QTEST_MAIN(TestSetupWindow)
#include "tst_setup_window.moc"
