/*
 * Turns a verdict into a fixed lower-case word and back, the reverse lookup trying the forward
 * switch on each listed verdict so that the words are spelled once.
 */
#include "core/GuardrailDecision.h"

#include <array>

using namespace Qt::StringLiterals;
using Verdict = GuardrailDecision::Verdict;

namespace {

// A verdict missing here would still get its word from rawValue but could not be read back.
constexpr std::array allVerdicts{Verdict::approved, Verdict::denied, Verdict::declined, Verdict::blocked};

} // namespace

QString rawValue(Verdict verdict)
{
    switch (verdict) {
    case Verdict::approved:
        return u"approved"_s;
    case Verdict::denied:
        return u"denied"_s;
    case Verdict::declined:
        return u"declined"_s;
    case Verdict::blocked:
        return u"blocked"_s;
    }
    return {};
}

std::optional<Verdict> verdictFromRawValue(QStringView raw)
{
    // The match is exact: "denied" gives Verdict::denied, while "Denied" or empty text gives
    // nullopt.
    for (const Verdict verdict : allVerdicts) {
        if (rawValue(verdict) == raw)
            return verdict;
    }
    return std::nullopt;
}
