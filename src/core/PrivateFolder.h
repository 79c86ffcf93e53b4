#pragma once

#include <optional>

#include <QString>

// A folder that only this user can enter: sockets, the AI tools' working folders and
// other things that hold the user's words or accept connections live in one.
namespace PrivateFolder {

// Creates the folder (and missing parents) if needed and checks that it is a real folder,
// not a symbolic link, owned by this user, and closed to everyone else (mode 0700; a
// folder of ours with looser rights is closed first). Returns why not, or nothing when
// the folder is fit for use.
[[nodiscard]] std::optional<QString> ensure(const QString& path);

// Removes everything inside the folder, keeping the folder itself. Symbolic links are
// removed, never followed.
void empty(const QString& path);

} // namespace PrivateFolder
