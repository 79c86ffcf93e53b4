#include "update/SubprocessFeedFetcher.h"

#include <utility>

using namespace Qt::StringLiterals;

SubprocessFeedFetcher::SubprocessFeedFetcher(QString program, QObject* parent)
    : FeedFetcher(parent), m_program(std::move(program))
{}

SubprocessFeedFetcher::~SubprocessFeedFetcher()
{
    stopChild();
}

void SubprocessFeedFetcher::fetch(const QUrl& url, qsizetype maxBytes)
{
    stopChild();
    m_body.start(maxBytes);

    auto* process = new QProcess(this);
    m_process = process;
    process->setProgram(m_program);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    // The child explains a failure on its standard error; here only whether it failed
    // matters, and an offline machine would otherwise log one every few hours.
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, &SubprocessFeedFetcher::readBody);
    connect(process, &QProcess::finished, this, &SubprocessFeedFetcher::childFinished);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A crash or a kill is told by finished(); only a child that never ran ends here.
        if (error == QProcess::FailedToStart)
            fail(m_process->errorString());
    });
    // Started in a later turn, so that even a child that cannot start is answered after
    // fetch() has returned. A fetch cancelled before then never starts its child.
    QMetaObject::invokeMethod(
        process,
        [this, process] {
            if (m_process == process)
                process->start();
        },
        Qt::QueuedConnection);
}

void SubprocessFeedFetcher::cancel()
{
    stopChild();
}

void SubprocessFeedFetcher::readBody()
{
    // The child ends as soon as the body is known to be too large.
    if (!m_body.readFrom(*m_process))
        fail(m_body.tooLarge());
}

void SubprocessFeedFetcher::childFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (exitStatus != QProcess::NormalExit) {
        fail(u"the fetch crashed"_s);
        return;
    }
    if (exitCode != 0) {
        fail(u"the fetch ended with status %1"_s.arg(exitCode));
        return;
    }
    if (!m_body.readFrom(*m_process)) {
        fail(m_body.tooLarge());
        return;
    }
    stopChild();
    // Whoever hears this may start the next fetch at once.
    Q_EMIT fetched(m_body.take());
}

void SubprocessFeedFetcher::fail(const QString& reason)
{
    stopChild();
    m_body.clear();
    Q_EMIT failed(reason);
}

void SubprocessFeedFetcher::stopChild()
{
    QProcess* process = std::exchange(m_process, nullptr);
    if (!process)
        return;
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        // A killed child is gone within moments; bounded all the same, since this runs on
        // the main thread.
        process->waitForFinished(1000);
    }
    // Possibly from within one of its own signals.
    process->deleteLater();
}
