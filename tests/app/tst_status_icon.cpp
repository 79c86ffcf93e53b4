/*
 * Renders the status icon for several pairs of face and session and samples single pixels to check
 * the body, the eyes, the dot with its ring and the transparent corner. Each data row names the
 * two colours that vary, body and dot; the other samples are the same for all rows.
 */
#include <QImage>
#include <QPainter>
#include <QTest>

#include "app/StatusIcon.h"

class TestStatusIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colours_data()
    {
        QTest::addColumn<QuilbyState>("face");
        QTest::addColumn<bool>("session");
        QTest::addColumn<QColor>("body");
        QTest::addColumn<QColor>("dot");
        const QColor dark(35, 35, 38);
        const QColor green(53, 164, 92);
        const QColor red(210, 69, 60);
        const QColor grey(85, 85, 85);
        QTest::newRow("standby") << QuilbyState::idle << false << dark << grey;
        QTest::newRow("session") << QuilbyState::idle << true << dark << green;
        QTest::newRow("happy in a session") << QuilbyState::happy << true << green << green;
        QTest::newRow("mad turns body and dot red") << QuilbyState::mad << true << red << red;
        // The face wins over the session here: without a session the dot would otherwise be grey.
        QTest::newRow("mad outside a session") << QuilbyState::mad << false << red << red;
        QTest::newRow("thinking") << QuilbyState::thinking << false << dark << grey;
    }

    void colours()
    {
        QFETCH(QuilbyState, face);
        QFETCH(bool, session);
        QFETCH(QColor, body);
        QFETCH(QColor, dot);
        // Scale 4 turns the icon's 22 by 20 units into 88 by 80 pixels.
        const QImage icon = StatusIcon::render(face, session, 4).toImage();
        QCOMPARE(icon.size(), QSize(88, 80));
        // On the body, left of the eyes; the eyes; the dot's centre; a corner outside all.
        QCOMPARE(icon.pixelColor(QPoint(int(25 * 0.2 * 4), int(60 * 0.2 * 4))), body);
        QCOMPARE(icon.pixelColor(QPoint(int(42 * 0.2 * 4), int(47 * 0.2 * 4))), QColor(246, 241, 231));
        // The dot's centre is 4.25 units in from the right and bottom edges, so the pixel is (22 -
        // 4.25) * 4 = 71 across and (20 - 4.25) * 4 = 63 down.
        QCOMPARE(icon.pixelColor(QPoint(int((22 - 4.25) * 4), int((20 - 4.25) * 4))), dot);
        QCOMPARE(icon.pixelColor(QPoint(1, 1)).alpha(), 0);
        // The white ring around the dot.
        QCOMPARE(icon.pixelColor(QPoint(int((22 - 8.2) * 4), int((20 - 4.25) * 4))), QColor(Qt::white));
    }
};

QTEST_MAIN(TestStatusIcon)
#include "tst_status_icon.moc"
