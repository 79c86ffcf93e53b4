#include "CLIRunner.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

struct CLIRunner::Run
{
    // A child of the runner, deleted later once the tool has exited.
    QProcess* process = nullptr;
    // Removed, with whatever the tool left in it, when the run is retired.
    std::unique_ptr<QTemporaryDir> folder;
    std::shared_ptr<ResumeBox> box;
    TaskHandle timeLimit;
    QByteArray output;
};

namespace {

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
        if (!run->process->waitForFinished(int(grace.remainingTime()))) {
            run->process->kill();
            run->process->waitForFinished();
        }
    }
}

void CLIRunner::run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                    Scheduler::Duration timeLimit, QObject* receiver, ReplyHandler handler)
{
    auto box = std::make_shared<ResumeBox>(receiver, std::move(handler));
    auto folder = std::make_unique<QTemporaryDir>(m_workRoot + u"/quilby-tool-XXXXXX");
    if (!folder->isValid()) {
        // Without a private folder the tool does not run at all, rather than run in ours.
        failSoon(box);
        return;
    }

    auto owned = std::make_unique<Run>();
    Run* run = owned.get();
    run->box = box;
    run->folder = std::move(folder);
    run->process = new QProcess(this);
    QProcess* process = run->process;
    process->setProgram(program);
    process->setArguments(arguments);
    // PWD follows the private folder too: a tool that trusts it over getcwd() must not
    // find its way back into Quilby's own folder.
    QProcessEnvironment childEnvironment = environment;
    if (childEnvironment.contains(u"PWD"_s))
        childEnvironment.insert(u"PWD"_s, run->folder->path());
    process->setProcessEnvironment(childEnvironment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setWorkingDirectory(run->folder->path());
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
        if (run->process->state() != QProcess::NotRunning)
            run->process->terminate();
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
        run.process->terminate();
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

void CLIRunner::retire(Run& run)
{
    run.timeLimit.cancel();
    run.process->disconnect(this);
    run.process->deleteLater();
    const auto it =
        std::find_if(m_runs.begin(), m_runs.end(), [&run](const auto& owned) { return owned.get() == &run; });
    m_runs.erase(it);
}

void CLIRunner::failSoon(const std::shared_ptr<ResumeBox>& box)
{
    // Even a tool that cannot start answers later, never from inside run().
    QMetaObject::invokeMethod(
        this, [box] { box->deliver(std::nullopt); }, Qt::QueuedConnection);
}
