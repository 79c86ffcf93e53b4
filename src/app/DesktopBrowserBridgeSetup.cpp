#include "app/DesktopBrowserBridgeSetup.h"

#include "app/InstalledFiles.h"
#include "platform/linux/BrowserBridgeInstaller.h"
#include "platform/linux/BrowserBridgeServer.h"

using namespace Qt::StringLiterals;

BrowserBridgeFiles BrowserBridgeFiles::locate()
{
    if (const std::optional<QString> host = InstalledFiles::installed(QStringLiteral(QUILBY_INSTALLED_BROWSER_HOST))) {
        const QString shared = InstalledFiles::besideQuilby(QStringLiteral(QUILBY_INSTALLED_BROWSER_FILES));
        return {*host, shared + u"/extension-chromium"_s, shared + u"/extension-firefox"_s};
    }
    return {QStringLiteral(QUILBY_BUILD_BROWSER_HOST), QStringLiteral(QUILBY_BUILD_CHROMIUM_EXTENSION),
            QStringLiteral(QUILBY_BUILD_FIREFOX_EXTENSION)};
}

DesktopBrowserBridgeSetup::DesktopBrowserBridgeSetup(const BrowserBridgeServer& server, BrowserBridgeFiles files,
                                                     Tell tell)
    : m_server(server), m_files(std::move(files)), m_tell(std::move(tell))
{}

bool DesktopBrowserBridgeSetup::isInstalled() const
{
    return BrowserBridgeInstaller::isInstalled(m_files.host);
}

bool DesktopBrowserBridgeSetup::isConnected() const
{
    return m_server.connectedHostCount() > 0;
}

void DesktopBrowserBridgeSetup::install()
{
    const BrowserBridgeInstaller::Result result = BrowserBridgeInstaller::install(m_files.host);
    m_tell(BrowserBridgeInstaller::instructions(result, m_files.chromiumExtension, m_files.firefoxExtension),
           !result.manifests.isEmpty());
}
