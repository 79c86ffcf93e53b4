#pragma once

class QRegion;
class QWindow;

// What our floating windows need from the window system beyond what Qt offers. The shell
// supplies the desktop's own answers; a view given none assumes the plainest desktop (no
// compositor, no blur) and shapes its windows with masks.
class WindowSystemHints
{
public:
    virtual ~WindowSystemHints() = default;

    // Whether a compositing manager blends translucent windows with what lies beneath.
    [[nodiscard]] virtual bool isCompositing() const = 0;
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
