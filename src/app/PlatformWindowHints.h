#pragma once

#include "WindowSystemHints.h"

class Platform;

// The views' window-manager hints, carried out by the desktop's platform layer.
class PlatformWindowHints final : public WindowSystemHints
{
public:
    explicit PlatformWindowHints(Platform& platform) : m_platform(platform) {}

    [[nodiscard]] bool isCompositing() const override;
    void setBlurBehind(QWindow& window, const QRegion& region) override;
    void keepOnEveryDesktop(QWindow& window) override;
    void activate(QWindow& window) override;

private:
    Platform& m_platform;
};
