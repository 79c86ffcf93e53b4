#pragma once

#include "Platform.h"

// The desktop when there is none we can talk to (no display, or a session type we do not
// know): it knows no application, does nothing and never fails.
class NullPlatform final : public Platform
{
    Q_OBJECT

public:
    using Platform::Platform;
    Q_DISABLE_COPY_MOVE(NullPlatform)

    bool activateRunningApplication(const QString&) override { return false; }
    bool hideRunningApplication(const QString&) override { return false; }
    bool quitRunningApplication(const QString&) override { return false; }
    [[nodiscard]] std::optional<QString> applicationLocation(const QString&) override { return std::nullopt; }
    void openApplication(const QString&) override {}
    [[nodiscard]] QList<InstalledAppOption> installedApplications() override { return {}; }
    [[nodiscard]] QList<InstalledAppOption> runningApplications() override { return {}; }
    [[nodiscard]] AppIcon applicationIcon(const QString&) override { return {}; }
    [[nodiscard]] QSet<QString> systemComponentBundleIDs() const override { return {}; }
    [[nodiscard]] QSet<QString> companionBundleIDs() const override { return {}; }
    void beep() override {}
    [[nodiscard]] std::optional<FrontmostApplication> frontmostApplication() override { return std::nullopt; }
    [[nodiscard]] std::optional<QString> focusedWindowTitle() override { return std::nullopt; }
    [[nodiscard]] std::unique_ptr<ScreenReader> openScreenReader() override { return nullptr; }
    [[nodiscard]] bool canReadWindowTitles() override { return false; }
    [[nodiscard]] bool canCaptureScreen() override { return false; }
    void openPermissionSettings(PermissionPage) override {}
    [[nodiscard]] bool isCompositing() override { return false; }
    void keepWindowOnEveryDesktop(quintptr) override {}
    void activateOwnWindow(quintptr) override {}
    void setWindowBlurRegion(quintptr, const QList<QRect>&) override {}
};
