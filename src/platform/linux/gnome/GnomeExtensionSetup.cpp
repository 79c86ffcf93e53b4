/*
 * Installs the extension for the user and reports what the shell and GNOME's settings make of it.
 * installForUser finds the shell's version, derives the format from it, writes the files, then
 * tries to turn the extension on, first through the gnome-extensions tool and otherwise through
 * GSettings. The calls block on processes, D-Bus replies and sleeps, so installForUser belongs on
 * a thread that may wait. Failures up to the writing of the files end the install; later ones only
 * change the advice in the message.
 */
#include "platform/linux/gnome/GnomeExtensionSetup.h"

#include <memory>

#include <gio/gio.h>

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "platform/linux/gnome/GnomeShellExtension.h"
#include "platform/linux/gnome/GnomeShellPlatform.h"

using namespace Qt::StringLiterals;

namespace {

// These limits are in milliseconds and bound single steps, not the install as a whole, which can
// add up several of them.
constexpr int toolTimeoutMs = 10000;
constexpr int probeTimeoutMs = 2000;
// How long a shell that just turned the extension on may take to show it on the bus.
constexpr int activationWaitMs = 3000;

const char* const shellSchema = "org.gnome.shell";

struct SettingsDeleter
{
    void operator()(GSettings* settings) const { g_object_unref(settings); }
};

// GNOME Shell's settings, or null where they are not installed (asking GSettings for a
// schema it does not know would abort the program).
std::unique_ptr<GSettings, SettingsDeleter> shellSettings()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, shellSchema, TRUE) : nullptr;
    if (!schema)
        return nullptr;
    std::unique_ptr<GSettings, SettingsDeleter> settings(g_settings_new_full(schema, nullptr, nullptr));
    // The settings object holds its own reference to the schema, so the one from the lookup is
    // released here.
    g_settings_schema_unref(schema);
    return settings;
}

QStringList strings(GSettings* settings, const char* key)
{
    QStringList list;
    // The array and its strings belong to the caller, and g_strfreev frees both. The loop copies
    // them into QStrings first.
    gchar** values = g_settings_get_strv(settings, key);
    for (gchar** value = values; value && *value; ++value)
        list << QString::fromUtf8(*value);
    g_strfreev(values);
    return list;
}

void setStrings(GSettings* settings, const char* key, const QStringList& list)
{
    // The UTF-8 copies must outlive the call below, because values holds bare pointers into them.
    // GSettings finds the end of the array by its closing null.
    QList<QByteArray> bytes;
    for (const QString& value : list)
        bytes << value.toUtf8();
    std::vector<const gchar*> values;
    for (const QByteArray& value : std::as_const(bytes))
        values.push_back(value.constData());
    values.push_back(nullptr);
    g_settings_set_strv(settings, key, values.data());
}

// Lists the extension as enabled (and not as disabled) in GNOME's settings.
bool enableInSettings()
{
    const auto settings = shellSettings();
    if (!settings)
        return false;
    const QString uuid = QString::fromUtf16(GnomeShellExtension::uuid);
    // The user's other extensions share these two lists, so they are read, changed by one uuid and
    // written back, and left alone when nothing changes.
    QStringList enabled = strings(settings.get(), "enabled-extensions");
    if (!enabled.contains(uuid))
        setStrings(settings.get(), "enabled-extensions", enabled << uuid);
    QStringList disabled = strings(settings.get(), "disabled-extensions");
    if (disabled.removeAll(uuid) > 0)
        setStrings(settings.get(), "disabled-extensions", disabled);
    // GSettings hands writes over asynchronously; without this wait a program that exits soon
    // after could lose them.
    g_settings_sync();
    return true;
}

// Settings that are missing count as not switched off, so no advice about them is given.
bool userExtensionsOff()
{
    const auto settings = shellSettings();
    return settings && g_settings_get_boolean(settings.get(), "disable-user-extensions");
}

