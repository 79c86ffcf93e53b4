/*
 * Checks the floating island panel: where it sits, what it paints, how it moves and that it leaves
 * the keyboard focus alone. Each test builds an Island, which joins a store, an animation clock
 * and the panel controller on one manual scheduler, so motion goes forward only when advance() is
 * called. A test changes the store, calls reposition() where the panel has to follow, advances the
 * time until the motion has settled and then reads the view's geometry or a rendered picture.
 * Colours and contrast are measured on those pictures, not taken from the palette alone.
 */
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QScreen>
#include <QTest>

#include "PictureChecks.h"
#include "StoreFixture.h"
#include "ui/animation/AnimationClock.h"
#include "ui/display/DynamicIslandPanelController.h"
#include "ui/display/DynamicIslandView.h"
#include "ui/display/QuilbyView.h"
#include "ui/kit/QuilbyTheme.h"
#include "windowing/WindowSystemHints.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Lets QTest::addColumn and QFETCH carry the state as a table value.
Q_DECLARE_METATYPE(QuilbyState)

namespace {

// Stands in for the desktop: it answers whether compositing is on and counts how often a window
// was pinned to every desktop. The other requests are ignored.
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

// The order of the members matters: the clock needs the fixture's scheduler, and the controller
// needs the store, the clock and the desktop. They are destroyed in reverse, so the controller
// goes first.
struct Island
{
    // The body runs after the controller has been built with compositing still true. A value of
    // false is therefore seen only by questions asked later, such as when the panel is shown.
    explicit Island(bool compositing = true) { desktop.compositing = compositing; }

    void advance(std::chrono::milliseconds delta) { fixture.advance(delta); }

