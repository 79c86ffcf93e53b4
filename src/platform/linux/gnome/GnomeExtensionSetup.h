#pragma once

#include <QDBusConnection>
#include <QString>

// Installing Quilby's GNOME Shell extension for the user, and what GNOME's settings say of
// it. A shell on Wayland reads its extension folders only at login, so an extension
// installed now runs after the user logs out and back in; until then it is turned on in
// GNOME's settings so that it starts with the next login.
namespace GnomeExtensionSetup {

// Whether GNOME's settings run the extension: listed as enabled, not as disabled, and
// user extensions not turned off as a whole. False where GNOME's settings are missing.
[[nodiscard]] bool enabledInSettings();

// The version of the running shell (from the shell itself), else of the installed one
// (gnome-shell --version); empty when there is neither.
[[nodiscard]] QString shellVersion(const QDBusConnection& bus);

struct Result
{
    // The files are in place.
    bool installed = false;
    // The running shell runs it now.
    bool active = false;
    // What to tell the user: where it went, whether it runs, what to do next; or why not.
    QString message;
};

// Writes the format the shell loads into the user's extension folder, naming executable
// (an absolute path) as the one program it serves, and turns it on: through the
// gnome-extensions tool where the running shell knows it, else in GNOME's settings.
[[nodiscard]] Result installForUser(const QDBusConnection& bus, const QString& executable);

} // namespace GnomeExtensionSetup
