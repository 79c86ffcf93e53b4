// Quilby's island and panels on a real headless KWin, pinned and focused by Quilby's
// script where they belong while the application the user is in keeps the focus; and
// Quilby as a whole there, from locking in through a detour to checking the sticky note off.

#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "FakeFeedFetcher.h"
#include "FakeJudge.h"
#include "KWinSession.h"
#include "WaylandFixtureWindow.h"
#include "XdgSandbox.h"
#include "app/AppDelegate.h"
#include "core/FocusSessionStore.h"
#include "core/QtScheduler.h"
#include "platform/linux/kwin/KWinPlatform.h"
#include "ui/animation/AnimationClock.h"
#include "ui/dialogs/AppApprovalModalView.h"
#include "ui/dialogs/AppApprovalPanelController.h"
#include "ui/dialogs/StickyNotePanelController.h"
#include "ui/dialogs/StickyNoteView.h"
#include "ui/display/DynamicIslandPanelController.h"
#include "ui/kit/FloatingPanel.h"
#include "ui/kit/PlainTextField.h"
#include "update/UpdateFeed.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int waitMs = 10000;
const QRect screen(0, 0, KWinSession::width, KWinSession::height);

QByteArray entry(const QByteArray& name)
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n";
}

} // namespace

class TestKWinSurfaces final : public QObject
{
    Q_OBJECT

public:
    TestKWinSurfaces(XdgSandbox& sandbox, KWinSession& kwin) : m_sandbox(sandbox), m_kwin(kwin) {}

private:
    XdgSandbox& m_sandbox;
    KWinSession& m_kwin;
    QtScheduler m_scheduler;
    std::unique_ptr<KWinPlatform> m_platform;
    std::unique_ptr<FocusSessionStore> m_store;
    std::unique_ptr<AnimationClock> m_clock;
    std::unique_ptr<WaylandFixtureWindow> m_userApp;

    [[nodiscard]] QString frontBundleID() const
    {
        return m_platform->frontmostApplication().value_or(FrontmostApplication{}).bundleID;
    }

    // What KWin says of one of Quilby's windows, once the script has found it.
    [[nodiscard]] QVariantMap kwinInfo(QWidget& widget)
    {
        QWindow* window = widget.windowHandle();
        if (!window || !QTest::qWaitFor([&] { return m_platform->kwinWindowID(*window).has_value(); }, waitMs))
            return {};
        return m_kwin.windowInfo(*m_platform->kwinWindowID(*window));
    }

