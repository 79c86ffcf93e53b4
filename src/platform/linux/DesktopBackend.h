#pragma once

#include "core/Platform.h"
#include "windowing/WindowSystemHints.h"

// One desktop as Quilby sees it: core's Platform for other applications, and the hints for
// Quilby's own windows, in one object so both halves talk to the same connection.
class DesktopBackend : public Platform, public WindowSystemHints
{
    Q_OBJECT

public:
    using Platform::Platform;
    Q_DISABLE_COPY_MOVE(DesktopBackend)

Q_SIGNALS:
    // The display server went away for good: Quilby can guard nothing more and ends.
    void desktopLost();
};
