/*
 * Turns GIO's list of installed applications into plain Qt records and finds the one a window
 * belongs to. load() copies the usable entries, sorts them by ID and then fills four hash maps
 * with positions in the sorted list; find() and match() only read those maps. icon() and launch()
 * need no loaded index: they open the desktop file at the given path anew.
 */
#include "platform/linux/DesktopEntryIndex.h"

#include <algorithm>
#include <memory>

#include <gio/gdesktopappinfo.h>

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

struct GObjectDeleter
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template<typename T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

struct GFreeDeleter
{
    void operator()(gpointer memory) const { g_free(memory); }
};
using GString = std::unique_ptr<char, GFreeDeleter>;

const QString desktopSuffix = u".desktop"_s;

// Entry IDs and the names windows give are both cut this way, so "org.gnome.Terminal.desktop" and
// "org.gnome.Terminal" meet as the same key.
QString withoutDesktopSuffix(QString id)
{
    if (id.endsWith(desktopSuffix))
        id.chop(desktopSuffix.size());
    return id;
}

QString text(const char* utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

QString entryString(GDesktopAppInfo* info, const char* key)
{
    // The temporary owner frees GLib's copy at the end of this statement, after text() has
    // converted it.
    return text(GString(g_desktop_app_info_get_string(info, key)).get());
}

// Earlier entries win: a key that is taken keeps its entry.
void insertFirst(QHash<QString, qsizetype>& map, const QString& key, qsizetype index)
{
    if (!key.isEmpty() && !map.contains(key))
        map.insert(key, index);
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

DesktopEntryIndex::Entry entryOf(GDesktopAppInfo* info)
{
    GAppInfo* app = G_APP_INFO(info);
    DesktopEntryIndex::Entry entry;
    entry.id = withoutDesktopSuffix(text(g_app_info_get_id(app)));
    entry.name = text(g_app_info_get_name(app));
    entry.path = text(g_desktop_app_info_get_filename(info));
    entry.shown = g_app_info_should_show(app);
    entry.startupWMClass = text(g_desktop_app_info_get_startup_wm_class(info));
    // Paths are reduced to file names: an Exec program of "/usr/bin/foo" and a TryExec of "foo"
    // give one "foo". A missing key gives an empty name, which is skipped.
    for (const QString& program : {text(g_app_info_get_executable(app)), entryString(info, "TryExec")}) {
        const QString name = fileName(program);
        if (!name.isEmpty() && !entry.executables.contains(name))
            entry.executables.append(name);
    }
    return entry;
}

} // namespace

DesktopEntryIndex DesktopEntryIndex::load()
{
    DesktopEntryIndex index;
    GList* all = g_app_info_get_all();
    for (GList* item = all; item; item = item->next) {
        if (!G_IS_DESKTOP_APP_INFO(item->data))
            continue;
        Entry entry = entryOf(G_DESKTOP_APP_INFO(item->data));
        if (!entry.id.isEmpty() && !entry.path.isEmpty())
            index.m_entries.append(std::move(entry));
    }
    // Frees the list and drops its reference on each application; the entries hold their own
    // copies of the text.
    g_list_free_full(all, g_object_unref);

    // A fixed order makes every "first entry that matches" below the same on each load.
    std::sort(index.m_entries.begin(), index.m_entries.end(),
              [](const Entry& a, const Entry& b) { return a.id < b.id; });
    // Must run after the sort, since the maps store positions. Positions, unlike pointers, also
    // stay right when the whole index is copied or moved.
    for (qsizetype i = 0; i < index.m_entries.size(); ++i) {
        const Entry& entry = index.m_entries.at(i);
        insertFirst(index.m_byId, entry.id, i);
        insertFirst(index.m_byFoldedId, entry.id.toCaseFolded(), i);
        insertFirst(index.m_byStartupWMClass, entry.startupWMClass, i);
        for (const QString& executable : entry.executables)
            insertFirst(index.m_byExecutable, executable, i);
    }
    return index;
}

// An empty key means the window or entry did not give that value, so it matches nothing. The
// pointer leads into m_entries and is good only while this index lives unchanged.
const DesktopEntryIndex::Entry* DesktopEntryIndex::at(const QHash<QString, qsizetype>& map, const QString& key) const
{
    if (key.isEmpty())
        return nullptr;
    const auto it = map.constFind(key);
    return it == map.cend() ? nullptr : &m_entries.at(*it);
}

const DesktopEntryIndex::Entry* DesktopEntryIndex::find(const QString& id) const
{
    return at(m_byId, id);
}

const DesktopEntryIndex::Entry* DesktopEntryIndex::match(const WindowIdentity& window) const
{
    if (const Entry* entry = find(withoutDesktopSuffix(window.gtkApplicationID)))
        return entry;
    // Some programs put a path here rather than an ID.
    if (const Entry* entry = find(withoutDesktopSuffix(fileName(window.kdeDesktopFile))))
        return entry;
    // Both maps are tried for the instance before the class gets its turn. With instance
    // "Navigator", class "Firefox" and only an entry "firefox" without StartupWMClass, the
    // instance finds nothing and the class matches by folded ID.
    for (const QString& wmClass : {window.wmInstance, window.wmClass}) {
        if (const Entry* entry = at(m_byStartupWMClass, wmClass))
            return entry;
        if (const Entry* entry = at(m_byFoldedId, wmClass.toCaseFolded()))
            return entry;
    }
    QString executable = fileName(window.executable);
    // The kernel marks the executable of a process whose file was replaced by an update.
    executable.remove(u" (deleted)"_s);
    return at(m_byExecutable, executable);
}

AppIcon DesktopEntryIndex::icon(const QString& path)
{
    const GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(path.toLocal8Bit().constData()));
    if (!info)
        return {};
    QString icon = entryString(info.get(), "Icon").trimmed();
    if (icon.isEmpty())
        return {};
    if (QDir::isAbsolutePath(icon))
        return QFileInfo::exists(icon) ? AppIcon{AppIcon::Kind::filePath, icon} : AppIcon{};
    // Theme names carry no extension, but some entries name the file anyway.
    for (const QString& extension : {u".png"_s, u".svg"_s, u".xpm"_s}) {
        // Cuts one known ending at most: "gimp.png" becomes "gimp", while "org.gnome.Terminal"
        // keeps its last part.
        if (icon.endsWith(extension)) {
            icon.chop(extension.size());
            break;
        }
    }
    return AppIcon{AppIcon::Kind::themeName, icon};
}

bool DesktopEntryIndex::launch(const QString& path)
{
    const GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(path.toLocal8Bit().constData()));
    if (!info)
        return false;
    // GIO fills this in only when the start fails, and the caller must then free it.
    GError* error = nullptr;
    const bool launched = g_app_info_launch(G_APP_INFO(info.get()), nullptr, nullptr, &error);
    if (error)
        g_error_free(error);
    return launched;
}

QStringList DesktopEntryIndex::iconThemeSearchPaths()
{
    QStringList paths{QString::fromLocal8Bit(g_get_user_data_dir()) + u"/icons"_s, QDir::homePath() + u"/.icons"_s};
    // GLib ends this array with a null pointer.
    for (const char* const* dir = g_get_system_data_dirs(); *dir; ++dir)
        paths.append(QString::fromLocal8Bit(*dir) + u"/icons"_s);
    return paths;
}

QStringList DesktopEntryIndex::iconFallbackSearchPaths()
{
    return {u"/usr/share/pixmaps"_s};
}
