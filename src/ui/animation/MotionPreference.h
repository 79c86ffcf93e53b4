#pragma once

#include <QtGlobal>

// GLib's own name for the type, declared here so that GLib stays out of the header.
typedef struct _GSettings GSettings; // NOLINT(bugprone-reserved-identifier)

// Whether the user asked the desktop for less motion: GNOME's "enable-animations" turned
// off, or KDE's animation speed set to instant. Read afresh on every call: the animation
// clock asks it each time an animation starts.
class MotionPreference final
{
public:
    MotionPreference() = default;
    ~MotionPreference();
    Q_DISABLE_COPY_MOVE(MotionPreference)

    [[nodiscard]] bool desktopPrefersReducedMotion();

private:
    bool gnomeAnimationsDisabled();

    // GNOME's interface settings, opened once: opening them costs a round of messages on
    // the session bus, and once open they follow every change on their own.
    GSettings* m_gnome = nullptr;
    bool m_gnomeLookedUp = false;
};
