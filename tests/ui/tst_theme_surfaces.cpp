/*
 * Checks the theme's colours and gradients by value, and the dot grid and glass card by the pixels
 * they paint. Drawing cases paint onto a transparent image from canvas(), then probe single pixels
 * or compare whole pictures, so an alpha of 0 means nothing was drawn there. The pixel positions
 * are worked out by hand from a dot spacing of 14, half a spacing in from the edge. Only the last
 * case shows a window, and no case leaves state for another.
 */
#include <QImage>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>

#include "ui/kit/QuilbyTheme.h"
#include "ui/kit/SmokedGlassCard.h"
#include "ui/kit/SubtleDotGridBackground.h"

namespace {

QImage canvas(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without the fill, the alpha checks and picture
    // comparisons would read leftovers.
    image.fill(Qt::transparent);
    return image;
}

} // namespace

class TestThemeSurfaces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void paletteHoldsItsNineColours_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("expected");
        // QColor's equality includes alpha, so a surface that kept its red, green and blue but
        // lost its translucency would fail. The three text colours are compared with opaque ones.
        QTest::newRow("windowTop") << QuilbyTheme::windowTop() << QuilbyTheme::rgb(24, 25, 27, 0.88);
        QTest::newRow("windowBottom") << QuilbyTheme::windowBottom() << QuilbyTheme::rgb(16, 17, 19, 0.94);
        QTest::newRow("cardTop") << QuilbyTheme::cardTop() << QuilbyTheme::rgb(34, 35, 38, 0.86);
        QTest::newRow("cardBottom") << QuilbyTheme::cardBottom() << QuilbyTheme::rgb(22, 23, 25, 0.92);
        QTest::newRow("wellBackground") << QuilbyTheme::wellBackground() << QuilbyTheme::rgb(15, 16, 18, 0.85);
        QTest::newRow("elevatedSurface") << QuilbyTheme::elevatedSurface() << QuilbyTheme::rgb(42, 43, 47, 0.92);
        QTest::newRow("textPrimary") << QuilbyTheme::textPrimary() << QColor(244, 244, 246);
        QTest::newRow("textSecondary") << QuilbyTheme::textSecondary() << QColor(146, 148, 154);
        QTest::newRow("textTertiary") << QuilbyTheme::textTertiary() << QColor(102, 104, 110);
    }

    void paletteHoldsItsNineColours()
    {
        QFETCH(QColor, color);
        QFETCH(QColor, expected);
        QCOMPARE(color, expected);
    }

    void coloursAreSharedAndGradientsRebuiltEqual()
    {
        // Compares addresses: the getter must hand out a reference to one lasting colour. The
        // gradients on the next line need only be equal in value.
        QCOMPARE(&QuilbyTheme::cardTop(), &QuilbyTheme::cardTop());
        QCOMPARE(QuilbyTheme::rimGradient(), QuilbyTheme::rimGradient());
        const QGradientStops rim = QuilbyTheme::rimGradient().stops();
        QCOMPARE(rim.size(), 3);
        QCOMPARE(rim.at(1).first, 0.5);
        // QColor stores alpha in 16 bits, so 0.16 comes back slightly changed. Taking the expected
        // value through a colour too gives both sides the same rounding.
        QCOMPARE(rim.first().second.alphaF(), QuilbyTheme::white(0.16).alphaF());
        const QLinearGradient inner = QuilbyTheme::innerRimGradient();
        QCOMPARE(inner.start(), QPointF(0.5, 0));
        QCOMPARE(inner.finalStop(), QPointF(0.5, 1));
    }

    void dotGridCountsAndPlaces_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("spacing");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("an empty canvas still has one dot") << QSizeF(0, 0) << 14.0 << 1 << 1;
        // 28 / 14 is exactly 2, yet a third column counts; its centre would be at 2 * 14 + 7 = 35,
        // past the width of 28.
        QTest::newRow("an exact multiple adds a column outside") << QSizeF(28, 10) << 14.0 << 3 << 1;
        // The counts fit floor(length / spacing) + 1: 300 / 14 is about 21.4, giving 22 columns,
        // and 200 / 14 is about 14.3, giving 15 rows.
        QTest::newRow("the default canvas of the examples") << QSizeF(300, 200) << 14.0 << 22 << 15;
        // Zero and negative spacing must give a count of 0 instead of reaching a division that has
        // no useful result.
        QTest::newRow("no spacing draws nothing") << QSizeF(300, 200) << 0.0 << 0 << 0;
        QTest::newRow("negative spacing draws nothing") << QSizeF(300, 200) << -3.0 << 0 << 0;
    }

    void dotGridCountsAndPlaces()
    {
        QFETCH(QSizeF, size);
        QFETCH(qreal, spacing);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QCOMPARE(SubtleDotGridBackground::columns(size.width(), spacing), columns);
        QCOMPARE(SubtleDotGridBackground::rows(size.height(), spacing), rows);
    }

    void dotGridDrawsAtTheCentres()
    {
        // Column 2 lies at 2 * 14 + 7 = 35 and row 0 at 7: centres start half a spacing in.
        QCOMPARE(SubtleDotGridBackground::dotCentre(2, 0, 14), QPointF(35, 7));
        QImage image = canvas(QSize(42, 28));
        {
            // The inner block ends the painter before the image's pixels are read.
            QPainter painter(&image);
            SubtleDotGridBackground::paint(painter, QRectF(0, 0, 42, 28), 14, 1.0);
        }
        QVERIFY(qAlpha(image.pixel(7, 7)) > 0);
        QVERIFY(qAlpha(image.pixel(21, 21)) > 0);
        QCOMPARE(qAlpha(image.pixel(14, 14)), 0); // between dots
        QCOMPARE(qAlpha(image.pixel(3, 3)), 0);

        // Clicks pass through the grid to what lies beneath.
        SubtleDotGridBackground grid;
        QVERIFY(grid.testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(grid.spacing(), 14.0);
        QCOMPARE(grid.dotOpacity(), 0.045);
    }

    // A repaint of a small part (the exposed region, or the painter's own clip) draws
    // exactly the pixels a whole repaint would draw there, at any scale and offset.
    void dotGridPaintedInPartMatchesTheWhole_data()
    {
        QTest::addColumn<bool>("systemClip");
        QTest::addColumn<qreal>("scale");
        // The part is in device pixels of the 300 × 300 image, whatever the scale.
        QTest::addColumn<QRect>("part");
        QTest::newRow("exposed region") << true << 1.0 << QRect(37, 22, 30, 19);
        QTest::newRow("exposed region at 2x") << true << 2.0 << QRect(75, 41, 61, 44);
        QTest::newRow("painter clip") << false << 1.0 << QRect(50, 50, 9, 9);
        QTest::newRow("painter clip at 2x, on the edge") << false << 2.0 << QRect(0, 0, 29, 300);
    }

    void dotGridPaintedInPartMatchesTheWhole()
    {
        QFETCH(bool, systemClip);
        QFETCH(qreal, scale);
        QFETCH(QRect, part);
        // The half-point offset puts the grid's origin off the pixel grid at 1x, so a partial
        // repaint must also reproduce the antialiasing of the dots.
        const QRectF grid(3.5, 6, 140, 120);
        const auto render = [&](bool whole) {
            QImage image = canvas(QSize(300, 300));
            if (whole || !systemClip) {
                QPainter painter(&image);
                painter.scale(scale, scale);
                // This clip is set after scaling, so it takes logical units. Dividing a QSize
                // rounds to whole numbers: a width of 29 at 2x becomes 15, or 30 device pixels,
                // which still covers the part copied out.
                if (!whole)
                    painter.setClipRect(QRectF(part.topLeft() / scale, part.size() / scale));
                SubtleDotGridBackground::paint(painter, grid, 14, 1.0);
            } else {
                // The system clip is in device pixels, so the part goes in undivided, unlike the
                // painter's clip above.
                image.paintEngine()->setSystemClip(QRegion(part)); // as a widget's paint event has
                QPainter painter(&image);
                painter.scale(scale, scale);
                SubtleDotGridBackground::paint(painter, grid, 14, 1.0);
            }
            return image.copy(part);
        };
        const QImage partly = render(false);
        QCOMPARE(partly, render(true));
        // Guards against an empty success: two blank pictures would also have compared equal.
        QVERIFY(partly != canvas(part.size())); // some dot lies in every part
    }

    void cardDotsGlowOnlyNearTheTopTrailingCorner()
    {
        // The card must be large enough to hold dots on both sides of the 320-point reach. The
        // near one, at (399, 21), is about 30 points from the top-right corner; the far one, at
        // (35, 371), is about 535.
        const QSize size(420, 420);
        const auto render = [&size](bool dots) {
            QImage image = canvas(size);
            QPainter painter(&image);
            SmokedGlassCard::paintCard(painter, QRectF(QPointF(0, 0), size), 20, dots);
            return image;
        };
        const QImage plain = render(false);
        const QImage dotted = render(true);
        // A dot centre near the top-right corner (column 28, row 1) shows only with dots...
        QVERIFY(dotted.pixel(28 * 14 + 7, 21) != plain.pixel(28 * 14 + 7, 21));
        // ...and one more than 320 points away (column 2, row 26) shows in neither.
        QCOMPARE(dotted.pixel(2 * 14 + 7, 26 * 14 + 7), plain.pixel(2 * 14 + 7, 26 * 14 + 7));
    }

    void cardRimStaysInsideItsShape()
    {
        QImage image = canvas(QSize(120, 80));
        {
            QPainter painter(&image);
            SmokedGlassCard::paintCard(painter, QRectF(10, 10, 100, 60), 12, false);
        }
        // Nothing outside the shape; the rim is lighter than the fill just inside it.
        QCOMPARE(qAlpha(image.pixel(9, 40)), 0);
        // The card covers y from 10 up to but not including 70, so row 70 is the first one below
        // it.
        QCOMPARE(qAlpha(image.pixel(60, 70)), 0);
        // pixel() returns unpremultiplied colour, so this compares the tints themselves, not how
        // opaque they are.
        QVERIFY(qRed(image.pixel(60, 10)) > qRed(image.pixel(60, 13)));
    }

    void cardIsItsContentPlusPadding()
    {
        auto* content = new QLabel;
        content->setFixedSize(100, 40);
        SmokedGlassCard card(16, 12, true, content);
        // The padding is the second argument, counted on both sides: 100 + 2 * 12 = 124 and 40 + 2
        // * 12 = 64.
        QCOMPARE(card.sizeHint(), QSize(124, 64));
        QCOMPARE(card.content(), content);
        card.resize(card.sizeHint());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(content->geometry(), QRect(12, 12, 100, 40));
    }
};

QTEST_MAIN(TestThemeSurfaces)
#include "tst_theme_surfaces.moc"
