#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "core/AIBackend.h"

// Where the AI command-line tools may be installed. The defaults are the real folders of
// the current user; tests point every field into a temporary folder of their own.
struct CLIToolFolders
{
    // The user's home folder, without a trailing separator.
    QString home;
    QString homebrewBin;
    QString usrLocalBin;

    [[nodiscard]] static CLIToolFolders forCurrentUser();

    // The places a backend's tool is looked for, most preferred first. Nothing else is
    // searched: not the PATH, not a shell's idea of where the tool might be.
    [[nodiscard]] QStringList candidates(AIBackend backend) const;

    // The child's environment: ours, with a PATH that starts with the tool folders, so a
    // tool that starts helpers of its own finds them even when Quilby was started with a
    // poor PATH.
    [[nodiscard]] QProcessEnvironment childEnvironment(const QProcessEnvironment& own) const;
};
