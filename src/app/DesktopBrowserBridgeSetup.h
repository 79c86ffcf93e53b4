#pragma once

#include <functional>

#include <QString>

#include "core/BrowserBridgeSetup.h"

class BrowserBridgeServer;

// Where the browser bridge's pieces are: the host program and the extension's two builds.
struct BrowserBridgeFiles
{
    QString host;
    QString chromiumExtension;
    QString firefoxExtension;

    // Installed, the host is in libexec/quilby and the extension in share/quilby/browser
    // of quilby's own prefix; run from the build tree, where the build put them.
    [[nodiscard]] static BrowserBridgeFiles locate();
};

// The bridge of this user's desktop: installed when a browser's manifest names our host,
// connected while a host talks to the server. Installing writes the manifests and hands
// the user what to do next: where the extension is and how to load it.
class DesktopBrowserBridgeSetup final : public BrowserBridgeSetup
{
public:
    // tell(text, succeeded) shows the outcome of an install to the user.
    using Tell = std::function<void(const QString& text, bool succeeded)>;

    // The server must outlive this object.
    DesktopBrowserBridgeSetup(const BrowserBridgeServer& server, BrowserBridgeFiles files, Tell tell);

    [[nodiscard]] bool isInstalled() const override;
    [[nodiscard]] bool isConnected() const override;
    void install() override;

private:
    const BrowserBridgeServer& m_server;
    BrowserBridgeFiles m_files;
    Tell m_tell;
};
