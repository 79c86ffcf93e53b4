#include "PermissionsManager.h"

#include <QPointer>

#include "Platform.h"
#include "Scheduler.h"

PermissionsManager::PermissionsManager(Platform& platform, Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_platform(platform), m_scheduler(scheduler)
{
    refresh();
}

void PermissionsManager::refresh()
{
    setAccessibilityGranted(m_platform.canReadWindowTitles());
    setScreenRecordingGranted(m_platform.canCaptureScreen());
}

void PermissionsManager::refreshLater()
{
    m_scheduler.after(refreshDelay, [self = QPointer<PermissionsManager>(this)] {
        if (self)
            self->refresh();
    });
}

void PermissionsManager::requestAccessibility()
{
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
    m_platform.openPermissionSettings(Platform::PermissionPage::automation);
}

PermissionWording PermissionsManager::wording() const
{
    return m_platform.permissionWording();
}
