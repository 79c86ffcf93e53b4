#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QSet>

#include "platform/linux/DesktopBackend.h"
#include "platform/linux/DesktopEntryCatalogue.h"

class LayerSurfaces;
class WaylandConnection;
struct wl_seat;
struct zwlr_foreign_toplevel_handle_v1;
struct zwlr_foreign_toplevel_manager_v1;

// The desktop as a wlroots compositor (sway, Hyprland, niri, labwc, Wayfire) shows it
// through its list of toplevel windows, on a connection of our own: which window is in
// front, their titles and applications, and activate, minimise and close. Applications are
// named by their desktop entries, found from the window's app_id.
class WlrootsPlatform final : public DesktopBackend
{
    Q_OBJECT

public:
    // Takes a connection whose compositor offers the toplevel list (see offeredBy()).
    explicit WlrootsPlatform(std::unique_ptr<WaylandConnection> connection, QObject* parent = nullptr);
    ~WlrootsPlatform() override;
    Q_DISABLE_COPY_MOVE(WlrootsPlatform)

    [[nodiscard]] static bool offeredBy(const WaylandConnection& connection);
    [[nodiscard]] WaylandConnection& connection() const { return *m_connection; }

    bool activateRunningApplication(const QString& bundleID) override;
    // Asks the compositor to minimise every window of the application; false when none
    // runs or when the compositor ignores the request (sway and Hyprland do).
    bool hideRunningApplication(const QString& bundleID) override;
    bool quitRunningApplication(const QString& bundleID) override;
    [[nodiscard]] std::optional<QString> applicationLocation(const QString& bundleID) override;
    void openApplication(const QString& location) override;
    [[nodiscard]] QList<InstalledAppOption> installedApplications() override;
    [[nodiscard]] QList<InstalledAppOption> runningApplications() override;
    [[nodiscard]] AppIcon applicationIcon(const QString& location) override;
    [[nodiscard]] QSet<QString> systemComponentBundleIDs() const override { return {}; }
    // The compositor has no bell for its clients.
    void beep() override {}
    [[nodiscard]] std::optional<FrontmostApplication> frontmostApplication() override;
    [[nodiscard]] std::optional<QString> focusedWindowTitle() override;
    [[nodiscard]] std::unique_ptr<ScreenReader> openScreenReader() override { return nullptr; }
    [[nodiscard]] bool canReadWindowTitles() override;
    [[nodiscard]] bool canCaptureScreen() override { return false; }
    void openPermissionSettings(PermissionPage) override {}
    [[nodiscard]] PermissionWording permissionWording() const override;
    [[nodiscard]] QString name() const override;

    // Every Wayland compositor blends translucent windows.
    [[nodiscard]] bool isCompositing() override { return true; }
    void setBlurBehind(QWindow&, const QRegion&) override {}
    // A Wayland client cannot place its windows on workspaces; the panels that must be
    // everywhere are drawn on the compositor's own layers instead.
    void keepOnEveryDesktop(QWindow&) override {}
    // Activates our own toplevel with this title through its handle.
    void activate(QWindow& window) override;
    // On a layer surface of our own connection, where the compositor offers layers.
    bool hostFloatingWindow(QWidget& window, FloatingWindow kind) override;
    [[nodiscard]] LayerSurfaces& layerSurfaces() const { return *m_layerSurfaces; }

private:
    struct Toplevel;
    static void onToplevel(void* data, zwlr_foreign_toplevel_manager_v1* manager,
                           zwlr_foreign_toplevel_handle_v1* handle);
    static void onFinished(void* data, zwlr_foreign_toplevel_manager_v1* manager);
    void onDone(Toplevel& toplevel);
    void onClosed(Toplevel& toplevel);
    // Tells what the last events changed: the application in front, and the applications
    // whose last window closed.
    void announceChanges();
    void announceFront();
    void announceTerminations();
    // The windows of the application with this identifier, most recently active last.
    [[nodiscard]] std::vector<Toplevel*> applicationWindows(const QString& bundleID) const;
    [[nodiscard]] Toplevel* front() const;

    std::unique_ptr<WaylandConnection> m_connection;
    DesktopEntryCatalogue m_catalogue;
    std::unique_ptr<LayerSurfaces> m_layerSurfaces;
    zwlr_foreign_toplevel_manager_v1* m_manager = nullptr;
    wl_seat* m_seat = nullptr;
    std::vector<std::unique_ptr<Toplevel>> m_toplevels;
    quint64 m_activations = 0;
    // The windows that came to the front since the last announcement, in order: a switch
    // away and straight back between two reads still happened.
    std::vector<Toplevel*> m_cameForward;
    // Which application was last reported in front, so that switching between windows of
    // one application, or a moment with nothing in front, reports nothing.
    QString m_frontKey;
    // The applications that had windows when last announced.
    QSet<QString> m_running;
};
