// quilby: the desktop focus companion. Without a command it starts Quilby (or opens the
// running one's popover); with one it drives or asks the running Quilby, reads the
// history or installs the browser bridge. `quilby --help` lists them all.
// QUILBY_PLATFORM=x11|wlroots|kwin|gnome|null forces a desktop backend.

#include <cstdio>

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QSettings>

#include "BridgeProtocol.h"
#include "RuntimeFolder.h"
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/CommandRunner.h"
#include "app/DesktopBrowserBridgeSetup.h"
#include "app/InstalledFiles.h"
#include "app/InstanceCommands.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "core/ProductInfo.h"
#include "core/QtScheduler.h"
#include "history/SessionHistory.h"
#include "platform/linux/DesktopEntryIndex.h"
#include "platform/linux/PlatformFactory.h"
#include "platform/linux/StoredSettings.h"
#include "platform/linux/XdgAutostart.h"
#include "update/SubprocessFeedFetcher.h"
#include "update/UpdateFeed.h"

using namespace Qt::StringLiterals;

namespace {

void print(std::FILE* stream, const QByteArray& text)
{
    if (!text.isEmpty())
        std::fwrite(text.constData(), 1, std::size_t(text.size()), stream);
}

// Every command but starting Quilby: no display, no windows.
int runCommand(int argc, char** argv, const CommandLine::Invocation& invocation)
{
    const QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Quilby"_s);
    QCoreApplication::setApplicationVersion(ProductInfo::version);
    const CommandRunner::Output output = CommandRunner::run(
        invocation, {SingleInstance::defaultSocketPath(), SessionHistory::defaultPath(), QDateTime::currentDateTime()});
    print(stdout, output.out);
    print(stderr, output.err);
    return output.status;
}

// Said on standard error and, since a launch from the desktop has no terminal, in a box.
int startupFailure(const QString& why)
{
    std::fprintf(stderr, "quilby: Quilby cannot start: %s\n", qPrintable(why));
    QMessageBox box(QMessageBox::Critical, u"Quilby"_s, u"Quilby cannot start."_s, QMessageBox::Ok);
    box.setObjectName(u"quilbyStartupFailure"_s);
    box.setInformativeText(why);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return CommandLine::cannotStart;
}

// Icons of other applications come from the desktop's icon themes, wherever the XDG
// folders say they are.
void useDesktopIconFolders()
{
    QIcon::setThemeSearchPaths(DesktopEntryIndex::iconThemeSearchPaths());
    QIcon::setFallbackSearchPaths(DesktopEntryIndex::iconFallbackSearchPaths());
}

int runQuilby(QApplication& app)
{
    // First of all, so that even a TERM during start-up ends Quilby through its teardown.
    const TerminationSignals signalWatcher;
    QObject::connect(&signalWatcher, &TerminationSignals::received, &app, [](int /*signal*/) {
        // exit() also ends a loop that is not the main one, such as a message box's.
        QCoreApplication::exit(0);
    });

    const RuntimeFolder::Location runtime = RuntimeFolder::locate();
    if (!runtime.error.isEmpty())
        return startupFailure(runtime.error);
    if (!runtime.warning.isEmpty())
        qWarning("Quilby: %s", qPrintable(runtime.warning));

    QString platformError;
    const std::unique_ptr<DesktopBackend> platform = createPlatform(nullptr, &platformError);
    // Only a QUILBY_PLATFORM that names no backend ends here: a mistake in how Quilby was
    // started, said where it was made.
    if (!platform) {
        std::fprintf(stderr, "quilby: %s\n", qPrintable(platformError));
        return CommandLine::badCommandLine;
    }
    if (const QString reason = platform->sensingUnavailableReason(); !reason.isEmpty())
        std::fprintf(stderr, "quilby: %s\n", qPrintable(reason));
    // Without its display server Quilby can guard nothing: it ends, and says why.
    QObject::connect(platform.get(), &DesktopBackend::desktopLost, &app, [] {
        std::fprintf(stderr, "quilby: the display server went away; quitting.\n");
        QCoreApplication::exit(1);
    });

    QtScheduler scheduler;
    InstanceCommands commands;
    SingleInstance instance(scheduler, [&commands](const QByteArray& request) { return commands.answer(request); });
    const QString instancePath = SingleInstance::defaultSocketPath();
    if (!instance.listen(instancePath)) {
        // Another Quilby runs: it opens its popover, and this launch is done.
        if (SingleInstance::request(InstanceProtocol::show, 3000, instancePath).outcome ==
            SingleInstance::Reply::Outcome::answered)
            return CommandLine::done;
        return startupFailure(instance.errorString());
    }

    useDesktopIconFolders();
    QSettings settings(u"quilby"_s, u"quilby"_s);
    // The update check fetches in a child, so its network stack never stays resident here.
    SubprocessFeedFetcher updateFetcher(InstalledFiles::updateFetchProgram());
    const UpdateFeed feed;
    XdgAutostart autostart;
    const auto delegate = std::make_unique<AppDelegate>(
        AppDelegate::Services{scheduler, *platform, *platform, settings, updateFetcher, feed,
                              BridgeProtocol::socketPath(), BrowserBridgeFiles::locate()});

    // What Quilby remembers is in the store before any window shows; the history and the
    // settings are done before the delegate goes at the end, while the store is still there.
    StoredSettings storedSettings(settings, delegate->store(), scheduler);
    storedSettings.load();
    SessionHistory history(delegate->store(), scheduler, SessionHistory::defaultPath());
    history.open();
    delegate->setTodaysFocus(&history.today());
    delegate->setLoginItem(&autostart);

    commands.setStore(&delegate->store(), platform->name());
    QObject::connect(&commands, &InstanceCommands::showRequested, delegate.get(),
                     &AppDelegate::applicationShouldHandleReopen);
    delegate->applicationDidFinishLaunching();
    const int status = QApplication::exec();
    commands.setStore(nullptr);
    return status;
}

// Starting Quilby itself, which needs a display.
int runGui(int argc, char** argv)
{
    const bool hasDisplay = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                            !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                            !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (!hasDisplay) {
        // Without a display the toolkit would abort; an option it would have taken is
        // no help here either.
        if (argc > 1) {
            std::fprintf(stderr,
                         "quilby: unknown option \"%s\"\nTry \"quilby --help\" for the commands and their "
                         "options.\n",
                         argv[1]);
            return CommandLine::badCommandLine;
        }
        std::fprintf(stderr, "quilby: Quilby cannot start: there is no display (neither DISPLAY nor "
                             "WAYLAND_DISPLAY is set).\nThe commands work without one: see \"quilby --help\".\n");
        return CommandLine::cannotStart;
    }

    // Quilby's windows are small and repaint a few dozen points at a time. Through shared
    // memory every repaint waits for a round trip to the X server first; sent over the
    // socket it does not, which halves the island's idle CPU. The user's choice stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    // On Wayland Qt reports every window at the screen's corner, since clients cannot place
    // them; KWin (through Quilby's script) and GNOME (through its extension) can, and must
    // know where Quilby put its windows.
    if (!qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_FIXED_POSITIONS"))
        qputenv("QT_WAYLAND_DISABLE_FIXED_POSITIONS", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Quilby"_s);
    QApplication::setApplicationVersion(ProductInfo::version);
    // Window managers and desktop bars match Quilby's windows with its desktop entry.
    QGuiApplication::setDesktopFileName(ProductInfo::bundleID);
    QApplication::setQuitOnLastWindowClosed(false);

    // The toolkit took its own options; anything left is not one of ours.
    const QStringList rest = QCoreApplication::arguments().mid(1);
    if (!rest.isEmpty()) {
        std::fprintf(stderr,
                     "quilby: unknown option \"%s\"\nTry \"quilby --help\" for the commands and their options.\n",
                     qPrintable(rest.first()));
        return CommandLine::badCommandLine;
    }
    return runQuilby(app);
}

} // namespace

int main(int argc, char** argv)
{
    // The command line is read before anything that would need a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine::Invocation invocation = CommandLine::parse(arguments);
    if (invocation.command != CommandLine::Command::run || !invocation.error.isEmpty())
        return runCommand(argc, argv, invocation);
    return runGui(argc, argv);
}
