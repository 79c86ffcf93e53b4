#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "core/GuardrailDecision.h"

// A session as the history keeps it, with the guardrail decisions made during it.
struct RecordedSession
{
    struct Decision
    {
        QDateTime time;
        GuardrailDecision decision;

        friend bool operator==(const Decision&, const Decision&) = default;
    };

    // Ties the decisions and the late recap to the session.
    QString key;
    QDateTime started;
    QDateTime ended;
    QString goal;
    QString primaryAppName;
    QString primaryAppBundleID;
    // Below 1: an open session.
    int plannedMinutes = 0;
    qint64 focusedSeconds = 0;
    qint64 alerts = 0;
    bool completed = false;
    // Nothing until the AI tool's recap arrives.
    std::optional<QString> recap;
    QList<Decision> decisions;

    friend bool operator==(const RecordedSession&, const RecordedSession&) = default;
};
