// The history's costs: recording one guardrail decision (goal: at most 1 ms, and none of
// it on the way to the approval panel), and `quilby history --days 365` on a year of
// sessions (goal: at most 100 ms).
//
//   build/bench/bench_history [--benchmark_filter=...]

#include <sys/resource.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "FakeJudge.h"
#include "FakePlatform.h"
#include "ManualScheduler.h"
#include "core/FocusSessionStore.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryReport.h"
#include "history/SessionHistory.h"
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// A year of a busy user: six sprints a day, four decisions in each.
constexpr int days = 365;
constexpr int sessionsPerDay = 6;
constexpr int decisionsPerSession = 4;

// Quilby's data folders, with a year of history in them, made once for all benchmarks.
struct YearOfHistory
{
    YearOfHistory()
    {
        HistoryDatabase db(databasePath());
        if (!db.openForWriting())
            qFatal("cannot create the fixture: %s", qPrintable(db.errorString()));
        const QDate today = QDate::currentDate();
        const QStringList apps{u"Visual Studio Code"_s, u"Writer"_s, u"Terminal"_s};
        const QStringList subjects{u"Firefox"_s, u"https://www.youtube.com/watch?v=abc"_s, u"Slack"_s, u"Files"_s};
        for (int day = 0; day < days; ++day) {
            QList<HistoryDatabase::Change> changes;
            for (int n = 0; n < sessionsPerDay; ++n) {
                RecordedSession s;
                s.key = u"%1-%2"_s.arg(day).arg(n);
                s.started = QDateTime(today.addDays(-day), QTime(8 + n * 2, 0));
                s.ended = s.started.addSecs(25 * 60);
                s.goal = u"Kapitel %1 schreiben — 第%1章を書く"_s.arg(n + 1);
                s.primaryAppName = apps.at(n % apps.size());
                s.primaryAppBundleID = u"app%1"_s.arg(n % apps.size());
                s.plannedMinutes = n == 5 ? 0 : 25;
                s.focusedSeconds = 25 * 60;
                s.alerts = n % 3;
                s.completed = n != 5;
                s.recap = u"A steady sprint on the chapter. Next: tighten the second section."_s;
                changes << HistoryDatabase::AddSession{s};
                for (int d = 0; d < decisionsPerSession; ++d) {
                    changes << HistoryDatabase::AddDecision{
                        s.key,
                        {s.started.addSecs(60 * (d + 1)),
                         {subjects.at(d), u"look up the style guide"_s,
                          d % 2 ? GuardrailDecision::Verdict::denied : GuardrailDecision::Verdict::approved,
                          u"Claude CLI"_s}}};
                }
            }
            if (!db.write(changes))
                qFatal("cannot fill the fixture: %s", qPrintable(db.errorString()));
        }
    }

    [[nodiscard]] QString databasePath() const { return folder.filePath(u"data/quilby/history.sqlite"_s); }

    QTemporaryDir folder;
};

YearOfHistory& yearOfHistory()
{
    static YearOfHistory fixture;
    return fixture;
}

// The part of recording a decision that happens when the verdict arrives: it is queued.
void BM_RecordDecisionAsTheVerdictArrives(benchmark::State& state)
{
    QTemporaryDir folder;
    ManualScheduler scheduler;
    FakePlatform platform;
    FocusSessionStore store(scheduler, platform, std::make_unique<FakeJudge>());
    SessionHistory history(store, scheduler, folder.filePath(u"history.sqlite"_s));
    history.open();
    const GuardrailDecision decision{u"Firefox"_s, u"look up the style guide"_s, GuardrailDecision::Verdict::approved,
                                     u"Claude CLI"_s};
    int queued = 0;
    for (auto _ : state) {
        history.recordDecision(decision);
        if (++queued == 1000) {
            state.PauseTiming();
            history.flush();
            queued = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_RecordDecisionAsTheVerdictArrives);

// All of recording one decision: queued, then written in a transaction of its own a
// moment later, into a history that already holds a year.
void BM_RecordDecisionAndWriteIt(benchmark::State& state)
{
    QTemporaryDir folder;
    QFile::copy(yearOfHistory().databasePath(), folder.filePath(u"history.sqlite"_s));
    ManualScheduler scheduler;
    FakePlatform platform;
    FocusSessionStore store(scheduler, platform, std::make_unique<FakeJudge>());
    SessionHistory history(store, scheduler, folder.filePath(u"history.sqlite"_s));
    history.open();
    store.startSession();
    const GuardrailDecision decision{u"Firefox"_s, u"look up the style guide"_s, GuardrailDecision::Verdict::approved,
                                     u"Claude CLI"_s};
    for (auto _ : state) {
        history.recordDecision(decision);
        history.flush();
    }
}
BENCHMARK(BM_RecordDecisionAndWriteIt)->Unit(benchmark::kMicrosecond);

// What `quilby history --days 365` does in the process: open, read a year, print it, as
// the table (0) or as JSON lines with every decision (1).
void BM_HistoryOfAYearInProcess(benchmark::State& state)
{
    const bool json = state.range(0) != 0;
    const QString path = yearOfHistory().databasePath();
    const QDateTime since = QDate::currentDate().addDays(1 - days).startOfDay();
    for (auto _ : state) {
        HistoryDatabase db(path);
        if (!db.openForReading())
            state.SkipWithError("cannot open the fixture");
        if (json) {
            benchmark::DoNotOptimize(HistoryReport::jsonLines(db.sessionsSince(since).value()));
        } else {
            const QList<RecordedSession> sessions = db.sessionsSince(since, HistoryDatabase::Detail::sessions).value();
            benchmark::DoNotOptimize(HistoryReport::table(sessions, days));
        }
    }
}
BENCHMARK(BM_HistoryOfAYearInProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The command as the user runs it, a process from start to end.
void BM_HistoryOfAYearCommand(benchmark::State& state)
{
    const bool json = state.range(0) != 0;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_DATA_HOME"_s, yearOfHistory().folder.filePath(u"data"_s));
    QStringList arguments{u"history"_s, u"--days"_s, QString::number(days)};
    if (json)
        arguments << u"--json"_s;
    qint64 lines = 0;
    rusage before = {};
    ::getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state) {
        QProcess quilby;
        quilby.setProcessEnvironment(environment);
        quilby.start(QStringLiteral(QUILBY_EXECUTABLE), arguments);
        if (!quilby.waitForFinished(10000) || quilby.exitCode() != 0)
            state.SkipWithError("quilby history failed");
        lines = quilby.readAllStandardOutput().count('\n');
    }
    rusage after = {};
    ::getrusage(RUSAGE_CHILDREN, &after);
    const auto milliseconds = [](const timeval& t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    // The processor time of the command itself, which a busy machine does not inflate.
    state.counters["cpu_ms"] = benchmark::Counter(milliseconds(after.ru_utime) + milliseconds(after.ru_stime) -
                                                      milliseconds(before.ru_utime) - milliseconds(before.ru_stime),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_HistoryOfAYearCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
