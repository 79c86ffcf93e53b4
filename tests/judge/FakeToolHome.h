#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "judge/CLIToolFolders.h"

// A throw-away stand-in for the user's home, the two system tool folders and the folder
// tool runs work in, all inside one temporary folder, with small shell-script tools
// written into it. Nothing is ever written outside that folder.
//
// Below the root: home/, opt/homebrew/bin/, usr/local/bin/, work/ (the tools' private folders)
// and record/ (where tools leave notes for the test).
class FakeToolHome final
{
public:
    static constexpr QFileDevice::Permissions executable =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    static constexpr QFileDevice::Permissions notExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    FakeToolHome();

    [[nodiscard]] CLIToolFolders folders() const;
    [[nodiscard]] QString workRoot() const { return path(u"work"); }
    // An absolute path inside the root.
    [[nodiscard]] QString path(QStringView relative) const;

    // Writes a /bin/sh script with the given body at relative (folders included) and
    // returns its absolute path.
    QString writeTool(QStringView relative, const QByteArray& body, QFileDevice::Permissions permissions = executable);
    // What the tools wrote to record/name; empty when nothing was written.
    [[nodiscard]] QByteArray record(QStringView name) const;
    [[nodiscard]] bool hasRecord(QStringView name) const;
    // The tools' private folders in the work root: one per tool that was ever started.
    [[nodiscard]] QStringList runFolders() const;
    // What the runs left inside those folders, as "tool/entry".
    [[nodiscard]] QStringList leftovers() const;

private:
    QTemporaryDir m_root;
};
