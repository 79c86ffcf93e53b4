// What the surfaces show of Quilby across days: the popover's line for today, the recap's
// total for today, and the setup window's "Start Quilby at login" switch.

#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "DialogFixture.h"
#include "FakeBrowserBridgeSetup.h"
#include "FakeFeedFetcher.h"
#include "core/LoginItem.h"
#include "core/TodaysFocus.h"
#include "sensing/PermissionsManager.h"
#include "ui/dialogs/LoginItemRow.h"
#include "ui/dialogs/SessionRecapPanelController.h"
#include "ui/dialogs/SessionRecapView.h"
#include "ui/dialogs/SessionSetupView.h"
#include "ui/dialogs/SessionSetupWindowController.h"
#include "ui/display/MenuBarPopoverView.h"
#include "ui/kit/PopoverText.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/kit/WrappedTextLabel.h"
#include "update/DownloadOpener.h"
#include "update/UpdateAlertPresenter.h"
#include "update/UpdateChecker.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One object fills both roles the update checker asks for, and does nothing in either, so no test
// can open a dialog or a browser.
class SilentAlerts final : public UpdateAlertPresenter, public DownloadOpener
{
public:
    int runModal(const UpdateAlert& /*alert*/) override { return -1; }
    void openInBrowser(const QUrl& /*address*/) override {}
};

// A login item the test controls: what the desktop holds, and whether it refuses.
class FakeLoginItem final : public LoginItem
{
public:
    [[nodiscard]] bool isEnabled() const override { return enabled; }
    // An empty string means success and any other text is the reason for refusing. A refusal
    // leaves enabled as it was but still counts in changes, because the count is of attempts.
    [[nodiscard]] QString setEnabled(bool value) override
    {
        ++changes;
        if (!refusal.isEmpty())
            return refusal;
        enabled = value;
        return {};
    }
    [[nodiscard]] QString location() const override { return u"/home/ana/.config/autostart/quilby.desktop"_s; }

    // Tests write this directly to imitate a change made outside the application, which changes
    // does not count.
    bool enabled = false;
    QString refusal;
    int changes = 0;
};

// Members are built in the order declared, and each relies on earlier ones: the settings file
// lives in the folder, the checker uses the settings, and the popover uses the checker.
struct Popover : DialogFixture
{
    Popover() { popover.show(); }

    // Looks the line up by its object name, so renaming that object in the popover makes this
    // return null, which showsToday would then dereference.
    [[nodiscard]] PopoverText* todayLine() const { return popover.findChild<PopoverText*>(u"todayLine"_s); }
    // Asks whether the line would show inside the popover, which does not depend on the popover
    // itself being on screen.
    [[nodiscard]] bool showsToday() const { return todayLine()->isVisibleTo(&popover); }

    QTemporaryDir folder;
    QSettings settings{folder.filePath(u"quilby.conf"_s), QSettings::IniFormat};
    FakeFeedFetcher updateFetcher;
    SilentAlerts alerts;
    UpdateFeed feed{QUrl(u"http://127.0.0.1:1/version.json"_s), {}, {}};
    UpdateChecker checker{scheduler, updateFetcher, settings, alerts, alerts, feed};
    MenuBarPopoverView popover{store, checker, clock};
};

} // namespace

class TestDaysViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void thePopoverShowsTodayWhileStandingBy()
    {
        Popover p;
        // Without a history, the popover is as it always was.
        QVERIFY(!p.showsToday());

        TodaysFocus today;
        p.popover.setTodaysFocus(&today);
        // Before the first sprint of the day, no line either.
        QVERIFY(!p.showsToday());

        // The popover is not told about these changes; it has to follow the object it was given.
        today.setSprintCount(1);
        today.setFocusedSeconds(25 * 60);
        QVERIFY(p.showsToday());
        QCOMPARE(p.todayLine()->text(), u"Today: 1 sprint · 25m focused"_s);

        // Locked in, the session has the room; standing by again, today is back, counted on.
        p.store.startSession();
        // The history is unchanged here, so it is the running session alone that hides the line.
        QVERIFY(!p.showsToday());
        p.advance(10s);
        p.store.stopSession();
        today.setSprintCount(2);
        // 1500 + 5700 seconds make 7200, which is 120 minutes and reads "2h 00m": the minutes keep
        // two digits once there are hours.
        today.setFocusedSeconds(25 * 60 + 95 * 60);
        QVERIFY(p.showsToday());
        QCOMPARE(p.todayLine()->text(), u"Today: 2 sprints · 2h 00m focused"_s);
    }

    void theRecapShowsTodaysTotal()
    {
        DialogFixture f;
        SessionRecapPanelController controller{f.store, f.clock, &f.desktop};
        SessionRecapView& view = controller.view();
        f.store.startSession();
        f.advance(25min);
        controller.setVisible(true);
        // The recap is open but has no history yet, so the label must be hidden explicitly.
        QVERIFY(view.todayLabel().isHidden());

        TodaysFocus today;
        today.setSprintCount(3);
        // 3 * 1500 + 42 is 4542 seconds, or 75 minutes and 42 seconds. The odd seconds are
        // dropped, giving "1h 15m".
        today.setFocusedSeconds(3 * 25 * 60 + 42);
        view.setTodaysFocus(&today);
        QVERIFY(!view.todayLabel().isHidden());
        QCOMPARE(view.todayLabel().text(), u"Today: 3 sprints · 1h 15m focused"_s);
        // Only the count changes, and the label must follow without a second call to
        // setTodaysFocus.
        today.setSprintCount(4);
        QCOMPARE(view.todayLabel().text(), u"Today: 4 sprints · 1h 15m focused"_s);
    }

    void theLoginSwitchFollowsTheDesktop()
    {
        DialogFixture f;
        FakeBrowserBridgeSetup bridge;
        PermissionsManager permissions{f.platform, f.scheduler, &bridge};
        SessionSetupWindowController controller{f.store, permissions, f.clock, &f.desktop};
        FakeLoginItem item;
        // Set before the controller gets the item, so a checked switch can only come from reading
        // the desktop's state.
        item.enabled = true;
        controller.setLoginItem(&item);
        controller.show();
        DialogFixture::settle();

        LoginItemRow* row = controller.view()->loginItemRow();
        // The row is tested for null first, as the checks below dereference it.
        QVERIFY(row && row->isVisibleTo(controller.window()));
        QVERIFY(row->toggle().isChecked());

        QTest::mouseClick(&row->toggle(), Qt::LeftButton);
        QVERIFY(!item.enabled);
        QVERIFY(!row->toggle().isChecked());

        // Changed behind Quilby's back: the window shows the truth when it opens again.
        controller.window()->close();
        // Bypasses setEnabled, so the window hears nothing of it until it is shown again.
        item.enabled = true;
        controller.show();
        DialogFixture::settle();
        QVERIFY(row->toggle().isChecked());
        // The one change is the click. Setting the switch from the desktop's state must not write
        // that state back.
        QCOMPARE(item.changes, 1);
    }

    void aRefusalFlipsTheSwitchBackAndSaysWhy()
    {
        DialogFixture f;
        FakeLoginItem item;
        item.refusal = u"Cannot write /home/ana/.config/autostart/quilby.desktop: Read-only file system"_s;
        LoginItemRow row(item, f.clock);
        row.show();
        // The expected warning must be announced before the click that causes it; Qt Test also
        // fails the test if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(u"Quilby: "_s + item.refusal));
        QTest::mouseClick(&row.toggle(), Qt::LeftButton);
        // The click turned the switch on, and the refusal has to turn it off again to match the
        // item.
        QVERIFY(!row.toggle().isChecked());
        QCOMPARE(row.explanation().text(), item.refusal);

        // With the refusal gone the same click succeeds, and the usual explanation must replace
        // the old error.
        item.refusal.clear();
        QTest::mouseClick(&row.toggle(), Qt::LeftButton);
        QVERIFY(row.toggle().isChecked());
        QCOMPARE(row.explanation().text(), u"Quilby opens by itself when you log in"_s);
    }
};

QTEST_MAIN(TestDaysViews)
#include "tst_days_views.moc"
