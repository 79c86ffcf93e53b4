#pragma once

#include <QPixmap>

#include "core/AppIcon.h"

// Turns the store's description of an application's icon into a picture: a theme icon
// by name, an image file, or the desktop's generic application icon.
[[nodiscard]] QPixmap appIconPixmap(const AppIcon& icon, int side, qreal pixelRatio);
