/*
 * Runs a dbus-daemon and a copy of kwin_wayland as child processes inside one temporary folder.
 * The bus has to be up before KWin starts, because KWin gets its address in the environment and
 * start() asks the bus whether KWin's name is owned. Failures are not thrown: they leave a text in
 * m_failure and no socket path. That path is set once KWin is reachable and cleared by kill(), so
 * it doubles as the running flag. start() and kill() can be repeated on the same bus, which the
 * destructor ends after KWin.
 */
#include "KWinSession.h"

#include <csignal>

#include <sys/prctl.h>

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Each wait gets this much of its own: start() may take 15 s to launch KWin and 15 s more until it
// is reachable.
constexpr int startMs = 15000;

// KWin and its bus end with the test program, even one that crashes or is killed for
// taking too long: nothing of theirs is left running on the machine.
void endWithParent(QProcess& process)
{
    // Runs in the child between fork and exec, so it may only make plain system calls. Linux drops
    // this setting when a program with file capabilities is executed, so KWin's copy without them
    // matters here too. The signal follows the end of the thread that started the process.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// QtDBus keeps connections by name for the whole program, so two sessions at once would share one
// connection.
const QString connectionName = u"quilby-test-kwin-session"_s;

} // namespace

KWinSession::KWinSession(Start what)
{
    if (!m_dir.isValid()) {
        m_failure = u"no temporary folder"_s;
        return;
    }
    m_runtimeDir = m_dir.path() + u"/run"_s;
    QDir().mkpath(m_runtimeDir);
    QFile::setPermissions(m_runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(m_dir.path() + u"/config"_s);

    if (what == Start::busOnly) {
        startBus();
        return;
    }
    const QString installed = QStandardPaths::findExecutable(u"kwin_wayland"_s);
    if (installed.isEmpty()) {
        m_failure = u"kwin_wayland is not installed (scripts/bootstrap installs it)"_s;
        return;
    }
    // A copy drops the file capability; KWin finds its plugins by its name, which it keeps.
    QDir().mkpath(m_dir.path() + u"/bin"_s);
    m_program = m_dir.path() + u"/bin/kwin_wayland"_s;
    if (!QFile::copy(installed, m_program) ||
        !QFile::setPermissions(m_program, QFileDevice::ReadOwner | QFileDevice::ExeOwner)) {
        m_failure = u"cannot copy "_s + installed;
        return;
    }
    if (startBus())
        start();
}

KWinSession::~KWinSession()
{
    kill();
    QDBusConnection::disconnectFromBus(connectionName);
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        if (!m_bus.waitForFinished(2000)) {
            m_bus.kill();
            m_bus.waitForFinished(1000);
        }
    }
}

bool KWinSession::startBus()
{
    const QString address = u"unix:path="_s + m_dir.path() + u"/bus"_s;
    // Stdout must carry nothing but the address, as its first line is taken for it; stderr is kept
    // apart for the failure text.
    m_bus.setProcessChannelMode(QProcess::SeparateChannels);
    endWithParent(m_bus);
    m_bus.start(u"dbus-daemon"_s,
                {u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--address="_s + address, u"--print-address=1"_s});
    if (!m_bus.waitForStarted(startMs)) {
        m_failure = u"dbus-daemon did not start: "_s + m_bus.errorString();
        return false;
    }
    const QDeadlineTimer deadline(startMs);
    // Short slices let the deadline and the process state be looked at again; a daemon that ends
    // without a word leaves an empty address, handled below.
    while (!deadline.hasExpired() && m_bus.state() == QProcess::Running && !m_bus.canReadLine())
        m_bus.waitForReadyRead(100);
    m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
    if (m_busAddress.isEmpty()) {
        m_failure = u"dbus-daemon gave no address: "_s + QString::fromLocal8Bit(m_bus.readAllStandardError());
        return false;
    }
    if (!QDBusConnection::connectToBus(m_busAddress, connectionName).isConnected()) {
        m_failure = u"cannot connect to the private bus at "_s + m_busAddress;
        return false;
    }
    return true;
}

QDBusConnection KWinSession::bus() const
{
    return QDBusConnection(connectionName);
}

QProcessEnvironment KWinSession::clientEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Wayland clients take an absolute path as it is, so XDG_RUNTIME_DIR can stay the caller's.
    environment.insert(u"WAYLAND_DISPLAY"_s, m_waylandSocket);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_busAddress);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
    environment.remove(u"DISPLAY"_s);
    return environment;
}

bool KWinSession::start()
{
    kill();
    m_failure.clear();
    // The first start uses kwin-test-1, a restart kwin-test-2: a socket file left behind by a
    // killed KWin is not taken for the new one's.
    const QString socketName = u"kwin-test-%1"_s.arg(++m_starts);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"WAYLAND_SOCKET"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtimeDir);
    environment.insert(u"XDG_CONFIG_HOME"_s, m_dir.path() + u"/config"_s);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_busAddress);
    // Drawn with QPainter: no GL emulation on the test machine's two cores.
    environment.insert(u"KWIN_COMPOSE"_s, u"Q"_s);
    m_kwin.setProcessEnvironment(environment);
    m_kwin.setProcessChannelMode(QProcess::MergedChannels);
    endWithParent(m_kwin);
    // KWin's own words, kept where a developer asks for them (its scripts' errors among them).
    if (const QString log = qEnvironmentVariable("QUILBY_TEST_KWIN_LOG"); !log.isEmpty())
        m_kwin.setStandardOutputFile(log, QIODevice::Append);
    m_kwin.start(m_program, {u"--virtual"_s, u"--socket"_s, socketName, u"--no-lockscreen"_s, u"--width"_s,
                             QString::number(width), u"--height"_s, QString::number(height)});
    if (!m_kwin.waitForStarted(startMs)) {
        m_failure = u"kwin_wayland did not start: "_s + m_kwin.errorString();
        return false;
    }

    const QString socket = m_runtimeDir + u'/' + socketName;
    const QDeadlineTimer deadline(startMs);
    while (!deadline.hasExpired() && m_kwin.state() == QProcess::Running) {
        if (QFile::exists(socket)) {
            // The socket file alone is not enough, as windowInfo() needs the name on the bus; a
            // failed reply counts as not yet.
            const QDBusReply<bool> owned = bus().interface()->isServiceRegistered(u"org.kde.KWin"_s);
            if (owned.isValid() && owned.value()) {
                m_waylandSocket = socket;
                return true;
            }
        }
        // Doubles as the pause between polls and lets QProcess notice KWin's end, as no event loop
        // runs here.
        m_kwin.waitForReadyRead(50);
    }
    m_failure = u"kwin_wayland did not come up: "_s + QString::fromLocal8Bit(m_kwin.readAll().right(2000));
    kill();
    return false;
}

void KWinSession::kill()
{
    if (m_kwin.state() != QProcess::NotRunning) {
        m_kwin.kill();
        m_kwin.waitForFinished(3000);
    }
    m_waylandSocket.clear();
}

QVariantMap KWinSession::windowInfo(const QString& windowID) const
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.kde.KWin"_s, u"/KWin"_s, u"org.kde.KWin"_s, u"getWindowInfo"_s);
    call.setArguments({windowID});
    const QDBusReply<QVariantMap> reply = bus().call(call, QDBus::Block, 5000);
    return reply.isValid() ? reply.value() : QVariantMap();
}
