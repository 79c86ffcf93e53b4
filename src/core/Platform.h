#pragma once

#include <optional>

#include <QObject>
#include <QString>

// What the session core needs from the desktop it runs on. Applications are named by
// bundle identifier (on Linux, the desktop-file ID).
class Platform : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    Q_DISABLE_COPY_MOVE(Platform)

    // Brings the first running application with this identifier to the front, with all
    // its windows. Returns false when none runs.
    virtual bool activateRunningApplication(const QString& bundleID) = 0;
    // Where the application with this identifier is installed, if the desktop knows it.
    [[nodiscard]] virtual std::optional<QString> applicationLocation(const QString& bundleID) = 0;
    // Starts the application installed at location; the outcome is not reported.
    virtual void openApplication(const QString& location) = 0;
    virtual void beep() = 0;
};
