/*
 * Gives a judge backend its full name and its short name, and turns a full name back into its
 * backend by comparing it with what rawValue returns, so the two directions cannot drift apart.
 */
#include "core/AIBackend.h"

using namespace Qt::StringLiterals;

QString rawValue(AIBackend backend)
{
    switch (backend) {
    case AIBackend::claudeCLI:
        return u"Claude CLI (Subscription)"_s;
    case AIBackend::agyCLI:
        return u"Antigravity CLI (agy)"_s;
    case AIBackend::opencodeCLI:
        return u"OpenCode CLI"_s;
    case AIBackend::localRulesOnly:
        return u"Local Rules Only (Fast)"_s;
    }
    Q_UNREACHABLE();
    return {};
}

QString shortName(AIBackend backend)
{
    switch (backend) {
    case AIBackend::claudeCLI:
        return u"Claude CLI"_s;
    case AIBackend::agyCLI:
        return u"agy"_s;
    case AIBackend::opencodeCLI:
        return u"opencode"_s;
    case AIBackend::localRulesOnly:
        return u"Local Rules"_s;
    }
    Q_UNREACHABLE();
    return {};
}

// The match is exact, letter case included, so a short name or an empty view gives nullopt.
std::optional<AIBackend> aiBackendFromRawValue(QStringView raw)
{
    for (const AIBackend backend : allAIBackends) {
        if (raw == rawValue(backend))
            return backend;
    }
    return std::nullopt;
}
