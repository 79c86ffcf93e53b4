#pragma once

#include <optional>

#include <QFuture>
#include <QImage>
#include <QRect>
#include <QSize>

#include "core/ScreenReader.h"

class Platform;

// Captures the frontmost application's window for a visual check. The window system is
// read on a worker thread; the image arrives through the future.
class ScreenCaptureService final
{
public:
    // A window must be wider and higher than this to count as the application's window.
    static constexpr int minimumSide = 120;
    static constexpr QSize maximumSize{1280, 800};

    // The platform must outlive every capture's start (not its end).
    explicit ScreenCaptureService(Platform& platform);
    Q_DISABLE_COPY_MOVE(ScreenCaptureService)

    // The first on-screen window of the frontmost application larger than 120 × 120,
    // scaled to fit within its own size capped at 1280 × 800. Never fails: anything that
    // goes wrong yields nothing.
    [[nodiscard]] QFuture<std::optional<QImage>> captureFrontmostWindowImage();

    // The capture itself, for the worker thread.
    [[nodiscard]] static std::optional<QImage> capture(ScreenReader& reader, qint64 processID);

private:
    Platform& m_platform;
};
