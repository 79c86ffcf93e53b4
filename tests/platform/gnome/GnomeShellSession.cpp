#include "GnomeShellSession.h"

#include <csignal>

#include <gio/gio.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "platform/linux/gnome/GnomeShellExtension.h"

using namespace Qt::StringLiterals;

namespace {

// A start takes two or three seconds; a machine busy with builds may take many times that.
constexpr int startMs = 60000;
constexpr int stopMs = 5000;
const QString socketName = u"quilby-gnome"_s;

const char* const systemBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Each helper leads a process group of its own, so that what it starts (the services the
// session bus activates, the shell's helpers) is stopped with it; and it ends with the test
// program, even one killed for taking too long.
void ownGroup(QProcess& process)
{
    process.setChildProcessModifier([] {
        setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
}

void stopGroup(QProcess& process, int ms)
{
    if (process.state() == QProcess::NotRunning)
        return;
    const pid_t group = pid_t(process.processId());
    ::kill(-group, SIGTERM);
    if (!process.waitForFinished(ms)) {
        ::kill(-group, SIGKILL);
        process.waitForFinished(2000);
    }
    // What the group started and left behind goes too.
    ::kill(-group, SIGKILL);
}

bool waitFor(const std::function<bool()>& ready, const QDeadlineTimer& deadline, QProcess& watched)
{
    while (!ready()) {
        if (deadline.hasExpired() || watched.state() == QProcess::NotRunning)
            return false;
        watched.waitForReadyRead(50);
    }
    return true;
}

// Asks the session bus through gdbus: this program may have no Qt application yet, and
// QtDBus would outlive the one it started with.
QString gdbus(const QProcessEnvironment& environment, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(u"gdbus"_s, arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList call(const QString& destination, const QString& path, const QString& method)
{
    return {u"call"_s, u"--session"_s, u"--dest"_s, destination, u"--object-path"_s, path, u"--method"_s, method};
}

} // namespace

GnomeShellSession::GnomeShellSession(const Options& options)
{
    if (!m_dir.isValid()) {
        fail(u"no temporary folder"_s);
        return;
    }
    m_runtime = m_dir.path() + u"/run"_s;
    QDir().mkpath(m_runtime);
    QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    m_environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name :
         {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"WAYLAND_SOCKET"_s, u"DBUS_SESSION_BUS_ADDRESS"_s, u"QT_QPA_PLATFORM"_s})
        m_environment.remove(name);
    m_environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtime);
    // The sandbox's entries first, then the system's data: the shell's own, and its settings.
    const QString dataDirs = m_environment.value(u"XDG_DATA_DIRS"_s);
    m_environment.insert(u"XDG_DATA_DIRS"_s,
                         (dataDirs.isEmpty() ? QString() : dataDirs + u':') + u"/usr/local/share:/usr/share"_s);
    // Services the bus starts (the extension tool's helper among them) find the shell by it.
    m_environment.insert(u"WAYLAND_DISPLAY"_s, socketName);
    m_environment.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, u"unix:path="_s + m_runtime + u"/system_bus_socket"_s);
    m_environment.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
    m_environment.insert(u"XDG_CURRENT_DESKTOP"_s, u"GNOME"_s);
    // No accessibility bus, no virtual file systems: fewer helpers, nothing to wait for.
    m_environment.insert(u"NO_AT_BRIDGE"_s, u"1"_s);
    m_environment.insert(u"GTK_A11Y"_s, u"none"_s);
    m_environment.insert(u"GIO_USE_VFS"_s, u"local"_s);
    if (!startBuses())
        return;

    if (options.installExtension) {
        const QString executable =
            options.executable.isEmpty() ? QFile::symLinkTarget(u"/proc/self/exe"_s) : options.executable;
        const QString error = GnomeShellExtension::write(GnomeShellExtension::Format::legacy, executable,
                                                         GnomeShellExtension::userFolder());
        if (!error.isEmpty()) {
            fail(u"cannot install the extension: "_s + error);
            return;
        }
        if (!setting(u"org.gnome.shell"_s, u"enabled-extensions"_s,
                     u"['"_s + QString::fromUtf16(GnomeShellExtension::uuid) + u"']"_s))
            return;
    }
    // No banners: as root the shell greets with one where the island goes.
    if (!setting(u"org.gnome.desktop.notifications"_s, u"show-banners"_s, u"false"_s))
        return;
    startShell(options.installExtension);
}

GnomeShellSession::~GnomeShellSession()
{
    // GLib's connection to the session bus (GNOME's settings use it) ends the program when
    // the bus goes, as a session that ends should; this bus goes with the test alone.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        g_object_unref(bus);
    }
    stopShell();
    stopGroup(m_sessionBus, stopMs);
    stopGroup(m_systemBus, stopMs);
}

bool GnomeShellSession::setting(const QString& schema, const QString& key, const QString& value)
{
    QProcess settings;
    QProcessEnvironment environment = m_environment;
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_sessionAddress);
    settings.setProcessEnvironment(environment);
    settings.start(u"gsettings"_s, {u"set"_s, schema, key, value});
    if (!settings.waitForFinished(10000) || settings.exitCode() != 0)
        return fail(
            u"cannot set %1 %2: %3"_s.arg(schema, key, QString::fromLocal8Bit(settings.readAllStandardError())));
    return true;
}

