// Where the popover opens under its anchor, and how the screen's free area holds it in.

#include <QTest>

#include "ui/display/PopoverPlacement.h"

class TestPopoverPlacement final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void originUnder_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("expected");
        // A 1920×1080 screen with a 32-pixel bar at the top; the popover is 360×500.
        const QRect screen(0, 32, 1920, 1048);
        // The anchor spans x 760 to 1159, so its middle is 959, and 959 - 180 = 779. Its lower
        // edge at 76 plus a gap of 6 gives 82.
        QTest::newRow("centred under the island") << QRect(760, 40, 400, 36) << screen << QPoint(779, 82);
        QTest::newRow("a tray icon at the right edge") << QRect(1890, 4, 24, 24) << screen << QPoint(1560, 34);
        QTest::newRow("a tray icon at the left edge") << QRect(2, 4, 24, 24) << screen << QPoint(0, 34);
        // Below the anchor would be 1086; the area ends at 1080, so the popover moves up to 1080 -
        // 500 = 580 and overlaps its anchor.
        QTest::newRow("an anchor near the bottom") << QRect(900, 1050, 100, 30) << screen << QPoint(769, 580);
        QTest::newRow("a second screen to the right")
            << QRect(3700, 1090, 200, 10) << QRect(1920, 1080, 1920, 1080) << QPoint(3480, 1106);
        // The right and bottom limits would be -60 and -100; the left and top edges win, so the
        // popover's top left corner stays visible.
        QTest::newRow("an area smaller than the popover")
            << QRect(100, 0, 50, 10) << QRect(0, 0, 300, 400) << QPoint(0, 0);
        // An empty area means no limits, so negative coordinates are kept.
        QTest::newRow("no area known") << QRect(-500, -20, 100, 10) << QRect() << QPoint(-630, -4);
    }

    void originUnder()
    {
        QFETCH(QRect, anchor);
        QFETCH(QRect, area);
        QFETCH(QPoint, expected);
        QCOMPARE(PopoverPlacement::originUnder(QSize(360, 500), anchor, area), expected);
    }
};

QTEST_GUILESS_MAIN(TestPopoverPlacement)
#include "tst_popover_placement.moc"
