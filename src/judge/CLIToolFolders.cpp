/*
 * Puts together, from three base folders, the full paths where each backend's tool may sit and the
 * PATH its process gets. This is string work only: nothing here looks at the disk, so a path in
 * the list need not exist.
 */
#include "judge/CLIToolFolders.h"

#include <QDir>

using namespace Qt::StringLiterals;

CLIToolFolders CLIToolFolders::forCurrentUser()
{
    // The paths below add pieces that start with a slash, so a trailing one has to go. A home of
    // "/" becomes empty and still gives "/.local/bin/claude".
    QString home = QDir::homePath();
    while (home.endsWith(u'/'))
        home.chop(1);
    return {home, u"/opt/homebrew/bin"_s, u"/usr/local/bin"_s};
}

QStringList CLIToolFolders::candidates(AIBackend backend) const
{
    // The orders differ on purpose: each follows where that tool's own installer puts it.
    switch (backend) {
    case AIBackend::claudeCLI:
        return {homebrewBin + u"/claude", usrLocalBin + u"/claude", home + u"/.local/bin/claude"};
    case AIBackend::agyCLI:
        return {home + u"/.local/bin/agy", homebrewBin + u"/agy", usrLocalBin + u"/agy"};
    case AIBackend::opencodeCLI:
        return {home + u"/.opencode/bin/opencode", homebrewBin + u"/opencode", home + u"/.local/bin/opencode",
                usrLocalBin + u"/opencode"};
    case AIBackend::localRulesOnly:
        return {};
    }
    Q_UNREACHABLE();
    return {};
}

QProcessEnvironment CLIToolFolders::childEnvironment(const QProcessEnvironment& own) const
{
    // Without a PATH of our own, the child still needs the system's commands after the tool
    // folders.
    const QString ownPath = own.contains(u"PATH"_s) ? own.value(u"PATH"_s) : u"/usr/bin:/bin"_s;
    QProcessEnvironment environment = own;
    environment.insert(u"PATH"_s, homebrewBin + u':' + usrLocalBin + u':' + home + u"/.local/bin:" + home +
                                      u"/.opencode/bin:" + ownPath);
    return environment;
}