QString GnomeShellSession::waylandSocket() const
{
    return m_runtime + u'/' + socketName;
}

QProcessEnvironment GnomeShellSession::clientEnvironment() const
{
    QProcessEnvironment environment = m_environment;
    environment.insert(u"WAYLAND_DISPLAY"_s, waylandSocket());
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_sessionAddress);
    return environment;
}

bool GnomeShellSession::fail(const QString& why)
{
    if (m_failure.isEmpty())
        m_failure = why;
    return false;
}

bool GnomeShellSession::startBuses()
{
    const QString config = m_dir.path() + u"/system-bus.conf"_s;
    const QString systemSocket = m_runtime + u"/system_bus_socket"_s;
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QString::fromLatin1(systemBusConfig).arg(systemSocket).toUtf8()) < 0)
        return fail(u"cannot write the system bus configuration"_s);
    file.close();

    const QString sessionSocket = m_runtime + u"/bus"_s;
    m_sessionAddress = u"unix:path="_s + sessionSocket;
    for (QProcess* bus : {&m_systemBus, &m_sessionBus}) {
        bus->setProcessEnvironment(m_environment);
        // The buses log every service they start; the test's own output stays readable.
        bus->setStandardOutputFile(QProcess::nullDevice());
        bus->setStandardErrorFile(QProcess::nullDevice());
        ownGroup(*bus);
    }
    m_systemBus.start(u"dbus-daemon"_s, {u"--config-file="_s + config, u"--nofork"_s});
    m_sessionBus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--address="_s + m_sessionAddress});
    const QDeadlineTimer deadline(startMs);
    if (!waitFor([&] { return QFileInfo::exists(systemSocket); }, deadline, m_systemBus) ||
        !waitFor([&] { return QFileInfo::exists(sessionSocket); }, deadline, m_sessionBus))
        return fail(u"the buses did not come up"_s);
    // This program talks to the shell on this bus; settings written here reach the shell.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_sessionAddress.toUtf8());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
    return true;
}

