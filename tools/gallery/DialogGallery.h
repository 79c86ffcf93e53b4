#pragma once

#include <functional>

#include <QImage>
#include <QString>

class AnimationClock;
class WindowSystemHints;
struct StoreFixture;

// Renders every session dialog in its characteristic states, over a desktop-like
// wallpaper, as the desktop described by hints shows them, and hands each picture to
// save under its file name.
using SavePicture = std::function<void(const QImage& image, const QString& name)>;
void renderDialogs(StoreFixture& fixture, AnimationClock& clock, WindowSystemHints& hints, const SavePicture& save);
