/*
 * Reads figures from /proc in two steps: one pass links processes to their parents and yields the
 * tree, then the tree's members are read and summed. A file that cannot be read becomes empty text
 * and then zeros, so a process may vanish midway without an error. The session builds its folders
 * and environment first, adds the bus address once the daemon has printed it, and can then copy
 * those variables into the calling process, so the order is construct, start, enter.
 */
#include "ProcessFigures.h"

#include <cstdio>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>

using namespace Qt::StringLiterals;

namespace {

QByteArray readProcFile(qint64 pid, const char* name)
{
    QFile file(u"/proc/%1/%2"_s.arg(pid).arg(QLatin1StringView(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value in kB of a "Key:   123 kB" line, in MiB.
double kibLineMiB(const QByteArray& text, const QByteArray& key)
{
    // The colon is part of the match, so "Pss" does not pick up "Pss_Anon:". "VmRSS:   2048 kB"
    // gives 2048 / 1024 = 2, and a missing key gives 0.
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(QByteArray(key + ':')))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// The fields of /proc/<pid>/stat after the command name, which may hold spaces.
QList<QByteArray> statFields(qint64 pid)
{
    const QByteArray stat = readProcFile(pid, "stat");
    // The name may hold a ")" too, so the last one ends it: "42 (a) b) S 1" yields "S" and "1".
    const qsizetype end = stat.lastIndexOf(')');
    return end < 0 ? QList<QByteArray>() : stat.mid(end + 2).split(' ');
}

ProcessFigures figuresOf(qint64 pid)
{
    ProcessFigures figures;
    const QList<QByteArray> fields = statFields(pid);
    // utime and stime are fields 14 and 15 of stat; the list starts at field 3.
    if (fields.size() > 12)
        figures.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
    figures.rssMiB = kibLineMiB(readProcFile(pid, "status"), "VmRSS");
    figures.pssMiB = kibLineMiB(readProcFile(pid, "smaps_rollup"), "Pss");
    return figures;
}

// The process and every process descended from it.
QList<qint64> processTree(qint64 root)
{
    QHash<qint64, QList<qint64>> children;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QList<QByteArray> fields = statFields(pid);
        // Index 1 is field 4, the parent's pid.
        if (fields.size() > 1)
            children[fields[1].toLongLong()] << pid;
    }
    QList<qint64> tree{root};
    // The list grows while it is walked, hence an index and not an iterator. With 11 and 12 under
    // 10, and 13 under 11, it becomes 10, 11, 12, 13.
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree << children.value(tree[i]);
    return tree;
}

} // namespace

ProcessFigures treeFigures(qint64 root)
{
    ProcessFigures total;
    for (const qint64 pid : processTree(root)) {
        const ProcessFigures figures = figuresOf(pid);
        total.cpuSeconds += figures.cpuSeconds;
        total.rssMiB += figures.rssMiB;
        total.pssMiB += figures.pssMiB;
    }
    return total;
}

PrivateSession::PrivateSession() : m_environment(QProcessEnvironment::systemEnvironment())
{
    for (const QString& folder : {u"home"_s, u"config"_s, u"data"_s, u"cache"_s, u"run"_s})
        QDir().mkpath(m_sandbox.filePath(folder));
    // The XDG rules want a runtime folder that its owner alone can access.
    QFile::setPermissions(m_sandbox.filePath(u"run"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_environment.insert(u"HOME"_s, m_sandbox.filePath(u"home"_s));
    m_environment.insert(u"XDG_CONFIG_HOME"_s, m_sandbox.filePath(u"config"_s));
    m_environment.insert(u"XDG_DATA_HOME"_s, m_sandbox.filePath(u"data"_s));
    m_environment.insert(u"XDG_CACHE_HOME"_s, m_sandbox.filePath(u"cache"_s));
    m_environment.insert(u"XDG_RUNTIME_DIR"_s, m_sandbox.filePath(u"run"_s));
}

// Runs before the members are destroyed, so the daemon gets up to three seconds to end before its
// folders are removed.
PrivateSession::~PrivateSession()
{
    m_bus.terminate();
    m_bus.waitForFinished(3000);
}

bool PrivateSession::start()
{
    m_bus.setProcessEnvironment(m_environment);
    // With --nofork the daemon stays the process m_bus holds, so the destructor can terminate it;
    // the printed address is what the wait below listens for.
    m_bus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address"_s});
    if (!m_bus.waitForReadyRead(5000)) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return false;
    }
    // A copy of the environment taken before this point lacks the private address.
    m_environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, QString::fromUtf8(m_bus.readLine().trimmed()));
    return true;
}

void PrivateSession::enter() const
{
    for (const QString& name : {u"HOME"_s, u"XDG_CONFIG_HOME"_s, u"XDG_DATA_HOME"_s, u"XDG_CACHE_HOME"_s,
                                u"XDG_RUNTIME_DIR"_s, u"DBUS_SESSION_BUS_ADDRESS"_s})
        qputenv(name.toLocal8Bit().constData(), m_environment.value(name).toLocal8Bit());
}
