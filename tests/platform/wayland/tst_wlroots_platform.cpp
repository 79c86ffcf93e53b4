// The wlroots backend against a real headless sway with real Qt windows of other programs.

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "FakeJudge.h"
#include "SwaySession.h"
#include "WaylandFixtureWindow.h"
#include "XdgSandbox.h"
#include "core/FocusSessionStore.h"
#include "core/QtScheduler.h"
#include "platform/linux/wayland/WaylandConnection.h"
#include "platform/linux/wayland/WlrootsPlatform.h"
#include "sensing/AppWatcher.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int waitMs = 10000;

QByteArray entry(const QByteArray& name, const QByteArray& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
}

QString bundleIDOf(const QVariantList& signal)
{
    return signal.at(0).value<FrontmostApplication>().bundleID;
}

} // namespace

class TestWlrootsPlatform final : public QObject
{
    Q_OBJECT

public:
    TestWlrootsPlatform(XdgSandbox& sandbox, SwaySession& sway) : m_sandbox(sandbox), m_sway(sway) {}

private:
    XdgSandbox& m_sandbox;
    SwaySession& m_sway;
    QtScheduler m_scheduler;
    std::unique_ptr<WlrootsPlatform> m_platform;

    [[nodiscard]] QString frontBundleID() const
    {
        return m_platform->frontmostApplication().value_or(FrontmostApplication{}).bundleID;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_sway.isRunning(), qPrintable(m_sway.failure()));
        // One entry named by its ID, one by the name its windows go by, one under another case.
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"org.example.Writer.desktop"_s, entry("Writer"));
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"detour.desktop"_s,
                             entry("Detour Browser", "StartupWMClass=DetourWindows\n"));
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"notes.desktop"_s, entry("Nötizen 日本語"));
        auto connection = std::make_unique<WaylandConnection>(QFile::encodeName(m_sway.waylandSocket()));
        QVERIFY(connection->isOpen());
        QVERIFY(WlrootsPlatform::offeredBy(*connection));
        m_platform = std::make_unique<WlrootsPlatform>(std::move(connection));
        QCOMPARE(m_platform->name(), u"wlroots"_s);
        QVERIFY(m_platform->canReadWindowTitles());
    }

    void activationsReachTheStoreInOrder()
    {
        FocusSessionStore store(m_scheduler, *m_platform, std::make_unique<FakeJudge>());
        AppWatcher watcher(&store, *m_platform, m_scheduler);
        watcher.start();
        QSignalSpy activated(m_platform.get(), &Platform::applicationActivated);

        // sway gives each new window the focus.
        WaylandFixtureWindow writer(m_sway, u"org.example.Writer"_s, u"Chapter 1"_s);
        QVERIFY(writer.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"org.example.Writer"_s, waitMs);
        QCOMPARE(store.activeAppName(), u"Writer"_s);

        WaylandFixtureWindow detour(m_sway, u"DetourWindows"_s);
        QVERIFY(detour.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"detour"_s, waitMs);
        QCOMPARE(store.activeAppName(), u"Detour Browser"_s);

        WaylandFixtureWindow notes(m_sway, u"NOTES"_s);
        QVERIFY(notes.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"notes"_s, waitMs);
        QCOMPARE(store.activeAppName(), u"Nötizen 日本語"_s);

        // Without an entry the raw app_id names the application.
        WaylandFixtureWindow unknown(m_sway, u"org.example.NoEntry"_s);
        QVERIFY(unknown.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"org.example.NoEntry"_s, waitMs);
        QCOMPARE(store.activeAppName(), u"org.example.NoEntry"_s);

        QVERIFY(m_platform->activateRunningApplication(u"org.example.Writer"_s));
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"org.example.Writer"_s, waitMs);

        QStringList order;
        for (const QVariantList& signal : std::as_const(activated))
            order << bundleIDOf(signal);
        QCOMPARE(order, (QStringList{u"org.example.Writer"_s, u"detour"_s, u"notes"_s, u"org.example.NoEntry"_s,
                                     u"org.example.Writer"_s}));

        // What is running, by desktop entry: the window without one is left out.
        QStringList running;
        for (const InstalledAppOption& app : m_platform->runningApplications())
            running << app.id;
        running.sort();
        QCOMPARE(running, (QStringList{u"detour"_s, u"notes"_s, u"org.example.Writer"_s}));
    }

    // The user turns to another application and straight back before Quilby reads its
    // connection: both switches are news, in order, though the front ends where it was.
    void aSwitchAwayAndBackBetweenTwoReadsIsNews()
    {
        WaylandFixtureWindow writer(m_sway, u"org.example.Writer"_s);
        WaylandFixtureWindow detour(m_sway, u"DetourWindows"_s);
        QVERIFY(writer.isReady() && detour.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"detour"_s, waitMs);
        QSignalSpy activated(m_platform.get(), &Platform::applicationActivated);

        // swaymsg answers once sway has acted; Quilby's connection is not read meanwhile.
        QVERIFY(m_sway.command(uR"([app_id="org.example.Writer"] focus)"_s));
        QVERIFY(m_sway.command(uR"([app_id="DetourWindows"] focus)"_s));
        QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 2, waitMs);
        QCOMPARE(bundleIDOf(activated.at(0)), u"org.example.Writer"_s);
        QCOMPARE(bundleIDOf(activated.at(1)), u"detour"_s);
        QCOMPARE(frontBundleID(), u"detour"_s);
    }

    void theTitleInFrontIsRead()
    {
        WaylandFixtureWindow writer(m_sway, u"org.example.Writer"_s, u"Draft"_s);
        QVERIFY(writer.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(m_platform->focusedWindowTitle().value_or(QString()), u"Draft"_s, waitMs);
        writer.send("title Kapitel 2 — 草稿");
        QTRY_COMPARE_WITH_TIMEOUT(m_platform->focusedWindowTitle().value_or(QString()), u"Kapitel 2 — 草稿"_s, waitMs);
    }

    void activateMinimiseAndCloseActOnTheRightWindow()
    {
        WaylandFixtureWindow writer(m_sway, u"org.example.Writer"_s);
        WaylandFixtureWindow detour(m_sway, u"DetourWindows"_s);
        QVERIFY(writer.isReady() && detour.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"detour"_s, waitMs);

        QVERIFY(m_platform->activateRunningApplication(u"org.example.Writer"_s));
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"org.example.Writer"_s, waitMs);
        QVERIFY(!m_platform->activateRunningApplication(u"org.example.NotRunning"_s));

        // sway does not minimise: that is reported, and the window stays where it was.
        QVERIFY(!m_platform->hideRunningApplication(u"detour"_s));
        QVERIFY(!m_platform->hideRunningApplication(u"org.example.NotRunning"_s));
        QVERIFY(detour.isRunning());

        // Closing asks politely: the program hears it and ends by itself.
        QVERIFY(m_platform->quitRunningApplication(u"detour"_s));
        QTRY_VERIFY_WITH_TIMEOUT(detour.said(u"closed"_s), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!detour.isRunning(), waitMs);
        QVERIFY(writer.isRunning());
        QVERIFY(!m_platform->quitRunningApplication(u"detour"_s));
    }

    void quilbysOwnWindowsAreNeverReported()
    {
        WaylandFixtureWindow writer(m_sway, u"org.example.Writer"_s);
        QVERIFY(writer.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"org.example.Writer"_s, waitMs);
        QSignalSpy activated(m_platform.get(), &Platform::applicationActivated);

        WaylandFixtureWindow own(m_sway, u"app.quilby.Quilby"_s, u"Quilby"_s);
        QVERIFY(own.isReady());
        // The compositor's answer to a later request comes after its news of the new window.
        WaylandFixtureWindow marker(m_sway, u"DetourWindows"_s);
        QVERIFY(marker.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, waitMs);
        QCOMPARE(bundleIDOf(activated.first()), u"detour"_s);
        for (const InstalledAppOption& app : m_platform->runningApplications())
            QVERIFY(app.id != u"app.quilby.Quilby"_s);
    }

    // An application ends with its last window, once; and started again, it is news again.
    void anApplicationEndsWithItsLastWindow()
    {
        QSignalSpy ended(m_platform.get(), &Platform::applicationTerminated);
        QSignalSpy activated(m_platform.get(), &Platform::applicationActivated);
        auto writer = std::make_unique<WaylandFixtureWindow>(m_sway, u"org.example.Writer"_s);
        auto first = std::make_unique<WaylandFixtureWindow>(m_sway, u"DetourWindows"_s, u"One"_s);
        auto second = std::make_unique<WaylandFixtureWindow>(m_sway, u"DetourWindows"_s, u"Two"_s);
        auto own = std::make_unique<WaylandFixtureWindow>(m_sway, u"app.quilby.Quilby"_s, u"Quilby"_s);
        QVERIFY(writer->isReady() && first->isReady() && second->isReady() && own->isReady());

        first.reset();
        own.reset();
        // The compositor's news of a later window comes after that of the closed ones.
        auto marker = std::make_unique<WaylandFixtureWindow>(m_sway, u"org.example.Marker"_s);
        QVERIFY(marker->isReady());
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"org.example.Marker"_s, waitMs);
        QVERIFY2(ended.isEmpty(), qPrintable(ended.value(0).value(0).toString()));

        second.reset();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, waitMs);
        QCOMPARE(ended.first().first().toString(), u"detour"_s);

        // The last window of all closes while in front; the same application comes back.
        marker.reset();
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"org.example.Writer"_s, waitMs);
        writer.reset();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 3, waitMs);
        QStringList names{ended.at(1).first().toString(), ended.at(2).first().toString()};
        names.sort();
        QCOMPARE(names, (QStringList{u"org.example.Marker"_s, u"org.example.Writer"_s}));
        activated.clear();
        WaylandFixtureWindow again(m_sway, u"org.example.Writer"_s);
        QVERIFY(again.isReady());
        QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, waitMs);
        QCOMPARE(bundleIDOf(activated.first()), u"org.example.Writer"_s);
    }

    // Last: sway goes away.
    void aCompositorThatGoesAwayIsReported()
    {
        QSignalSpy lost(m_platform.get(), &DesktopBackend::desktopLost);
        m_sway.kill();
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, waitMs);
        QVERIFY(!m_platform->canReadWindowTitles());
        // Nothing is left to act on, and nothing fails loudly.
        QVERIFY(!m_platform->activateRunningApplication(u"org.example.Writer"_s));
        QVERIFY(!m_platform->frontmostApplication());
        QTest::qWait(50);
        QCOMPARE(lost.size(), 1);
    }
};

int main(int argc, char** argv)
{
    XdgSandbox sandbox;
    QCoreApplication app(argc, argv);
    SwaySession sway;
    TestWlrootsPlatform test(sandbox, sway);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wlroots_platform.moc"
