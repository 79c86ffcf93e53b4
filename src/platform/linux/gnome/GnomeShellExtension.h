#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// Quilby's GNOME Shell extension as Quilby carries it: one body in two formats, built into
// the program, and written out where GNOME Shell looks for extensions. GNOME Shell 45 and
// later load ES modules, 44 and earlier the old `imports` format; one folder holds one.
namespace GnomeShellExtension {

inline constexpr char16_t uuid[] = u"quilby@quilby.app";
// The extension lives in the shell's own connection to the session bus.
inline constexpr char16_t busName[] = u"org.gnome.Shell";
inline constexpr char16_t objectPath[] = u"/app/quilby/ShellExtension";
inline constexpr char16_t interfaceName[] = u"app.quilby.ShellExtension";
// What Subscribe answers when the extension speaks what this Quilby speaks.
inline constexpr quint32 protocolVersion = 1;
// What a user types to install it.
inline constexpr char16_t installCommand[] = u"quilby --install-gnome-extension";

enum class Format { legacy, modules };

[[nodiscard]] QString formatName(Format format);
[[nodiscard]] std::optional<Format> formatFromName(QStringView name);
// The format a shell of this version loads ("43.9", "GNOME Shell 46.2", "47.beta"); none
// when the text names no version.
[[nodiscard]] std::optional<Format> formatFor(QStringView shellVersion);
// The major version in such a text; 0 when there is none.
[[nodiscard]] int majorVersion(QStringView shellVersion);

// The files of one format, as metadata.json names them, and their contents with executable
// (an absolute path) named as the one program the extension serves.
struct File
{
    QString name;
    QByteArray contents;
};
[[nodiscard]] QList<File> files(Format format, const QString& executable);

// Writes the files of one format into folder (the extension's own, named by its uuid),
// replacing what is there. Returns why it could not; empty when it did.
[[nodiscard]] QString write(Format format, const QString& executable, const QString& folder);

// Where this user's extensions are ($XDG_DATA_HOME/gnome-shell/extensions/<uuid>), and every
// folder GNOME Shell would load Quilby's from, the user's first.
[[nodiscard]] QString userFolder();
[[nodiscard]] QStringList installedFolders();
// The executable an installed copy serves; empty when none names one.
[[nodiscard]] QString servedExecutable(const QString& folder);

} // namespace GnomeShellExtension
