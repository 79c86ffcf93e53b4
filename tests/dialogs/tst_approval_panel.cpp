/*
 * Drives the approval panel through its real controller and view against a store on virtual time,
 * and judges it by what the store, the judge's requests and the widgets then hold. A request put
 * to the store reaches the view as texts and an empty field; keys and clicks on the view travel
 * back as a submission or a cancellation. The local fixture leaves a detour to Firefox pending
 * before a test begins, and a test builds its own, so nothing carries over. Tests about the
 * keyboard show the panel first and wait until it is active, and the focus delay passes only when
 * a test advances the clock.
 */
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "DialogFixture.h"
#include "ui/dialogs/AppApprovalModalView.h"
#include "ui/dialogs/AppApprovalPanelController.h"
#include "ui/kit/FloatingPanel.h"
#include "ui/kit/PaintedButton.h"
#include "ui/kit/PlainTextField.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The controller refers to the store, clock and desktop of the base struct, which are built before
// it and destroyed after it.
struct Approval : DialogFixture
{
    // With compositing false the controller gets no desktop hints at all, which is how the test of
    // the rounded mask reaches the shaped panel.
    explicit Approval(bool compositing = true) : controller(store, clock, compositing ? &desktop : nullptr)
    {
        // The controller already exists when these run, so the view has to pick up the names from
        // changes in the store.
        store.setPrimaryAppName(u"Code"_s);
        store.setPrimaryAppBundleID(u"code"_s);
        store.requestAppApproval(u"Firefox"_s, u"firefox-esr"_s);
    }

    // Shows the panel as the shell does and waits for the window manager to make it active.
    bool show()
    {
        controller.setVisible(true);
        // Keyboard focus belongs to the active window, so tests that ask which widget has the
        // focus depend on this wait; a false result fails their QVERIFY.
        return QTest::qWaitForWindowActive(&controller.panel());
    }

    [[nodiscard]] AppApprovalModalView& view() const { return controller.view(); }
    [[nodiscard]] QStringList submittedReasons() const
    {
        // Collects the third argument of each request the judge received, in order, which is where
        // the reason travels. An empty list therefore means that the judge was never asked, not
        // that a reason was blank.
        QStringList reasons;
        for (const FakeJudge::Request& request : std::as_const(judge->requests))
            reasons << request.arguments.at(2);
        return reasons;
    }

    AppApprovalPanelController controller;
};

} // namespace

class TestApprovalPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Placement is checked on the first show, then again after the panel was moved while still
    // visible.
    void sitsCentredBelowTheTopEveryTimeItIsShown()
    {
        Approval approval;
        QVERIFY(approval.show());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        FloatingPanel& panel = approval.controller.panel();
        // The panel is centred in the available area, without the space reserved by docks and
        // bars. With an area 1920 wide starting at 0 and a panel 480 wide, x is (1920 - 480) / 2 =
        // 720.
        const QPoint expected(available.left() + (available.width() - panel.width()) / 2, available.top() + 110);
        QCOMPARE(panel.pos(), expected);
        QCOMPARE(panel.width(), AppApprovalModalView::viewWidth);
        QVERIFY(panel.height() >= AppApprovalModalView::minimumViewHeight);

        panel.move(20, 300); // the user dragged it away
        // The panel is already visible here, so showing it again must put it back in place and not
        // return early as a repeated call.
        approval.controller.setVisible(true);
        QCOMPARE(panel.pos(), expected);

        approval.controller.setVisible(false);
        QVERIFY(!panel.isVisible());
    }

    void namesTheApplicationsAndTheEvaluator_data()
    {
        QTest::addColumn<QString>("pending");
        QTest::addColumn<AIBackend>("backend");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<QString>("evaluator");
        QTest::newRow("pending app") << u"Firefox"_s << AIBackend::claudeCLI << u"Why do you need to open Firefox?"_s
                                     << u"Your primary focus app is Code. State a concrete reason to temporarily allow "
                                        "Firefox. A sticky note will stay pinned until you check it off."_s
                                     << u"Evaluator: Claude CLI"_s;
        // The default-constructed QString is null, not merely empty, and the test turns it into a
        // store without a pending application.
        QTest::newRow("no pending app, local rules")
            << QString() << AIBackend::localRulesOnly << u"Why do you need to open this app?"_s
            << u"Your primary focus app is Code. State a concrete reason to temporarily allow this app. A sticky "
               "note will stay pinned until you check it off."_s
            << u"Evaluator: Local Rules"_s;
        // The asterisks and tags must come through unchanged in both sentences, neither
        // interpreted nor escaped.
        QTest::newRow("markup in a name is shown as typed")
            << u"**Bold** <b>App</b>"_s << AIBackend::agyCLI << u"Why do you need to open **Bold** <b>App</b>?"_s
            << u"Your primary focus app is Code. State a concrete reason to temporarily allow **Bold** <b>App</b>. A "
               "sticky note will stay pinned until you check it off."_s
            << u"Evaluator: agy"_s;
    }

    void namesTheApplicationsAndTheEvaluator()
    {
        QFETCH(QString, pending);
        QFETCH(AIBackend, backend);
        Approval approval;
        // The fixture has already made Firefox pending, so the null row has to overwrite it with
        // nullopt to reach the wording for an unnamed app.
        approval.store.setPendingAppName(pending.isNull() ? std::nullopt : std::optional(pending));
        approval.store.setAiBackend(backend);
        QTEST(approval.view().question(), "question");
        QTEST(approval.view().explanation(), "explanation");
        QTEST(approval.view().evaluatorText(), "evaluator");
        // This holds for every row: the button names the primary app, which stays Code whichever
        // app is pending.
        QCOMPARE(approval.view().stayButton().text(), u"Stay in Code"_s);
    }

    // The rows range from two letters to two hundred, since the name is the one part of the footer
    // whose length the user decides.
    void theFooterShowsBothButtonsInFull_data()
    {
        QTest::addColumn<QString>("primary");
        QTest::addColumn<AIBackend>("backend");
        QTest::newRow("two letters") << u"Vi"_s << AIBackend::claudeCLI;
        QTest::newRow("the default") << u"Claude"_s << AIBackend::claudeCLI;
        QTest::newRow("six letters, local rules") << u"Writer"_s << AIBackend::localRulesOnly;
        QTest::newRow("a long name") << u"Visual Studio Code — Insiders"_s << AIBackend::opencodeCLI;
        QTest::newRow("another script") << u"微信 WeChat für Teams"_s << AIBackend::agyCLI;
        QTest::newRow("two hundred letters") << QString(200, u'W') << AIBackend::localRulesOnly;
    }

    void theFooterShowsBothButtonsInFull()
    {
        QFETCH(QString, primary);
        QFETCH(AIBackend, backend);
        Approval approval;
        approval.store.setPrimaryAppName(primary);
        approval.store.setAiBackend(backend);
        QVERIFY(approval.show());
        // Geometry is measured below, so the relayouts caused by the new name and backend must
        // have finished first.
        approval.settle();
        AppApprovalModalView& view = approval.view();
        // The footer must stay inside a margin of 22 on each side. A view of 480 by 300 leaves a
        // content area of 436 by 256 starting at (22, 22).
        const QRect content = view.rect().adjusted(22, 22, -22, -22);

        PaintedButton& allow = view.allowButton();
        PaintedButton& stay = view.stayButton();
        QCOMPARE(allow.shownText(), u"Allow & Pin Sticky Note"_s);
        QVERIFY(stay.shownText().startsWith(u"Stay in "_s));
        // Only the name gives way, and only when it must.
        const QString fullStay = u"Stay in "_s + primary;
        // Names of up to six letters get no leave to be shortened: Claude and Writer must appear
        // whole, while a longer name may end in an ellipsis.
        QVERIFY(stay.shownText() == fullStay || (stay.shownText().endsWith(u'…') && primary.size() > 6));
        // The prefix has 8 characters, so at least 10 must be shown. A shortened name thus keeps
        // at least one character before its ellipsis, and "Stay in Vi" passes with exactly 10.
        QVERIFY(stay.shownText().size() > u"Stay in "_s.size() + 1);
        // Screen readers get the whole name even where the painted text is cut.
        QCOMPARE(stay.accessibleName(), fullStay);
        for (const QWidget* widget : {static_cast<const QWidget*>(&allow), static_cast<const QWidget*>(&stay)}) {
            // The buttons may sit in nested containers, so their corners are mapped to the view
            // before being compared with its content area.
            const QRect frame(widget->mapTo(&view, QPoint(0, 0)), widget->size());
            QVERIFY2(content.contains(frame), qPrintable(widget->accessibleName()));
            QVERIFY(widget->width() >= widget->sizeHint().width()); // never squeezed
        }
        // QRect::right() is the last column inside the rectangle, so a strict comparison still
        // lets the buttons touch but not overlap.
        QVERIFY(stay.geometry().right() < allow.geometry().left());

        // The evaluator reads in full too, beside the buttons or above them.
        QLabel* evaluator = nullptr;
        // The label is found by its visible text, and the last match is kept if there are several.
        for (QLabel* label : view.findChildren<QLabel*>()) {
            if (label->text().startsWith(u"Evaluator: "_s))
                evaluator = label;
        }
        // Stops the test here when no label matched, before the pointer is used.
        QVERIFY(evaluator);
        QVERIFY(evaluator->width() >= evaluator->sizeHint().width());
        const QRect evaluatorFrame(evaluator->mapTo(&view, QPoint(0, 0)), evaluator->size());
        QVERIFY(content.contains(evaluatorFrame));
        QVERIFY(!evaluatorFrame.intersects(QRect(stay.mapTo(&view, QPoint(0, 0)), stay.size())));
    }

    void theKeyboardStartsAtTheReasonField()
    {
        Approval approval;
        QVERIFY(approval.show());
        // Moves virtual time to the moment the delayed focus is due; without it the field would
        // not be expected to have the focus yet.
        approval.advance(AppApprovalModalView::focusDelay);
        AppApprovalModalView& view = approval.view();
        QVERIFY(view.reasonField().hasFocus());
        // Tab goes through the presets to stay and allow, then the close button.
        QList<QWidget*> expected;
        for (PaintedButton* preset : view.presetButtons())
            expected << preset;
        // The reason field closes the list, so the loop also checks that Tab wraps round to where
        // it began.
        expected << &view.stayButton() << &view.allowButton() << &view.closeButton() << &view.reasonField();
        view.reasonField().setText(u"Read the docs"_s); // allow is enabled: it takes the focus too
        for (QWidget* next : expected) {
            // The key goes to whatever has the focus now, so each step starts from the widget that
            // the previous step verified.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void returnSubmitsTheTrimmedReasonAndEmptiesTheField()
    {
        Approval approval;
        QVERIFY(approval.show());
        QTest::keyClicks(&approval.view().reasonField(), u"  Read the router docs \t"_s);
        QVERIFY(approval.view().allowButton().isEnabled());
        QTest::keyClick(&approval.view().reasonField(), Qt::Key_Return);
        // The spaces typed around the reason must not reach the judge.
        QCOMPARE(approval.submittedReasons(), QStringList{u"Read the router docs"_s});
        QCOMPARE(approval.view().reasonText(), QString());
        // The judge has not answered at this point, so the field empties and the modal closes on
        // submission, not on the verdict.
        QVERIFY(!approval.store.isApprovalModalVisible());
    }

    void aBlankReasonCannotBeSubmitted()
    {
        Approval approval;
        QVERIFY(approval.show());
        QVERIFY(!approval.view().allowButton().isEnabled());
        // Spaces count as blank because the reason is trimmed; the button must stay disabled
        // although the field has text.
        QTest::keyClicks(&approval.view().reasonField(), u"   "_s);
        QVERIFY(!approval.view().allowButton().isEnabled());
        QTest::keyClick(&approval.view().reasonField(), Qt::Key_Return);
        // Both ways of submitting are tried, since Return does not pass through the disabled
        // button.
        QTest::mouseClick(&approval.view().allowButton(), Qt::LeftButton);
        QVERIFY(approval.submittedReasons().isEmpty());
        QVERIFY(approval.store.isApprovalModalVisible());
        // A refused submission leaves the field as typed, unlike an accepted one, which empties
        // it.
        QCOMPARE(approval.view().reasonText(), u"   "_s);
    }

    void theAllowButtonSubmits()
    {
        Approval approval;
        QVERIFY(approval.show());
        QTest::keyClicks(&approval.view().reasonField(), u"Reply to the review"_s);
        QTest::mouseClick(&approval.view().allowButton(), Qt::LeftButton);
        QCOMPARE(approval.submittedReasons(), QStringList{u"Reply to the review"_s});
    }

    // The three ways out share one set of expectations, so a new one needs only a row here and a
    // branch that performs it.
    void everyWayOutCancelsAndEmptiesTheField_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape in the field") << u"escape"_s;
        QTest::newRow("Stay in Code") << u"stay"_s;
        QTest::newRow("close button") << u"close"_s;
    }

    void everyWayOutCancelsAndEmptiesTheField()
    {
        QFETCH(QString, way);
        Approval approval;
        QVERIFY(approval.show());
        QTest::keyClicks(&approval.view().reasonField(), u"just a peek"_s);
        if (way == u"escape")
            QTest::keyClick(&approval.view().reasonField(), Qt::Key_Escape);
        else
            QTest::mouseClick(way == u"stay" ? &approval.view().stayButton() : &approval.view().closeButton(),
                              Qt::LeftButton);
        QCOMPARE(approval.view().reasonText(), QString());
        // The pending app was set by the fixture, so its absence shows that cancelling dropped the
        // detour itself and did not just hide the panel.
        QCOMPARE(approval.store.pendingAppName(), std::nullopt);
        QVERIFY(!approval.store.isApprovalModalVisible());
        // The cancellation has to be the entry at the front of the log.
        QCOMPARE(approval.store.eventLog().first().tag, u"STAYED"_s);
        QVERIFY(approval.submittedReasons().isEmpty());
    }

    void presetsFillAndFocusTheFieldWithoutSubmitting()
    {
        Approval approval;
        QVERIFY(approval.show());
        const QList<PaintedButton*> presets = approval.view().presetButtons();
        QCOMPARE(presets.size(), 3);
        QCOMPARE(approval.view().presets(),
                 QStringList({u"Check documentation or reference"_s, u"Test local build & inspect logs"_s,
                              u"Quick team message or PR review"_s}));
        // Text already in the field shows that a preset replaces it and does not append to it.
        QTest::keyClicks(&approval.view().reasonField(), u"typed first"_s);
        // The focus is moved away so that the check after the click can only pass if the preset
        // brought it back.
        approval.view().stayButton().setFocus();

        QTest::mouseClick(presets.at(0), Qt::LeftButton);
        QCOMPARE(approval.view().reasonText(), u"Check documentation or reference"_s);
        QVERIFY(approval.view().isInputFocused());
        QTest::mouseClick(presets.at(2), Qt::LeftButton);
        QCOMPARE(approval.view().reasonText(), u"Quick team message or PR review"_s);
        QVERIFY(approval.submittedReasons().isEmpty());

        // Return on a preset's text submits it like a typed one.
        QTest::keyClick(&approval.view().reasonField(), Qt::Key_Return);
        QCOMPARE(approval.submittedReasons(), QStringList{u"Quick team message or PR review"_s});
    }

    // The second request arrives while the panel is still open, so the reset has to come from the
    // new detour and not from showing the panel.
    void aNewDetourStartsWithAnEmptyFieldFocusedAMomentLater()
    {
        Approval approval;
        QVERIFY(approval.show());
        approval.advance(AppApprovalModalView::focusDelay);
        QVERIFY(approval.view().isInputFocused());

        QTest::keyClicks(&approval.view().reasonField(), u"half a reason"_s);
        // Without this the field would still hold the focus from the first detour, and the check
        // just before the delay ends could not pass.
        approval.view().stayButton().setFocus();
        approval.store.requestAppApproval(u"Slack"_s, u"com.slack.Slack"_s);
        QCOMPARE(approval.view().reasonText(), QString());
        QCOMPARE(approval.view().question(), u"Why do you need to open Slack?"_s);
        // One millisecond short of the delay the field must not have the focus yet; the next
        // millisecond completes it exactly.
        approval.advance(AppApprovalModalView::focusDelay - 1ms);
        QVERIFY(!approval.view().isInputFocused());
        approval.advance(1ms);
        QVERIFY(approval.view().isInputFocused());
    }

    void showingAgainEmptiesTheField()
    {
        Approval approval;
        QVERIFY(approval.show());
        QTest::keyClicks(&approval.view().reasonField(), u"left over"_s);
        // The same detour stays pending throughout, so only hiding and showing can be what clears
        // the text.
        approval.controller.setVisible(false);
        approval.controller.setVisible(true);
        QCOMPARE(approval.view().reasonText(), QString());
    }

    void withoutACompositorThePanelIsCutToItsRoundedShape()
    {
        Approval approval(false);
        const QRegion mask = approval.controller.panel().mask();
        QVERIFY(!mask.isEmpty());
        // The point (1, 1) lies in the corner that the rounding cuts away, while the middle of the
        // same row belongs to the panel.
        QVERIFY(!mask.contains(QPoint(1, 1)));
        QVERIFY(mask.contains(QPoint(approval.controller.panel().width() / 2, 1)));

        // With a compositor the mask stays empty, which in Qt means that the window is not
        // clipped.
        Approval composited;
        QVERIFY(composited.controller.panel().mask().isEmpty());
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it for its
// slots to be found.
QTEST_MAIN(TestApprovalPanel)
#include "tst_approval_panel.moc"