    [[nodiscard]] QImage picture() const
    {
        QWidget& panel = controller.panel();
        QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out the panel's own window background, so whatever the view
        // does not paint stays transparent. The corner checks depend on this.
        panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    StoreFixture fixture;
    bool reduceMotion = false;
    // The clock gets a function instead of a value, so a test can flip reduceMotion after
    // everything is built.
    AnimationClock clock{fixture.scheduler, [this] { return reduceMotion; }};
    FakeDesktop desktop;
    int taps = 0;
    DynamicIslandPanelController controller{fixture.store, clock, &desktop};
    QMetaObject::Connection tapping =
        QObject::connect(&controller, &DynamicIslandPanelController::quilbyTapped, &controller, [this] { ++taps; });
};

} // namespace

class TestDynamicIsland : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void framesSitBelowTheTopOfTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("frame");
        // The island's centre is 40 below the top of the available area: its 72-high
        // band starts 4 below it.
        QTest::newRow("collapsed, full screen") << QRect(0, 0, 1920, 1080) << QSize(84, 80) << QRect(918, 0, 84, 80);
        // Centred across: (1920 - 480) / 2 = 720. The top stays at the top of the area whatever
        // the height of the panel.
        QTest::newRow("expanded, full screen") << QRect(0, 0, 1920, 1080) << QSize(480, 100) << QRect(720, 0, 480, 100);
        QTest::newRow("below a top panel") << QRect(0, 27, 1920, 1053) << QSize(84, 80) << QRect(918, 27, 84, 80);
        // The area's own origin counts: 1920 + (1280 - 480) / 2 = 2320.
        QTest::newRow("a screen to the right")
            << QRect(1920, 0, 1280, 1024) << QSize(480, 100) << QRect(2320, 0, 480, 100);
        QTest::newRow("a screen above") << QRect(0, -768, 1366, 768) << QSize(84, 80) << QRect(641, -768, 84, 80);
        // An odd width on an odd screen still gives whole pixels: (1001 - 481) / 2 = 260.
        QTest::newRow("odd width") << QRect(0, 0, 1001, 700) << QSize(481, 100) << QRect(260, 0, 481, 100);
    }

    void framesSitBelowTheTopOfTheAvailableArea()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QFETCH(QRect, frame);
        QCOMPARE(DynamicIslandPanelController::frameFor(available, size), frame);
    }

    void panelFollowsTheStoreOnThePrimaryScreen()
    {
        Island island;
        // Here the store's signal moves the panel. The tests without this connection have to call
        // reposition() themselves after expanding the island.
        QObject::connect(&island.fixture.store, &FocusSessionStore::dynamicIslandNeedsLayout, &island.controller,
                         &DynamicIslandPanelController::reposition);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget& panel = island.controller.panel();
        QVERIFY(!panel.isVisible()); // created hidden
        const DynamicIslandView& view = island.controller.view();
        const QSize collapsed = view.panelSize(false);
        QCOMPARE(collapsed, QSize(84, 80));
        QCOMPARE(panel.geometry(), DynamicIslandPanelController::frameFor(available, collapsed));

        island.controller.show();
        QVERIFY(panel.isVisible());
        QCOMPARE(island.desktop.pinned, 1);
        // Enters the alert through the store's own path, which expands the island and asks for a
        // new layout. The panel must have its expanded frame at once, with no time advanced.
        island.fixture.store.applyQuilbyState(QuilbyState::mad, false);
        QCOMPARE(panel.geometry(), DynamicIslandPanelController::frameFor(available, view.panelSize(true)));
        QVERIFY(panel.width() >= 410);
        island.advance(5s); // the store collapses the island after an alert
        QCOMPARE(panel.geometry(), DynamicIslandPanelController::frameFor(available, collapsed));
    }

    void panelNeverTakesTheFocus()
    {
        Island island;
        QWidget& panel = island.controller.panel();
        // These flags and attributes are read from the widget, so they are checked whatever window
        // manager runs the test. The click further down then checks the behaviour itself.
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
        // The other window must really be active first, or comparing the active window at the end
        // would say nothing about the panel.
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
        QCOMPARE(picture.size(), QSize(84, 80));
        // Besides the four corners, the point at the left edge at half height must be clear too,
        // which shows that no pill is drawn behind the collapsed mascot.
        for (const QPoint corner : {QPoint(1, 1), QPoint(82, 1), QPoint(1, 78), QPoint(82, 78), QPoint(8, 40)})
            QCOMPARE(qAlpha(picture.pixel(corner)), 0);
        QCOMPARE(picture.pixelColor(42, 49), QColor(35, 35, 38)); // the body, centred

        // A click on the mascot is a tap; one on the empty corner is not.
        DynamicIslandView& view = island.controller.view();
        // QTest delivers a click straight to the widget it is given, so the mascot and the view
        // around it are tried separately.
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
        // An empty mask means that the window is not cut at all, so this must hold before the
        // contains() checks mean anything.
        QVERIFY(!panel.mask().isEmpty());
        QVERIFY(panel.mask().contains(QPoint(42, 49)));
        QVERIFY(!panel.mask().contains(QPoint(2, 2)));

        island.fixture.store.setIslandExpanded(true);
        island.controller.reposition();
        island.advance(1s);
        const QRect pill = island.controller.view().contentRect().toAlignedRect();
        QVERIFY(panel.mask().contains(pill.center()));
        // A point 30 from the trailing end shows that the mask has grown with the pill and does
        // not still fit only the mascot.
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
        // Puts the island into a state, lets colour and width settle for a second, and returns two
        // samples: the fill near the trailing end and the rim at the top. From the second call on,
        // the island is already expanded and only the state changes.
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
        // Compares channels instead of exact colours, because the fill is translucent. Red must
        // lead green within the mad pill and also be well above the red of the grey one.
        QVERIFY(madFill.red() > madFill.green() + 20);
        QVERIFY(madFill.red() > idleFill.red() + 60);
        QVERIFY(qAbs(idleRim.red() - idleRim.green()) < 8);
        QVERIFY2(madRim.red() > madRim.green() + 15, qPrintable(madRim.name(QColor::HexArgb)));

        const DynamicIslandView::Palette mad = DynamicIslandView::palette(QuilbyState::mad);
        // A pale pill: its texts are a deep red.
        QCOMPARE(mad.title, QColor(127, 29, 29));
        QCOMPARE(mad.tagText, QColor(127, 29, 29));
        // rgb() leaves out the alpha, so only the colour of the border is fixed here.
        QCOMPARE(mad.border.rgb(), QColor(210, 69, 60).rgb());
        // QColor keeps alpha as an integer, so 0.32 does not come back exactly.
        QVERIFY(qAbs(mad.shadow.alphaF() - 0.32) < 0.01);
        QCOMPARE(displayTag(QuilbyState::mad).toUpper(), u"MAD!"_s);
    }

    void everyTextReadsOverDarkAndWhiteWindows_data()
    {
        QTest::addColumn<QuilbyState>("state");
        QTest::addColumn<QColor>("behind");
        // Crosses every state with three backgrounds, so each state gets three rows named like
        // "<state> over a dark window".
        for (const QuilbyState state : allQuilbyStates) {
            for (const auto& [name, colour] :
                 {std::pair{"a dark window", QColor(24, 24, 27)}, std::pair{"a black window", QColor(Qt::black)},
                  std::pair{"a white window", QColor(Qt::white)}})
                QTest::addRow("%s over %s", qPrintable(rawValue(state)), name) << state << colour;
        }
    }

    void everyTextReadsOverDarkAndWhiteWindows()
    {
        QFETCH(QuilbyState, state);
        QFETCH(QColor, behind);
        Island island;
        FocusSessionStore& store = island.fixture.store;
        island.controller.show();
        store.setFaceState(state);
        store.setIslandTitle(u"Tab Switch Distraction Detected!"_s);
        store.setIslandSubtitle(u"reddit.com is on your blocked list"_s);
        store.setIslandExpanded(true);
        island.controller.reposition();
        island.advance(2s);

        // Rendered as a 2x screen shows it, over the window behind the translucent pill.
        constexpr qreal ratio = 2;
        QWidget& panel = island.controller.panel();
        // The image has twice the pixels in each direction. With its device pixel ratio set, the
        // panel still paints in its own coordinates and the text comes out at double resolution.
        QImage image(panel.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(behind);
        panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

        const DynamicIslandView& view = island.controller.view();
        // Takes an area from view coordinates to panel coordinates, then to image pixels. An area
        // at (100, 20) in the panel, 50 by 10 in size, is read at (200, 40) as 100 by 20.
        const auto measured = [&](const QRectF& area) {
            const QRectF inPanel(view.mapTo(&panel, area.topLeft()), area.size());
            return PictureChecks::textContrast(
                image, QRectF(inPanel.topLeft() * ratio, inPanel.size() * ratio).toAlignedRect());
        };
        const double title = measured(view.titleRect());
        const double subtitle = measured(view.subtitleRect());
        const double tag = measured(view.tagRect());
        // Each text needs a contrast of at least 4.5 to 1 against what lies behind it. The message
        // gives the measured ratio if it falls short.
        QVERIFY2(title >= 4.5, qPrintable(u"title %1:1"_s.arg(title, 0, 'f', 2)));
        QVERIFY2(subtitle >= 4.5, qPrintable(u"subtitle %1:1"_s.arg(subtitle, 0, 'f', 2)));
        QVERIFY2(tag >= 4.5, qPrintable(u"tag %1:1"_s.arg(tag, 0, 'f', 2)));
    }

    void ownTextsShowInFullAndThePillKeepsItsWidth()
    {
        Island island;
        FocusSessionStore& store = island.fixture.store;
        DynamicIslandView& view = island.controller.view();
        island.controller.show();
        store.setIslandExpanded(true);
        island.controller.reposition();
        island.advance(1s);
        QVERIFY(view.textColumnWidth() >= DynamicIslandView::minimumTextColumnWidth);

        // Pill and mascot positions are taken once, before any state is set, and serve as the
        // reference for all the states below.
        const QRectF pill = view.contentRect();
        const QPoint mascot = view.mascot().mapTo(&island.controller.panel(), QPoint(0, 0));
        for (const QuilbyState state : allQuilbyStates) {
            store.setFaceState(state);
            // Each text is tried in both places, as title and as subtitle. Equality with the shown
            // text means that nothing was cut off.
            for (const QString& text : DynamicIslandView::ownTexts()) {
                store.setIslandTitle(text);
                store.setIslandSubtitle(text);
                QCOMPARE(view.shownTitle(), text);
                QCOMPARE(view.shownSubtitle(), text);
            }
            island.advance(1s);
            // The same pill in every state: the mascot never jumps sideways.
            QCOMPARE(view.contentRect(), pill);
            QCOMPARE(view.mascot().mapTo(&island.controller.panel(), QPoint(0, 0)), mascot);
            // The tag keeps 14 clear of the pill's trailing end and the title ends before the tag
            // begins, so the row never overlaps, whatever the tag of the state says.
            QVERIFY(view.tagRect().right() <= pill.right() - 14);
            QVERIFY(view.titleRect().right() < view.tagRect().left());
        }
        // The pill's shadow has room inside the window on every side.
        const QRect window = island.controller.panel().rect();
        // Demands 14 on the left and right and 20 below. The top is left at 0 here because it has
        // its own, smaller limit of 8 on the next line.
        QVERIFY(window.adjusted(14, 0, -14, -20).contains(pill.toAlignedRect()));
        QVERIFY(pill.top() >= 8);
    }

    void outsideTextsAreCutToOneLine_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // The line break in the subtitle is deliberate: the view must turn it into a single line
        // as well as shorten it.
        QTest::newRow("a long application name")
            << u"In LibreOffice Impress — Presentation Software (Flatpak Edition) (Approved)"_s
            << u"Sticky note: read the whole\nhandbook of the onboarding flow twice"_s;
        QTest::newRow("several languages")
            << u"Locked in on Visual Studio Code — Insiders Edition"_s
            << u"Überarbeite die Anmeldeseite, 修复登录页面的错误, исправить страницу входа"_s;
    }

    void outsideTextsAreCutToOneLine()
    {
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        Island island;
        FocusSessionStore& store = island.fixture.store;
        // The island is neither shown nor expanded here, so the shortened texts must be available
        // without a picture having been painted.
        store.setIslandTitle(title);
        store.setIslandSubtitle(subtitle);
        DynamicIslandView& view = island.controller.view();
        QVERIFY(view.shownTitle().endsWith(u'…'));
        QVERIFY(view.shownSubtitle().endsWith(u'…'));
        QVERIFY(!view.shownSubtitle().contains(u'\n'));
        // The dots alone do not prove that the text fits, so its width is measured against the
        // room the view gives it.
        QVERIFY(QFontMetricsF(QuilbyTheme::font(11)).horizontalAdvance(view.shownSubtitle()) <=
                view.subtitleRect().width());
    }

    void shakesOnEveryTriggerAndRestsAtZero()
    {
        Island island;
        island.controller.show();
        DynamicIslandView& view = island.controller.view();
        FocusSessionStore& store = island.fixture.store;
        // The trigger is a counter: a change of value starts a shake. The view swings left first,
        // below -2 after 60 ms, and is beyond 2 on the other side at 130 ms.
        store.setIslandShakeTrigger(1);
        island.advance(60ms);
        QVERIFY(view.shakeOffset() < -2);
        island.advance(70ms);
        QVERIFY(view.shakeOffset() > 2);
        // Starts 130 ms into the first series. The view is still moving 300 ms after this and back
        // at zero 500 ms after it, so overlapping series leave no offset behind.
        store.setIslandShakeTrigger(2); // a second, overlapping series
        island.advance(300ms);
        QVERIFY(view.shakeOffset() != 0);
        island.advance(200ms);
        QCOMPARE(view.shakeOffset(), 0.0);

        // A view made after the trigger last changed does not shake for it.
        AnimationClock clock(island.fixture.scheduler);
        // The store's trigger already stands at 2. The new view has to take that as its starting
        // point and not as a change. Its clock uses the same scheduler, so advancing the island
        // drives it too.
        DynamicIslandView fresh(store, clock, {});
        fresh.show();
        island.advance(100ms);
        QCOMPARE(fresh.shakeOffset(), 0.0);
    }

    void keepsStillWhenTheDesktopAsksForLessMotion()
    {
        Island island;
        island.controller.show();
        DynamicIslandView& view = island.controller.view();
        FocusSessionStore& store = island.fixture.store;
        // Set after the view was built, so the wish for less motion must be looked up when a
        // motion starts and not remembered from construction.
        island.reduceMotion = true;
        store.setIslandShakeTrigger(1);
        store.setIslandExpanded(true);
        island.controller.reposition();
        QCOMPARE(view.expansion(), 1.0); // no spring
        // Looks ten times over half a second, because a shaking view also passes through zero and
        // a single sample could miss it.
        for (int step = 0; step < 10; ++step) {
            island.advance(50ms);
            QCOMPARE(view.shakeOffset(), 0.0);
        }
        // Asked again at the next alert, the desktop says move: it shakes.
        island.reduceMotion = false;
        // The value has to differ from the 1 set earlier, otherwise nothing would count as a new
        // alert.
        store.setIslandShakeTrigger(2);
        island.advance(60ms);
        QVERIFY(view.shakeOffset() < -2);
    }

    void expandsWithASpring()
    {
        Island island;
        island.controller.show();
        DynamicIslandView& view = island.controller.view();
        island.fixture.store.setIslandExpanded(true);
        island.controller.reposition();
        // The motion has begun but no time has passed, so the view is still fully collapsed. With
        // less motion it would already be at 1 here.
        QCOMPARE(view.expansion(), 0.0);
        island.advance(100ms);
        // On its way after 100 ms: clearly started, not yet arrived. The further 1500 ms are ample
        // for the spring to come to rest at 1.
        QVERIFY(view.expansion() > 0.2 && view.expansion() < 1);
        island.advance(1500ms);
        QCOMPARE(view.expansion(), 1.0);
        QVERIFY(view.contentRect().width() > 300);
    }
};

QTEST_MAIN(TestDynamicIsland)
#include "tst_dynamic_island.moc"
