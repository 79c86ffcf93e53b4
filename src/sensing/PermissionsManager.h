#pragma once

#include <chrono>

#include <QObject>

#include "core/ObservableProperty.h"
#include "core/PermissionWording.h"

class BrowserBridgeSetup;
class Platform;
class Scheduler;

// Whether Quilby may read window titles, capture the screen and hear the browsers, read
// afresh on every refresh. On X11 titles are readable once the window manager speaks
// EWMH, and any client may capture the screen: there is nothing to ask the user for, so
// the requests only look again a moment later and the settings pages do not exist. The
// browsers report their tabs once the bridge is installed and a browser's host is
// connected; asking for that installs the bridge.
class PermissionsManager final : public QObject
{
    Q_OBJECT

    QUILBY_OBSERVABLE(bool, accessibilityGranted, setAccessibilityGranted, false)
    QUILBY_OBSERVABLE(bool, screenRecordingGranted, setScreenRecordingGranted, false)
    QUILBY_OBSERVABLE(bool, browserBridgeConnected, setBrowserBridgeConnected, false)

public:
    // How long after a request the flags are read again.
    static constexpr std::chrono::milliseconds refreshDelay{1000};

    // Reads the flags at once. Platform, scheduler and bridge (which may be null: then the
    // browser row opens the desktop's settings) must outlive the manager.
    PermissionsManager(Platform& platform, Scheduler& scheduler, BrowserBridgeSetup* bridge = nullptr,
                       QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PermissionsManager)

    void refresh();
    void requestAccessibility();
    void requestScreenRecording();
    void openAccessibilitySettings();
    void openScreenRecordingSettings();
    // Installs the browser bridge where there is one, else opens the desktop's page.
    void openAutomationSettings();
    // How the desktop names these permissions, as last read.
    [[nodiscard]] const PermissionWording& wording() const { return m_wording; }

Q_SIGNALS:
    // The desktop words the permissions otherwise now (a step was taken toward one).
    void wordingChanged();

private:
    void refreshLater();

    Platform& m_platform;
    Scheduler& m_scheduler;
    BrowserBridgeSetup* m_bridge;
    PermissionWording m_wording;
};
