// quilby: the desktop focus companion.
//   quilby                            start Quilby (or open the running one's popover)
//   quilby status                     print the running session as one line of JSON
// QUILBY_PLATFORM=x11|wlroots|null forces a desktop backend.
//   quilby --install-browser-bridge   let Chrome, Chromium, Brave and Firefox reach Quilby

#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QNetworkAccessManager>
#include <QSettings>

#include "AppDelegate.h"
#include "BridgeProtocol.h"
#include "BrowserBridgeInstaller.h"
#include "DesktopBrowserBridgeSetup.h"
#include "DesktopEntryIndex.h"
#include "PlatformFactory.h"
#include "ProductInfo.h"
#include "QtScheduler.h"
#include "SessionStatus.h"
#include "SingleInstance.h"
#include "UpdateFeed.h"

using namespace Qt::StringLiterals;

namespace {

int printStatus()
{
    const std::optional<QByteArray> status = SingleInstance::request(SingleInstance::statusRequest);
    if (!status) {
        std::fprintf(stderr, "quilby: Quilby is not running.\n");
        return 1;
    }
    std::printf("%s\n", status->constData());
    return 0;
}

int installBrowserBridge()
{
    const BrowserBridgeFiles files = BrowserBridgeFiles::locate();
    const BrowserBridgeInstaller::Result result = BrowserBridgeInstaller::install(files.host);
    const QString instructions =
        BrowserBridgeInstaller::instructions(result, files.chromiumExtension, files.firefoxExtension);
    std::fprintf(result.manifests.isEmpty() ? stderr : stdout, "%s\n", qPrintable(instructions));
    return result.manifests.isEmpty() ? 1 : 0;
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
    QString platformError;
    const std::unique_ptr<DesktopBackend> platform = createPlatform(nullptr, &platformError);
    if (!platform) {
        std::fprintf(stderr, "quilby: %s\n", qPrintable(platformError));
        return 2;
    }
    if (const QString reason = platform->sensingUnavailableReason(); !reason.isEmpty())
        std::fprintf(stderr, "quilby: %s\n", qPrintable(reason));
    // Without its display server Quilby can guard nothing: it ends, and says why.
    QObject::connect(platform.get(), &DesktopBackend::desktopLost, &app, [] {
        std::fprintf(stderr, "quilby: the display server went away; quitting.\n");
        QCoreApplication::exit(1);
    });

    QtScheduler scheduler;
    std::unique_ptr<AppDelegate> delegate;
    SingleInstance instance([&delegate, &platform] {
        return delegate ? sessionStatusJson(delegate->store(), platform->name())
                        : QByteArray(R"({"error":"starting"})");
    });
    if (!instance.listen()) {
        // Another Quilby runs: it opens its popover, and this launch is done.
        if (SingleInstance::request(SingleInstance::showRequest))
            return 0;
        std::fprintf(stderr, "quilby: cannot start: %s\n", qPrintable(instance.errorString()));
        return 1;
    }

    useDesktopIconFolders();
    QSettings settings(u"quilby"_s, u"quilby"_s);
    QNetworkAccessManager network;
    const UpdateFeed feed;
    delegate = std::make_unique<AppDelegate>(AppDelegate::Services{scheduler, *platform, *platform, settings, network,
                                                                   feed, BridgeProtocol::socketPath(),
                                                                   BrowserBridgeFiles::locate()});
    QObject::connect(&instance, &SingleInstance::showRequested, delegate.get(),
                     &AppDelegate::applicationShouldHandleReopen);
    delegate->applicationDidFinishLaunching();
    const int status = app.exec();
    delegate.reset();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // Quilby's windows are small and repaint a few dozen points at a time. Through shared
    // memory every repaint waits for a round trip to the X server first; sent over the
    // socket it does not, which halves the island's idle CPU. The user's choice stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Quilby"_s);
    QApplication::setApplicationVersion(ProductInfo::version);
    // Window managers and desktop bars match Quilby's windows with its desktop entry.
    QGuiApplication::setDesktopFileName(ProductInfo::bundleID);
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Quilby, a desktop focus companion."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption installBridge(u"install-browser-bridge"_s,
                                           u"Let Chrome, Chromium, Brave and Firefox tell Quilby their active tab."_s);
    parser.addOption(installBridge);
    parser.addPositionalArgument(u"status"_s, u"Print the running session as one line of JSON and exit."_s,
                                 u"[status]"_s);
    parser.process(app);

    const QStringList arguments = parser.positionalArguments();
    if (arguments == QStringList{u"status"_s})
        return printStatus();
    if (!arguments.isEmpty()) {
        std::fprintf(stderr, "quilby: unknown command \"%s\" (try --help)\n", qPrintable(arguments.join(u' ')));
        return 2;
    }
    if (parser.isSet(installBridge))
        return installBrowserBridge();
    return runQuilby(app);
}
