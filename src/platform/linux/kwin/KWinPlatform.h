#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include <QDBusConnection>
#include <QPointer>
#include <QTimer>

#include "platform/linux/DesktopBackend.h"
#include "platform/linux/DesktopEntryCatalogue.h"
#include "platform/linux/kwin/KWinScript.h"
#include "platform/linux/kwin/KWinScriptService.h"

// The desktop as KDE Plasma's KWin (5.27 and 6) shows it to a script of Quilby's: which
// window is in front, the windows and their titles, activate, minimise and close, and
// Quilby's own windows pinned and activated. Everything is event driven: the script calls
// Quilby's D-Bus interface when something changes, and takes Quilby's requests through a
// call that Quilby answers when it has some. Applications are named by their desktop
// entries, found from the window's desktop file name and then its resource class.
class KWinPlatform final : public DesktopBackend
{
    Q_OBJECT

public:
    // connection: the session bus KWin is on. scriptFolder: a private folder of Quilby's,
    // where the script is written.
    KWinPlatform(const QDBusConnection& connection, QString scriptFolder, QObject* parent = nullptr);
    ~KWinPlatform() override;
    Q_DISABLE_COPY_MOVE(KWinPlatform)

    // Whether KWin is on this bus now.
    [[nodiscard]] static bool offeredBy(const QDBusConnection& connection);
    // Loads the script and waits, at most timeout, until it reports what it sees. Returns
    // why it could not, in a sentence for the user; the platform then sees nothing.
    [[nodiscard]] std::optional<QString> start(std::chrono::milliseconds timeout);
    // 6 or 5: the Plasma whose names the script found; 0 until it reports.
    [[nodiscard]] int plasmaGeneration() const { return m_generation; }
    // The name KWin knows Quilby's script by.
    [[nodiscard]] QString scriptPluginName() const { return m_script.pluginName(); }
    // KWin's identifier of one of Quilby's own windows, once KWin shows it.
    [[nodiscard]] std::optional<QString> kwinWindowID(const QWindow& window) const;

    bool activateRunningApplication(const QString& bundleID) override;
    bool hideRunningApplication(const QString& bundleID) override;
    bool quitRunningApplication(const QString& bundleID) override;
    [[nodiscard]] std::optional<QString> applicationLocation(const QString& bundleID) override;
    void openApplication(const QString& location) override;
    [[nodiscard]] QList<InstalledAppOption> installedApplications() override;
    [[nodiscard]] QList<InstalledAppOption> runningApplications() override;
    [[nodiscard]] AppIcon applicationIcon(const QString& location) override;
    [[nodiscard]] QSet<QString> systemComponentBundleIDs() const override;
    // KWin has no bell for its clients.
    void beep() override {}
    [[nodiscard]] std::optional<FrontmostApplication> frontmostApplication() override;
    [[nodiscard]] std::optional<QString> focusedWindowTitle() override;
    [[nodiscard]] std::unique_ptr<ScreenReader> openScreenReader() override { return nullptr; }
    [[nodiscard]] bool canReadWindowTitles() override;
    [[nodiscard]] bool canCaptureScreen() override { return false; }
    void openPermissionSettings(PermissionPage) override {}
    [[nodiscard]] PermissionWording permissionWording() const override;
    [[nodiscard]] QString name() const override;
    // Why the script stopped reporting (KWin came back without running it, or refused it);
    // empty while it reports, and while KWin is away for a moment.
    [[nodiscard]] QString sensingUnavailableReason() const override { return m_failure; }

    // KWin on Wayland always composites.
    [[nodiscard]] bool isCompositing() override { return true; }
    void setBlurBehind(QWindow&, const QRegion&) override {}
    // The script keeps the window above the others, on every desktop, out of the taskbar,
    // the pager and the window switcher, where Quilby placed it.
    void keepOnEveryDesktop(QWindow& window) override;
    // The script activates the window, as soon as KWin shows it.
    void activate(QWindow& window) override;

Q_SIGNALS:
    // The script started (again, after KWin restarted) and Quilby knows the windows.
    void scriptReady();
    // The script could not be started; reason says why.
    void scriptFailed(const QString& reason);

private:
    struct Window
    {
        KWinWindow description;
        FrontmostApplication application;
        // The application's desktop entry; empty when it has none.
        QString location;
        bool own = false;
        // When it last came to the front (0: never since Quilby watches).
        quint64 activatedAt = 0;
    };
    struct OwnWindow
    {
        QPointer<QWindow> window;
        QString key;
        bool pin = false;
        // Asked to take the focus before the script knew of it.
        bool focusWhenShown = false;
        // Whether the script was told of it since it was last shown.
        bool announced = false;
        QString kwinID;
    };

    void onHello(const KWinScriptService::Snapshot& snapshot);
    void onKWinOwnerChanged(const QString& owner);
    void replaceWindows(const KWinScriptService::Snapshot& snapshot);
    Window& update(const KWinWindow& description);
    void remove(const QString& id);
    void identify(Window& window);
    void announceFront();
    void fail(const QString& reason);
    [[nodiscard]] Window* find(const QString& id);
    [[nodiscard]] const Window* active() const;
    // The application's windows, most recently active last.
    [[nodiscard]] std::vector<const Window*> applicationWindows(const QString& bundleID) const;
    void requestEach(const QString& op, const QString& bundleID, bool* any);

    OwnWindow& track(QWindow& window);
    void expect(OwnWindow& own);
    [[nodiscard]] OwnWindow* ownByKey(const QString& key);

    KWinScriptService m_service;
    KWinScript m_script;
    DesktopEntryCatalogue m_catalogue;
    // After KWin comes back, how long the script may take to report again.
    QTimer m_restartTimeout;
    bool m_scriptRunning = false;
    QString m_failure;
    int m_generation = 0;
    std::vector<Window> m_windows;
    QString m_activeID;
    quint64 m_activations = 0;
    // Which application was last reported in front, so that switching between windows of
    // one application, or a moment with nothing in front, reports nothing.
    QString m_frontKey;
    std::vector<OwnWindow> m_ownWindows;
    quint64 m_nextOwnKey = 0;
};
