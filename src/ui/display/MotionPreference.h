#pragma once

// Whether the user asked the desktop for less motion: GNOME's "enable-animations" turned
// off, or KDE's animation speed set to instant. Read when asked; views read it once when
// they are made and can be told otherwise.
namespace MotionPreference {

[[nodiscard]] bool desktopPrefersReducedMotion();

} // namespace MotionPreference
