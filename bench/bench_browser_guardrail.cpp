// How long one tab report takes the store during a session, for the default blocked
// list and for a very long one. The tab watcher reports the same tab over and over, so
// the steady state (same address, same title) is what matters.

#include "StoreFixture.h"
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

void runReports(benchmark::State& state, const QStringList& domains, const QString& url)
{
    StoreFixture f;
    f.store.setBlockedDomains(domains);
    f.store.startSession();
    const QString title = u"Pull request #4312 · build: cache the toolchain"_s;
    const QString app = u"Chromium"_s;
    f.store.handleBrowserTabUpdate(url, title, app);
    for (auto _ : state)
        f.store.handleBrowserTabUpdate(url, title, app);
}

QStringList manyDomains(int count)
{
    QStringList domains = FocusSessionStore::defaultBlockedDomains();
    for (int i = domains.size(); i < count; ++i)
        domains << u"blocked-site-%1.example"_s.arg(i);
    return domains;
}

void onTaskTabDefaultList(benchmark::State& state)
{
    runReports(state, FocusSessionStore::defaultBlockedDomains(), u"https://github.com/quilby/quilby/pull/4312"_s);
}

void blockedTabWithinRepeatWindow(benchmark::State& state)
{
    runReports(state, FocusSessionStore::defaultBlockedDomains(), u"https://www.reddit.com/r/cpp/"_s);
}

void onTaskTabThousandDomains(benchmark::State& state)
{
    runReports(state, manyDomains(1000), u"https://github.com/quilby/quilby/pull/4312"_s);
}

} // namespace

BENCHMARK(onTaskTabDefaultList);
BENCHMARK(blockedTabWithinRepeatWindow);
BENCHMARK(onTaskTabThousandDomains);
