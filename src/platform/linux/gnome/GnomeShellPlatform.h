#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include <QDBusConnection>
#include <QPointer>

#include "platform/linux/DesktopBackend.h"
#include "platform/linux/DesktopEntryCatalogue.h"
#include "platform/linux/gnome/GnomeExtensionRemedy.h"

class QDBusMessage;
class QDBusServiceWatcher;

// The desktop as GNOME Shell shows it to Quilby's own Shell extension: which window is in
// front, the windows and their titles, activate, minimise and close, and Quilby's own
// windows pinned and activated. Event driven: the extension sends Quilby (and only Quilby)
// a message when the front window, a title or the list of windows changes. Applications
// are named by their desktop entries, found from the shell's own application of the
// window, then its app_id or WM_CLASS.
class GnomeShellPlatform final : public DesktopBackend
{
    Q_OBJECT

public:
    // connection: the session bus GNOME Shell is on.
    explicit GnomeShellPlatform(QDBusConnection connection, QObject* parent = nullptr);
    ~GnomeShellPlatform() override;
    Q_DISABLE_COPY_MOVE(GnomeShellPlatform)

    // Whether GNOME Shell is on this bus, and whether Quilby's extension runs in it.
    [[nodiscard]] static bool shellRuns(const QDBusConnection& connection);
    [[nodiscard]] static bool extensionAnswers(const QDBusConnection& connection);
    // Subscribes to the extension's news, waiting at most timeout for its answer. Returns
    // why that failed, in a sentence for the user; the platform then sees nothing.
    [[nodiscard]] std::optional<QString> start(std::chrono::milliseconds timeout);

    bool activateRunningApplication(const QString& bundleID) override;
    bool hideRunningApplication(const QString& bundleID) override;
    bool quitRunningApplication(const QString& bundleID) override;
    [[nodiscard]] std::optional<QString> applicationLocation(const QString& bundleID) override;
    void openApplication(const QString& location) override;
    [[nodiscard]] QList<InstalledAppOption> installedApplications() override;
    [[nodiscard]] QList<InstalledAppOption> runningApplications() override;
    [[nodiscard]] AppIcon applicationIcon(const QString& location) override;
    [[nodiscard]] QSet<QString> systemComponentBundleIDs() const override { return {}; }
    // The shell has no bell for its clients.
    void beep() override {}
    [[nodiscard]] std::optional<FrontmostApplication> frontmostApplication() override;
    [[nodiscard]] std::optional<QString> focusedWindowTitle() override;
    [[nodiscard]] std::unique_ptr<ScreenReader> openScreenReader() override { return nullptr; }
    [[nodiscard]] bool canReadWindowTitles() override { return m_subscribed; }
    [[nodiscard]] bool canCaptureScreen() override { return false; }
    void openPermissionSettings(PermissionPage) override {}
    // While the extension is off: turns it on again (or installs it).
    void requestWindowTitles() override;
    [[nodiscard]] PermissionWording permissionWording() const override;
    [[nodiscard]] QString name() const override;
    // Why the extension stopped reporting (it was turned off); empty while it reports.
    [[nodiscard]] QString sensingUnavailableReason() const override { return m_failure; }

    // GNOME Shell on Wayland always composites.
    [[nodiscard]] bool isCompositing() override { return true; }
    void setBlurBehind(QWindow&, const QRegion&) override {}
    // The extension keeps the window above the others, on every workspace, where Quilby
    // placed it, each time it is shown.
    void keepOnEveryDesktop(QWindow& window) override;
    // The extension activates the window, as soon as the shell shows it.
    void activate(QWindow& window) override;

    // One window as the extension describes it.
    struct Record
    {
        quint64 id = 0;
        QString shellAppID;
        QString wmClass;
        QString title;
        quint32 pid = 0;
        bool focused = false;
    };

private Q_SLOTS:
    void onWindowChanged(const QDBusMessage& message);
    void onWindowRemoved(const QDBusMessage& message);
    void onFocusChanged(const QDBusMessage& message);
    void onReady();
    void onStopped();

private:
    struct Window
    {
        quint64 id = 0;
        QString shellAppID;
        QString wmClass;
        QString title;
        quint32 pid = 0;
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
        quint32 key = 0;
        bool pinned = false;
    };

    [[nodiscard]] static Window windowOf(const Record& record);
    [[nodiscard]] QDBusMessage method(const QString& name) const;
    void subscribeLater();
    [[nodiscard]] std::optional<QString> takeSubscription(const QDBusMessage& reply);
    // Asks the extension for its list again and takes the windows not known yet; gives those.
    QList<quint64> learnNewWindows();
    Window& update(const Window& description);
    void identify(Window& window);
    void focus(quint64 id);
    void announceFront();
    void removeAll();
    [[nodiscard]] Window* find(quint64 id);
    [[nodiscard]] const Window* front() const;
    // The application's windows, most recently active last.
    [[nodiscard]] std::vector<const Window*> applicationWindows(const QString& bundleID) const;
    // Asks the extension to act on each window of the application; true when it did on one.
    bool actOnApplication(const QString& methodName, const QString& bundleID);
    bool actOnWindows(const QString& methodName, const QList<quint64>& ids);

    // Whether one of Quilby's pinned windows takes the keyboard, as the extension knows it.
    enum class Focus : quint32 {
        // Never (the island).
        never = 0,
        // Not as it appears, only when the user turns to it (the sticky note).
        onRequest = 1,
        // As the shell decides, and when Quilby asks (a panel that asks why).
        asTheShellDecides = 2,
    };
    [[nodiscard]] static Focus focusOf(const QWindow& window);
    OwnWindow& track(QWindow& window);
    void pin(const OwnWindow& own);

    QDBusConnection m_bus;
    QDBusServiceWatcher* m_shellWatcher = nullptr;
    DesktopEntryCatalogue m_catalogue;
    GnomeExtensionRemedy m_remedy;
    bool m_subscribed = false;
    QString m_failure;
    std::vector<Window> m_windows;
    quint64 m_focusedID = 0;
    quint64 m_activations = 0;
    // Which application was last reported in front, so that switching between windows of
    // one application, or a moment with nothing in front, reports nothing.
    QString m_frontKey;
    std::vector<OwnWindow> m_ownWindows;
    quint32 m_nextOwnKey = 0;
};
