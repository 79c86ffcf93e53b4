#pragma once

#include <memory>

#include <QObject>

#include "Platform.h"

// Picks the desktop implementation at run time: X11 when the session is an X11 one and
// its display answers, else the Null platform. QUILBY_PLATFORM=null or =x11 forces one.
[[nodiscard]] std::unique_ptr<Platform> createPlatform(QObject* parent = nullptr);
