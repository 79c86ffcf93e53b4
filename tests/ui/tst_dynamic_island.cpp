#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QScreen>
#include <QTest>

#include "AnimationClock.h"
#include "DynamicIslandPanelController.h"
#include "DynamicIslandView.h"
#include "QuilbyView.h"
#include "StoreFixture.h"
#include "WindowSystemHints.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

class FakeDesktop final : public WindowSystemHints
{
public:
    [[nodiscard]] bool isCompositing() override { return compositing; }
    void setBlurBehind(QWindow& /*window*/, const QRegion& /*region*/) override {}
    void keepOnEveryDesktop(QWindow& /*window*/) override { ++pinned; }
    void activate(QWindow& /*window*/) override {}

    bool compositing = true;
    int pinned = 0;
};

struct Island
{
    explicit Island(bool compositing = true)
    {
        desktop.compositing = compositing;
        controller.view().mascot().setReduceMotion(false);
    }

    void advance(std::chrono::milliseconds delta) { fixture.advance(delta); }

    [[nodiscard]] QImage picture() const
    {
        QWidget& panel = controller.panel();
        QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    StoreFixture fixture;
    AnimationClock clock{fixture.scheduler};
    FakeDesktop desktop;
    int taps = 0;
    DynamicIslandPanelController controller{fixture.store, clock, [this] { ++taps; }, &desktop};
};

} // namespace

