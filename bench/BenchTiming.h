#pragma once

// Both figures of a paired benchmark: the first call of the run (cold caches, first allocations,
// lazy library set-up) and the steady state after a warm-up call.

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

namespace ka::bench {

/// Runs call once before the timed loop: the very first time a benchmark (per argument) runs in
/// this process that call is timed and kept as the counter "first_ms"; Google Benchmark may run
/// the function several times to choose its iteration count, and later runs only warm up.
template <typename Call>
void FirstCallThenSteadyState(benchmark::State& state, const std::string& key, Call&& call)
{
    static std::map<std::string, double> firstCalls;
    const auto found = firstCalls.find(key);
    if (found == firstCalls.end()) {
        const auto start = std::chrono::steady_clock::now();
        call();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        firstCalls[key] = took.count();
    } else {
        call();
    }
    for (auto _ : state)
        call();
    state.counters["first_ms"] = firstCalls[key];
}

} // namespace ka::bench
