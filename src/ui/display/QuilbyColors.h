#pragma once

#include <QColor>

#include "QuilbyState.h"

// The mascot's colours per state, and the desktop's standard accent colours they use.
namespace QuilbyColors {

[[nodiscard]] QColor bodyColor(QuilbyState state);
[[nodiscard]] QColor strokeColor(QuilbyState state);
[[nodiscard]] QColor eyeColor(QuilbyState state);
// The status dot beside the island's title.
[[nodiscard]] QColor dotColor(QuilbyState state);

// The standard named accent colours, in their dark-appearance form (all our surfaces
// are dark).
[[nodiscard]] QColor systemGreen();
[[nodiscard]] QColor systemOrange();
[[nodiscard]] QColor systemCyan();
[[nodiscard]] QColor systemBlue();
[[nodiscard]] QColor systemIndigo();

// Text on the dark island: primary and secondary label colours.
[[nodiscard]] QColor primaryText(qreal opacity = 1.0);
[[nodiscard]] QColor secondaryText();

} // namespace QuilbyColors
