#include <ctime>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "TestDisplay.h"
#include "X11Platform.h"

using namespace Qt::StringLiterals;

namespace {

double processCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

bool displayAnswers(const QByteArray& display)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool answers = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return answers;
}

} // namespace

// A private X server that the test stops and starts again, to see the platform lose its
// display and find it back.
class TestX11Reconnect final : public QObject
{
    Q_OBJECT

private:
    bool startServer()
    {
        // Without -noreset the server resets when the probe below disconnects, and a
        // connection made during the reset fails.
        m_server.start(u"Xvfb"_s, {QString::fromLatin1(m_display), u"-nolisten"_s, u"tcp"_s, u"-noreset"_s,
                                   u"-screen"_s, u"0"_s, u"640x480x24"_s});
        return QTest::qWaitFor([&] { return displayAnswers(m_display); }, 5000);
    }

    void stopServer()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    QProcess m_server;
    QByteArray m_display;

private Q_SLOTS:
    void initTestCase()
    {
        // A display number no other server of this machine uses.
        for (int number = 60 + int(QCoreApplication::applicationPid() % 30); number < 200; ++number) {
            const QString name = QString::number(number);
            if (!QFile::exists(u"/tmp/.X"_s + name + u"-lock"_s) && !QFile::exists(u"/tmp/.X11-unix/X"_s + name)) {
                m_display = ':' + name.toLatin1();
                break;
            }
        }
        QVERIFY(!m_display.isEmpty());
        QVERIFY(startServer());
    }

    void cleanupTestCase() { stopServer(); }

    void reconnectsAfterTheServerCameBack()
    {
        X11Platform platform(m_display);
        QVERIFY(platform.isConnected());
        QStringList reported;
        connect(&platform, &Platform::applicationActivated, this,
                [&](const FrontmostApplication& app) { reported.append(app.bundleID); });
        {
            TestDisplay display(m_display);
            display.setActiveWindow(display.createWindow("first", "First", 1));
            QTRY_COMPARE_WITH_TIMEOUT(reported, QStringList{u"First"_s}, 5000);
        }

        stopServer();
        QTRY_VERIFY_WITH_TIMEOUT(!platform.isConnected(), 5000);
        QVERIFY(!platform.frontmostApplication());
        QVERIFY(!platform.activateRunningApplication(u"First"_s));
        // While the display is gone the platform waits; it never spins.
        const double cpuBefore = processCpuSeconds();
        QTest::qWait(1000);
        QCOMPARE_LT(processCpuSeconds() - cpuBefore, 0.2);

        QVERIFY(startServer());
        QTRY_VERIFY_WITH_TIMEOUT(platform.isConnected(), 10000);
        TestDisplay display(m_display);
        display.setActiveWindow(display.createWindow("second", "Second", 1));
        QTRY_COMPARE_WITH_TIMEOUT(reported, (QStringList{u"First"_s, u"Second"_s}), 5000);
    }
};

QTEST_GUILESS_MAIN(TestX11Reconnect)
#include "tst_x11_reconnect.moc"
