/*
 * Drives the sticky note through its panel controller and checks the results in the view, the
 * store and the recorded platform calls. Each test builds its own Sticky, changes the store or
 * approves a detour, then clicks, types or moves the pointer as a user would. The store is shared
 * between the note and the test, so a choice made on the note is read back from it. Timed effects,
 * such as the pass completing or the note straightening, come about when the test advances the
 * fixture's time, not by waiting.
 */
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include "DialogFixture.h"
#include "ui/dialogs/StickyNotePanelController.h"
#include "ui/dialogs/StickyNoteView.h"
#include "ui/kit/FloatingPanel.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The controller is a member of the derived struct, so it is built after the fixture's store and
// clock that it refers to, and destroyed before them.
struct Sticky : DialogFixture
{
    // Runs after the controller is built, so the note has to pick up the primary application from
    // a later store change. The identifier is also listed as running because the fake platform
    // refuses, and does not record, calls for applications that are not.
    Sticky()
    {
        store.setPrimaryAppName(u"Code"_s);
        store.setPrimaryAppBundleID(u"code"_s);
        platform.runningBundleIDs << u"code"_s;
    }

    [[nodiscard]] StickyNoteView& view() const { return controller.view(); }

    // The event goes to the view itself, not to a child widget under the point. The position is in
    // the view's coordinates and is rounded to whole pixels; QTest takes (0, 0) to mean the
    // widget's centre, so that corner cannot be clicked this way.
    void click(QPointF position) const { QTest::mouseClick(&view(), Qt::LeftButton, {}, position.toPoint()); }

    StickyNotePanelController controller{store, clock, &desktop};
};

} // namespace

