/*
 * Builds the temporary folder tree and reads it back: the constructor lays out the fixed folders,
 * writeTool adds scripts that know where to leave notes, and the other methods look at those notes
 * or at what runs left in work/. A folder or script that cannot be created ends the process
 * through qFatal, so tests need no error checks.
 */
#include "FakeToolHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

FakeToolHome::FakeToolHome()
{
    if (!m_root.isValid())
        qFatal("cannot make a temporary folder: %s", qPrintable(m_root.errorString()));
    for (const QString& folder : {u"home"_s, u"opt/homebrew/bin"_s, u"usr/local/bin"_s, u"work"_s, u"record"_s}) {
        if (!QDir().mkpath(path(folder)))
            qFatal("cannot make %s", qPrintable(path(folder)));
    }
}

CLIToolFolders FakeToolHome::folders() const
{
    return {path(u"home"), path(u"opt/homebrew/bin"), path(u"usr/local/bin")};
}

QString FakeToolHome::path(QStringView relative) const
{
    return m_root.path() + u'/' + relative;
}

QString FakeToolHome::writeTool(QStringView relative, const QByteArray& body, QFileDevice::Permissions permissions)
{
    const QString toolPath = path(relative);
    if (!QDir().mkpath(QFileInfo(toolPath).path()))
        qFatal("cannot make the folder of %s", qPrintable(toolPath));
    QFile file(toolPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(toolPath));
    // RECORD is set in the script's own text, so the body can use it whatever environment the tool
    // is started with.
    file.write("#!/bin/sh\nRECORD='" + path(u"record").toUtf8() + "'\n" + body + '\n');
    // Linux refuses to run a file that is still open for writing.
    file.close();
    file.setPermissions(permissions);
    return toolPath;
}

QByteArray FakeToolHome::record(QStringView name) const
{
    QFile file(path(QString(u"record/"_s + name)));
    // A missing record reads like an empty one; hasRecord tells them apart.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool FakeToolHome::hasRecord(QStringView name) const
{
    return QFileInfo::exists(path(QString(u"record/"_s + name)));
}

QStringList FakeToolHome::runFolders() const
{
    return QDir(workRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QStringList FakeToolHome::leftovers() const
{
    QStringList found;
    for (const QString& folder : runFolders()) {
        for (const QString& entry :
             QDir(workRoot() + u'/' + folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            found << folder + u'/' + entry;
    }
    return found;
}
