#pragma once

#include <array>
#include <optional>

#include <QString>

// Which judge answers: one of the AI command-line tools, or local rules alone.
enum class AIBackend { claudeCLI, agyCLI, opencodeCLI, localRulesOnly };

inline constexpr std::array allAIBackends{AIBackend::claudeCLI, AIBackend::agyCLI, AIBackend::opencodeCLI,
                                          AIBackend::localRulesOnly};

// The display name, which is also the identity.
[[nodiscard]] QString rawValue(AIBackend backend);
[[nodiscard]] QString shortName(AIBackend backend);
[[nodiscard]] std::optional<AIBackend> aiBackendFromRawValue(QStringView raw);
