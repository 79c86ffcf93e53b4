#pragma once

#include <QHash>
#include <QStringList>

#include "Platform.h"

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
    QSet<QString> systemComponents;
    QSet<QString> companions;

    // Recorded, in call order: "activate:<id>", "hide:<id>", "quit:<id>", "open:<location>", "beep".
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
    [[nodiscard]] QSet<QString> companionBundleIDs() const override { return companions; }
    void beep() override;

    [[nodiscard]] int count(const QString& call) const { return int(calls.count(call)); }

private:
    bool record(const QString& verb, const QString& bundleID);
};
