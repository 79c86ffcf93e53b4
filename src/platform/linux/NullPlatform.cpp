/*
 * Serves as the desktop backend where nothing can be sensed: it keeps the reason and an optional
 * remedy, and builds the setup wording from whichever applies.
 */
#include "platform/linux/NullPlatform.h"

using namespace Qt::StringLiterals;

NullPlatform::NullPlatform(QString reason, std::unique_ptr<DesktopRemedy> remedy, QObject* parent)
    : DesktopBackend(parent),
      m_reason(reason.isEmpty() ? u"Quilby cannot see which app is in front on this desktop."_s : std::move(reason)),
      m_remedy(std::move(remedy))
{
    // A finished remedy may change the row's wording, so its signal is passed on as
    // permissionsChanged().
    if (m_remedy)
        connect(m_remedy.get(), &DesktopRemedy::changed, this, &Platform::permissionsChanged);
}

void NullPlatform::requestWindowTitles()
{
    if (m_remedy)
        m_remedy->apply();
}

PermissionWording NullPlatform::permissionWording() const
{
    PermissionWording wording = PermissionWording::linuxDesktop();
    wording.windowTitles.title = u"Apps in Front"_s;
    wording.windowTitles.subtitle = m_reason;
    // The remedy's own row replaces the title and subtitle set above.
    if (m_remedy) {
        wording.windowTitles = m_remedy->wording();
        wording.windowTitlesRequestLabel = m_remedy->actionLabel();
    }
    return wording;
}

QString NullPlatform::name() const
{
    return u"none"_s;
}
