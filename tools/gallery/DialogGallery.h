#pragma once

#include "GalleryChecks.h"

class AnimationClock;
class WindowSystemHints;
struct StoreFixture;

// Renders every session dialog in its characteristic states, over a desktop-like
// wallpaper, as the desktop described by hints shows them, once its motion has settled,
// and hands each picture to the output under its file name.
void renderDialogs(StoreFixture& fixture, AnimationClock& clock, WindowSystemHints& hints, const GalleryOutput& output);
