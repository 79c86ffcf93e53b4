/*
 * Turns starting at login on and off by creating or deleting one desktop entry file. No flag is
 * kept in memory: isEnabled looks at the disk, so a file the user deletes by hand reads as off.
 * Turning it on writes the text that entry() builds around the executable's path, after
 * execArgument has quoted it. Errors come back as text to show, and an empty string means success.
 */
#include "platform/linux/XdgAutostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "core/ProductInfo.h"

using namespace Qt::StringLiterals;

XdgAutostart::XdgAutostart(QString entryPath, QString executable)
    : m_entryPath(std::move(entryPath)), m_executable(std::move(executable))
{}

XdgAutostart::XdgAutostart()
    : XdgAutostart(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart/"_s +
                       ProductInfo::bundleID + u".desktop"_s,
                   QCoreApplication::applicationFilePath())
{}

bool XdgAutostart::isEnabled() const
{
    return QFileInfo(m_entryPath).isFile();
}

QString XdgAutostart::execArgument(const QString& path)
{
    // Inside double quotes, the characters the Exec line reserves are escaped with a
    // backslash; a percent sign is doubled, since it would start a field code.
    QString quoted;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%';
    }
    // Then the whole value is a string of the entry, where a backslash is escaped again.
    quoted.replace(u"\\"_s, u"\\\\"_s);
    // The outer quotes go on last, so neither pass escapes them. For example /opt/a$b becomes
    // /opt/a\$b in the loop and /opt/a\\$b after the replace, and is then quoted.
    return u'"' + quoted + u'"';
}

QByteArray XdgAutostart::entry() const
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quilby\n"
           "Comment=A desktop focus companion\n"
           "Exec=" +
           execArgument(m_executable).toUtf8() +
           "\n"
           "Icon=" +
           ProductInfo::bundleID.toUtf8() +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

QString XdgAutostart::setEnabled(bool enabled)
{
    if (!enabled) {
        // Turning off what is already off counts as success; remove() would report an error for a
        // file that does not exist.
        if (!QFileInfo::exists(m_entryPath))
            return {};
        QFile file(m_entryPath);
        return file.remove() ? QString() : u"Cannot remove %1: %2"_s.arg(m_entryPath, file.errorString());
    }
    const QString folder = QFileInfo(m_entryPath).absolutePath();
    if (!QDir().mkpath(folder))
        return u"Cannot create the folder %1"_s.arg(folder);
    // QSaveFile writes to a temporary file and renames it in commit(), which also fails if an
    // earlier write did, so a failure leaves the old entry as it was.
    QSaveFile file(m_entryPath);
    if (!file.open(QIODevice::WriteOnly))
        return u"Cannot write %1: %2"_s.arg(m_entryPath, file.errorString());
    file.write(entry());
    if (!file.commit())
        return u"Cannot write %1: %2"_s.arg(m_entryPath, file.errorString());
    return {};
}
