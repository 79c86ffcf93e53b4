/*
 * Turns the facts in a Session into one Outcome: a backend to start, or none with a reason or an
 * error. choose() obeys the forced override first, then takes the Wayland or the X11 path, where
 * each step calls a probe only once the steps before it have failed. The probes createPlatform()
 * sets keep the connection they open, which the chosen backend then takes over. fromEnvironment()
 * fills only the text fields, so the caller sets the probes before choose(); one left unset counts
 * as a no.
 */
#include "platform/linux/PlatformChoice.h"

#include "platform/linux/gnome/GnomeShellExtension.h"

using namespace Qt::StringLiterals;

namespace PlatformChoice {

namespace {

QString cannotSee(const Session& session)
{
    return u"Quilby cannot see which app is in front on %1, so switching apps is not guarded there. "
           u"Quilby works on X11 desktops, on wlroots compositors such as sway, on KDE Plasma and on GNOME."_s.arg(
               desktopName(session));
}

Outcome none(const QString& reason)
{
    return Outcome{Backend::none, reason, {}};
}

Outcome tryX11(const Session& session)
{
    if (session.x11Display.isEmpty())
        return none(cannotSee(session));
    // With no display named, the probe is not called and the general message is used, as this one
    // would have no name to show.
    if (session.x11Answers && session.x11Answers())
        return Outcome{Backend::x11, {}, {}};
    return none(
        u"Quilby cannot reach the X11 display %1, so it cannot see which app is in front."_s.arg(session.x11Display));
}

Outcome tryWlroots(const Session& session)
{
    // The global must match by its whole name, and without WAYLAND_DISPLAY the compositor is not
    // asked, even when wlroots is forced.
    if (!session.waylandDisplay.isEmpty() && session.waylandGlobals &&
        session.waylandGlobals().contains(QString::fromUtf16(wlrootsGlobal)))
        return Outcome{Backend::wlroots, {}, {}};
    return none(cannotSee(session));
}

Outcome tryGnome(const Session& session)
{
    const Session::GnomeShell shell = session.gnomeShell ? session.gnomeShell() : Session::GnomeShell{};
    if (!shell.running)
        return none(cannotSee(session));
    if (shell.extensionAnswers)
        return Outcome{Backend::gnome, {}, {}};
    const QString install = QString::fromUtf16(GnomeShellExtension::installCommand);
    Outcome outcome;
    // The earliest missing step decides the advice: with extensionInstalled false the user is told
    // to install, even if extensionEnabled is true.
    if (!shell.extensionInstalled) {
        outcome = none(u"Quilby cannot see which app is in front on %1 without its GNOME Shell extension, so switching "
                       u"apps is not guarded. Install it with \"%2\", then log out and back in."_s.arg(
                           desktopName(session), install));
    } else if (!shell.extensionEnabled) {
        outcome = none(u"Quilby's GNOME Shell extension is installed but turned off, so switching apps is not guarded. "
                       u"Turn it on with \"%1\" (or in the Extensions app), then log out and back in."_s.arg(install));
    } else {
        outcome =
            none(u"Quilby's GNOME Shell extension is installed but not active yet, so switching apps is not guarded. "
                 u"GNOME loads a new extension only at login: log out and back in."_s);
    }
    // Reached only while the shell runs, so forcing gnome elsewhere offers no extension.
    outcome.offerGnomeExtension = true;
    return outcome;
}

Outcome tryKWin(const Session& session)
{
    if (session.kwinAnswers && session.kwinAnswers())
        return Outcome{Backend::kwin, {}, {}};
    return none(cannotSee(session));
}

// A Wayland compositor shows its windows to Quilby through the wlroots toplevel list, for
// KWin through a script of Quilby's, or in GNOME through Quilby's Shell extension.
Outcome tryWayland(const Session& session)
{
    Outcome wlroots = tryWlroots(session);
    if (wlroots.backend != Backend::none)
        return wlroots;
    const Outcome kwin = tryKWin(session);
    // When KWin fails too, GNOME's outcome is the one returned, since it alone can carry advice on
    // the extension; without a running shell it is the general message.
    return kwin.backend == Backend::none ? tryGnome(session) : kwin;
}

} // namespace

// "ubuntu:GNOME" in a Wayland session gives "ubuntu (Wayland)"; a name is cut at 40 characters to
// keep messages short.
QString desktopName(const Session& session)
{
    // XDG_CURRENT_DESKTOP lists the desktop first, then what it is compatible with.
    const QString desktop = session.currentDesktop.section(u':', 0, 0).trimmed().left(40);
    const bool wayland = !session.waylandDisplay.isEmpty() || session.sessionType == u"wayland"_s;
    if (desktop.isEmpty())
        return wayland ? u"this Wayland desktop"_s : u"this desktop"_s;
    return wayland ? u"%1 (Wayland)"_s.arg(desktop) : desktop;
}

Outcome choose(const Session& session)
{
    // Forced values are compared exactly, so "X11" ends in the error below, and a forced backend
    // that fails falls back to no other.
    if (session.forced == u"null"_s)
        return none(u"QUILBY_PLATFORM=null: Quilby does not watch which app is in front."_s);
    if (session.forced == u"x11"_s)
        return tryX11(session);
    if (session.forced == u"wlroots"_s)
        return tryWlroots(session);
    if (session.forced == u"kwin"_s)
        return tryKWin(session);
    if (session.forced == u"gnome"_s)
        return tryGnome(session);
    if (!session.forced.isEmpty()) {
        return Outcome{
            Backend::none,
            {},
            u"QUILBY_PLATFORM=%1 is not a desktop Quilby knows; use x11, wlroots, kwin, gnome or null."_s.arg(
                session.forced.left(40))};
    }
    // A Wayland session says so; its X11 display, if any, is Xwayland, which shows only the
    // few programs that run on it.
    const bool wayland =
        session.sessionType == u"wayland"_s || (!session.waylandDisplay.isEmpty() && session.sessionType != u"x11"_s);
    // The session type outranks WAYLAND_DISPLAY: "x11" stays on X11 with both displays set, while
    // an empty type lets WAYLAND_DISPLAY decide.
    return wayland ? tryWayland(session) : tryX11(session);
}

Session fromEnvironment()
{
    Session session;
    // Trimmed so that stray spaces do not make a known name an error; spaces alone mean no
    // override.
    session.forced = qEnvironmentVariable("QUILBY_PLATFORM").trimmed();
    session.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    session.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    session.x11Display = qEnvironmentVariable("DISPLAY");
    session.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    return session;
}

} // namespace PlatformChoice
