#pragma once

#include <array>
#include <optional>

#include <QString>

// What is done to a temporarily allowed application when its pass is checked off.
enum class TempAppHandoffMode { quit, hide };

inline constexpr std::array allTempAppHandoffModes{TempAppHandoffMode::quit, TempAppHandoffMode::hide};

[[nodiscard]] QString rawValue(TempAppHandoffMode mode);
[[nodiscard]] QString shortLabel(TempAppHandoffMode mode);
[[nodiscard]] std::optional<TempAppHandoffMode> tempAppHandoffModeFromRawValue(QStringView raw);