    // Whether KWin puts the window there, in time; what it says of the window otherwise.
    [[nodiscard]] QString placedAt(QWidget& widget, QPoint place)
    {
        QVariantMap info;
        const bool placed = QTest::qWaitFor(
            [&] {
                info = kwinInfo(widget);
                return QPoint(info.value(u"x"_s).toInt(), info.value(u"y"_s).toInt()) == place;
            },
            waitMs);
        if (placed)
            return {};
        QStringList said{u"not at %1,%2:"_s.arg(place.x()).arg(place.y())};
        for (auto it = info.cbegin(); it != info.cend(); ++it)
            said << it.key() + u'=' + it.value().toString();
        return said.join(u' ');
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_kwin.isRunning(), qPrintable(m_kwin.failure()));
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"writer.desktop"_s, entry("Writer"));
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"detour.desktop"_s, entry("Detour"));
        m_platform = std::make_unique<KWinPlatform>(QDBusConnection::sessionBus(), m_sandbox.path() + u"/run/q"_s);
        const std::optional<QString> failure = m_platform->start(10s);
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        m_store = std::make_unique<FocusSessionStore>(m_scheduler, *m_platform, std::make_unique<FakeJudge>());
        m_clock = std::make_unique<AnimationClock>(m_scheduler);

        // The user works in an application; Quilby's windows appear over it.
        m_userApp = std::make_unique<WaylandFixtureWindow>(m_kwin.waylandSocket(), u"writer"_s, u"Draft"_s);
        QVERIFY(m_userApp->isReady());
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"writer"_s, waitMs);
    }

    void theIslandIsPinnedAtTheTopWithoutTakingTheFocus()
    {
        DynamicIslandPanelController island(*m_store, *m_clock, m_platform.get());
        island.show();
        const QRect frame = island.frameFor(screen);
        QString failure = placedAt(island.panel(), frame.topLeft());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QVariantMap info = kwinInfo(island.panel());
        for (const QString& pinned : {u"keepAbove"_s, u"skipTaskbar"_s, u"skipPager"_s, u"skipSwitcher"_s})
            QVERIFY2(info.value(pinned).toBool(), qPrintable(pinned));
        // On every desktop: KWin names no desktop of its own for it.
        QVERIFY(info.value(u"desktops"_s).toList().isEmpty());

        // The user's application keeps the focus.
        // KWin may hand it the focus as it appears; Quilby's script hands it back, later on
        // a loaded machine.
        QTest::qWait(200);
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"writer"_s, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!island.panel().windowHandle()->isActive(), waitMs);

        // Hidden and shown again, it is found and pinned again.
        island.panel().hide();
        QTRY_VERIFY_WITH_TIMEOUT(!m_platform->kwinWindowID(*island.panel().windowHandle()), waitMs);
        island.show();
        failure = placedAt(island.panel(), frame.topLeft());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(kwinInfo(island.panel()).value(u"keepAbove"_s).toBool());
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"writer"_s, waitMs);
    }

    void theApprovalPanelTakesTheKeyboard()
    {
        m_store->setPrimaryAppName(u"Writer"_s);
        m_store->setPrimaryAppBundleID(u"writer"_s);
        m_store->requestAppApproval(u"Detour"_s, u"detour"_s);
        AppApprovalPanelController approval(*m_store, *m_clock, m_platform.get());
        QSignalSpy activated(m_platform.get(), &Platform::applicationActivated);
        approval.setVisible(true);
        // The keyboard is Quilby's, from KWin: the reason can be typed at once.
        QTRY_VERIFY_WITH_TIMEOUT(approval.view().isInputFocused(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(approval.panel().windowHandle()->isActive(), waitMs);
        // Quilby's own window in front is not a switch away from the user's application.
        QVERIFY(activated.isEmpty());

        approval.setVisible(false);
        m_store->cancelAppApproval();
        QTRY_VERIFY_WITH_TIMEOUT(!m_platform->kwinWindowID(*approval.panel().windowHandle()), waitMs);
    }

    void theStickyNoteStaysInItsCornerWithoutTheKeyboard()
    {
        m_store->setTempAppName(u"Detour"_s);
        m_store->setTempAppBundleID(u"detour"_s);
        m_store->setTempReason(u"Check the docs"_s);
        // The user is in the application; then the note appears.
        QVERIFY(m_platform->activateRunningApplication(u"writer"_s));
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"writer"_s, waitMs);
        StickyNotePanelController note(*m_store, *m_clock, m_platform.get());
        note.setVisible(true);
        const QSize size = note.panel().size();
        const QString failure = placedAt(note.panel(), StickyNotePanelController::placement()(screen, size));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(kwinInfo(note.panel()).value(u"keepAbove"_s).toBool());
        // KWin may hand it the focus as it appears; Quilby's script hands it back, later on
        // a loaded machine.
        QTest::qWait(200);
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"writer"_s, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!note.panel().windowHandle()->isActive(), waitMs);
        note.setVisible(false);
        m_store->setTempAppName(std::nullopt);
    }

    void detourFromLockInToCheckOff()
    {
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"primary.desktop"_s, entry("Primary Writer"));
        m_sandbox.writeEntry(m_sandbox.userApplications(), u"sidetrack.desktop"_s, entry("Sidetrack"));
        QSettings settings(m_sandbox.path() + u"/quilby.conf"_s, QSettings::IniFormat);
        // The update checks fail at once, as with no server there, and nothing leaves the machine.
        FakeFeedFetcher updateFetcher;
        updateFetcher.failEveryFetch();
        const UpdateFeed feed{QUrl(u"http://127.0.0.1:1/version.json"_s), {u"quilby.app"_s}, {}};
        AppDelegate delegate(AppDelegate::Services{m_scheduler, *m_platform, *m_platform, settings, updateFetcher, feed,
                                                   m_sandbox.path() + u"/run/bridge"_s, BrowserBridgeFiles::locate()});
        // The user's hand on the desktop: a connection of its own with a script of its own.
        KWinPlatform hand(QDBusConnection::connectToBus(m_kwin.busAddress(), u"hand"_s),
                          m_sandbox.path() + u"/run/hand"_s);
        QVERIFY(!hand.start(10s));

        WaylandFixtureWindow primary(m_kwin.waylandSocket(), u"primary"_s, u"Chapter 3"_s);
        WaylandFixtureWindow detour(m_kwin.waylandSocket(), u"sidetrack"_s, u"Docs"_s);
        QVERIFY(primary.isReady() && detour.isReady());
        delegate.applicationDidFinishLaunching();
        QTRY_VERIFY_WITH_TIMEOUT(delegate.popover()->isVisible(), waitMs);
        // Mapped by KWin, as it would be before the user could click it.
        QTRY_VERIFY_WITH_TIMEOUT(delegate.popover()->windowHandle()->isExposed(), waitMs);
        QTest::qWait(300);

        FocusSessionStore& store = delegate.store();
        store.refreshInstalledApps();
        store.selectCustomPrimaryAppName(u"primary writer"_s);
        QCOMPARE(store.primaryAppBundleID(), u"primary"_s);
        store.setAiBackend(AIBackend::localRulesOnly);
        store.setHandoffMode(TempAppHandoffMode::quit);
        store.setGoal(u"Finish chapter 3"_s);

        // Lock in from the popover's button: the session starts and the primary comes forward.
        auto* lockIn = delegate.popover()->findChild<QWidget*>(u"lockInButton"_s);
        QVERIFY(lockIn && lockIn->isVisible());
        QTest::mouseClick(lockIn, Qt::LeftButton, {}, lockIn->rect().center());
        QVERIFY(store.sessionActive());
        QTRY_VERIFY2_WITH_TIMEOUT(
            frontBundleID() == u"primary"_s,
            qPrintable(
                u"front: %1, popover %2, active %3"_s.arg(frontBundleID())
                    .arg(delegate.popover()->isVisible())
                    .arg(QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName() : u"none"_s)),
            waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(store.activeAppBundleID(), u"primary"_s, waitMs);

        // The user brings the detour forward: Quilby asks why, and the panel has the keyboard.
        QVERIFY(hand.activateRunningApplication(u"sidetrack"_s));
        QTRY_VERIFY_WITH_TIMEOUT(delegate.approvalPanelController()->panel().isVisible(), waitMs);
        QCOMPARE(store.pendingAppName(), u"Sidetrack"_s);
        AppApprovalModalView& approval = delegate.approvalPanelController()->view();
        QTRY_VERIFY_WITH_TIMEOUT(approval.isInputFocused(), waitMs);

        // A reason and Return, judged by local rules: approved, pinned, and the detour in front.
        QTest::keyClicks(&approval.reasonField(), u"read the style guide"_s);
        QTest::keyClick(&approval.reasonField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(delegate.stickyNoteController()->panel().isVisible(), waitMs);
        QCOMPARE(store.tempAppName(), u"Sidetrack"_s);
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"sidetrack"_s, waitMs);
        QVERIFY(kwinInfo(delegate.stickyNoteController()->panel()).value(u"keepAbove"_s).toBool());

        // Ticking the note closes the detour politely and brings the primary back.
        StickyNoteView& note = delegate.stickyNoteController()->view();
        QTest::mouseClick(&note, Qt::LeftButton, {}, note.checkBoxCentre().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(detour.said(u"closed"_s), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!detour.isRunning(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!delegate.stickyNoteController()->panel().isVisible(), waitMs);
        QCOMPARE(store.eventLog().first().tag, u"COMPLETED"_s);
        QTRY_COMPARE_WITH_TIMEOUT(frontBundleID(), u"primary"_s, waitMs);
        store.resetSession();
    }
};

int main(int argc, char** argv)
{
    XdgSandbox sandbox;
    KWinSession kwin;
    // Quilby draws its windows through Qt on the same KWin and talks to it on its bus, as it
    // would in a Plasma session.
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(kwin.waylandSocket()));
    qputenv("DBUS_SESSION_BUS_ADDRESS", kwin.busAddress().toUtf8());
    qputenv("QT_QPA_PLATFORM", "wayland");
    // As quilby itself does: Qt keeps the places Quilby gives its windows.
    qputenv("QT_WAYLAND_DISABLE_FIXED_POSITIONS", "1");
    qunsetenv("DISPLAY");
    QApplication app(argc, argv);
    TestKWinSurfaces test(sandbox, kwin);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kwin_surfaces.moc"
