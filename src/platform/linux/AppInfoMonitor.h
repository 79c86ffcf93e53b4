#pragma once

#include <QObject>

// Tells when desktop entries were added, changed or removed (GIO watches the folders and
// reports through the GLib main loop that Qt's event loop runs on Linux).
class AppInfoMonitor final : public QObject
{
    Q_OBJECT

public:
    explicit AppInfoMonitor(QObject* parent = nullptr);
    ~AppInfoMonitor() override;
    Q_DISABLE_COPY_MOVE(AppInfoMonitor)

Q_SIGNALS:
    void changed();

private:
    // A GAppInfoMonitor, kept out of this header so GLib stays out of its users.
    void* m_monitor = nullptr;
    unsigned long m_handler = 0;
};
