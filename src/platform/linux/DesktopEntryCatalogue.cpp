/*
 * Caches the desktop entries read from disk: the first lookup fills the cache, a change signal
 * from the monitor empties it, and listing the installed applications rereads the folders and
 * replaces the cache for later lookups.
 */
#include "platform/linux/DesktopEntryCatalogue.h"

using namespace Qt::StringLiterals;

DesktopEntryCatalogue::DesktopEntryCatalogue()
{
    QObject::connect(&m_monitor, &AppInfoMonitor::changed, &m_monitor, [this] { m_index.reset(); });
}

// The reference lasts only until the next reset or reload; copy what must outlive it.
const DesktopEntryIndex& DesktopEntryCatalogue::index()
{
    if (!m_index)
        m_index = DesktopEntryIndex::load();
    return *m_index;
}

std::optional<QString> DesktopEntryCatalogue::location(const QString& bundleID)
{
    const DesktopEntryIndex::Entry* entry = index().find(bundleID);
    if (!entry)
        return std::nullopt;
    return entry->path;
}

QList<InstalledAppOption> DesktopEntryCatalogue::installedApplications()
{
    m_index = DesktopEntryIndex::load();
    QList<InstalledAppOption> options;
    for (const DesktopEntryIndex::Entry& entry : m_index->entries()) {
        if (entry.shown)
            options.append(InstalledAppOption{entry.id, entry.name, entry.path});
    }
    return options;
}
