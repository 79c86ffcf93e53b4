#pragma once

#include <functional>

#include <QString>

#include <benchmark/benchmark.h>

class FocusSessionStore;

// The measuring part of the activation benchmarks, the same on every desktop: brings two
// applications forward in turn, one request an iteration, and times each from the request
// to the store hearing that the application is in front. The median and the 95th
// percentile (ms) are the counters. A request that finds no window, or that the store does
// not hear of within five seconds, skips the benchmark with the reason instead of waiting
// forever.
void timeActivations(benchmark::State& state, FocusSessionStore& store,
                     const std::function<bool(const QString& bundleID)>& bringForward, const QString& one,
                     const QString& two);
