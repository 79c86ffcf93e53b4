#pragma once

#include <QPixmap>
#include <QSize>

#include "core/QuilbyState.h"

class QPainter;

// The tray icon: the mascot's body in its state colour, two open eyes, and a status dot
// in the bottom-right corner (red when mad, green during a session, grey otherwise).
namespace StatusIcon {

inline constexpr QSize logicalSize{22, 20};

// Draws into a rectangle of size at the painter's origin, y growing downwards.
void drawStatusIcon(QPainter& painter, const QSizeF& size, QuilbyState face, bool sessionActive);
// The icon at logicalSize for a screen of the given pixel ratio.
[[nodiscard]] QPixmap render(QuilbyState face, bool sessionActive, qreal devicePixelRatio);

} // namespace StatusIcon
