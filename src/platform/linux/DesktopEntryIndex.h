#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/AppIcon.h"

// The desktop entries of this user's XDG data folders, as GIO reads them (first ID wins;
// hidden entries and entries whose program is missing left out; names localized), and the
// rules that tie a window to its entry. IDs drop the ".desktop" suffix: "org.gnome.Terminal".
class DesktopEntryIndex final
{
public:
    struct Entry
    {
        QString id;
        QString name;
        // The desktop file.
        QString path;
        // False for entries that ask not to be listed (NoDisplay, OnlyShowIn, NotShowIn).
        bool shown = true;
        QString startupWMClass;
        // File names of the entry's Exec program and TryExec.
        QStringList executables;
    };

    // What a window tells about the program behind it; any part may be empty.
    struct WindowIdentity
    {
        QString gtkApplicationID;
        QString kdeDesktopFile;
        QString wmInstance;
        QString wmClass;
        // The path of the process's executable.
        QString executable;
    };

    DesktopEntryIndex() = default;

    // Reads every entry afresh.
    [[nodiscard]] static DesktopEntryIndex load();

    // The entries, by ID.
    [[nodiscard]] const QList<Entry>& entries() const { return m_entries; }
    [[nodiscard]] const Entry* find(const QString& id) const;
    // The entry of the program behind a window: its GTK application ID, its KDE desktop
    // file, its WM_CLASS instance and then class (against StartupWMClass, then the ID in
    // any letter case), and last its executable (against Exec and TryExec).
    [[nodiscard]] const Entry* match(const WindowIdentity& window) const;

    // The icon named by the desktop file at path.
    [[nodiscard]] static AppIcon icon(const QString& path);
    // Starts the application of the desktop file at path as its Exec line says, without a
    // shell. Returns false when the file is no application entry or the start failed.
    static bool launch(const QString& path);

    // Where icon themes live ($XDG_DATA_HOME/icons, ~/.icons, each $XDG_DATA_DIRS/icons),
    // and where icons outside any theme do (/usr/share/pixmaps), for the views' icon loader.
    [[nodiscard]] static QStringList iconThemeSearchPaths();
    [[nodiscard]] static QStringList iconFallbackSearchPaths();

private:
    [[nodiscard]] const Entry* at(const QHash<QString, qsizetype>& map, const QString& key) const;

    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_byId;
    QHash<QString, qsizetype> m_byFoldedId;
    QHash<QString, qsizetype> m_byStartupWMClass;
    QHash<QString, qsizetype> m_byExecutable;
};
