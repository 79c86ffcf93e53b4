// The panels on a real X server with a real window manager: the approval and recap
// panels come to the front with the keyboard, the sticky note never takes it.

#include <memory>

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

// Content that changes its outline as it hides, as the island does when its mascot stops.
class ShapeChangingContent final : public QWidget
{
    Q_OBJECT

public:
    [[nodiscard]] QSize sizeHint() const override { return {120, 40}; }

Q_SIGNALS:
    void shapeChanged();

protected:
    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        Q_EMIT shapeChanged();
    }
};

} // namespace

class TestPanelsX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A panel going away hides its content first; content that then asks the panel for a
    // new outline must find a whole panel, not one already half destroyed.
    void aPanelIsStillWholeWhileItsContentHides()
    {
        auto panel = std::make_unique<FloatingPanel>(FloatingPanel::Focus::never, nullptr, u"quilbyTestPanel"_s);
        auto* content = new ShapeChangingContent;
        int outlinesAsked = 0;
        panel->setContent(content, [&outlinesAsked, content] {
            ++outlinesAsked;
            return QRegion(content->rect());
        });
        QObject* const asPanel = panel.get();
        QList<bool> panelWholeAtEachChange;
        connect(content, &ShapeChangingContent::shapeChanged, panel.get(), [asPanel, &panelWholeAtEachChange] {
            panelWholeAtEachChange << (qobject_cast<FloatingPanel*>(asPanel) != nullptr);
        });
        connect(content, &ShapeChangingContent::shapeChanged, panel.get(), &FloatingPanel::updateShape);
        panel->setShown(true, FloatingPanel::centredBelowTop(10));
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));

        const int outlinesBefore = outlinesAsked;
        panel.reset();
        QCOMPARE(panelWholeAtEachChange, QList<bool>{true});
        QCOMPARE(outlinesAsked, outlinesBefore + 1);
    }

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
