// The panels on a real X server with a real window manager: the approval and recap
// panels come to the front with the keyboard, the sticky note never takes it.

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "DialogFixture.h"
#include "ui/dialogs/AppApprovalModalView.h"
#include "ui/dialogs/AppApprovalPanelController.h"
#include "ui/dialogs/SessionRecapPanelController.h"
#include "ui/dialogs/StickyNotePanelController.h"
#include "ui/kit/FloatingPanel.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The application the user works in, in front before a panel appears.
struct WorkingWindow
{
    WorkingWindow()
    {
        window.setWindowTitle(u"Working"_s);
        window.resize(400, 300);
        window.show();
    }

    QWidget window;
};

} // namespace

class TestPanelsX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theApprovalPanelTakesTheKeyboard()
    {
        DialogFixture fixture;
        AppApprovalPanelController approval(fixture.store, fixture.clock);
        WorkingWindow working;
        QVERIFY(QTest::qWaitForWindowActive(&working.window));

        fixture.store.requestAppApproval(u"Firefox"_s, u"firefox-esr"_s);
        approval.setVisible(true);
        QVERIFY(QTest::qWaitForWindowActive(&approval.panel()));
        fixture.advance(AppApprovalModalView::focusDelay);
        QTRY_VERIFY(approval.view().isInputFocused());
    }

    void theRecapPanelComesToTheFront()
    {
        DialogFixture fixture;
        SessionRecapPanelController recap(fixture.store, fixture.clock);
        WorkingWindow working;
        QVERIFY(QTest::qWaitForWindowActive(&working.window));

        recap.setVisible(true);
        QVERIFY(QTest::qWaitForWindowActive(&recap.panel()));
    }

    void theStickyNoteLeavesTheFocusWhereItIs()
    {
        DialogFixture fixture;
        StickyNotePanelController sticky(fixture.store, fixture.clock);
        WorkingWindow working;
        QVERIFY(QTest::qWaitForWindowActive(&working.window));

        sticky.setVisible(true);
        QVERIFY(QTest::qWaitForWindowExposed(&sticky.panel()));
        // Give the window manager time to change its mind, then look again.
        QTest::qWait(300);
        QCOMPARE(QApplication::activeWindow(), &working.window);
        QVERIFY(sticky.panel().isVisible());
    }
};

QTEST_MAIN(TestPanelsX11)
#include "tst_panels_x11.moc"
