#include "PlatformChoice.h"

using namespace Qt::StringLiterals;

namespace PlatformChoice {

namespace {

QString cannotSee(const Session& session)
{
    return u"Quilby cannot see which app is in front on %1, so switching apps is not guarded there. "
           u"Quilby works on X11 desktops and on wlroots compositors such as sway."_s.arg(desktopName(session));
}

Outcome none(const QString& reason)
{
    return Outcome{Backend::none, reason, {}};
}

Outcome tryX11(const Session& session)
{
    if (session.x11Display.isEmpty())
        return none(cannotSee(session));
    if (session.x11Answers && session.x11Answers())
        return Outcome{Backend::x11, {}, {}};
    return none(
        u"Quilby cannot reach the X11 display %1, so it cannot see which app is in front."_s.arg(session.x11Display));
}

Outcome tryWlroots(const Session& session)
{
    if (!session.waylandDisplay.isEmpty() && session.waylandGlobals &&
        session.waylandGlobals().contains(QString::fromUtf16(wlrootsGlobal)))
        return Outcome{Backend::wlroots, {}, {}};
    return none(cannotSee(session));
}

} // namespace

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
    if (session.forced == u"null"_s)
        return none(u"QUILBY_PLATFORM=null: Quilby does not watch which app is in front."_s);
    if (session.forced == u"x11"_s)
        return tryX11(session);
    if (session.forced == u"wlroots"_s)
        return tryWlroots(session);
    if (!session.forced.isEmpty()) {
        return Outcome{Backend::none,
                       {},
                       u"QUILBY_PLATFORM=%1 is not a desktop Quilby knows; use x11, wlroots or null."_s.arg(
                           session.forced.left(40))};
    }
    // A Wayland session says so; its X11 display, if any, is Xwayland, which shows only the
    // few programs that run on it.
    const bool wayland =
        session.sessionType == u"wayland"_s || (!session.waylandDisplay.isEmpty() && session.sessionType != u"x11"_s);
    return wayland ? tryWlroots(session) : tryX11(session);
}

Session fromEnvironment()
{
    Session session;
    session.forced = qEnvironmentVariable("QUILBY_PLATFORM").trimmed();
    session.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    session.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    session.x11Display = qEnvironmentVariable("DISPLAY");
    session.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    return session;
}

} // namespace PlatformChoice
