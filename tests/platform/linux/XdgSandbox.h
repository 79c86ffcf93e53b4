#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Points HOME and the XDG folders at a temporary folder, so a test sees only the desktop
// entries it writes. Create it before anything reads those folders: GLib reads them once.
class XdgSandbox final
{
public:
    XdgSandbox();
    Q_DISABLE_COPY_MOVE(XdgSandbox)

    [[nodiscard]] QString path() const { return m_dir.path(); }
    // $XDG_DATA_HOME/applications and the one folder of $XDG_DATA_DIRS/applications.
    [[nodiscard]] QString userApplications() const;
    [[nodiscard]] QString systemApplications() const;
    // Writes a desktop entry (relative to an applications folder) and returns its path.
    QString writeEntry(const QString& applicationsFolder, const QString& relativePath, const QByteArray& contents);

private:
    QTemporaryDir m_dir;
};
