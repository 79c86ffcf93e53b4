#include <cmath>

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>

#include "ManualScheduler.h"
#include "ui/animation/AnimationClock.h"
#include "ui/display/MascotBodyCache.h"
#include "ui/display/QuilbyColors.h"
#include "ui/display/QuilbyView.h"
#include "ui/kit/QuilbyTheme.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QuilbyState)

namespace {

struct Mascot
{
    explicit Mascot(bool reducedMotion, qreal size = 48) : reduceMotion(reducedMotion), view(clock, size)
    {
        view.show();
    }

    void advance(std::chrono::milliseconds delta) { scheduler.advance(delta); }

    [[nodiscard]] QImage picture()
    {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    // The picture's colour at a point of the mascot's 100 × 100 design space.
    [[nodiscard]] QColor colourAt(qreal x, qreal y)
    {
        const QRectF square = view.mascotRect();
        return picture().pixelColor(
            QPointF(square.left() + x * square.width() / 100, square.top() + y * square.height() / 100).toPoint());
    }

    ManualScheduler scheduler;
    // The desktop's setting as the clock reads it; a test may change it on the way.
    bool reduceMotion;
    AnimationClock clock{scheduler, [this] { return reduceMotion; }};
    QuilbyView view;
};

bool near(double value, double expected, double tolerance = 0.02)
{
    return std::abs(value - expected) <= tolerance;
}

// The areas a widget was asked to paint.
class PaintLog final : public QObject
{
public:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            areas.push_back(static_cast<QPaintEvent*>(event)->region().boundingRect());
        return false;
    }

    std::vector<QRect> areas;
};

// The mascot painted alone on a picture of the given pixel ratio, over backdrop, with the
// painter moved off the pixel grid as a widget inside a scaled window can be.
QImage paintedMascot(qreal pixelRatio, const QColor& backdrop, QuilbyState state, const QuilbyView::Pose& pose,
                     MascotBodyCache* cache, const QTransform& painterTransform = QTransform::fromTranslate(0.25, 0.5))
{
    constexpr qreal size = 48;
    const int edge = int(size) + 2 * QuilbyView::marginFor(size);
    QImage image(QSize(edge, edge) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(backdrop);
    QPainter painter(&image);
    painter.setWorldTransform(painterTransform);
    const qreal margin = QuilbyView::marginFor(size);
    QuilbyView::paintMascot(painter, QRectF(margin, margin, size, size), state, pose, cache);
    return image;
}

// The largest difference of any channel of any pixel.
int largestDifference(const QImage& first, const QImage& second)
{
    int largest = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb a = first.pixel(x, y);
            const QRgb b = second.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    }
    return largest;
}

} // namespace

