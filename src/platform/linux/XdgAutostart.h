#pragma once

#include <QString>

#include "core/LoginItem.h"

// Starting Quilby at login the freedesktop.org way: a desktop entry in the user's
// autostart folder, ~/.config/autostart/app.quilby.Quilby.desktop. The entry's presence
// is the setting.
class XdgAutostart final : public LoginItem
{
public:
    // executable: what the entry starts, Quilby's own path.
    XdgAutostart(QString entryPath, QString executable);
    // The entry in $XDG_CONFIG_HOME/autostart, starting this very program.
    XdgAutostart();

    [[nodiscard]] bool isEnabled() const override;
    [[nodiscard]] QString setEnabled(bool enabled) override;
    [[nodiscard]] QString location() const override { return m_entryPath; }

    // The entry's text.
    [[nodiscard]] QByteArray entry() const;
    // A path as one argument of an entry's Exec line: quoted and escaped as desktop
    // entries ask, so a folder with spaces or quotes in its name still works.
    [[nodiscard]] static QString execArgument(const QString& path);

private:
    QString m_entryPath;
    QString m_executable;
};
