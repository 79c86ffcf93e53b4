#include "app/AppDelegate.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include "app/MessageBoxAlertPresenter.h"
#include "app/StatusIcon.h"
#include "core/FocusSessionStore.h"
#include "core/ProductInfo.h"
#include "judge/CLIAIJudge.h"
#include "platform/linux/BridgeTabReader.h"
#include "platform/linux/BrowserBridgeServer.h"
#include "sensing/AppWatcher.h"
#include "sensing/BrowserTabWatcher.h"
#include "sensing/PermissionsManager.h"
#include "ui/animation/AnimationClock.h"
#include "ui/dialogs/AppApprovalPanelController.h"
#include "ui/dialogs/SessionRecapPanelController.h"
#include "ui/dialogs/SessionRecapView.h"
#include "ui/dialogs/SessionSetupWindowController.h"
#include "ui/dialogs/StickyNotePanelController.h"
#include "ui/display/DynamicIslandPanelController.h"
#include "ui/display/MenuBarPopoverView.h"
#include "ui/display/PopoverPlacement.h"
#include "ui/kit/FloatingPanel.h"
#include "update/UpdateChecker.h"
#include "update/UpdateFeed.h"
#include "windowing/WindowSystemHints.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto popoverDelayAfterLaunch = 600ms;
// Long enough for the widgets a hidden window deletes later to be gone.
constexpr auto memoryReturnDelay = 2s;

} // namespace

AppDelegate::AppDelegate(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_alerts(std::make_unique<MessageBoxAlertPresenter>())
{
    m_store = std::make_unique<FocusSessionStore>(m_services.scheduler, m_services.platform,
                                                  std::make_unique<CLIAIJudge>(m_services.scheduler));
    m_bridgeServer = std::make_unique<BrowserBridgeServer>();
    m_bridgeSetup =
        std::make_unique<DesktopBrowserBridgeSetup>(*m_bridgeServer, m_services.bridgeFiles, &tellBridgeInstall);
    m_permissions =
        std::make_unique<PermissionsManager>(m_services.platform, m_services.scheduler, m_bridgeSetup.get());
    // The browser row turns green as soon as a browser's host reaches Quilby.
    connect(m_bridgeServer.get(), &BrowserBridgeServer::connectedHostCountChanged, m_permissions.get(),
            &PermissionsManager::refresh);
    m_updateChecker = std::make_unique<UpdateChecker>(m_services.scheduler, m_services.updateFetcher,
                                                      m_services.settings, *m_alerts, *m_alerts, m_services.feed);
}

AppDelegate::~AppDelegate()
{
    // The windows hide as they are destroyed, after the members a hiding window would use.
    if (m_popover)
        m_popover->removeEventFilter(this);
    if (QWidget* setupWindow = m_setupWindowController ? m_setupWindowController->window() : nullptr)
        setupWindow->removeEventFilter(this);
}

void AppDelegate::applicationDidFinishLaunching()
{
    m_clock = std::make_unique<AnimationClock>(m_services.scheduler);
    setupMainMenu();
    setupStatusItem();
    setupPopover();
    setupPanels();
    setupWatchers();
    m_dynamicIslandController->show();
    m_updateChecker->start();
    m_services.scheduler.after(popoverDelayAfterLaunch, this, [this] { showPopover(); });
    watchScreens();
}

void AppDelegate::applicationShouldHandleReopen()
{
    showPopover();
}

// ---- Application menu ----

void AppDelegate::setupMainMenu()
{
    m_mainMenu = std::make_unique<QMenu>(u"Quilby"_s);
    m_mainMenu->addAction(u"About Quilby"_s, this, [] {
        QMessageBox::about(
            nullptr, u"About Quilby"_s,
            u"Quilby %1\n\nA desktop focus companion: one goal, one app, locked in."_s.arg(ProductInfo::version));
    });
    m_mainMenu->addAction(u"Check for Updates…"_s, this, &AppDelegate::checkForUpdatesFromMenu);
    QAction* open = m_mainMenu->addAction(u"Open Quilby Menu"_s, this, &AppDelegate::openMenuFromMenu);
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_mainMenu->addSeparator();
    QAction* hide = m_mainMenu->addAction(u"Hide Quilby"_s, this, &AppDelegate::hideQuilby);
    hide->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    m_mainMenu->addSeparator();
    QAction* quit = m_mainMenu->addAction(u"Quit Quilby"_s, qApp, &QCoreApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_shortcutActions = {open, hide, quit};
}

void AppDelegate::addMenuShortcuts(QWidget& window)
{
    for (QAction* action : std::as_const(m_shortcutActions))
        window.addAction(action);
}

// ---- Tray icon ----

void AppDelegate::setupStatusItem()
{
    // Without a tray (GNOME) the icon simply never shows, and the island is the way in.
    m_statusItem = std::make_unique<QSystemTrayIcon>();
    m_statusItem->setToolTip(u"Quilby Focus Companion"_s);
    m_statusItem->setContextMenu(m_mainMenu.get());
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            togglePopover();
    });
    refreshStatusIcon();
    m_statusItem->show();
}