class TestQuilbyView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void coloursFollowTheState_data()
    {
        QTest::addColumn<QuilbyState>("state");
        QTest::addColumn<QColor>("body");
        QTest::addColumn<QColor>("dot");
        QTest::newRow("idle") << QuilbyState::idle << QColor(35, 35, 38) << QuilbyTheme::systemGreen();
        QTest::newRow("listening") << QuilbyState::listening << QColor(35, 35, 38) << QuilbyTheme::systemOrange();
        QTest::newRow("thinking") << QuilbyState::thinking << QColor(35, 35, 38) << QuilbyTheme::systemCyan();
        QTest::newRow("happy") << QuilbyState::happy << QColor(53, 164, 92) << QColor(53, 164, 92);
        QTest::newRow("mad") << QuilbyState::mad << QColor(210, 69, 60) << QColor(210, 69, 60);
        QTest::newRow("speaking") << QuilbyState::speaking << QColor(35, 35, 38) << QuilbyTheme::systemIndigo();
    }

    void coloursFollowTheState()
    {
        QFETCH(QuilbyState, state);
        QFETCH(QColor, body);
        QFETCH(QColor, dot);
        Mascot mascot(true);
        mascot.view.setState(state);
        QCOMPARE(QuilbyColors::bodyColor(state), body);
        QCOMPARE(QuilbyColors::dotColor(state), dot);
        QCOMPARE(mascot.colourAt(51, 72), body);
        // Each pair of eyes covers the left eye's middle, in the eye colour (the happy
        // arch stands on its base, a little higher).
        QCOMPARE(mascot.colourAt(42, state == QuilbyState::happy ? 44 : 47), QColor(246, 241, 231));
        QCOMPARE(mascot.colourAt(4, 4).alpha(), 0);
        QCOMPARE(mascot.view.accessibleName(), u"Quilby focus companion, "_s + rawValue(state));
    }

    void reducedMotionKeepsOnlyTheFaceScaleAndGaze_data()
    {
        QTest::addColumn<QuilbyState>("state");
        QTest::addColumn<double>("faceScale");
        QTest::addColumn<QPointF>("gaze");
        QTest::newRow("idle") << QuilbyState::idle << 1.0 << QPointF(0, 0);
        QTest::newRow("listening") << QuilbyState::listening << 1.14 << QPointF(0, 0);
        QTest::newRow("thinking") << QuilbyState::thinking << 1.0 << QPointF(2.6, -3.6);
        QTest::newRow("happy") << QuilbyState::happy << 1.0 << QPointF(0, 0);
        QTest::newRow("mad") << QuilbyState::mad << 1.0 << QPointF(0, 0);
        QTest::newRow("speaking") << QuilbyState::speaking << 1.04 << QPointF(0, 0);
    }

    void reducedMotionKeepsOnlyTheFaceScaleAndGaze()
    {
        QFETCH(QuilbyState, state);
        QFETCH(double, faceScale);
        QFETCH(QPointF, gaze);
        Mascot mascot(true);
        mascot.view.setState(QuilbyState::speaking); // a change before the one under test
        mascot.view.setState(state);
        mascot.view.setLookingAround(true);
        for (int step = 0; step < 60; ++step) {
            const QuilbyView::Pose pose = mascot.view.pose();
            QCOMPARE(pose.scaleX, 1.0);
            QCOMPARE(pose.scaleY, 1.0);
            QCOMPARE(pose.offsetX, 0.0);
            QCOMPARE(pose.offsetY, 0.0);
            QCOMPARE(pose.rotation, 0.0);
            QCOMPARE(pose.eyeScaleY, 1.0);
            QCOMPARE(pose.faceScale, faceScale);
            QCOMPARE(QPointF(pose.faceOffsetX, pose.faceOffsetY), gaze);
            mascot.advance(100ms); // through several blink and glance times
        }
        QVERIFY(!mascot.clock.isRunning());
    }

    void aChangeOfTheDesktopsPreferenceIsSeenByTheNextAnimation()
    {
        Mascot mascot(false);
        mascot.view.setState(QuilbyState::happy);
        mascot.advance(230ms);
        QVERIFY(mascot.view.pose().offsetY < -3); // hopping

        // The user asks for less motion on the desktop: the next state keeps still.
        mascot.reduceMotion = true;
        mascot.view.setState(QuilbyState::mad);
        QVERIFY(mascot.view.reduceMotion());
        mascot.advance(200ms);
        QCOMPARE(mascot.view.pose().offsetX, 0.0);
        QCOMPARE(mascot.view.pose().scaleX, 1.0);

        // And back: motion returns with the next state, without a new mascot.
        mascot.reduceMotion = false;
        mascot.view.setState(QuilbyState::listening);
        mascot.advance(150ms);
        QVERIFY(mascot.view.pose().scaleX > 1.02);

        // An idle mascot asks again at each blink: it stills itself by the next one.
        mascot.view.setState(QuilbyState::idle);
        mascot.advance(900ms);
        QVERIFY(mascot.view.pose().scaleX > 1.0); // breathing
        mascot.reduceMotion = true;
        mascot.advance(4s);
        QCOMPARE(mascot.view.pose().scaleX, 1.0);
        QCOMPARE(mascot.view.pose().eyeScaleY, 1.0);
        QVERIFY(!mascot.clock.isRunning());
    }

    void eachStateMovesItsOwnWay()
    {
        Mascot mascot(false);
        mascot.view.setState(QuilbyState::listening);
        QCOMPARE(mascot.view.pose().rotation, -3.0);
        QCOMPARE(mascot.view.pose().offsetY, 2.6);
        mascot.advance(150ms);
        QVERIFY(mascot.view.pose().scaleX > 1.02); // leaning in
        mascot.advance(1500ms);
        QVERIFY(near(mascot.view.pose().scaleX, 1, 0.005));
        QVERIFY(near(mascot.view.pose().faceScale, 1.14));

        mascot.view.setState(QuilbyState::thinking);
        // One sway across and back; the picture follows in steps of a fifth of a point.
        mascot.advance(1600ms);
        QVERIFY(near(mascot.view.pose().rotation, 2, 0.3));
        QVERIFY(near(mascot.view.pose().offsetX, 2.4, 0.3));
        mascot.advance(1600ms);
        QVERIFY(near(mascot.view.pose().rotation, -2, 0.3));
        QVERIFY(near(mascot.view.pose().faceOffsetX, 2.6));

        mascot.view.setState(QuilbyState::happy);
        mascot.advance(230ms); // near the top of the hop
        QVERIFY(near(mascot.view.pose().offsetY, -7, 0.6));
        mascot.advance(2s);
        QCOMPARE(mascot.view.pose().offsetY, 0.0);
        QVERIFY(near(mascot.view.pose().scaleY, 1, 0.005));
    }

    void aNewStateSilencesTheOldSequence()
    {
        Mascot mascot(false);
        mascot.view.setState(QuilbyState::mad);
        const quint64 madRun = mascot.view.animationToken();
        mascot.advance(200ms); // the shake has begun
        QVERIFY(mascot.view.pose().offsetX != 0);
        mascot.view.setState(QuilbyState::speaking);
        QVERIFY(mascot.view.animationToken() != madRun);
        // The shake's remaining steps (to 0.52 s) must leave speaking's pulse alone:
        // no sideways offset, and the pulse scales both axes alike.
        for (int step = 0; step < 30; ++step) {
            mascot.advance(20ms);
            const QuilbyView::Pose pose = mascot.view.pose();
            QCOMPARE(pose.offsetX, 0.0);
            QCOMPARE(pose.scaleX, pose.scaleY);
        }
    }

    void blinksOnlyWhileIdleUnderOneRun()
    {
        Mascot mascot(false);
        mascot.advance(4900ms);
        QVERIFY(mascot.view.pose().eyeScaleY < 0.6); // shut
        mascot.advance(220ms);
        QCOMPARE(mascot.view.pose().eyeScaleY, 1.0); // open again

        // Leave idle while the eyes are shut: the reset opens them, not the old loop.
        mascot.advance(4720ms); // 4.8 s after the eyes reopened, the next blink
        QVERIFY(mascot.view.pose().eyeScaleY < 0.6);
        mascot.view.setState(QuilbyState::listening);
        mascot.view.setState(QuilbyState::idle);
        const auto restart = mascot.scheduler.now();
        QCOMPARE(mascot.view.pose().eyeScaleY, 1.0);
        // The old loop would have blinked again 4.8 s after its reopening step; only the
        // new run's blink comes, 4.8 s after the restart.
        for (auto t = mascot.scheduler.now(); t < restart + 4790ms; t = mascot.scheduler.now()) {
            mascot.advance(20ms);
            QCOMPARE(mascot.view.pose().eyeScaleY, 1.0);
        }
        mascot.advance(80ms);
        QVERIFY(mascot.view.pose().eyeScaleY < 1.0);
    }

    void looksAroundOnlyWhileIdle()
    {
        Mascot mascot(false);
        mascot.view.setState(QuilbyState::listening);
        mascot.view.setLookingAround(true);
        mascot.advance(3s);
        QCOMPARE(mascot.view.pose().faceOffsetX, 0.0);
        QVERIFY(near(mascot.view.pose().faceScale, 1.14, 0.001));

        mascot.view.setState(QuilbyState::idle); // still asked to look around
        mascot.advance(600ms);
        QVERIFY(near(mascot.view.pose().faceOffsetX, -4.5, 0.3));
        QVERIFY(near(mascot.view.pose().faceScale, 1.03, 0.005));
        mascot.advance(1100ms);
        QVERIFY(near(mascot.view.pose().faceOffsetX, 4.8, 0.3));
        // Down, back to the middle, and round again every four seconds.
        mascot.advance(1300ms);
        QVERIFY(near(mascot.view.pose().faceOffsetY, 1.5, 0.3));
        mascot.advance(900ms);
        QCOMPARE(QPointF(mascot.view.pose().faceOffsetX, mascot.view.pose().faceOffsetY), QPointF(0, 0));
        mascot.advance(2400ms); // a second turn, from the middle
        QVERIFY(near(mascot.view.pose().faceOffsetX, 4.8, 0.3));
        mascot.view.setLookingAround(false);
        mascot.advance(600ms);
        QCOMPARE(mascot.view.pose().faceOffsetX, 0.0);
        QCOMPARE(mascot.view.pose().faceScale, 1.0);
    }

    void aKeptBodyLooksAsDrawn_data()
    {
        QTest::addColumn<qreal>("pixelRatio");
        QTest::addColumn<QColor>("backdrop");
        QTest::addColumn<QuilbyState>("state");
        QTest::addColumn<double>("scale");
        const QColor pill(24, 24, 27);
        for (const qreal ratio : {1.0, 1.5, 2.0}) {
            const auto row = [ratio](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(u"%1x %2"_s.arg(ratio).arg(QLatin1StringView(name))));
            };
            row("idle at rest") << ratio << QColor(Qt::transparent) << QuilbyState::idle << 1.0;
            row("idle breathing in") << ratio << pill << QuilbyState::idle << 1.018;
            row("listening, turned") << ratio << QColor(Qt::transparent) << QuilbyState::listening << 1.0;
            row("speaking, pulsing") << ratio << pill << QuilbyState::speaking << 1.03;
            row("mad") << ratio << QColor(Qt::white) << QuilbyState::mad << 1.0;
        }
    }

    void aKeptBodyLooksAsDrawn()
    {
        QFETCH(qreal, pixelRatio);
        QFETCH(QColor, backdrop);
        QFETCH(QuilbyState, state);
        QFETCH(double, scale);
        QuilbyView::Pose pose = QuilbyView::restingPose(state);
        pose.scaleX = scale;
        pose.scaleY = 2 - scale;
        MascotBodyCache cache;
        const QImage drawn = paintedMascot(pixelRatio, backdrop, state, pose, &cache);
        QCOMPARE(cache.pictureCount(), 0); // a pose seen once is drawn straight
        const QImage kept = paintedMascot(pixelRatio, backdrop, state, pose, &cache);
        QCOMPARE(cache.pictureCount(), 1);
        const QImage copied = paintedMascot(pixelRatio, backdrop, state, pose, &cache);
        QCOMPARE(cache.pictureCount(), 1);
        QCOMPARE(copied, kept);
        // Blending the body in one step or in several rounds differently, by a level or two.
        QVERIFY2(largestDifference(drawn, kept) <= 2, qPrintable(QString::number(largestDifference(drawn, kept))));
        // The scales' quarter-pixel steps move an antialiased edge by an eighth of a pixel at most.
        const QImage exact = paintedMascot(pixelRatio, backdrop, state, pose, nullptr);
        QVERIFY2(largestDifference(exact, kept) <= 32, qPrintable(QString::number(largestDifference(exact, kept))));
    }

    void keptBodiesAreFewAndFollowTheLook()
    {
        const QColor backdrop(Qt::transparent);
        MascotBodyCache cache;
        QuilbyView::Pose pose;
        // A sway never comes back to the same pose: nothing is kept.
        for (int step = 0; step < 40; ++step) {
            pose.rotation = -2 + 0.1 * step;
            paintedMascot(2, backdrop, QuilbyState::thinking, pose, &cache);
        }
        QCOMPARE(cache.pictureCount(), 0);

        // Breathing returns to the same few: each is kept, up to the bound.
        pose.rotation = 0;
        for (int cycle = 0; cycle < 3; ++cycle) {
            for (int level = 0; level < 12; ++level) {
                pose.scaleX = 1 + 0.008 * level;
                paintedMascot(2, backdrop, QuilbyState::idle, pose, &cache);
            }
        }
        QCOMPARE(cache.pictureCount(), MascotBodyCache::capacity);

        // Another state's colours, or another pixel ratio, forget them.
        paintedMascot(2, backdrop, QuilbyState::happy, pose, &cache);
        QCOMPARE(cache.pictureCount(), 0);
        paintedMascot(2, backdrop, QuilbyState::happy, pose, &cache);
        QCOMPARE(cache.pictureCount(), 1);
        paintedMascot(1, backdrop, QuilbyState::happy, pose, &cache);
        QCOMPARE(cache.pictureCount(), 0);

        // A painter that scales or turns the whole picture, as a preview might, gets no copies.
        for (int time = 0; time < 3; ++time)
            paintedMascot(1, backdrop, QuilbyState::happy, pose, &cache, QTransform::fromScale(0.5, 0.5));
        QCOMPARE(cache.pictureCount(), 0);
    }

    void blinksAndGlancesRepaintOnlyTheFace()
    {
        Mascot mascot(false);
        QVERIFY(QTest::qWaitForWindowExposed(&mascot.view));
        mascot.view.setLookingAround(true);
        mascot.advance(1s);
        PaintLog log;
        mascot.view.installEventFilter(&log);
        mascot.advance(20s);
        // Where the eyes may go, in the mascot's 100 x 100 design space, glancing included.
        const QRectF square = mascot.view.mascotRect();
        const double u = square.width() / 100;
        const QRect face = QRectF(square.left() + 22 * u, square.top() + 28 * u, 58 * u, 40 * u).toAlignedRect();
        int faceOnly = 0;
        for (const QRect& area : log.areas) {
            if (area == mascot.view.rect())
                continue; // breathing moved the body too
            QVERIFY2(face.contains(area),
                     qPrintable(u"%1,%2 %3x%4"_s.arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())));
            ++faceOnly;
        }
        QVERIFY2(faceOnly > 50 && faceOnly >= int(log.areas.size()) * 3 / 4,
                 qPrintable(u"%1 of %2"_s.arg(faceOnly).arg(log.areas.size())));

        // A new state draws everything again.
        log.areas.clear();
        mascot.view.setState(QuilbyState::happy);
        mascot.advance(100ms);
        QVERIFY(!log.areas.empty());
        QCOMPARE(log.areas.front(), mascot.view.rect());
    }

    void aGlanceStepsAWholePixelWhereAPointIsOne()
    {
        // Two mascots side by side through the same two cycles of glances, one of them
        // looking around: what the glances cost is the difference in pictures.
        const auto pictures = [](bool lookingAround) {
            Mascot mascot(false);
            if (!QTest::qWaitForWindowExposed(&mascot.view))
                return std::pair(-1, 1.0);
            mascot.view.setLookingAround(lookingAround);
            mascot.advance(1s);
            PaintLog log;
            mascot.view.installEventFilter(&log);
            mascot.advance(8s);
            return std::pair(int(log.areas.size()), mascot.view.devicePixelRatioF());
        };
        const auto [still, pixelRatio] = pictures(false);
        const auto [glancing, unused] = pictures(true);
        QVERIFY(still >= 0 && glancing >= 0);
        // A cycle's four glances carry the eyes 9.6 points along their longer axis: in
        // steps of a pixel where a point is one, of half a point on a denser screen.
        const double step = std::max(0.5, 1 / pixelRatio);
        const int most = 2 * (int(std::ceil(9.65 / step)) + 4);
        QVERIFY2(glancing - still >= 8 && glancing - still <= most,
                 qPrintable(u"%1 pictures more, at most %2"_s.arg(glancing - still).arg(most)));
    }

    void idleWakesOnlyForVisibleChanges()
    {
        Mascot mascot(false);
        const quint64 before = mascot.clock.wakeCount();
        mascot.advance(20s);
        // Breathing and four blinks: a few pictures a second, where a 60 Hz animation
        // timer would have woken 1200 times.
        const quint64 wakes = mascot.clock.wakeCount() - before;
        QVERIFY2(wakes < 60, qPrintable(QString::number(wakes)));
        QVERIFY(wakes > 20); // it does breathe and blink

        // Blinking and looking around keep no timers for their steps: the only thing ever
        // waiting is the clock's next picture.
        mascot.view.setLookingAround(true);
        for (int step = 0; step < 200; ++step) {
            mascot.advance(100ms);
            QVERIFY2(mascot.scheduler.pendingCount() <= 1,
                     qPrintable(QString::number(mascot.scheduler.pendingCount())));
        }

        // Off screen nothing moves.
        mascot.view.hide();
        QVERIFY(!mascot.clock.isRunning());
        const quint64 hidden = mascot.clock.wakeCount();
        mascot.advance(20s);
        QCOMPARE(mascot.clock.wakeCount(), hidden);
    }
};

QTEST_MAIN(TestQuilbyView)
#include "tst_quilby_view.moc"
