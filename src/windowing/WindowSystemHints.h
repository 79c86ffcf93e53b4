#pragma once

class QRegion;
class QWidget;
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

    // Quilby's floating windows, by how they behave.
    enum class FloatingWindow {
        // The island: above everything, never focused.
        island,
        // A panel the user must answer by typing: it takes the keyboard while shown.
        panelTakingFocus,
        // A panel that never takes the keyboard.
        panelNeverFocused,
        // The popover: in front with the keyboard while shown, and put away as soon as the
        // user turns to anything else.
        popover,
    };
    // Asks the desktop to show a floating window itself, where it draws such windows
    // apart from the ordinary ones (on wlroots compositors: on a layer above the windows,
    // on every workspace). Called once, before the window is first shown. True when the
    // desktop took it: the window is still shown, hidden, moved and resized through Qt, but
    // never gets a native window of its own, so the other hints do not apply to it.
    virtual bool hostFloatingWindow(QWidget& window, FloatingWindow kind)
    {
        static_cast<void>(window);
        static_cast<void>(kind);
        return false;
    }

protected:
    WindowSystemHints() = default;
    WindowSystemHints(const WindowSystemHints&) = default;
    WindowSystemHints& operator=(const WindowSystemHints&) = default;
};
