// How long the judge takes from asking to answering when the tool itself answers at
// once, against the bare cost of starting that tool and reading its output. The
// difference is the judge's own overhead: resolving the tool, the environment, the
// private folder, QProcess and the event loop.

#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include "core/QtScheduler.h"
#include "judge/CLIAIJudge.h"
#include <benchmark/benchmark.h>
#include <spawn.h>

using namespace Qt::StringLiterals;

extern char** environ;

namespace {

// A temporary home with the tool in the first place the judge looks.
struct ToolHome
{
    QTemporaryDir root;
    QString tool;

    ToolHome()
    {
        QDir().mkpath(root.path() + u"/home");
        QDir().mkpath(root.path() + u"/bin");
        QDir().mkpath(root.path() + u"/work");
        tool = root.path() + u"/bin/claude";
        QFile file(tool);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the tool");
        file.write("#!/bin/sh\necho 'APPROVE: fine'\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    [[nodiscard]] CLIToolFolders folders() const
    {
        return {root.path() + u"/home", root.path() + u"/bin", root.path() + u"/nowhere"};
    }
};

void toolAlone(benchmark::State& state)
{
    const ToolHome home;
    const QByteArray path = home.tool.toLocal8Bit();
    char* const argv[] = {const_cast<char*>(path.constData()), nullptr};
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0)
            qFatal("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0)
            qFatal("posix_spawn");
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        char buffer[256];
        while (read(fds[0], buffer, sizeof buffer) > 0) {
        }
        close(fds[0]);
        waitpid(pid, nullptr, 0);
    }
}

void judgeAskToAnswer(benchmark::State& state)
{
    const ToolHome home;
    QtScheduler scheduler;
    CLIAIJudge judge(scheduler, home.folders(), home.root.path() + u"/work");
    QObject receiver;
    for (auto _ : state) {
        QEventLoop loop;
        bool answered = false;
        judge.evaluateAppReason(AIBackend::claudeCLI, u"Ship the parser"_s, u"Safari"_s, u"Read the RFC"_s, &receiver,
                                [&](const AIVerdict& verdict) {
                                    answered = verdict.approved;
                                    loop.quit();
                                });
        loop.exec();
        if (!answered)
            state.SkipWithError("the tool gave no answer");
    }
    // Let the finished processes' objects go before the next benchmark.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

BENCHMARK(toolAlone)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(10)->DisplayAggregatesOnly();
BENCHMARK(judgeAskToAnswer)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(10)->DisplayAggregatesOnly();
