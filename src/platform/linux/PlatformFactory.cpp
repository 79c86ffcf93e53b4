#include "PlatformFactory.h"

#include "NullPlatform.h"
#include "X11Platform.h"

using namespace Qt::StringLiterals;

std::unique_ptr<Platform> createPlatform(QObject* parent)
{
    const QString forced = qEnvironmentVariable("QUILBY_PLATFORM");
    if (forced == u"null"_s)
        return std::make_unique<NullPlatform>(parent);
    // Sessions started from a console report "tty" or nothing and still run an X server.
    const QString sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    const bool x11Session =
        sessionType.isEmpty() || sessionType == u"x11"_s || sessionType == u"tty"_s || sessionType == u"unspecified"_s;
    if ((forced == u"x11"_s || x11Session) && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        auto x11 = std::make_unique<X11Platform>(QByteArray(), parent);
        if (x11->isConnected())
            return x11;
    }
    return std::make_unique<NullPlatform>(parent);
}