// Runs a tool without a shell; its exit status, or -1 when it did not run or end in time.
int runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return -1;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A tool that reads its input gets the end of file at once instead of waiting for an answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // This is also false when the process could not start. A tool that hangs costs up to ten
    // seconds, plus one more for the kill to take effect.
    if (!process.waitForFinished(toolTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    if (output)
        *output = process.readAll().left(4096);
    // The exit code means something only after a normal exit, so a crash is reported as -1 too.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Probes at least once, then every 100 ms after a failed probe. The deadline is checked between
// probes, so a slow last probe can carry the wait past ms.
bool answersWithin(const QDBusConnection& bus, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!GnomeShellPlatform::extensionAnswers(bus)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

} // namespace

namespace GnomeExtensionSetup {

// Callers get false for several different reasons; userExtensionsOff tells the switch for all
// extensions apart from the lists.
bool enabledInSettings()
{
    const auto settings = shellSettings();
    if (!settings || g_settings_get_boolean(settings.get(), "disable-user-extensions"))
        return false;
    const QString uuid = QString::fromUtf16(GnomeShellExtension::uuid);
    return strings(settings.get(), "enabled-extensions").contains(uuid) &&
           !strings(settings.get(), "disabled-extensions").contains(uuid);
}

QString shellVersion(const QDBusConnection& bus)
{
    if (GnomeShellPlatform::shellRuns(bus)) {
        QDBusMessage get =
            QDBusMessage::createMethodCall(QString::fromUtf16(GnomeShellExtension::busName), u"/org/gnome/Shell"_s,
                                           u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        get << u"org.gnome.Shell"_s << u"ShellVersion"_s;
        const QDBusMessage reply = bus.call(get, QDBus::Block, probeTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // Properties.Get wraps its answer in a variant, so it is unwrapped twice to reach the
            // text. An error or an empty version falls through to the command below.
            const QString version = reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
            if (!version.isEmpty())
                return version.left(40);
        }
    }
    QByteArray output;
    if (runTool(u"gnome-shell"_s, {u"--version"_s}, &output) == 0)
        return QString::fromUtf8(output).trimmed().left(40);
    return {};
}

// Until the files are written, each early return leaves installed false and puts the reason in
// message, which GnomeExtensionRemedy shows as its failed state.
Result installForUser(const QDBusConnection& bus, const QString& executable)
{
    Result result;
    const QString version = shellVersion(bus);
    if (version.isEmpty()) {
        result.message = u"GNOME Shell is not installed here, so Quilby's GNOME Shell extension has nowhere to run."_s;
        return result;
    }
    const std::optional<GnomeShellExtension::Format> format = GnomeShellExtension::formatFor(version);
    if (!format) {
        result.message = u"Quilby's GNOME Shell extension needs GNOME Shell 42 or later; this is %1."_s.arg(version);
        return result;
    }
    const QString folder = GnomeShellExtension::userFolder();
    if (const QString error = GnomeShellExtension::write(*format, executable, folder); !error.isEmpty()) {
        result.message = u"Quilby's GNOME Shell extension could not be installed: %1."_s.arg(error);
        return result;
    }
    // Set before anything is turned on: a failure from here on still counts as installed.
    result.installed = true;
    const QString uuid = QString::fromUtf16(GnomeShellExtension::uuid);
    const bool running = GnomeShellPlatform::shellRuns(bus);
    // A running shell that knows the extension turns it on at once; one that does not (a
    // new install on Wayland) says it does not exist, and the settings carry it to the
    // next login.
    const bool enabledByTool = running && runTool(u"gnome-extensions"_s, {u"enable"_s, uuid}) == 0;
    // GNOME's settings are written through the session bus; without one they would not last.
    const bool enabledInSettingsNow = enabledByTool || (bus.isConnected() && enableInSettings());
    // The tool's success alone does not prove that the extension runs, so its object must also
    // appear on the bus. The wait is skipped when the tool failed.
    result.active = running && enabledByTool && answersWithin(bus, activationWaitMs);

    QStringList lines;
    lines << u"Installed Quilby's GNOME Shell extension for GNOME Shell %1 in %2."_s.arg(version, folder);
    if (result.active) {
        lines << u"It is on and running: restart Quilby to use it."_s;
    } else {
        lines << (enabledInSettingsNow
                      ? u"It is turned on for your next login."_s
                      : u"Turn it on in the Extensions app, or with \"gnome-extensions enable %1\"."_s.arg(uuid));
        lines << u"GNOME on Wayland sees a new extension only after you log out and back in: do that, then start "
                 u"Quilby."_s;
    }
    // Added whether or not the extension was turned on, since this switch overrides the list of
    // enabled extensions.
    if (userExtensionsOff())
        lines << u"Extensions are switched off as a whole in GNOME: switch them on in the Extensions app."_s;
    result.message = lines.join(u'\n');
    return result;
}

} // namespace GnomeExtensionSetup
