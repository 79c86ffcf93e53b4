#pragma once

#include <QWidget>

#include "core/PermissionWording.h"

class PermissionRow;
class PermissionsManager;

// The permissions Quilby relies on, worded by the desktop it runs on: reading window
// titles, reading the browser's tabs and capturing the screen, each with its state and
// a button that asks for it. The rows follow the permissions manager as it refreshes.
class PermissionsCard final : public QWidget
{
    Q_OBJECT

public:
    explicit PermissionsCard(PermissionsManager& permissions, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PermissionsCard)

    [[nodiscard]] PermissionRow& windowTitlesRow() const { return *m_windowTitles; }
    [[nodiscard]] PermissionRow& browserAutomationRow() const { return *m_browserAutomation; }
    [[nodiscard]] PermissionRow& screenCaptureRow() const { return *m_screenCapture; }

private:
    void follow();

    PermissionsManager& m_permissions;
    PermissionWording m_wording;
    PermissionRow* m_windowTitles;
    PermissionRow* m_browserAutomation;
    PermissionRow* m_screenCapture;
};
