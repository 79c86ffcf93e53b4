/*
 * Checks a layout that places items left to right and starts a new line when the next one does not
 * fit. Four chips of fixed size are measured with heightForWidth() and then placed with
 * setGeometry(), and both must agree with positions worked out by hand.
 */
#include <memory>

#include <QTest>
#include <QWidget>

#include "ui/kit/WrappingFlowLayout.h"

namespace {

constexpr int spacing = 8;

// Chips of these sizes: the second is taller than the rest.
const QList<QSize> chipSizes{{100, 20}, {150, 30}, {80, 20}, {200, 20}};

// The area is declared before the layout because the layout is built with its address. The chips
// are children of the area, which deletes them.
struct Chips
{
    explicit Chips(const QList<QSize>& sizes)
    {
        for (const QSize& size : sizes) {
            auto* chip = new QWidget(&area);
            chip->setFixedSize(size);
            layout->addWidget(chip);
            chips << chip;
        }
    }

    QWidget area;
    WrappingFlowLayout* layout = new WrappingFlowLayout(spacing, &area);
    QList<QWidget*> chips;
};

} // namespace

class TestWrappingFlowLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wrapsAsSoonAsTheNextItemWouldCrossTheEdge_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<int>("height");
        QTest::newRow("wide enough for all") << 600 << QList<QPoint>{{0, 0}, {108, 0}, {266, 0}, {354, 0}} << 30;
        // 100 + 150 + 80 + 200 plus three gaps of 8 is 554. At 553 the last chip drops to y = 30 +
        // 8 = 38, for a height of 38 + 20 = 58.
        QTest::newRow("exactly wide enough") << 554 << QList<QPoint>{{0, 0}, {108, 0}, {266, 0}, {354, 0}} << 30;
        QTest::newRow("one point short") << 553 << QList<QPoint>{{0, 0}, {108, 0}, {266, 0}, {0, 38}} << 58;
        QTest::newRow("two lines of two") << 300 << QList<QPoint>{{0, 0}, {108, 0}, {0, 38}, {88, 38}} << 58;
        // An item too wide for the line still gets one, with no empty line before the first.
        QTest::newRow("narrower than every item") << 90 << QList<QPoint>{{0, 0}, {0, 28}, {0, 66}, {0, 94}} << 114;
    }

    void wrapsAsSoonAsTheNextItemWouldCrossTheEdge()
    {
        QFETCH(int, width);
        QFETCH(QList<QPoint>, positions);
        QFETCH(int, height);
        Chips chips(chipSizes);
        QCOMPARE(chips.layout->heightForWidth(width), height);
        chips.layout->setGeometry(QRect(0, 0, width, height));
        for (int i = 0; i < chips.chips.size(); ++i) {
            QCOMPARE(chips.chips.at(i)->pos(), positions.at(i));
            QCOMPARE(chips.chips.at(i)->size(), chipSizes.at(i)); // always at its ideal size
        }
    }

    void placesFromTheAreasCorner()
    {
        Chips chips(chipSizes);
        chips.layout->setGeometry(QRect(20, 10, 300, 58));
        QCOMPARE(chips.chips.at(0)->pos(), QPoint(20, 10));
        // The second line starts at 10 + 30 + 8 = 48.
        QCOMPARE(chips.chips.at(2)->pos(), QPoint(20, 48));
    }

    void measuresTheFullWidthAndAsksForNoMinimumWidth()
    {
        Chips chips(chipSizes);
        // 58 is a two-line height, so openWidth is below the 554 that one line needs.
        QCOMPARE(chips.layout->sizeHint(), QSize(WrappingFlowLayout::openWidth, 58));
        QCOMPARE(chips.layout->minimumSize().width(), 0);
        Chips none({});
        QCOMPARE(none.layout->heightForWidth(300), 0);
    }

    void hiddenItemsTakeNoRoom()
    {
        Chips chips(chipSizes);
        chips.chips.at(1)->hide();
        // The area is never shown, so isVisible() is false for all chips; only the explicit hide()
        // sets this one apart. Its height of 30 no longer counts: 20 + 8 + 20 = 48.
        QCOMPARE(chips.layout->heightForWidth(300), 48);
        chips.layout->setGeometry(QRect(0, 0, 300, 48));
        QCOMPARE(chips.chips.at(2)->pos(), QPoint(108, 0));
        QCOMPARE(chips.chips.at(3)->pos(), QPoint(0, 28));
    }
};

QTEST_MAIN(TestWrappingFlowLayout)
#include "tst_wrapping_flow_layout.moc"
