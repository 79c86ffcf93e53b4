#pragma once

#include <QLatin1StringView>
#include <QString>

// Where Quilby's sockets live: a folder only this user can open. Quilby, its command line
// and the browser bridge's host all find it the same way.
namespace RuntimeFolder {

// The longest name of a socket in the folder; the whole path must fit a socket address.
inline constexpr QLatin1StringView longestSocketName{"browser-bridge"};

struct Location
{
    // The folder; set even when it is not usable, so errors can name it.
    QString path;
    // Set when the usual place could not be used and the fallback was taken.
    QString warning;
    // Set when no usable folder was found: nothing can listen there.
    QString error;
};

// $XDG_RUNTIME_DIR/quilby when $XDG_RUNTIME_DIR is a folder of this user that nobody else
// can open and short enough for a socket address. Otherwise fallbackBase/quilby-<uid>,
// created with mode 0700 and checked: a real folder (not a symlink) of this user, mode
// 0700, short enough.
[[nodiscard]] Location locate(const QString& runtimeDirectory, const QString& fallbackBase);
// The folder for this process's environment.
[[nodiscard]] Location locate();

} // namespace RuntimeFolder