class TestDynamicIsland : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void framesSitBelowTheTopOfTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<QRect>("frame");
        QTest::newRow("collapsed, full screen") << QRect(0, 0, 1920, 1080) << false << QRect(918, 4, 84, 72);
        QTest::newRow("expanded, full screen") << QRect(0, 0, 1920, 1080) << true << QRect(755, 4, 410, 72);
        QTest::newRow("below a top panel") << QRect(0, 27, 1920, 1053) << false << QRect(918, 31, 84, 72);
        QTest::newRow("a screen to the right") << QRect(1920, 0, 1280, 1024) << true << QRect(2355, 4, 410, 72);
        QTest::newRow("a screen above") << QRect(0, -768, 1366, 768) << false << QRect(641, -764, 84, 72);
        QTest::newRow("odd width") << QRect(0, 0, 1001, 700) << true << QRect(295, 4, 410, 72);
    }

    void framesSitBelowTheTopOfTheAvailableArea()
    {
        QFETCH(QRect, available);
        QFETCH(bool, expanded);
        QFETCH(QRect, frame);
        QCOMPARE(DynamicIslandPanelController::frameFor(available, expanded), frame);
    }

    void panelFollowsTheStoreOnThePrimaryScreen()
    {
        Island island;
        island.fixture.store.setOnDynamicIslandNeedsLayout([&] { island.controller.reposition(); });
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget& panel = island.controller.panel();
        QVERIFY(!panel.isVisible()); // created hidden
        QCOMPARE(panel.geometry(), DynamicIslandPanelController::frameFor(available, false));

        island.controller.show();
        QVERIFY(panel.isVisible());
        QCOMPARE(island.desktop.pinned, 1);
        island.fixture.store.applyQuilbyState(QuilbyState::mad, false);
        QCOMPARE(panel.geometry(), DynamicIslandPanelController::frameFor(available, true));
        QCOMPARE(panel.width(), 410);
        island.advance(5s); // the store collapses the island after an alert
        QCOMPARE(panel.geometry(), DynamicIslandPanelController::frameFor(available, false));
        QCOMPARE(panel.size(), QSize(84, 72));
    }

    void panelNeverTakesTheFocus()
    {
        Island island;
        QWidget& panel = island.controller.panel();
        const Qt::WindowFlags flags = panel.windowFlags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(panel.testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(panel.testAttribute(Qt::WA_X11DoNotAcceptFocus));
        QVERIFY(panel.testAttribute(Qt::WA_X11NetWmWindowTypeDock));

        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        island.controller.show();
        QTest::mouseClick(&island.controller.view(), Qt::LeftButton, {},
                          island.controller.view().contentRect().center().toPoint());
        QCOMPARE(island.taps, 1);
        QCOMPARE(QApplication::activeWindow(), &other);
    }

    void collapsedShowsOnlyTheMascot()
    {
        Island island;
        island.controller.show();
        const QImage picture = island.picture();
        QCOMPARE(picture.size(), QSize(84, 72));
        for (const QPoint corner : {QPoint(1, 1), QPoint(82, 1), QPoint(1, 70), QPoint(82, 70), QPoint(8, 36)})
            QCOMPARE(qAlpha(picture.pixel(corner)), 0);
        QCOMPARE(picture.pixelColor(42, 45), QColor(35, 35, 38)); // the body, centred

        // A click on the mascot is a tap; one on the empty corner is not.
        DynamicIslandView& view = island.controller.view();
        QTest::mouseClick(&view.mascot(), Qt::LeftButton, {}, view.mascot().rect().center());
        QCOMPARE(island.taps, 1);
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(island.taps, 1);
    }

    void withoutACompositorTheWindowIsCutToTheDrawing()
    {
        Island island(false);
        QWidget& panel = island.controller.panel();
        island.controller.show();
        QVERIFY(!panel.mask().isEmpty());
        QVERIFY(panel.mask().contains(QPoint(42, 45)));
        QVERIFY(!panel.mask().contains(QPoint(2, 2)));

        island.fixture.store.setIslandExpanded(true);
        island.controller.reposition();
        island.advance(1s);
        const QRect pill = island.controller.view().contentRect().toAlignedRect();
        QVERIFY(panel.mask().contains(pill.center()));
        QVERIFY(panel.mask().contains(QPoint(pill.right() - 30, pill.center().y())));
        QVERIFY(!panel.mask().contains(QPoint(1, 1)));

        Island composited(true);
        composited.controller.show();
        QVERIFY(composited.controller.panel().mask().isEmpty());
    }

    void madPillTurnsPaleRed()
    {
        Island island;
        island.controller.show();
        const auto pillColour = [&island](QuilbyState state) {
            island.fixture.store.setFaceState(state);
            island.fixture.store.setIslandExpanded(true);
            island.controller.reposition();
            island.advance(1s);
            const QRectF pill = island.controller.view().contentRect();
            const QImage picture = island.picture();
            // Just inside the trailing end, clear of the tag: the pill's own fill; and
            // its rim at the top edge.
            return std::pair{picture.pixelColor(QPointF(pill.right() - 8, pill.center().y()).toPoint()),
                             picture.pixelColor(QPointF(pill.center().x(), pill.top() + 0.5).toPoint())};
        };
        const auto [idleFill, idleRim] = pillColour(QuilbyState::thinking);
        QVERIFY(qAbs(idleFill.red() - idleFill.green()) < 12); // grey glass
        const auto [madFill, madRim] = pillColour(QuilbyState::mad);
        QVERIFY(madFill.red() > madFill.green() + 20);
        QVERIFY(madFill.red() > idleFill.red() + 60);
        QVERIFY(qAbs(idleRim.red() - idleRim.green()) < 8);
        QVERIFY2(madRim.red() > madRim.green() + 15, qPrintable(madRim.name(QColor::HexArgb)));

        const DynamicIslandView::Palette mad = DynamicIslandView::palette(QuilbyState::mad);
        QCOMPARE(mad.tagText, QColor(153, 27, 27));
        QCOMPARE(mad.border.rgb(), QColor(210, 69, 60).rgb());
        QVERIFY(qAbs(mad.shadow.alphaF() - 0.32) < 0.01);
        QCOMPARE(displayTag(QuilbyState::mad).toUpper(), u"MAD!"_s);
    }

    void textsTakeOneLineWithinTheColumn()
    {
        Island island;
        FocusSessionStore& store = island.fixture.store;
        store.setIslandTitle(u"Locked in on Code"_s);
        store.setIslandSubtitle(u"Ship it"_s);
        DynamicIslandView& view = island.controller.view();
        QCOMPARE(view.shownTitle(), u"Locked in on Code"_s);
        QVERIFY(view.textColumnWidthForTexts() < DynamicIslandView::textColumnWidth);

        store.setIslandTitle(u"In A Remarkably Long Application Name That Goes On (Approved)"_s);
        store.setIslandSubtitle(u"Sticky note: read the whole\nhandbook of the onboarding flow twice"_s);
        QCOMPARE(view.textColumnWidthForTexts(), DynamicIslandView::textColumnWidth);
        QVERIFY(view.shownTitle().endsWith(u'…'));
        QVERIFY(view.shownSubtitle().endsWith(u'…'));
        QVERIFY(!view.shownSubtitle().contains(u'\n'));
        QVERIFY(view.shownSubtitle().startsWith(u"Sticky note: read the whole handbook"_s.left(20)));
    }

    void shakesOnEveryTriggerAndRestsAtZero()
    {
        Island island;
        island.controller.show();
        DynamicIslandView& view = island.controller.view();
        FocusSessionStore& store = island.fixture.store;
        store.setIslandShakeTrigger(1);
        island.advance(60ms);
        QVERIFY(view.shakeOffset() < -2);
        island.advance(70ms);
        QVERIFY(view.shakeOffset() > 2);
        store.setIslandShakeTrigger(2); // a second, overlapping series
        island.advance(300ms);
        QVERIFY(view.shakeOffset() != 0);
        island.advance(200ms);
        QCOMPARE(view.shakeOffset(), 0.0);

        // A view made after the trigger last changed does not shake for it.
        AnimationClock clock(island.fixture.scheduler);
        DynamicIslandView fresh(store, clock, {});
        fresh.show();
        island.advance(100ms);
        QCOMPARE(fresh.shakeOffset(), 0.0);
    }

    void expandsWithASpring()
    {
        Island island;
        island.controller.show();
        DynamicIslandView& view = island.controller.view();
        island.fixture.store.setIslandExpanded(true);
        island.controller.reposition();
        QCOMPARE(view.expansion(), 0.0);
        island.advance(100ms);
        QVERIFY(view.expansion() > 0.2 && view.expansion() < 1);
        island.advance(1500ms);
        QCOMPARE(view.expansion(), 1.0);
        QVERIFY(view.contentRect().width() > 300);
    }
};

QTEST_MAIN(TestDynamicIsland)
#include "tst_dynamic_island.moc"
