#pragma once

#include <functional>

#include <QSet>
#include <QString>

// Which desktop backend serves this session, decided by what the session offers: the
// exact Wayland globals of its compositor, KWin, GNOME Shell and Quilby's extension on the
// session bus, whether its X11 display answers, and the QUILBY_PLATFORM override. Nothing here connects anywhere:
// createPlatform() gathers the facts, only those the choice asks for.
namespace PlatformChoice {

enum class Backend { x11, wlroots, kwin, gnome, none };

struct Session
{
    // QUILBY_PLATFORM: empty, or "x11", "wlroots", "kwin", "gnome", "null".
    QString forced;
    // XDG_SESSION_TYPE and XDG_CURRENT_DESKTOP, as the session set them.
    QString sessionType;
    QString currentDesktop;
    // $DISPLAY and $WAYLAND_DISPLAY.
    QString x11Display;
    QString waylandDisplay;
    // Asked only when the choice needs them: whether the X11 display answers, and the
    // interfaces the compositor offers (none when it cannot be reached).
    std::function<bool()> x11Answers;
    std::function<QSet<QString>()> waylandGlobals;
    // Whether org.kde.KWin answers on the session bus: asked only in a Wayland session
    // without the wlroots list.
    std::function<bool()> kwinAnswers;
    // What GNOME Shell offers: asked only in a Wayland session without the wlroots list.
    struct GnomeShell
    {
        bool running = false;
        // Quilby's extension answers on the session bus.
        bool extensionAnswers = false;
        // Its files are where the shell looks, and the shell's settings turn it on.
        bool extensionInstalled = false;
        bool extensionEnabled = false;
    };
    std::function<GnomeShell()> gnomeShell;
};

struct Outcome
{
    Backend backend = Backend::none;
    // For none: why, for the user, naming the desktop.
    QString reason;
    // Non-empty when QUILBY_PLATFORM holds a value we do not know; nothing is chosen then.
    QString error;
    // For none in GNOME: Quilby's Shell extension would let Quilby see, and can be installed.
    bool offerGnomeExtension = false;
};

// The Wayland global that the wlroots backend needs.
inline constexpr char16_t wlrootsGlobal[] = u"zwlr_foreign_toplevel_manager_v1";

[[nodiscard]] Outcome choose(const Session& session);
// Reads the session from the environment.
[[nodiscard]] Session fromEnvironment();
// How the session names its desktop for the user: "sway (Wayland)", "an X11 desktop".
[[nodiscard]] QString desktopName(const Session& session);

} // namespace PlatformChoice