void AppDelegate::refreshStatusIcon()
{
    if (!m_statusItem)
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    m_statusItem->setIcon(QIcon(StatusIcon::render(m_store->faceState(), m_store->sessionActive(), ratio)));
}

// ---- Popover ----

void AppDelegate::setupPopover()
{
    // A popup closes by itself when the user clicks anywhere else; the click that closed
    // it is not replayed, so clicking the island or the tray icon to close it does not
    // open it again at once.
    m_popover = std::make_unique<QWidget>(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    m_popover->setObjectName(u"quilby-popover"_s);
    m_popover->setAttribute(Qt::WA_TranslucentBackground);
    m_popover->setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(m_popover.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The window follows the view's height both ways: a nudge or a pass card that goes
    // leaves no empty band behind.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_popoverView = new MenuBarPopoverView(*m_store, *m_updateChecker, *m_clock);
    connect(m_popoverView, &MenuBarPopoverView::openSetupRequested, this, [this] {
        m_popover->hide();
        openSetupWindow();
    });
    connect(m_popoverView, &MenuBarPopoverView::quitRequested, qApp, &QCoreApplication::quit);
    m_popoverView->setTodaysFocus(m_todaysFocus);
    layout->addWidget(m_popoverView);
    addMenuShortcuts(*m_popover);
    m_popover->installEventFilter(this);
    // Where the desktop draws Quilby's floating windows itself, it draws the popover too.
    // Locking in sends the user to the primary application, and there the popover steps
    // aside first: the compositor would otherwise keep the keyboard it gave the popover,
    // or hand it back to the window the popover was opened over. (On X11 hiding it first
    // lets Qt hand the focus back to a window of Quilby's.)
    if (m_services.ownWindows.hostFloatingWindow(*m_popover, WindowSystemHints::FloatingWindow::popover))
        connect(m_store.get(), &FocusSessionStore::sessionStarted, m_popover.get(), [this] { m_popover->hide(); });
}

QWidget* AppDelegate::popover() const
{
    return m_popover.get();
}

void AppDelegate::placePopover()
{
    m_popover->adjustSize();
    m_popover->move(PopoverPlacement::origin(m_popover->size(), m_statusItem ? m_statusItem->geometry() : QRect(),
                                             m_dynamicIslandController->panel().frameGeometry()));
}

void AppDelegate::togglePopover()
{
    if (m_popover->isVisible()) {
        m_popover->hide();
        return;
    }
    showPopover();
}

void AppDelegate::showPopover()
{
    comeBackFromHiding();
    if (m_popover->isVisible())
        return;
    m_permissions->refresh();
    // What the user was looking at, while it is still in front.
    if (m_browserTabWatcher)
        m_browserTabWatcher->poll();
    m_popoverView->bringUpToDate();
    placePopover();
    m_popover->show();
    m_popover->raise();
    m_popover->activateWindow();
}

void AppDelegate::openMenuFromMenu()
{
    showPopover();
}

void AppDelegate::checkForUpdatesFromMenu()
{
    // The check runs on; the menu returns at once.
    QTimer::singleShot(0, this, [this] { m_updateChecker->check(true); });
}

void AppDelegate::openSetupWindow()
{
    m_setupWindowController->show();
    // The window exists from its first showing on.
    if (QWidget* window = m_setupWindowController->window()) {
        addMenuShortcuts(*window);
        window->installEventFilter(this);
    }
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide)
        returnFreedMemorySoon();
    return QObject::eventFilter(watched, event);
}

void AppDelegate::returnFreedMemorySoon()
{
    m_memoryReturn.cancel();
    m_memoryReturn = m_services.scheduler.after(memoryReturnDelay, this, [] {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
}

void AppDelegate::hideQuilby()
{
    m_hidden = true;
    const QWidget* setupWindow = m_setupWindowController->window();
    m_setupWindowHidden = setupWindow && setupWindow->isVisible();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isWindow())
            window->hide();
    }
}

void AppDelegate::comeBackFromHiding()
{
    if (!std::exchange(m_hidden, false))
        return;
    m_dynamicIslandController->show();
    // Panels follow the store, not what was on screen at the time: one the store has
    // closed meanwhile stays closed.
    if (m_store->isApprovalModalVisible())
        m_approvalPanelController->setVisible(true);
    if (m_store->tempAppName())
        m_stickyNoteController->setVisible(true);
    if (m_store->isRecapVisible())
        m_recapPanelController->setVisible(true);
    if (std::exchange(m_setupWindowHidden, false))
        openSetupWindow();
}

// ---- Panels ----

void AppDelegate::setupPanels()
{
    WindowSystemHints* hints = &m_services.ownWindows;
    m_dynamicIslandController = std::make_unique<DynamicIslandPanelController>(*m_store, *m_clock, hints);
    connect(m_dynamicIslandController.get(), &DynamicIslandPanelController::quilbyTapped, this,
            &AppDelegate::togglePopover);
    m_stickyNoteController = std::make_unique<StickyNotePanelController>(*m_store, *m_clock, hints);
    m_approvalPanelController = std::make_unique<AppApprovalPanelController>(*m_store, *m_clock, hints);
    m_recapPanelController = std::make_unique<SessionRecapPanelController>(*m_store, *m_clock, hints);
    m_setupWindowController = std::make_unique<SessionSetupWindowController>(*m_store, *m_permissions, *m_clock, hints);
    m_setupWindowController->setLoginItem(m_loginItem);
    m_recapPanelController->view().setTodaysFocus(m_todaysFocus);
    addMenuShortcuts(m_approvalPanelController->panel());
    addMenuShortcuts(m_recapPanelController->panel());

    FocusSessionStore* store = m_store.get();
    connect(store, &FocusSessionStore::statusIconNeedsUpdate, this, &AppDelegate::refreshStatusIcon);
    connect(store, &FocusSessionStore::dynamicIslandNeedsLayout, m_dynamicIslandController.get(),
            &DynamicIslandPanelController::reposition);
    // A panel that asks for typing takes over from the popover: an open popup would keep
    // the keyboard to itself.
    // A panel the store opens brings a hidden Quilby back with it.
    const auto takingOverFromThePopover = [this](auto* controller) {
        return [this, controller](bool visible) {
            if (visible) {
                m_popover->hide();
                comeBackFromHiding();
            }
            controller->setVisible(visible);
        };
    };
    connect(store, &FocusSessionStore::approvalPanelVisibilityChanged, m_approvalPanelController.get(),
            takingOverFromThePopover(m_approvalPanelController.get()));
    connect(store, &FocusSessionStore::recapVisibilityChanged, m_recapPanelController.get(),
            takingOverFromThePopover(m_recapPanelController.get()));
    connect(store, &FocusSessionStore::stickyNoteVisibilityChanged, m_stickyNoteController.get(), [this](bool visible) {
        if (visible)
            comeBackFromHiding();
        m_stickyNoteController->setVisible(visible);
    });
}

// ---- Watchers ----

void AppDelegate::tellBridgeInstall(const QString& text, bool succeeded)
{
    auto* box = new QMessageBox(succeeded ? QMessageBox::Information : QMessageBox::Warning, u"Browser Bridge"_s, text,
                                QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Paths from the user's folders: shown as they are, and easy to copy.
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->open();
}

void AppDelegate::setupWatchers()
{
    // Without the bridge Quilby still works; tabs are simply not read.
    if (!m_bridgeServer->listen(m_services.bridgeSocketPath))
        qWarning("Quilby: the browser bridge is off: %s", qPrintable(m_bridgeServer->errorString()));
    m_tabReader = std::make_unique<BridgeTabReader>(*m_bridgeServer, m_services.platform);

    m_appWatcher = std::make_unique<AppWatcher>(m_store.get(), m_services.platform, m_services.scheduler);
    m_appWatcher->start();
    m_browserTabWatcher =
        std::make_unique<BrowserTabWatcher>(m_store.get(), m_services.platform, *m_tabReader, m_services.scheduler);
    // Outside a session only "Unstick Me" wants the focused window's title, read as the
    // popover opens: the watcher keeps its rhythm for sessions instead of waking Quilby
    // every 1.5 s all day.
    const auto followSession = [this] {
        if (m_store->sessionActive())
            m_browserTabWatcher->start();
        else
            m_browserTabWatcher->stop();
    };
    connect(m_store.get(), &FocusSessionStore::sessionActiveChanged, this, followSession);
    followSession();
    // A browser's report is read at once rather than at the next poll, a burst of them once
    // per poll interval.
    connect(m_tabReader.get(), &BridgeTabReader::tabReported, m_browserTabWatcher.get(),
            &BrowserTabWatcher::reportArrived);
}

void AppDelegate::watchScreens()
{
    const auto reposition = [this] {
        QTimer::singleShot(0, m_dynamicIslandController.get(), &DynamicIslandPanelController::reposition);
    };
    const auto watch = [this, reposition](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, reposition);
        connect(screen, &QScreen::availableGeometryChanged, this, reposition);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [watch, reposition](QScreen* screen) {
        watch(screen);
        reposition();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, reposition);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, reposition);
}
