#include "MotionPreference.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <gio/gio.h>

using namespace Qt::StringLiterals;

namespace {

bool gnomeAnimationsDisabled()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    // Looked up first: creating settings for a schema that is not installed aborts.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (!schema)
        return false;
    bool disabled = false;
    if (g_settings_schema_has_key(schema, "enable-animations")) {
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        disabled = !g_settings_get_boolean(settings, "enable-animations");
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return disabled;
}

bool kdeAnimationsInstant()
{
    // The user's own kdeglobals wins over the system's; the first file that sets it counts.
    const QStringList files = QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, u"kdeglobals"_s);
    for (const QString& file : files) {
        const QSettings settings(file, QSettings::IniFormat);
        const QVariant factor = settings.value(u"KDE/AnimationDurationFactor"_s);
        if (!factor.isValid())
            continue;
        bool ok = false;
        const double value = factor.toString().toDouble(&ok);
        return ok && value <= 0;
    }
    return false;
}

} // namespace

namespace MotionPreference {

bool desktopPrefersReducedMotion()
{
    return gnomeAnimationsDisabled() || kdeAnimationsInstant();
}

} // namespace MotionPreference
