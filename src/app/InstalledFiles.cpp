#include "app/InstalledFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

std::optional<QString> InstalledFiles::installed(const QString& relativePath)
{
    QString path = besideQuilby(relativePath);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

QString InstalledFiles::besideQuilby(const QString& relativePath)
{
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(relativePath));
}

QString InstalledFiles::updateFetchProgram()
{
    return installed(QStringLiteral(QUILBY_INSTALLED_UPDATE_FETCH)).value_or(QStringLiteral(QUILBY_BUILD_UPDATE_FETCH));
}
