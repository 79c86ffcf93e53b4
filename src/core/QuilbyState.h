#pragma once

#include <array>
#include <optional>

#include <QString>

// The mascot's state. Its colours and drawing belong to the views.
enum class QuilbyState { idle, listening, thinking, happy, mad, speaking };

inline constexpr std::array allQuilbyStates{QuilbyState::idle,  QuilbyState::listening, QuilbyState::thinking,
                                            QuilbyState::happy, QuilbyState::mad,       QuilbyState::speaking};

[[nodiscard]] QString rawValue(QuilbyState state);
[[nodiscard]] QString displayTag(QuilbyState state);
// Whether the island grows into its pill for this state.
[[nodiscard]] bool expandsIsland(QuilbyState state);
[[nodiscard]] std::optional<QuilbyState> quilbyStateFromRawValue(QStringView raw);
