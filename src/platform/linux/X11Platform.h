#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>

#include "platform/linux/DesktopBackend.h"
#include "platform/linux/DesktopEntryCatalogue.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11Windows.h"

// The desktop as an X11 window manager that speaks EWMH shows it, with applications named
// by their desktop entries.
class X11Platform final : public DesktopBackend
{
    Q_OBJECT

public:
    // Connects to the display (an empty name means $DISPLAY); see isConnected().
    explicit X11Platform(QByteArray displayName = {}, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(X11Platform)

    // False when the display could not be reached, at creation or since.
    [[nodiscard]] bool isConnected() const { return m_connection.isOpen(); }

    bool activateRunningApplication(const QString& bundleID) override;
    bool hideRunningApplication(const QString& bundleID) override;
    bool quitRunningApplication(const QString& bundleID) override;
    [[nodiscard]] std::optional<QString> applicationLocation(const QString& bundleID) override;
    void openApplication(const QString& location) override;
    [[nodiscard]] QList<InstalledAppOption> installedApplications() override;
    [[nodiscard]] QList<InstalledAppOption> runningApplications() override;
    [[nodiscard]] AppIcon applicationIcon(const QString& location) override;
    [[nodiscard]] QSet<QString> systemComponentBundleIDs() const override;
    void beep() override;
    [[nodiscard]] std::optional<FrontmostApplication> frontmostApplication() override;
    [[nodiscard]] std::optional<QString> focusedWindowTitle() override;
    [[nodiscard]] std::unique_ptr<ScreenReader> openScreenReader() override;
    [[nodiscard]] bool canReadWindowTitles() override;
    [[nodiscard]] bool canCaptureScreen() override;
    void openPermissionSettings(PermissionPage page) override;
    [[nodiscard]] QString name() const override;

    [[nodiscard]] bool isCompositing() override;
    void setBlurBehind(QWindow& window, const QRegion& region) override;
    void keepOnEveryDesktop(QWindow& window) override;
    void activate(QWindow& window) override;
    // The same, by native window identifier (0: none).
    void keepWindowOnEveryDesktop(quintptr windowID);
    void setWindowBlurRegion(quintptr windowID, const QList<QRect>& region);
    void activateOwnWindow(quintptr windowID);

private:
    // Follows what the window manager keeps: the active window and the window list where
    // it keeps them, the input focus and the window tree where it does not.
    void followWindowManager();
    void onRootPropertyChanged(quint32 atom);
    void reportFrontSoon();
    void reportFront();
    void refreshRunningSoon();
    // Notices applications whose last window is gone.
    void refreshRunning();
    // Brings windows forward without a window manager's help.
    void activateDirectly(const QList<X11Windows::Window>& windows);
    // The windows of the first running application with this identifier: the windows with
    // its identifier and the process of the first of them, oldest first.
    [[nodiscard]] QList<X11Windows::Window> applicationWindows(const QString& bundleID);

    X11Connection m_connection;
    X11Windows m_windows;
    DesktopEntryCatalogue m_catalogue;
    // Which application was last reported in front, so that switching between windows of
    // one application, or the moment of no active window in between, reports nothing.
    QString m_frontKey;
    // The window manager sets no _NET_ACTIVE_WINDOW / keeps no _NET_CLIENT_LIST.
    bool m_followsFocus = false;
    bool m_walksTree = false;
    bool m_frontReportPosted = false;
    bool m_runningRefreshPosted = false;
    // The application of each window seen running.
    QHash<xcb_window_t, QString> m_running;
};
