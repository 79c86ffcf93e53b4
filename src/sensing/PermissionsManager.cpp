/*
 * Keeps three permission flags and the permission wording in step with what the platform and the
 * browser bridge report. refresh() reads everything anew; it runs on construction, on the
 * platform's permissionsChanged signal, and after a request or a bridge installation. Requests
 * return at once and leave the outcome to a refresh that comes refreshDelay later.
 */
#include "sensing/PermissionsManager.h"

#include "core/BrowserBridgeSetup.h"
#include "core/Platform.h"
#include "core/Scheduler.h"

PermissionsManager::PermissionsManager(Platform& platform, Scheduler& scheduler, BrowserBridgeSetup* bridge,
                                       QObject* parent)
    : QObject(parent), m_platform(platform), m_scheduler(scheduler), m_bridge(bridge),
      m_wording(platform.permissionWording())
{
    connect(&m_platform, &Platform::permissionsChanged, this, &PermissionsManager::refresh);
    refresh();
}

void PermissionsManager::refresh()
{
    setAccessibilityGranted(m_platform.canReadWindowTitles());
    setScreenRecordingGranted(m_platform.canCaptureScreen());
    // The connection is known in memory; the manifests are read only once a host talks.
    setBrowserBridgeConnected(m_bridge && m_bridge->isConnected() && m_bridge->isInstalled());
    if (PermissionWording wording = m_platform.permissionWording(); wording != m_wording) {
        // Stored before the signal goes out, so a slot that calls wording() already gets the new
        // text.
        m_wording = std::move(wording);
        Q_EMIT wordingChanged();
    }
}

void PermissionsManager::refreshLater()
{
    m_scheduler.after(refreshDelay, this, [this] { refresh(); });
}

void PermissionsManager::requestAccessibility()
{
    m_platform.requestWindowTitles();
    refreshLater();
}

void PermissionsManager::requestScreenRecording()
{
    refreshLater();
}

void PermissionsManager::openAccessibilitySettings()
{
    m_platform.openPermissionSettings(Platform::PermissionPage::windowTitles);
}

void PermissionsManager::openScreenRecordingSettings()
{
    m_platform.openPermissionSettings(Platform::PermissionPage::screenCapture);
}

void PermissionsManager::openAutomationSettings()
{
    if (!m_bridge) {
        m_platform.openPermissionSettings(Platform::PermissionPage::automation);
        return;
    }
    m_bridge->install();
    // Read again at once rather than after refreshDelay; the bridge flag turns true only if the
    // bridge is connected as well as installed.
    refresh();
}
