#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "core/Scheduler.h"
#include "judge/ResumeBox.h"

class QProcess;

// Runs one command-line tool per request and hands back its trimmed standard output, or
// nothing when the tool fails, stays silent, says too much, or is too slow. Everything
// happens on the calling thread's event loop; no thread waits for a tool.
//
// Each tool works in a private folder of its own (mode 0700, named after the tool, its
// TMPDIR too), emptied before a run and once its last run has ended: its prompt carries
// text from outside, and some tools run commands and edit files where they stand. The
// name stays the same from run to run, so a tool that keeps records per working folder
// keeps one, not one per question. Its standard input is the null device, so a tool never
// waits for input. A tool that outlives its answer is asked to terminate, then killed
// after a grace; and the kernel ends every tool with Quilby, however Quilby ends.
class CLIRunner final : public QObject
{
    Q_OBJECT

public:
    using ReplyHandler = ResumeBox::Handler;

    // Far more than any answer of a few sentences; a tool that prints more is broken.
    static constexpr qint64 defaultOutputCap = 1024 * 1024;

    // How long a tool may take to end after being asked to terminate.
    static constexpr Scheduler::Duration killGrace = std::chrono::seconds(2);

    // The tools' private folders are made inside workRoot.
    CLIRunner(Scheduler& scheduler, QString workRoot, qint64 outputCap = defaultOutputCap);
    ~CLIRunner() override;
    Q_DISABLE_COPY_MOVE(CLIRunner)

    // Starts program (an absolute path) with exactly these arguments and this environment.
    // The handler is called once, later, with the reply or nothing, unless the receiver is
    // gone by then. Past the time limit the tool is asked to terminate and its reply,
    // should one still come, is dropped.
    void run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
             Scheduler::Duration timeLimit, QObject* receiver, ReplyHandler handler);

    // Tools started and not yet exited, including those whose answer was already given up.
    [[nodiscard]] int runningCount() const { return int(m_runs.size()); }

private:
    struct Run;

    void collectOutput(Run& run);
    void giveUp(Run& run);
    void stop(Run& run);
    void retire(Run& run);
    void failSoon(const std::shared_ptr<ResumeBox>& box);
    [[nodiscard]] bool isFolderInUse(const QString& folder) const;

    Scheduler& m_scheduler;
    const QString m_workRoot;
    const qint64 m_outputCap;
    std::vector<std::unique_ptr<Run>> m_runs;
};
