#pragma once

#include <optional>

#include <QList>
#include <QSet>
#include <QString>

#include "core/AppIcon.h"
#include "core/InstalledAppOption.h"
#include "platform/linux/AppInfoMonitor.h"
#include "platform/linux/DesktopEntryIndex.h"

// The installed applications of every Linux desktop backend: the desktop entries, read once
// and again after the folders change, and what the platform operations ask of them.
class DesktopEntryCatalogue final
{
public:
    DesktopEntryCatalogue();
    Q_DISABLE_COPY_MOVE(DesktopEntryCatalogue)

    // The entries as last read; the folders are read on first use and after a change.
    [[nodiscard]] const DesktopEntryIndex& index();
    [[nodiscard]] std::optional<QString> location(const QString& bundleID);
    // Reads the folders afresh; matching windows uses the same picture from then on.
    [[nodiscard]] QList<InstalledAppOption> installedApplications();

private:
    AppInfoMonitor m_monitor;
    std::optional<DesktopEntryIndex> m_index;
};
