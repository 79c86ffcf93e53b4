#include "ui/animation/MotionPreference.h"

#include <optional>

#include <gio/gio.h>

#include <QFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// The animation speed of the first kdeglobals that sets it, if any. Read by hand: the
// file is KDE's own INI dialect, and a settings cache could hand back a stale answer.
std::optional<double> kdeAnimationFactor(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == u"[KDE]"_s;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || line.left(equals).trimmed() != u"AnimationDurationFactor"_s)
            continue;
        bool ok = false;
        const double factor = line.mid(equals + 1).trimmed().toDouble(&ok);
        return ok ? std::optional(factor) : std::nullopt;
    }
    return std::nullopt;
}

bool kdeAnimationsInstant()
{
    // The user's own kdeglobals wins over the system's.
    const QStringList files = QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, u"kdeglobals"_s);
    for (const QString& file : files) {
        if (const auto factor = kdeAnimationFactor(file))
            return *factor <= 0;
    }
    return false;
}

} // namespace

MotionPreference::~MotionPreference()
{
    if (m_gnome)
        g_object_unref(m_gnome);
}

bool MotionPreference::desktopPrefersReducedMotion()
{
    return gnomeAnimationsDisabled() || kdeAnimationsInstant();
}

bool MotionPreference::gnomeAnimationsDisabled()
{
    if (!m_gnomeLookedUp) {
        m_gnomeLookedUp = true;
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        // Looked up first: creating settings for a schema that is not installed aborts.
        GSettingsSchema* schema =
            source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
        if (schema && g_settings_schema_has_key(schema, "enable-animations"))
            m_gnome = g_settings_new_full(schema, nullptr, nullptr);
        if (schema)
            g_settings_schema_unref(schema);
    }
    return m_gnome && !g_settings_get_boolean(m_gnome, "enable-animations");
}
