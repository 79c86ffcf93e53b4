/*
 * Passes GIO's "changed" signal on as a Qt signal.
 */
#include "platform/linux/AppInfoMonitor.h"

#include <gio/gio.h>

namespace {

void onChanged(GAppInfoMonitor*, gpointer self)
{
    Q_EMIT static_cast<AppInfoMonitor*>(self)->changed();
}

} // namespace

AppInfoMonitor::AppInfoMonitor(QObject* parent) : QObject(parent), m_monitor(g_app_info_monitor_get())
{
    m_handler = g_signal_connect(m_monitor, "changed", G_CALLBACK(onChanged), this);
}

AppInfoMonitor::~AppInfoMonitor()
{
    // The handler holds a bare pointer to this object and GIO may keep the monitor alive, so
    // disconnect before giving up our reference.
    g_signal_handler_disconnect(m_monitor, m_handler);
    g_object_unref(m_monitor);
}
