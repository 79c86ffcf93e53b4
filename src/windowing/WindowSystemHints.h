#pragma once

class QRegion;
class QWindow;

// What Quilby's own windows need from the desktop beyond what Qt offers: the other half of
// a desktop backend, beside core's Platform (which acts on other applications). The views
// and the shell use it; each backend implements it. A view given none assumes the plainest
// desktop (no compositor, no blur) and shapes its windows with masks.
class WindowSystemHints
{
public:
    virtual ~WindowSystemHints() = default;

    // Whether a compositing manager blends translucent windows with what lies beneath.
    [[nodiscard]] virtual bool isCompositing() = 0;
    // Asks the desktop to blur what lies behind region of window, where it can.
    virtual void setBlurBehind(QWindow& window, const QRegion& region) = 0;
    // Asks the window manager to keep window on every desktop and out of taskbars,
    // pagers and window cycling.
    virtual void keepOnEveryDesktop(QWindow& window) = 0;
    // Gives window the keyboard focus even while the user is in another application:
    // Quilby asks for it only where the user must answer now (a panel that asks why).
    virtual void activate(QWindow& window) = 0;

protected:
    WindowSystemHints() = default;
    WindowSystemHints(const WindowSystemHints&) = default;
    WindowSystemHints& operator=(const WindowSystemHints&) = default;
};
