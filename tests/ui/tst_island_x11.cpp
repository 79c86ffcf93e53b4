/*
 * Shows the island panel, asks the X server through a separate xprop process which properties the
 * window carries, and checks that its frame matches the controller's frameFor() collapsed and then
 * expanded. All steps share one panel and one store, so the order counts.
 */
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "StoreFixture.h"
#include "ui/animation/AnimationClock.h"
#include "ui/display/DynamicIslandPanelController.h"

using namespace Qt::StringLiterals;

// The island as the window manager sees it, on a real X server with openbox.
class TestIslandX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowManagerSeesAFocuslessDockAboveTheRest()
    {
        StoreFixture fixture;
        AnimationClock clock(fixture.scheduler);
        DynamicIslandPanelController island(fixture.store, clock);
        island.show();
        QWidget& panel = island.panel();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        QProcess xprop;
        xprop.start(u"xprop"_s, {u"-id"_s, QString::number(panel.winId()), u"_NET_WM_WINDOW_TYPE"_s, u"_NET_WM_STATE"_s,
                                 u"WM_HINTS"_s});
        // False also when xprop could not be started, so a missing tool fails here and not at the
        // text checks.
        QVERIFY(xprop.waitForFinished(5000));
        const QString properties = QString::fromUtf8(xprop.readAllStandardOutput());
        QVERIFY2(properties.contains(u"_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DOCK"_s),
                 qPrintable(properties));
        QVERIFY2(properties.contains(u"_NET_WM_STATE_ABOVE"_s), qPrintable(properties));
        QVERIFY2(properties.contains(u"accepts input or input focus: False"_s), qPrintable(properties));

        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The window manager places windows asynchronously, so the comparison is retried until the
        // frame settles.
        QTRY_COMPARE(panel.frameGeometry(), island.frameFor(available));
        fixture.store.setIslandExpanded(true);
        // Called after the store has changed, so that the new frame is worked out from the
        // expanded state.
        island.reposition();
        QTRY_COMPARE(panel.frameGeometry(), island.frameFor(available));
        QVERIFY(panel.width() > 410);
        QVERIFY(QGuiApplication::focusWindow() != panel.windowHandle());
    }
};

QTEST_MAIN(TestIslandX11)
#include "tst_island_x11.moc"
