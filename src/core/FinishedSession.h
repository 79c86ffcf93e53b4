#pragma once

#include <QString>
#include <QtGlobal>

// A focus session that ran (its clock ticked at least once), as it ended. Sessions whose
// clock never started leave nothing behind.
struct FinishedSession
{
    // Which session of the store this was, counted from 1; ties its recap to it.
    quint64 serial = 0;
    QString goal;
    QString primaryAppName;
    QString primaryAppBundleID;
    // The sprint length it ran with; below 1 an open session.
    int plannedMinutes = 0;
    qint64 focusedSeconds = 0;
    qint64 alerts = 0;
    // The countdown ran out, rather than the user ending it.
    bool completed = false;

    friend bool operator==(const FinishedSession&, const FinishedSession&) = default;
};
