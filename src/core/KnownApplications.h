#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Applications Quilby knows by identifier on every desktop it runs on: the macOS bundle
// identifiers the product started with, and their Linux counterparts by desktop-file ID
// (and by window class where no desktop entry is installed).
namespace KnownApplications {

// The desktop's own parts, which never ask for a reason when they come to the front:
// the file manager, launchers, settings, password prompts of the system, panels and
// docks, on GNOME, KDE Plasma, Xfce, Cinnamon and MATE.
[[nodiscard]] const QSet<QString>& systemComponents();

// A terminal or editor that an AI coding tool runs in, with the name the user knows it by.
struct Companion
{
    QString id;
    QString name;
};
// Those that may come along with an AI coding tool, in the order they are named to the
// user. Several identifiers may share a name.
[[nodiscard]] const QList<Companion>& companions();
[[nodiscard]] QSet<QString> companionIDs();
// The names of the companions of the desktop Quilby runs on, each once, in the order above:
// what the setup window tells the user the switch admits.
[[nodiscard]] QStringList companionNamesHere();

} // namespace KnownApplications
