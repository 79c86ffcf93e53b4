#pragma once

#include <chrono>

#include <QObject>

#include "ObservableProperty.h"
#include "PermissionWording.h"

class Platform;
class Scheduler;

// Whether Quilby may read window titles and capture the screen, read afresh from the
// desktop on every refresh. On X11 titles are readable once the window manager speaks
// EWMH, and any client may capture the screen: there is nothing to ask the user for, so
// the requests only look again a moment later and the settings pages do not exist.
class PermissionsManager final : public QObject
{
    Q_OBJECT

    QUILBY_OBSERVABLE(bool, accessibilityGranted, setAccessibilityGranted, false)
    QUILBY_OBSERVABLE(bool, screenRecordingGranted, setScreenRecordingGranted, false)

public:
    // How long after a request the flags are read again.
    static constexpr std::chrono::milliseconds refreshDelay{1000};

    // Reads both flags at once. Platform and scheduler must outlive the manager.
    PermissionsManager(Platform& platform, Scheduler& scheduler, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PermissionsManager)

    void refresh();
    void requestAccessibility();
    void requestScreenRecording();
    void openAccessibilitySettings();
    void openScreenRecordingSettings();
    void openAutomationSettings();
    // How the desktop names these permissions.
    [[nodiscard]] PermissionWording wording() const;

private:
    void refreshLater();

    Platform& m_platform;
    Scheduler& m_scheduler;
};
