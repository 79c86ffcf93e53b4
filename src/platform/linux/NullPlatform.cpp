#include "NullPlatform.h"

using namespace Qt::StringLiterals;

NullPlatform::NullPlatform(QString reason, QObject* parent)
    : DesktopBackend(parent),
      m_reason(reason.isEmpty() ? u"Quilby cannot see which app is in front on this desktop."_s : std::move(reason))
{}

PermissionWording NullPlatform::permissionWording() const
{
    PermissionWording wording = PermissionWording::linuxDesktop();
    wording.windowTitles.title = u"Apps in Front"_s;
    wording.windowTitles.subtitle = m_reason;
    return wording;
}

QString NullPlatform::name() const
{
    return u"none"_s;
}