// QTest finds the private slots through the meta-object and runs them in the order declared,
// pairing a test with the slot of the same name ending in _data for its rows.
class TestStickyNote : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sitsInTheTopRightCornerEveryTimeItIsShown()
    {
        Sticky sticky;
        sticky.approveDetour(u"Firefox"_s, u"firefox-esr"_s, u"Read the docs"_s);
        sticky.controller.setVisible(true);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        FloatingPanel& panel = sticky.controller.panel();
        // The note itself 30 from the corner's edges; its window reaches further out for
        // the shadow, which is never cut.
        const QPoint corner(available.right() + 1 - panel.width() - 30 + StickyNoteView::sideMargin,
                            available.top() + 30 - StickyNoteView::topMargin);
        // QRect::right() is left + width - 1, hence the + 1 in the corner: on a screen 1920 wide
        // starting at 0 it gives 1919, while the edge is at 1920.
        QCOMPARE(panel.pos(), corner);
        QCOMPARE(panel.width(), StickyNoteView::viewWidth);
        const QRectF note = sticky.view().surfaceShape().boundingRect();
        // The window must leave at least 14 free on either side of the note, and 8 + 14 = 22 below
        // it, for the shadow.
        QVERIFY(note.left() >= 14 && note.right() <= panel.width() - 14);
        QVERIFY(note.bottom() + 8 + 14 <= panel.height());
        // Nothing of the shadow reaches the window's edges.
        QImage picture(panel.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so without this the alpha read at the edges would
        // mean nothing.
        picture.fill(Qt::transparent);
        // DrawChildren alone leaves out the window's background, so the alpha at the edges comes
        // from the painted content only.
        panel.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        // An alpha of up to 2 out of 255 passes as empty, which leaves room for the last trace of
        // a soft shadow.
        const auto faint = [&picture](int x, int y) { return qAlpha(picture.pixel(x, y)) <= 2; };
        for (int x = 0; x < picture.width(); ++x)
            QVERIFY2(faint(x, picture.height() - 1), qPrintable(QString::number(x)));
        for (int y = 0; y < picture.height(); ++y)
            QVERIFY2(faint(0, y) && faint(picture.width() - 1, y), qPrintable(QString::number(y)));

        // Moved away while still visible: a second setVisible(true) has to put the panel back even
        // though it is already showing.
        panel.move(100, 200);
        sticky.controller.setVisible(true);
        QCOMPARE(panel.pos(), corner);
        sticky.controller.setVisible(false);
        QVERIFY(!panel.isVisible());
    }

    void everyPartIsReachableByKeyboardAndAssistiveTechnology()
    {
        Sticky sticky;
        // The "&" is there on purpose: the reason must be read out with it, not lose it as a
        // mnemonic marker.
        sticky.approveDetour(u"Firefox"_s, u"firefox-esr"_s, u"Read the router guide & its FAQ"_s);
        StickyNoteView& view = sticky.view();
        FloatingPanel& panel = sticky.controller.panel();
        QWidget other;
        other.show();
        other.activateWindow();
        // Activation is asynchronous. Unless this window is known to be active first, the later
        // check that it stayed active would prove nothing.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        sticky.controller.setVisible(true);
        // It appears without taking the focus from the user's application...
        QVERIFY(panel.testAttribute(Qt::WA_ShowWithoutActivating));
        // The panel must not refuse focus altogether, or the activation further down could never
        // succeed.
        QVERIFY(!panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QCOMPARE(QApplication::activeWindow(), &other);

        const auto accessible = [](QWidget& widget) { return QAccessible::queryAccessibleInterface(&widget); };
        // The accessible name leaves out the pin that headerText() puts in front of the same
        // words.
        QCOMPARE(accessible(view)->text(QAccessible::Name), u"APPROVED: FIREFOX"_s);
        QCOMPARE(accessible(view.reasonLabel())->role(), QAccessible::StaticText);
        QCOMPARE(accessible(view.reasonLabel())->text(QAccessible::Name), u"Read the router guide & its FAQ"_s);
        QCOMPARE(accessible(view.handoffPicker())->role(), QAccessible::Grouping);
        QCOMPARE(accessible(view.handoffPicker())->text(QAccessible::Name), u"On done:"_s);
        QAccessibleInterface* quit = accessible(view.handoffOption(TempAppHandoffMode::quit));
        QAccessibleInterface* hide = accessible(view.handoffOption(TempAppHandoffMode::hide));
        QCOMPARE(quit->role(), QAccessible::RadioButton);
        QCOMPARE(quit->text(QAccessible::Name), u"Quit"_s);
        // The interfaces are kept and asked again after the key presses, so the later checks read
        // the live state of the same widgets.
        QVERIFY(quit->state().checked);
        QVERIFY(!hide->state().checked);
        QAccessibleInterface* box = accessible(view.checkBox());
        QCOMPARE(box->role(), QAccessible::CheckBox);
        QCOMPARE(box->text(QAccessible::Name), u"Done — Quit & Return to Code"_s);
        QVERIFY(view.checkBox().shortcut().isEmpty()); // no mnemonic from the "&"

        // ...and takes the keyboard when the user turns to it.
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        QCOMPARE(QApplication::focusWidget(), &view.handoffOption(TempAppHandoffMode::quit));
        // Gaining focus with the window is not enough to draw the ring; it appears once a key has
        // been used.
        QVERIFY(!view.showsFocusRing());
        // In a group of radio buttons an arrow key moves the focus and selects in one step, so
        // this alone must change the stored mode and the check box's text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(sticky.store.handoffMode(), TempAppHandoffMode::hide);
        QVERIFY(hide->state().checked);
        QVERIFY(view.showsFocusRing());
        QCOMPARE(box->text(QAccessible::Name), u"Done — Hide & Return to Code"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &view.checkBox());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(view.isChecked());
        // Ticking by keyboard waits just like a click: the pass is still there until
        // completionDelay has gone by.
        QVERIFY(sticky.store.tempAppName().has_value());
        sticky.advance(StickyNoteView::completionDelay);
        QVERIFY(!sticky.store.tempAppName().has_value());
    }

    void headerAndCheckOffName_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<TempAppHandoffMode>("mode");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("checkOff");
        QTest::newRow("quit") << u"Safari"_s << TempAppHandoffMode::quit << u"📌 APPROVED: SAFARI"_s
                              << u"Done — Quit & Return to Code"_s;
        QTest::newRow("hide") << u"Firefox"_s << TempAppHandoffMode::hide << u"📌 APPROVED: FIREFOX"_s
                              << u"Done — Hide & Return to Code"_s;
        // A null QString stands for no application and becomes std::nullopt in the test; the
        // header then falls back to APP.
        QTest::newRow("no application") << QString() << TempAppHandoffMode::quit << u"📌 APPROVED: APP"_s
                                        << u"Done — Quit & Return to Code"_s;
    }

    void headerAndCheckOffName()
    {
        QFETCH(QString, app);
        QFETCH(TempAppHandoffMode, mode);
        Sticky sticky;
        sticky.store.setTempAppName(app.isNull() ? std::nullopt : std::optional(app));
        sticky.store.setHandoffMode(mode);
        // QTEST compares with the named column of the current row.
        QTEST(sticky.view().headerText(), "header");
        QTEST(sticky.view().checkOffText(), "checkOff");
    }

    void thePickerChangesTheSharedHandoffSetting()
    {
        Sticky sticky;
        sticky.approveDetour(u"Firefox"_s, u"firefox-esr"_s, u"Read the docs"_s);
        sticky.controller.setVisible(true);
        // Starts from hide so that the click on quit has something to change; a click that did
        // nothing would fail.
        sticky.store.setHandoffMode(TempAppHandoffMode::hide);
        sticky.click(sticky.view().segmentCentre(TempAppHandoffMode::quit));
        QCOMPARE(sticky.store.handoffMode(), TempAppHandoffMode::quit);
        QCOMPARE(sticky.view().checkOffText(), u"Done — Quit & Return to Code"_s);
        sticky.click(sticky.view().segmentCentre(TempAppHandoffMode::hide));
        QCOMPARE(sticky.store.handoffMode(), TempAppHandoffMode::hide);
        QCOMPARE(sticky.view().checkOffText(), u"Done — Hide & Return to Code"_s);
    }

    void checkingOffTicksAtOnceAndCompletesThePassAfterItsTick()
    {
        Sticky sticky;
        sticky.approveDetour(u"Firefox"_s, u"firefox-esr"_s, u"Read the docs"_s);
        // Created after the approval, so nothing that happened during it can be in the log.
        PanelCallbackLog panels(sticky.store);
        sticky.controller.setVisible(true);
        sticky.click(sticky.view().checkBoxCentre());
        QVERIFY(sticky.view().isChecked());
        QCOMPARE(sticky.store.tempAppName(), u"Firefox"_s);

        // Stops 1 ms short of the delay and then adds that 1 ms, which pins the completion to
        // exactly completionDelay.
        sticky.advance(StickyNoteView::completionDelay - 1ms);
        QVERIFY(sticky.view().isChecked());
        QCOMPARE(sticky.store.tempAppName(), u"Firefox"_s);

        sticky.advance(1ms);
        // The tick is cleared with the pass, so the next note starts unchecked.
        QVERIFY(!sticky.view().isChecked());
        QCOMPARE(sticky.store.tempAppName(), std::nullopt);
        QCOMPARE(sticky.platform.count(u"quit:firefox-esr"_s), 1);
        // The whole list is compared: one request to hide the note and no other panel call.
        QCOMPARE(panels.calls, QStringList{u"sticky:false"_s});
    }

    void aDoubleClickCompletesThePassOnce()
    {
        Sticky sticky;
        sticky.approveDetour(u"Firefox"_s, u"firefox-esr"_s, u"Read the docs"_s);
        sticky.controller.setVisible(true);
        sticky.click(sticky.view().checkBoxCentre());
        sticky.advance(50ms);
        sticky.click(sticky.view().checkBoxCentre());
        sticky.advance(1s);
        QVERIFY(!sticky.view().isChecked());
        // Exactly 1: the second click neither calls off the completion nor causes another quit.
        QCOMPARE(sticky.platform.count(u"quit:firefox-esr"_s), 1);
    }

    void straightensUnderThePointerAndLeansAgainAfter()
    {
        Sticky sticky;
        sticky.approveDetour(u"Firefox"_s, u"firefox-esr"_s, u"Read the docs"_s);
        sticky.controller.setVisible(true);
        QCOMPARE(sticky.view().tilt(), StickyNoteView::restingTilt);

        QTest::mouseMove(&sticky.view(), sticky.view().rect().center());
        QVERIFY(sticky.view().isHovered());
        sticky.advance(1s);
        // QCOMPARE's tolerance is relative and shrinks to nothing at 0.0, so the movement has to
        // end on its target, not merely near it.
        QCOMPARE(sticky.view().tilt(), 0.0);

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&sticky.view(), &leave);
        QVERIFY(!sticky.view().isHovered());
        sticky.advance(1s);
        QCOMPARE(sticky.view().tilt(), StickyNoteView::restingTilt);
    }

    void aLongReasonMakesTheNoteTaller()
    {
        Sticky sticky;
        sticky.approveDetour(u"Firefox"_s, u"firefox-esr"_s, u"Docs"_s);
        sticky.controller.setVisible(true);
        const int shortHeight = sticky.controller.panel().height();
        sticky.store.setTempReason(u"Compare the router migration guide with our auth routes, then note every "
                                   "breaking change we need to handle before the release branch is cut"_s);
        DialogFixture::settle();
        // Asks for over 40 more, so a slight change in height does not pass for added lines of
        // text.
        QVERIFY(sticky.controller.panel().height() > shortHeight + 40);
        // The check box moved down with the text, and still works.
        sticky.click(sticky.view().checkBoxCentre());
        QVERIFY(sticky.view().isChecked());
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it for the
// meta-object to be linked in.
QTEST_MAIN(TestStickyNote)
#include "tst_sticky_note.moc"
