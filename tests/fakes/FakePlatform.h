#pragma once

#include <atomic>
#include <memory>

#include <QHash>
#include <QStringList>
#include <QThread>

#include "core/Platform.h"

// Records what the core asks of the desktop and answers from what the test set up.
class FakePlatform final : public Platform
{
    Q_OBJECT

public:
    using Platform::Platform;

    // Set up by the test.
    QStringList runningBundleIDs;
    QHash<QString, QString> locations; // bundle identifier -> location
    QList<InstalledAppOption> installed;
    QList<InstalledAppOption> running;
    QHash<QString, AppIcon> icons; // location -> icon
    // Counted by the fake: how often an icon was looked up.
    int iconReads = 0;
    QSet<QString> systemComponents;
    std::optional<FrontmostApplication> frontmost;
    std::optional<QString> windowTitle;
    bool windowTitlesReadable = true;
    bool screenCaptureAllowed = true;
    // Non-empty: the desktop cannot show Quilby which application is in front, and why.
    QString sensingUnavailable;
    // What each screen reader opened by openScreenReader() sees; null readers when unset.
    std::optional<QList<ScreenReader::Window>> screenWindows;
    QHash<quint64, ScreenReader::Pixels> screenPixels;
    // The thread the last screen reader listed the windows on.
    std::shared_ptr<std::atomic<QThread*>> screenReadThread = std::make_shared<std::atomic<QThread*>>(nullptr);

    // Recorded, in call order: "activate:<id>", "hide:<id>", "quit:<id>", "open:<location>", "beep",
    // "settings:<page number>".
    QStringList calls;

    bool activateRunningApplication(const QString& bundleID) override;
    bool hideRunningApplication(const QString& bundleID) override;
    bool quitRunningApplication(const QString& bundleID) override;
    [[nodiscard]] std::optional<QString> applicationLocation(const QString& bundleID) override;
    void openApplication(const QString& location) override;
    [[nodiscard]] QList<InstalledAppOption> installedApplications() override { return installed; }
    [[nodiscard]] QList<InstalledAppOption> runningApplications() override { return running; }
    [[nodiscard]] AppIcon applicationIcon(const QString& location) override;
    [[nodiscard]] QSet<QString> systemComponentBundleIDs() const override { return systemComponents; }
    void beep() override;
    [[nodiscard]] std::optional<FrontmostApplication> frontmostApplication() override { return frontmost; }
    [[nodiscard]] std::optional<QString> focusedWindowTitle() override { return windowTitle; }
    [[nodiscard]] std::unique_ptr<ScreenReader> openScreenReader() override;
    [[nodiscard]] bool canReadWindowTitles() override { return windowTitlesReadable; }
    [[nodiscard]] bool canCaptureScreen() override { return screenCaptureAllowed; }
    void openPermissionSettings(PermissionPage page) override;
    [[nodiscard]] QString name() const override { return QStringLiteral("fake"); }
    [[nodiscard]] QString sensingUnavailableReason() const override { return sensingUnavailable; }

    // Brings an application to the front as the desktop would, and announces it.
    void bringToFront(const FrontmostApplication& application);

    [[nodiscard]] int count(const QString& call) const { return int(calls.count(call)); }

private:
    bool record(const QString& verb, const QString& bundleID);
};
