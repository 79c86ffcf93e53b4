/*
 * Builds a folder tree in a temporary directory and points the environment of this process, and of
 * programs it starts later, at it. The two getters give the folders that match XDG_DATA_HOME and
 * XDG_DATA_DIRS, for use as the base of writeEntry().
 */
#include "XdgSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

XdgSandbox::XdgSandbox()
{
    const QString root = m_dir.path();
    for (const QString& folder :
         {u"home"_s, u"home/.local/share/applications"_s, u"system/applications"_s, u"config"_s, u"cache"_s})
        QDir().mkpath(root + u'/' + folder);
    qputenv("HOME", QFile::encodeName(root + u"/home"_s));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + u"/home/.local/share"_s));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(root + u"/system"_s));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + u"/config"_s));
    // Named explicitly because the default, /etc/xdg, would let the machine's own configuration
    // in.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + u"/config"_s));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + u"/cache"_s));
    qunsetenv("XDG_CURRENT_DESKTOP");
}

QString XdgSandbox::userApplications() const
{
    return m_dir.path() + u"/home/.local/share/applications"_s;
}

QString XdgSandbox::systemApplications() const
{
    return m_dir.path() + u"/system/applications"_s;
}

QString XdgSandbox::writeEntry(const QString& applicationsFolder, const QString& relativePath,
                               const QByteArray& contents)
{
    const QString path = applicationsFolder + u'/' + relativePath;
    // The relative path may have folders of its own: "vendor/app.desktop" needs "vendor" first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
    return path;
}
