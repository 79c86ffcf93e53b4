/*
 * Holds what is known about the extension's files: which format suits a shell version, what the
 * files contain, and where they go or are found. files() takes the built-in resources and stamps
 * the served executable into metadata.json, write() puts them on disk, and servedExecutable()
 * reads the stamp back, so a copy made for another program can be recognised. The functions share
 * no changing state.
 */
#include "platform/linux/gnome/GnomeShellExtension.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// The oldest shell whose extension format and window API the extension uses.
constexpr int oldestShell = 42;
// From this major version on formatFor picks modules; 42 to 44 get legacy.
constexpr int firstModuleShell = 45;
// The key of metadata.json that names the one program the extension serves.
constexpr auto executableKey = "quilby-executable"_L1;

QString resourceFolder(GnomeShellExtension::Format format)
{
    return u":/gnome-shell/"_s + GnomeShellExtension::formatName(format) + u'/';
}

// A file that cannot be opened reads as empty, which callers treat like one without content.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

namespace GnomeShellExtension {

// These names are also the resource folders' names, so changing one means moving its files too.
QString formatName(Format format)
{
    return format == Format::modules ? u"modules"_s : u"legacy"_s;
}

std::optional<Format> formatFromName(QStringView name)
{
    for (const Format format : {Format::legacy, Format::modules}) {
        if (name == formatName(format))
            return format;
    }
    return std::nullopt;
}

// Takes the first run of digits, at most four, so toInt cannot overflow. In "GNOME Shell 46.2" the
// run starts at index 12 and ends before the dot, giving 46.
int majorVersion(QStringView shellVersion)
{
    qsizetype start = 0;
    while (start < shellVersion.size() && !shellVersion.at(start).isDigit())
        ++start;
    qsizetype end = start;
    while (end < shellVersion.size() && shellVersion.at(end).isDigit() && end - start < 4)
        ++end;
    return end > start ? shellVersion.sliced(start, end - start).toInt() : 0;
}

std::optional<Format> formatFor(QStringView shellVersion)
{
    const int major = majorVersion(shellVersion);
    // Text without a number gives 0, which lands here as well.
    if (major < oldestShell)
        return std::nullopt;
    return major >= firstModuleShell ? Format::modules : Format::legacy;
}

QList<File> files(Format format, const QString& executable)
{
    const QString folder = resourceFolder(format);
    QJsonObject metadata = QJsonDocument::fromJson(read(folder + u"metadata.json"_s)).object();
    // insert replaces a value already stored under this key, so the file names one executable.
    metadata.insert(executableKey, executable);
    return {File{u"metadata.json"_s, QJsonDocument(metadata).toJson()},
            File{u"extension.js"_s, read(folder + u"extension.js"_s)}};
}

QString write(Format format, const QString& executable, const QString& folder)
{
    if (!QDir().mkpath(folder))
        return u"cannot make the folder %1"_s.arg(folder);
    for (const File& file : files(format, executable)) {
        if (file.contents.isEmpty())
            return u"Quilby was built without its GNOME Shell extension (%1 is missing)"_s.arg(file.name);
        QSaveFile out(folder + u'/' + file.name);
        // The target is replaced only in commit(), so the shell does not find a half-written file.
        // A short write counts as a failure.
        if (!out.open(QIODevice::WriteOnly) || out.write(file.contents) != file.contents.size() || !out.commit())
            return u"cannot write %1: %2"_s.arg(out.fileName(), out.errorString());
        // Read by the shell, whoever installed it.
        QFile::setPermissions(out.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    return {};
}

QString userFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/gnome-shell/extensions/"_s +
           QString::fromUtf16(uuid);
}

QStringList installedFolders()
{
    QStringList folders;
    // Qt lists the user's writable folder first, so the first entry is the copy that takes
    // precedence. A folder that occurs twice in the search path is kept once.
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString folder = data + u"/gnome-shell/extensions/"_s + QString::fromUtf16(uuid);
        if (QFile::exists(folder + u"/metadata.json"_s) && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

// A missing file, broken JSON or an absent key gives an empty string, which GnomeExtensionRemedy
// then finds different from its own path.
QString servedExecutable(const QString& folder)
{
    return QJsonDocument::fromJson(read(folder + u"/metadata.json"_s)).object().value(executableKey).toString();
}

} // namespace GnomeShellExtension
