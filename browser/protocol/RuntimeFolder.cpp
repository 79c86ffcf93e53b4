/*
 * Picks the socket folder in two stages: the runtime directory is only inspected, and if a check
 * fails, the fallback is created or verified instead. Both helpers answer with a problem text,
 * empty meaning usable, which locate() turns into a warning or an error. The quilby folder under
 * the runtime directory is only named here, not created.
 */
#include "RuntimeFolder.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

bool fitsSocketAddress(const QString& folder)
{
    // Measured in encoded bytes, not characters, since that is what the address holds.
    const QByteArray longest = QFile::encodeName(folder + u'/' + RuntimeFolder::longestSocketName);
    // Strictly less, to leave room for the terminating null: a 108-byte sun_path takes 107 bytes,
    // and "/browser-bridge" uses 15 of them, leaving 92 for the folder.
    return longest.size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why the user's runtime folder cannot hold Quilby's sockets, or nothing when it can.
QString unusableRuntimeDirectory(const QString& directory)
{
    if (directory.isEmpty())
        return u"XDG_RUNTIME_DIR is not set"_s;
    if (!directory.startsWith(u'/'))
        return u"XDG_RUNTIME_DIR (%1) is not an absolute path"_s.arg(directory);
    // stat follows links, so owner and mode are those of the directory a link leads to.
    struct stat info = {};
    if (::stat(QFile::encodeName(directory).constData(), &info) != 0)
        return u"XDG_RUNTIME_DIR (%1) cannot be read: %2"_s.arg(directory, systemError(errno));
    // Any permission bit for group or others refuses the folder: 0750 leaves 050 under the mask,
    // 0700 leaves 0.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return u"XDG_RUNTIME_DIR (%1) is not a private folder of this user"_s.arg(directory);
    if (!fitsSocketAddress(directory + u"/quilby"_s))
        return u"XDG_RUNTIME_DIR (%1) is too long a path for a socket address"_s.arg(directory);
    return {};
}

// Creates the fallback folder, or checks the one already there. An empty answer is a yes.
QString prepareFallback(const QString& folder)
{
    if (!fitsSocketAddress(folder))
        return u"%1 is too long a path for a socket address"_s.arg(folder);
    const QByteArray native = QFile::encodeName(folder);
    // A name that already exists is no failure yet; the checks below decide whether it can be
    // used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return u"%1 cannot be created: %2"_s.arg(folder, systemError(errno));
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0)
        return u"%1 cannot be read: %2"_s.arg(folder, systemError(errno));
    // Anyone can create a name in a shared folder first: only a real folder that this
    // user owns is taken, never a link to somewhere else.
    if (S_ISLNK(info.st_mode))
        return u"%1 is a symbolic link, not a folder"_s.arg(folder);
    if (!S_ISDIR(info.st_mode))
        return u"%1 is not a folder"_s.arg(folder);
    if (info.st_uid != ::geteuid())
        return u"%1 belongs to another user"_s.arg(folder);
    // Must come after the link and owner checks, because chmod follows links. A folder left at
    // 0755 is tightened to 0700 here.
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return u"%1 cannot be made private: %2"_s.arg(folder, systemError(errno));
    return {};
}

} // namespace

RuntimeFolder::Location RuntimeFolder::locate(const QString& runtimeDirectory, const QString& fallbackBase)
{
    const QString problem = unusableRuntimeDirectory(runtimeDirectory);
    if (problem.isEmpty())
        return {runtimeDirectory + u"/quilby"_s, {}, {}};

    Location location;
    // The user ID keeps users apart in a shared base: user 1000 gets /tmp/quilby-1000 by default.
    location.path = fallbackBase + u"/quilby-"_s + QString::number(::geteuid());
    const QString fallbackProblem = prepareFallback(location.path);
    if (fallbackProblem.isEmpty())
        location.warning = problem + u"; using "_s + location.path;
    else
        location.error = problem + u", and the fallback "_s + fallbackProblem;
    return location;
}

RuntimeFolder::Location RuntimeFolder::locate()
{
    return locate(qEnvironmentVariable("XDG_RUNTIME_DIR"), u"/tmp"_s);
}
