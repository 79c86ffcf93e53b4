#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "core/AppIcon.h"
#include "core/FrontmostApplication.h"
#include "core/InstalledAppOption.h"
#include "core/PermissionWording.h"
#include "core/ScreenReader.h"

// What the session core needs from the desktop it runs on: other applications, never
// Quilby's own windows (those are the windowing library's). Applications are named by
// bundle identifier (on Linux, the desktop-file ID); an application's location is where
// it is installed (on Linux, its desktop entry's path).
class Platform : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    Q_DISABLE_COPY_MOVE(Platform)

    // Brings the first running application with this identifier to the front, with all
    // its windows. Returns false when none runs.
    virtual bool activateRunningApplication(const QString& bundleID) = 0;
    // Hides the first running application with this identifier. Returns false when none runs.
    virtual bool hideRunningApplication(const QString& bundleID) = 0;
    // Asks the first running application with this identifier to quit the normal way
    // (never a forced kill). Returns false when none runs.
    virtual bool quitRunningApplication(const QString& bundleID) = 0;
    // Where the application with this identifier is installed, if the desktop knows it.
    [[nodiscard]] virtual std::optional<QString> applicationLocation(const QString& bundleID) = 0;
    // Starts the application installed at location; the outcome is not reported.
    virtual void openApplication(const QString& location) = 0;

    // The installed applications a user may pick, in the desktop's own search order.
    [[nodiscard]] virtual QList<InstalledAppOption> installedApplications() = 0;
    // The ordinary applications running now (no background or accessory processes).
    [[nodiscard]] virtual QList<InstalledAppOption> runningApplications() = 0;
    // The icon of the application installed at location.
    [[nodiscard]] virtual AppIcon applicationIcon(const QString& location) = 0;

    // This desktop's own components (desktop, panels, docks, notifications), whose
    // activation never asks for a reason.
    [[nodiscard]] virtual QSet<QString> systemComponentBundleIDs() const = 0;

    virtual void beep() = 0;

    // Sensing. The application in front now, if any.
    [[nodiscard]] virtual std::optional<FrontmostApplication> frontmostApplication() = 0;
    // The title of the window in front, if the desktop reports one.
    [[nodiscard]] virtual std::optional<QString> focusedWindowTitle() = 0;
    // A reader of windows and their pixels for one capture on a worker thread, or null
    // when this desktop cannot be read.
    [[nodiscard]] virtual std::unique_ptr<ScreenReader> openScreenReader() = 0;

    // Permissions, read afresh on every call: whether window titles can be read, and
    // whether the screen may be captured.
    [[nodiscard]] virtual bool canReadWindowTitles() = 0;
    [[nodiscard]] virtual bool canCaptureScreen() = 0;
    enum class PermissionPage { windowTitles, screenCapture, automation };
    // Asks for what reading window titles needs, where Quilby itself can provide it (on
    // GNOME: installs Quilby's Shell extension); the outcome comes as permissionsChanged.
    virtual void requestWindowTitles() {}
    // Opens the desktop's settings page where the user grants this permission, where the
    // desktop has one.
    virtual void openPermissionSettings(PermissionPage page) = 0;
    // How this desktop names those permissions, for the setup window.
    [[nodiscard]] virtual PermissionWording permissionWording() const { return PermissionWording::linuxDesktop(); }

    // The backend's short name, as `quilby status` reports it: "x11", "wlroots", ... or
    // "none" where Quilby cannot see other applications at all.
    [[nodiscard]] virtual QString name() const = 0;
    // Empty where this desktop lets Quilby see which application is in front; otherwise
    // why not, in a sentence for the user that names the desktop.
    [[nodiscard]] virtual QString sensingUnavailableReason() const { return {}; }

Q_SIGNALS:
    // Another application came to the front. Emitted once per change, never for the
    // moments in between when nothing is in front.
    void applicationActivated(const FrontmostApplication& application);
    // The last window of the application with this identifier closed, or it quit.
    void applicationTerminated(const QString& bundleID);
    // What the desktop grants, or how it words it, changed (read them again).
    void permissionsChanged();
};
