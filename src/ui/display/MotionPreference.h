#pragma once

// Whether the user asked the desktop for less motion: GNOME's "enable-animations" turned
// off, or KDE's animation speed set to instant. Read afresh on every call: the animation
// clock asks it each time an animation starts.
namespace MotionPreference {

[[nodiscard]] bool desktopPrefersReducedMotion();

} // namespace MotionPreference
