#pragma once

#include <memory>

#include "platform/linux/DesktopBackend.h"
#include "platform/linux/DesktopRemedy.h"

// The desktop when there is none we can talk to (no display, or a Wayland compositor that
// shows ordinary clients no other windows): it knows no application, does nothing and
// never fails, and says why wherever the user looks.
class NullPlatform final : public DesktopBackend
{
    Q_OBJECT

public:
    // reason: why Quilby cannot see other applications here, naming the desktop. remedy,
    // where there is one: what the setup window offers to do about it.
    explicit NullPlatform(QString reason = {}, std::unique_ptr<DesktopRemedy> remedy = nullptr,
                          QObject* parent = nullptr);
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
    void beep() override {}
    [[nodiscard]] std::optional<FrontmostApplication> frontmostApplication() override { return std::nullopt; }
    [[nodiscard]] std::optional<QString> focusedWindowTitle() override { return std::nullopt; }
    [[nodiscard]] std::unique_ptr<ScreenReader> openScreenReader() override { return nullptr; }
    [[nodiscard]] bool canReadWindowTitles() override { return false; }
    [[nodiscard]] bool canCaptureScreen() override { return false; }
    void openPermissionSettings(PermissionPage) override {}
    void requestWindowTitles() override;
    [[nodiscard]] PermissionWording permissionWording() const override;
    [[nodiscard]] QString name() const override;
    [[nodiscard]] QString sensingUnavailableReason() const override { return m_reason; }

    [[nodiscard]] bool isCompositing() override { return false; }
    void setBlurBehind(QWindow&, const QRegion&) override {}
    void keepOnEveryDesktop(QWindow&) override {}
    void activate(QWindow&) override {}

private:
    QString m_reason;
    std::unique_ptr<DesktopRemedy> m_remedy;
};
