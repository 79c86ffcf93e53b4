/*
 * Runs ScreenCaptureService against a fake platform and checks which window it takes, how it
 * scales the picture and when it yields nothing. Both tests fill a FakePlatform with a front
 * application, a window list and pixels stored by window id, then go through capture(), which
 * blocks until the result is there. The fake also records which thread read the screen, so the
 * tests can tell that this happened off the calling thread, or not at all.
 */
#include <QTest>
#include <QThread>

#include "FakePlatform.h"
#include "sensing/ScreenCaptureService.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 appProcess = 100;
constexpr QRgb windowColour = 0xFF336699;

ScreenReader::Window window(quint64 id, QSize size, qint64 processID = appProcess, bool onScreen = true)
{
    return {id, processID, QRect(QPoint(10, 10), size), onScreen};
}

ScreenReader::Pixels pixels(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(windowColour);
    // The byte array copies the pixels, because the image is gone once this returns. The stride
    // goes along with them: at four bytes a pixel, a width of 121 gives 484.
    return {size, image.bytesPerLine(),
            QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes())};
}

std::optional<QImage> capture(FakePlatform& platform)
{
    ScreenCaptureService service(platform);
    QFuture<std::optional<QImage>> future = service.captureFrontmostWindowImage();
    // The service is a local, so the work has to be over before this function returns and destroys
    // it.
    future.waitForFinished();
    return future.result();
}

} // namespace

class TestScreenCapture final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void picksAndScalesTheWindow_data()
    {
        QTest::addColumn<QList<ScreenReader::Window>>("windows");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QRect>("content");

        // The width decides: 1280 / 1600 = 0.8, and 1000 * 0.8 = 800.
        QTest::newRow("larger than the cap, same proportions")
            << QList{window(1, {1600, 1000})} << QSize(1280, 800) << QRect(0, 0, 1280, 800);
        // The picture keeps the window's width but is cut to 800 high. The content shrinks by 800
        // / 1200 to 600 wide, which leaves (900 - 600) / 2 = 150 on each side.
        QTest::newRow("too high: scaled to fit, centred")
            << QList{window(1, {900, 1200})} << QSize(900, 800) << QRect(150, 0, 600, 800);
        QTest::newRow("just over the minimum")
            << QList{window(1, {121, 121})} << QSize(121, 121) << QRect(0, 0, 121, 121);
        // Windows 1 and 2 have a side of exactly 120, 3 belongs to another process and 4 is off
        // screen. Window 5 wins over the larger 6 because it comes first.
        QTest::newRow("first that qualifies, in order")
            << QList{window(1, {120, 500}),      window(2, {500, 120}),
                     window(3, {800, 600}, 999), window(4, {800, 600}, appProcess, false),
                     window(5, {300, 200}),      window(6, {640, 480})}
            << QSize(300, 200) << QRect(0, 0, 300, 200);
        QTest::newRow("only small windows")
            << QList{window(1, {120, 900}), window(2, {900, 120})} << QSize() << QRect();
        QTest::newRow("window of another application") << QList{window(1, {800, 600}, 999)} << QSize() << QRect();
    }

    void picksAndScalesTheWindow()
    {
        QFETCH(QList<ScreenReader::Window>, windows);
        QFETCH(QSize, expected);
        QFETCH(QRect, content);

        FakePlatform platform;
        platform.frontmost = FrontmostApplication{u"App"_s, u"org.example.App"_s, appProcess};
        platform.screenWindows = windows;
        for (const ScreenReader::Window& w : windows)
            platform.screenPixels.insert(w.id, pixels(w.frame.size()));

        const std::optional<QImage> image = capture(platform);
        // A default QSize is invalid, which is how a row says that no picture is expected.
        QCOMPARE(image.has_value(), expected.isValid());
        if (!image)
            return;
        QCOMPARE(image->size(), expected);
        QCOMPARE(image->pixel(content.center()), windowColour);
        // Samples the middle of the left margin, x = 75 for a margin of 150, which must be fully
        // transparent.
        if (content.left() > 0)
            QCOMPARE(qAlpha(image->pixel(content.left() / 2, content.center().y())), 0);
        // The window system was read off the main thread.
        QVERIFY(platform.screenReadThread->load() != nullptr);
        QVERIFY(platform.screenReadThread->load() != QThread::currentThread());
    }

    void failuresYieldNothing_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("front");
        QTest::addColumn<bool>("reader");
        QTest::addColumn<bool>("grabbable");
        // Each row takes away one condition and leaves the other three in place.
        QTest::newRow("not allowed") << false << true << true << true;
        QTest::newRow("nothing in front") << true << false << true << true;
        QTest::newRow("no screen to read") << true << true << false << true;
        QTest::newRow("window closed before the grab") << true << true << true << false;
    }

    void failuresYieldNothing()
    {
        QFETCH(bool, allowed);
        QFETCH(bool, front);
        QFETCH(bool, reader);
        QFETCH(bool, grabbable);

        FakePlatform platform;
        platform.screenCaptureAllowed = allowed;
        if (front)
            platform.frontmost = FrontmostApplication{u"App"_s, u"org.example.App"_s, appProcess};
        if (reader)
            platform.screenWindows = QList{window(1, {400, 300})};
        if (grabbable)
            platform.screenPixels.insert(1, pixels({400, 300}));
        QVERIFY(!capture(platform));
        // A null thread means the window system was never read, so permission has to be checked
        // before the windows are listed.
        if (!allowed)
            QCOMPARE(platform.screenReadThread->load(), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestScreenCapture)
#include "tst_screen_capture.moc"