bool GnomeShellSession::startShell(bool expectExtension)
{
    // A shell that crashed leaves this file behind, and every extension is then quietly off.
    QFile::remove(m_runtime + u"/gnome-shell-disable-extensions"_s);
    QProcessEnvironment environment = m_environment;
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_sessionAddress);
    m_shell.setProcessEnvironment(environment);
    // Its log goes to a file: nothing may have to read a pipe for the shell to go on.
    m_shell.setProcessChannelMode(QProcess::MergedChannels);
    m_shell.setStandardOutputFile(logPath(), QIODevice::Append);
    ownGroup(m_shell);
    m_shell.start(u"gnome-shell"_s, {u"--headless"_s, u"--wayland"_s, u"--no-x11"_s, u"--virtual-monitor"_s,
                                     u"%1x%2"_s.arg(width).arg(height), u"--wayland-display="_s + socketName});
    if (!m_shell.waitForStarted(startMs))
        return fail(u"gnome-shell did not start: "_s + m_shell.errorString());

    const QDeadlineTimer deadline(startMs);
    const QProcessEnvironment client = clientEnvironment();
    const auto shellRuns = [&] {
        return gdbus(client, call(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                  u"org.freedesktop.DBus.NameHasOwner"_s) +
                                 QStringList{u"org.gnome.Shell"_s})
            .contains(u"true"_s);
    };
    const auto extensionAnswers = [&] {
        return gdbus(client,
                     call(u"org.gnome.Shell"_s, u"/app/quilby"_s, u"org.freedesktop.DBus.Introspectable.Introspect"_s))
            .contains(u"<node name=\"ShellExtension\"/>"_s);
    };
    const auto overviewClosed = [&] {
        const QString properties = u"org.freedesktop.DBus.Properties."_s;
        gdbus(client, call(u"org.gnome.Shell"_s, u"/org/gnome/Shell"_s, properties + u"Set"_s) +
                          QStringList{u"org.gnome.Shell"_s, u"OverviewActive"_s, u"<false>"_s});
        return gdbus(client, call(u"org.gnome.Shell"_s, u"/org/gnome/Shell"_s, properties + u"Get"_s) +
                                 QStringList{u"org.gnome.Shell"_s, u"OverviewActive"_s})
            .contains(u"<false>"_s);
    };
    // The shell says so once its start-up (and the overview it opens at login) is done.
    const bool started = waitFor(
        [&] {
            return output().contains(u"GNOME Shell started at"_s) && QFileInfo::exists(waylandSocket()) && shellRuns();
        },
        deadline, m_shell);
    const bool extension = started && (!expectExtension || waitFor(extensionAnswers, deadline, m_shell));
    // The overview opens at login; the tests work on the desktop.
    const bool desktop = extension && waitFor(overviewClosed, deadline, m_shell);
    if (desktop)
        return true;
    const QString how = m_shell.state() == QProcess::NotRunning
                            ? u"it ended (%1, status %2)"_s
                                  .arg(m_shell.exitStatus() == QProcess::CrashExit ? u"crashed"_s : u"exited"_s)
                                  .arg(m_shell.exitCode())
                            : u"no answer after %1 ms"_s.arg(startMs);
    fail(u"gnome-shell did not come up%1: %2. It said: %3"_s.arg(started ? u" with Quilby's extension"_s : QString(),
                                                                 how, output().right(3000)));
    stopShell();
    return false;
}

void GnomeShellSession::stopShell()
{
    stopGroup(m_shell, stopMs);
}

bool GnomeShellSession::restart(bool expectExtension)
{
    stopShell();
    m_failure.clear();
    return startShell(expectExtension);
}

void GnomeShellSession::kill()
{
    stopGroup(m_shell, 0);
}

QImage GnomeShellSession::screenshot()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString tool = u"org.gnome.Screenshot"_s;
    if (bus.interface()->serviceOwner(tool).value() != bus.baseService() && !bus.registerService(tool))
        return {};
    const QString path = m_dir.path() + u"/shot.png"_s;
    QFile::remove(path);
    QDBusMessage shoot =
        QDBusMessage::createMethodCall(u"org.gnome.Shell.Screenshot"_s, u"/org/gnome/Shell/Screenshot"_s,
                                       u"org.gnome.Shell.Screenshot"_s, u"Screenshot"_s);
    shoot << false << false << path;
    const QDBusMessage reply = bus.call(shoot, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        !reply.arguments().constFirst().toBool())
        return {};
    return QImage(path);
}

QString GnomeShellSession::logPath() const
{
    return m_dir.path() + u"/shell.log"_s;
}

QString GnomeShellSession::output() const
{
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly))
        return {};
    if (log.size() > 20000)
        log.seek(log.size() - 20000);
    return QString::fromLocal8Bit(log.readAll());
}
