/*
 * Launches sway as a child process and talks to it by running command-line clients against its
 * sockets. The constructor writes the configuration, picks the user to run as, then polls until an
 * IPC query is answered. A failure on the way leaves a reason in m_failure and m_waylandSocket
 * empty, which is what isRunning() reads. Later calls go through run(), which passes both socket
 * paths to swaymsg, grim or wtype in the environment and waits a bounded time for the result.
 */
#include "SwaySession.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <pwd.h>

using namespace Qt::StringLiterals;

namespace {

// Applied twice in the constructor: up to 10 s for the process to launch, then another 10 s for
// its sockets to answer.
constexpr int startMs = 10000;
constexpr int commandMs = 5000;

// The resolution has to agree with width and height in the header, and HEADLESS-1 with the name
// the constructor looks for among the outputs.
const char* const config = R"(output HEADLESS-1 resolution 1280x800 position 0 0
xwayland disable
focus_follows_mouse no
default_border none
)";

} // namespace

SwaySession::SwaySession()
{
    if (!m_dir.isValid()) {
        m_failure = u"no temporary folder"_s;
        return;
    }
    m_runtimeDir = m_dir.path() + u"/run"_s;
    QDir().mkpath(m_runtimeDir);
    QFile::setPermissions(m_runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString configPath = m_dir.path() + u"/config"_s;
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(config) < 0) {
        m_failure = u"cannot write the configuration"_s;
        return;
    }
    file.close();

    QString program = u"sway"_s;
    QStringList arguments{u"-c"_s, configPath};
    if (geteuid() == 0) {
        // sway refuses root; nobody needs to reach its folder and own its runtime folder.
        const passwd* nobody = getpwnam("nobody");
        if (!nobody) {
            m_failure = u"no user nobody to run sway as"_s;
            return;
        }
        // QTemporaryDir creates its folder for the owner alone; without these bits nobody could
        // not pass through it to the configuration or the runtime folder.
        QFile::setPermissions(m_dir.path(),
                              QFile::permissions(m_dir.path()) | QFileDevice::ExeOther | QFileDevice::ReadOther);
        if (chown(QFile::encodeName(m_runtimeDir).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
            m_failure = u"cannot hand the runtime folder to nobody"_s;
            return;
        }
        // Gives setpriv --reuid N --regid N --clear-groups -- sway -c path. setpriv replaces
        // itself with sway, so the process ID and the signals of m_sway still belong to sway.
        arguments = QStringList{u"--reuid"_s,
                                QString::number(nobody->pw_uid),
                                u"--regid"_s,
                                QString::number(nobody->pw_gid),
                                u"--clear-groups"_s,
                                u"--"_s,
                                program} +
                    arguments;
        program = u"setpriv"_s;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The desktop the test was started from must not leak in through inherited display variables.
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"SWAYSOCK"_s, u"WAYLAND_SOCKET"_s})
        environment.remove(name);
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtimeDir);
    environment.insert(u"HOME"_s, m_dir.path());
    environment.insert(u"WLR_BACKENDS"_s, u"headless"_s);
    environment.insert(u"WLR_RENDERER"_s, u"pixman"_s);
    environment.insert(u"WLR_LIBINPUT_NO_DEVICES"_s, u"1"_s);
    m_sway.setProcessEnvironment(environment);
    m_sway.setProcessChannelMode(QProcess::MergedChannels);
    m_sway.start(program, arguments);
    if (!m_sway.waitForStarted(startMs)) {
        m_failure = u"sway did not start: "_s + m_sway.errorString();
        return;
    }

    // Its runtime folder is ours alone: the sockets in it are the ones it made.
    const QDeadlineTimer deadline(startMs);
    while (!deadline.hasExpired() && m_sway.state() == QProcess::Running) {
        const QDir runtime(m_runtimeDir);
        // Sockets are listed by entryList only with QDir::System.
        const QStringList wayland = runtime.entryList({u"wayland-*"_s}, QDir::System).filter(u"wayland-"_s);
        const QStringList ipc = runtime.entryList({u"sway-ipc.*.sock"_s}, QDir::System);
        QStringList sockets;
        for (const QString& name : wayland) {
            if (!name.endsWith(u".lock"_s))
                sockets << name;
        }
        if (!sockets.isEmpty() && !ipc.isEmpty()) {
            // Both paths are set before the probe because run() builds the client's environment
            // from them.
            m_ipcSocket = runtime.filePath(ipc.first());
            m_waylandSocket = runtime.filePath(sockets.first());
            QByteArray outputs;
            if (run(u"swaymsg"_s, {u"-t"_s, u"get_outputs"_s}, &outputs) && outputs.contains("HEADLESS-1"))
                return;
            // The sockets exist but sway has not answered yet: isRunning() must stay false, and
            // the next round looks them up again.
            m_waylandSocket.clear();
        }
        // Doubles as the polling pause: at most 50 ms, less when sway prints something.
        m_sway.waitForReadyRead(50);
    }
    m_failure = u"sway did not come up: "_s + QString::fromLocal8Bit(m_sway.readAll().right(2000));
    kill();
}

SwaySession::~SwaySession()
{
    if (m_sway.state() == QProcess::NotRunning)
        return;
    m_sway.terminate();
    if (!m_sway.waitForFinished(3000)) {
        m_sway.kill();
        m_sway.waitForFinished(2000);
    }
}

// Clearing the Wayland path turns isRunning() false even though the object lives on; the
// destructor then finds the process stopped and returns early.
void SwaySession::kill()
{
    if (m_sway.state() != QProcess::NotRunning) {
        m_sway.kill();
        m_sway.waitForFinished(3000);
    }
    m_waylandSocket.clear();
}

QProcessEnvironment SwaySession::clientEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"WAYLAND_DISPLAY"_s, m_waylandSocket);
    environment.insert(u"SWAYSOCK"_s, m_ipcSocket);
    return environment;
}

// False when the program cannot start, runs past commandMs, crashes or exits with a non-zero code.
// After a non-zero exit output still receives what was printed; after a timeout it is left
// untouched.
bool SwaySession::run(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    process.setProcessEnvironment(clientEnvironment());
    process.start(program, arguments);
    if (!process.waitForFinished(commandMs)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool SwaySession::command(const QString& command)
{
    QByteArray output;
    // The JSON reply is searched as text, so one failed result in a list of commands makes the
    // whole call false.
    return run(u"swaymsg"_s, {command}, &output) && !output.contains("\"success\": false");
}

QByteArray SwaySession::tree()
{
    QByteArray output;
    run(u"swaymsg"_s, {u"-r"_s, u"-t"_s, u"get_tree"_s}, &output);
    return output;
}

QImage SwaySession::screenshot()
{
    const QString path = m_dir.path() + u"/shot.png"_s;
    // Without this, a failing grim could leave the previous picture to be taken for a new one.
    QFile::remove(path);
    if (!run(u"grim"_s, {path}))
        return {};
    return QImage(path);
}

bool SwaySession::type(const QString& text)
{
    return run(u"wtype"_s, {text});
}
