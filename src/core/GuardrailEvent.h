#pragma once

#include <QString>
#include <QUuid>

// One entry of the event log.
struct GuardrailEvent
{
    enum class Tone { neutral, focus, warn, alert, success };

    QUuid id;
    // The session clock when the event was logged, "MM:SS".
    QString timestamp;
    // A short upper-case category such as "SESSION".
    QString tag;
    QString message;
    Tone tone = Tone::neutral;

    friend bool operator==(const GuardrailEvent&, const GuardrailEvent&) = default;
};
