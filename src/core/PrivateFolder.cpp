/*
 * Vets a directory by looking at the path itself and tightening its mode, and clears a directory's
 * contents. ensure() hands back the first failed check as text, while empty() gives no result.
 */
#include "core/PrivateFolder.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace PrivateFolder {

std::optional<QString> ensure(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status
    {};
    // lstat() describes a link rather than its target, without which the symbolic link test below
    // could not succeed.
    if (::lstat(native.constData(), &status) != 0) {
        if (errno != ENOENT)
            return u"%1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        const QString parent = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(parent))
            return u"%1: cannot create the folder"_s.arg(parent);
        // EEXIST is accepted because another process may create the path after the first lstat();
        // the second one then judges whatever is there.
        if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST)
            return u"%1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (::lstat(native.constData(), &status) != 0)
            return u"%1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (S_ISLNK(status.st_mode))
        return u"%1 is a symbolic link"_s.arg(path);
    if (!S_ISDIR(status.st_mode))
        return u"%1 is not a folder"_s.arg(path);
    if (status.st_uid != ::geteuid())
        return u"%1 belongs to another user"_s.arg(path);
    // Mode 0755 leaves 0055 under this mask, so it is narrowed to 0700; a 0700 folder skips the
    // call.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(native.constData(), S_IRWXU) != 0)
        return u"%1 is open to other users and cannot be closed"_s.arg(path);
    return std::nullopt;
}

void empty(const QString& path)
{
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        // isDir() follows links, so a link to a folder needs the second test to be removed as a
        // file.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

} // namespace PrivateFolder
