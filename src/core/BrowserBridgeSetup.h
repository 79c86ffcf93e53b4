#pragma once

#include <QtGlobal>

// The browser bridge as the setup window sees it: whether a browser can report its tabs
// yet, and the one action that gets it there. The application fills it in; without one
// the permission row falls back to the desktop's settings page.
class BrowserBridgeSetup
{
public:
    BrowserBridgeSetup() = default;
    virtual ~BrowserBridgeSetup() = default;
    Q_DISABLE_COPY_MOVE(BrowserBridgeSetup)

    // Whether the browsers are told where the bridge's host is.
    [[nodiscard]] virtual bool isInstalled() const = 0;
    // Whether at least one browser's host is talking to Quilby now.
    [[nodiscard]] virtual bool isConnected() const = 0;
    // Installs the bridge for this user and tells the user how to load the extension.
    virtual void install() = 0;
};
