#include "platform/linux/PlatformFactory.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFileInfo>

#include "RuntimeFolder.h"
#include "platform/linux/NullPlatform.h"
#include "platform/linux/PlatformChoice.h"
#include "platform/linux/X11Platform.h"
#include "platform/linux/gnome/GnomeExtensionRemedy.h"
#include "platform/linux/gnome/GnomeExtensionSetup.h"
#include "platform/linux/gnome/GnomeShellExtension.h"
#include "platform/linux/gnome/GnomeShellPlatform.h"
#include "platform/linux/kwin/KWinPlatform.h"
#include "platform/linux/wayland/WaylandConnection.h"
#include "platform/linux/wayland/WlrootsPlatform.h"

namespace {

// How long the extension may take to answer Quilby's subscription: it answers within
// milliseconds unless the shell hangs.
constexpr std::chrono::seconds gnomeSubscription{3};

// How long KWin may take to load and start Quilby's script: it usually reports within a
// few hundredths of a second.
constexpr std::chrono::seconds kwinScriptStart{5};

// Whether the session names its bus. Without a name the D-Bus library would start a bus of
// its own through the X11 display, which no KWin is on; every Plasma session names its bus.
bool sessionBusNamed()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

// Installing the extension for this very program, from the setup window.
std::unique_ptr<DesktopRemedy> gnomeRemedy()
{
    return std::make_unique<GnomeExtensionRemedy>(QDBusConnection::sessionBus(),
                                                  QCoreApplication::applicationFilePath());
}

} // namespace

std::unique_ptr<DesktopBackend> createPlatform(QObject* parent, QString* error)
{
    PlatformChoice::Session session = PlatformChoice::fromEnvironment();
    // Each display is reached at most once; the backend chosen keeps its connection.
    std::unique_ptr<X11Platform> x11;
    std::unique_ptr<WaylandConnection> wayland;
    session.x11Answers = [&x11] {
        x11 = std::make_unique<X11Platform>(QByteArray());
        return x11->isConnected();
    };
    session.waylandGlobals = [&wayland] {
        wayland = std::make_unique<WaylandConnection>();
        QSet<QString> interfaces;
        if (wayland->isOpen()) {
            for (const WaylandConnection::Global& global : wayland->globals())
                interfaces.insert(QString::fromLatin1(global.interface));
        }
        return interfaces;
    };
    session.gnomeShell = [] {
        PlatformChoice::Session::GnomeShell shell;
        if (!sessionBusNamed())
            return shell;
        const QDBusConnection bus = QDBusConnection::sessionBus();
        shell.running = GnomeShellPlatform::shellRuns(bus);
        shell.extensionAnswers = shell.running && GnomeShellPlatform::extensionAnswers(bus);
        shell.extensionInstalled = !GnomeShellExtension::installedFolders().isEmpty();
        shell.extensionEnabled = GnomeExtensionSetup::enabledInSettings();
        return shell;
    };
    session.kwinAnswers = [] { return sessionBusNamed() && KWinPlatform::offeredBy(QDBusConnection::sessionBus()); };

    const PlatformChoice::Outcome outcome = PlatformChoice::choose(session);
    if (!outcome.error.isEmpty()) {
        if (error)
            *error = outcome.error;
        return nullptr;
    }
    std::unique_ptr<DesktopBackend> backend;
    switch (outcome.backend) {
    case PlatformChoice::Backend::x11:
        backend = std::move(x11);
        break;
    case PlatformChoice::Backend::wlroots:
        backend = std::make_unique<WlrootsPlatform>(std::move(wayland));
        break;
    case PlatformChoice::Backend::gnome: {
        // An extension that will not serve this Quilby is a desktop Quilby cannot see, and says so.
        auto gnome = std::make_unique<GnomeShellPlatform>(QDBusConnection::sessionBus());
        if (const std::optional<QString> failure = gnome->start(gnomeSubscription))
            backend = std::make_unique<NullPlatform>(*failure, gnomeRemedy());
        else
            backend = std::move(gnome);
        break;
    }
    case PlatformChoice::Backend::kwin: {
        // A KWin that does not run the script is a desktop Quilby cannot see, and says so.
        auto kwin = std::make_unique<KWinPlatform>(QDBusConnection::sessionBus(), RuntimeFolder::locate().path);
        if (const std::optional<QString> failure = kwin->start(kwinScriptStart))
            backend = std::make_unique<NullPlatform>(*failure);
        else
            backend = std::move(kwin);
        break;
    }
    case PlatformChoice::Backend::none:
        backend = std::make_unique<NullPlatform>(outcome.reason, outcome.offerGnomeExtension ? gnomeRemedy() : nullptr);
        break;
    }
    backend->setParent(parent);
    return backend;
}
