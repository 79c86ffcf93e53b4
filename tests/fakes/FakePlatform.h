#pragma once

#include "Platform.h"

#include <QHash>
#include <QStringList>

// Records what the core asks of the desktop and answers from what the test set up.
class FakePlatform final : public Platform
{
    Q_OBJECT

public:
    using Platform::Platform;

    // Set up by the test.
    QStringList runningBundleIDs;
    QHash<QString, QString> locations; // bundle identifier -> location

    // Recorded, in call order: "activate:<id>", "open:<location>", "beep".
    QStringList calls;

    bool activateRunningApplication(const QString& bundleID) override;
    [[nodiscard]] std::optional<QString> applicationLocation(const QString& bundleID) override;
    void openApplication(const QString& location) override;
    void beep() override;

    [[nodiscard]] int count(const QString& call) const { return int(calls.count(call)); }
};
