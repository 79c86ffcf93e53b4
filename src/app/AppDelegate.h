#pragma once

#include <memory>

#include <QAction>
#include <QObject>

#include "app/DesktopBrowserBridgeSetup.h"
#include "core/Scheduler.h"

class AnimationClock;
class AppApprovalPanelController;
class AppWatcher;
class BridgeTabReader;
class BrowserBridgeServer;
class BrowserTabWatcher;
class DynamicIslandPanelController;
class FeedFetcher;
class FocusSessionStore;
class LoginItem;
class MenuBarPopoverView;
class MessageBoxAlertPresenter;
class PermissionsManager;
class Platform;
class QMenu;
class QSettings;
class QSystemTrayIcon;
class QWidget;
class Scheduler;
class SessionRecapPanelController;
class SessionSetupWindowController;
class StickyNotePanelController;
class TodaysFocus;
class UpdateChecker;
class WindowSystemHints;
struct UpdateFeed;

// The application shell: it owns the store, the permissions manager and the update
// checker for the life of the process, builds everything the user sees outside the
// store's own views at launch, and turns the store's change callbacks into showing and
// hiding the panels.
class AppDelegate final : public QObject
{
    Q_OBJECT

public:
    // Where the shell's outside services come from; tests give their own.
    struct Services
    {
        Scheduler& scheduler;
        Platform& platform;
        // The same desktop, for Quilby's own windows.
        WindowSystemHints& ownWindows;
        QSettings& settings;
        // Fetches the update feed for the update checker alone.
        FeedFetcher& updateFetcher;
        const UpdateFeed& feed;
        // Where the browser bridge's hosts find Quilby.
        QString bridgeSocketPath;
        // What installing the bridge writes into the browsers' manifests and points to.
        BrowserBridgeFiles bridgeFiles;
    };

    explicit AppDelegate(Services services, QObject* parent = nullptr);
    ~AppDelegate() override;
    Q_DISABLE_COPY_MOVE(AppDelegate)

    // What Quilby keeps across days, where there is such a thing: today's sprints for the
    // popover and the recap, and starting at login for the setup window. Set before the
    // launch sequence; each must outlive the delegate.
    void setTodaysFocus(const TodaysFocus* today) { m_todaysFocus = today; }
    void setLoginItem(LoginItem* item) { m_loginItem = item; }

    // The launch sequence: menu, tray icon, popover, panels and watchers, then the island,
    // the update checks, and the popover shortly after.
    void applicationDidFinishLaunching();
    // A second launch of Quilby: open the popover, nothing else.
    void applicationShouldHandleReopen();

    void togglePopover();
    void showPopover();
    void openMenuFromMenu();
    void checkForUpdatesFromMenu();
    void openSetupWindow();
    // Hides every Quilby window, the island too, until Quilby is asked for again: the
    // popover, a second launch, or a panel the store opens.
    void hideQuilby();
    [[nodiscard]] bool isHidden() const { return m_hidden; }
    void refreshStatusIcon();

    [[nodiscard]] FocusSessionStore& store() const { return *m_store; }
    [[nodiscard]] PermissionsManager& permissions() const { return *m_permissions; }
    [[nodiscard]] UpdateChecker& updateChecker() const { return *m_updateChecker; }
    [[nodiscard]] QWidget* popover() const;
    [[nodiscard]] DynamicIslandPanelController* dynamicIslandController() const
    {
        return m_dynamicIslandController.get();
    }
    [[nodiscard]] AppApprovalPanelController* approvalPanelController() const
    {
        return m_approvalPanelController.get();
    }
    [[nodiscard]] StickyNotePanelController* stickyNoteController() const { return m_stickyNoteController.get(); }
    [[nodiscard]] SessionRecapPanelController* recapPanelController() const { return m_recapPanelController.get(); }
    [[nodiscard]] SessionSetupWindowController* setupWindowController() const { return m_setupWindowController.get(); }
    [[nodiscard]] QSystemTrayIcon* statusItem() const { return m_statusItem.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupMainMenu();
    void setupStatusItem();
    void setupPopover();
    void setupPanels();
    void setupWatchers();
    void placePopover();
    void watchScreens();
    // The outcome of installing the browser bridge, in a message box that waits for nobody.
    static void tellBridgeInstall(const QString& text, bool succeeded);
    // Quilby's own windows take the application menu's shortcuts.
    void addMenuShortcuts(QWidget& window);
    // Brings back what "Hide Quilby" put away, as far as the store still wants it shown.
    void comeBackFromHiding();
    // Hands the heap the popover or the setup window freed back to the system, once the
    // window is gone for a moment: Quilby then idles on what it needs to idle.
    void returnFreedMemorySoon();

    // Destroyed in the reverse order: the watchers, the panels and views, then the store
    // every one of them holds on to.
    Services m_services;
    const TodaysFocus* m_todaysFocus = nullptr;
    LoginItem* m_loginItem = nullptr;
    std::unique_ptr<MessageBoxAlertPresenter> m_alerts;
    std::unique_ptr<FocusSessionStore> m_store;
    std::unique_ptr<BrowserBridgeServer> m_bridgeServer;
    std::unique_ptr<DesktopBrowserBridgeSetup> m_bridgeSetup;
    std::unique_ptr<PermissionsManager> m_permissions;
    std::unique_ptr<UpdateChecker> m_updateChecker;

    std::unique_ptr<AnimationClock> m_clock;
    std::unique_ptr<QMenu> m_mainMenu;
    QList<QAction*> m_shortcutActions;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    std::unique_ptr<QWidget> m_popover;
    MenuBarPopoverView* m_popoverView = nullptr;
    std::unique_ptr<DynamicIslandPanelController> m_dynamicIslandController;
    std::unique_ptr<StickyNotePanelController> m_stickyNoteController;
    std::unique_ptr<AppApprovalPanelController> m_approvalPanelController;
    std::unique_ptr<SessionRecapPanelController> m_recapPanelController;
    std::unique_ptr<SessionSetupWindowController> m_setupWindowController;
    std::unique_ptr<BridgeTabReader> m_tabReader;
    std::unique_ptr<AppWatcher> m_appWatcher;
    std::unique_ptr<BrowserTabWatcher> m_browserTabWatcher;

    TaskHandle m_memoryReturn;
    bool m_hidden = false;
    // The setup window was open when Quilby was hidden.
    bool m_setupWindowHidden = false;
};
