#pragma once

#include <optional>

#include <QString>

// Where quilby finds what is installed with it. Installed, everything is found relative to
// quilby's own folder, so any prefix works; run from the build tree, nothing is there, and
// each piece is where the build put it.
namespace InstalledFiles {

// relativePath from quilby's own folder, when something is there: quilby is installed.
[[nodiscard]] std::optional<QString> installed(const QString& relativePath);
// relativePath from quilby's own folder, whether or not anything is there.
[[nodiscard]] QString besideQuilby(const QString& relativePath);

// The program the update check starts for each fetch of the feed.
[[nodiscard]] QString updateFetchProgram();

} // namespace InstalledFiles
