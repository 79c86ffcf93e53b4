#include "judge/CLIRunner.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <utility>

#include <sys/prctl.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStringDecoder>

#include "core/PrivateFolder.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

struct CLIRunner::Run
{
    // A child of the runner, deleted later once the tool has exited.
    QProcess* process = nullptr;
    // The tool's private folder, emptied when its last run is retired.
    QString folder;
    std::shared_ptr<ResumeBox> box;
    TaskHandle timeLimit;
    TaskHandle killAfterGrace;
    QByteArray output;
};

namespace {

Q_LOGGING_CATEGORY(lcRunner, "quilby.judge")

// Output that is not valid UTF-8, down to a character cut off at the end, is no reply.
std::optional<QString> replyFromOutput(const QByteArray& output)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(output);
    if (decoder.hasError())
        return std::nullopt;
    QString reply = text.trimmed();
    if (reply.isEmpty())
        return std::nullopt;
    return reply;
}

} // namespace

CLIRunner::CLIRunner(Scheduler& scheduler, QString workRoot, qint64 outputCap)
    : m_scheduler(scheduler), m_workRoot(std::move(workRoot)), m_outputCap(outputCap)
{}

CLIRunner::~CLIRunner()
{
    // Tools still running now are stopped, politely first. Nobody hears their answers: the
    // one who asked owns this runner and is going away as well.
    for (const auto& run : m_runs) {
        run->timeLimit.cancel();
        run->process->disconnect(this);
        run->process->terminate();
    }
    const QDeadlineTimer grace(500ms);
    for (const auto& run : m_runs) {
        run->killAfterGrace.cancel();
        if (!run->process->waitForFinished(int(grace.remainingTime()))) {
            run->process->kill();
            run->process->waitForFinished();
        }
    }
    for (const auto& run : m_runs)
        PrivateFolder::empty(run->folder);
}

bool CLIRunner::isFolderInUse(const QString& folder) const
{
    return std::any_of(m_runs.cbegin(), m_runs.cend(), [&folder](const auto& run) { return run->folder == folder; });
}

void CLIRunner::run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                    Scheduler::Duration timeLimit, QObject* receiver, ReplyHandler handler)
{
    auto box = std::make_shared<ResumeBox>(receiver, std::move(handler));
    const QString folder = m_workRoot + u'/' + QFileInfo(program).fileName();
    if (const std::optional<QString> unfit = PrivateFolder::ensure(folder)) {
        // Without a private folder the tool does not run at all, rather than run in ours.
        qCWarning(lcRunner, "Not running %s: %s", qPrintable(program), qPrintable(*unfit));
        failSoon(box);
        return;
    }
    // Runs of one tool side by side share its folder; the first one finds it empty.
    if (!isFolderInUse(folder))
        PrivateFolder::empty(folder);

    auto owned = std::make_unique<Run>();
    Run* run = owned.get();
    run->box = box;
    run->folder = folder;
    run->process = new QProcess(this);
    QProcess* process = run->process;
    process->setProgram(program);
    process->setArguments(arguments);
    // PWD follows the private folder too: a tool that trusts it over getcwd() must not
    // find its way back into Quilby's own folder. Its temporary files stay in there.
    QProcessEnvironment childEnvironment = environment;
    if (childEnvironment.contains(u"PWD"_s))
        childEnvironment.insert(u"PWD"_s, folder);
    childEnvironment.insert(u"TMPDIR"_s, folder);
    process->setProcessEnvironment(childEnvironment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setWorkingDirectory(folder);
    // In the child, before the tool runs: the kernel ends the tool when Quilby ends, even
    // when Quilby is killed outright and cleans up nothing. Should Quilby already be gone,
    // the tool does not start at all.
    process->setChildProcessModifier([parent = ::getpid()] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    m_runs.push_back(std::move(owned));

    connect(process, &QProcess::readyReadStandardOutput, this, [this, run] { collectOutput(*run); });
    // Read and dropped, so that a chatty tool never stalls on a full pipe.
    connect(process, &QProcess::readyReadStandardError, this, [process] { process->readAllStandardError(); });
    connect(process, &QProcess::finished, this, [this, run](int exitCode, QProcess::ExitStatus status) {
        collectOutput(*run);
        std::optional<QString> reply;
        if (!run->box->isResumed() && status == QProcess::NormalExit && exitCode == 0)
            reply = replyFromOutput(run->output);
        const auto finishedBox = run->box;
        retire(*run);
        finishedBox->deliver(std::move(reply));
    });
    connect(process, &QProcess::errorOccurred, this, [this, run](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        const auto failedBox = run->box;
        retire(*run);
        failSoon(failedBox);
    });

    // The clock starts before the launch: a slow start counts against the limit too.
    run->timeLimit = m_scheduler.after(timeLimit, [this, run] {
        stop(*run);
        giveUp(*run);
    });
    process->start();
}

void CLIRunner::collectOutput(Run& run)
{
    const QByteArray chunk = run.process->readAllStandardOutput();
    if (run.box->isResumed())
        return;
    if (run.output.size() + chunk.size() > m_outputCap) {
        stop(run);
        giveUp(run);
        return;
    }
    run.output += chunk;
}

void CLIRunner::giveUp(Run& run)
{
    run.timeLimit.cancel();
    run.output = QByteArray();
    run.box->deliver(std::nullopt);
}

void CLIRunner::stop(Run& run)
{
    if (run.process->state() == QProcess::NotRunning || run.killAfterGrace.isActive())
        return;
    run.process->terminate();
    run.killAfterGrace = m_scheduler.after(killGrace, [&run] {
        if (run.process->state() != QProcess::NotRunning)
            run.process->kill();
    });
}

void CLIRunner::retire(Run& run)
{
    run.timeLimit.cancel();
    run.killAfterGrace.cancel();
    run.process->disconnect(this);
    run.process->deleteLater();
    const QString folder = run.folder;
    const auto it =
        std::find_if(m_runs.begin(), m_runs.end(), [&run](const auto& owned) { return owned.get() == &run; });
    m_runs.erase(it);
    // What the tool left behind goes once no run of it needs the folder any more.
    if (!isFolderInUse(folder))
        PrivateFolder::empty(folder);
}

void CLIRunner::failSoon(const std::shared_ptr<ResumeBox>& box)
{
    // Even a tool that cannot start answers later, never from inside run().
    QMetaObject::invokeMethod(
        this, [box] { box->deliver(std::nullopt); }, Qt::QueuedConnection);
}
