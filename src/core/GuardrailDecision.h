#pragma once

#include <optional>

#include <QString>
#include <QStringView>

// One outcome of a guardrail: an application that asked for a reason, or a browser tab
// that was looked at.
struct GuardrailDecision
{
    enum class Verdict {
        // The judge accepted the reason (or the tab) for the goal.
        approved,
        // The judge refused it.
        denied,
        // The user chose to stay rather than give a reason.
        declined,
        // A tab on a blocked domain, with nobody asked.
        blocked,
    };

    // The application's name, or the tab's address.
    QString subject;
    // The reason the user gave; empty when none was asked for.
    QString reason;
    Verdict verdict = Verdict::denied;
    // Who decided: the judge's short name, "You" or "Blocked domains".
    QString judge;

    friend bool operator==(const GuardrailDecision&, const GuardrailDecision&) = default;
};

[[nodiscard]] QString rawValue(GuardrailDecision::Verdict verdict);
[[nodiscard]] std::optional<GuardrailDecision::Verdict> verdictFromRawValue(QStringView raw);
