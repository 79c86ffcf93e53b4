#pragma once

#include <optional>

#include <QDBusConnection>
#include <QPointer>

#include "platform/linux/DesktopRemedy.h"
#include "platform/linux/gnome/GnomeExtensionSetup.h"

class QThread;

// Quilby's GNOME Shell extension as the setup window offers it: missing (an Install button),
// installed but not running yet (log out and in), turned off or made for another Quilby (the
// button installs it again). Installing runs away from the main thread: it waits for the
// shell and the gnome-extensions tool.
class GnomeExtensionRemedy final : public DesktopRemedy
{
    Q_OBJECT

public:
    // executable: the Quilby the extension is to serve (this program).
    GnomeExtensionRemedy(QDBusConnection bus, QString executable, QObject* parent = nullptr);
    ~GnomeExtensionRemedy() override;
    Q_DISABLE_COPY_MOVE(GnomeExtensionRemedy)

    [[nodiscard]] PermissionRowWording wording() const override;
    [[nodiscard]] QString actionLabel() const override;
    void apply() override;

private:
    enum class State { missing, installing, failed, forAnotherQuilby, turnedOff, waitingForLogin };
    [[nodiscard]] State state() const;

    QDBusConnection m_bus;
    QString m_executable;
    QThread* m_installer = nullptr;
    std::optional<GnomeExtensionSetup::Result> m_result;
};
