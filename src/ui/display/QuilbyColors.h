#pragma once

#include <QColor>

#include "core/QuilbyState.h"

// The mascot's colours per state, from the theme's colour roles.
namespace QuilbyColors {

[[nodiscard]] QColor bodyColor(QuilbyState state);
[[nodiscard]] QColor strokeColor(QuilbyState state);
[[nodiscard]] QColor eyeColor(QuilbyState state);
// The status dot beside the island's title.
[[nodiscard]] QColor dotColor(QuilbyState state);

} // namespace QuilbyColors
