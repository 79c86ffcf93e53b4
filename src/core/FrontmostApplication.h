#pragma once

#include <QString>
#include <QtGlobal>

// The application whose window is in front, as the desktop reports it. An empty name or
// bundle identifier means the desktop knows none; a process identifier of 0 means unknown.
struct FrontmostApplication
{
    QString name;
    QString bundleID;
    qint64 processID = 0;

    friend bool operator==(const FrontmostApplication&, const FrontmostApplication&) = default;
};
