#pragma once

// Both figures of a paired benchmark: the first call of the run (cold caches, first allocations,
// lazy library set-up) and the steady state after a warm-up call.

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace ka::bench {

/// Whether the program was started only to list its benchmarks (`--benchmark_list_tests`, as the
/// test build's start check runs every benchmark program): the payloads a run builds before any
/// timing are then left out. Asked before benchmark::Initialize, which takes its flags off argv.
inline bool ListingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_list_tests", 22) == 0 && std::strcmp(argv[i] + 22, "=false") != 0)
            return true;
    }
    return false;
}

/// Whether the program runs as the test build's smoke run (ZUNO_BENCH_SMOKE set to anything but
/// "0"): every row once at a size that takes moments, so a row that aborts fails the tests. Read
/// when benchmarks register, so the registrations can use it.
inline bool Smoke()
{
    const char* value = std::getenv("ZUNO_BENCH_SMOKE");
    return value && *value && std::strcmp(value, "0") != 0;
}

/// For a program that draws, called before its application object: Mesa's software driver is
/// unloaded when the display connection closes, before the leak check runs, and the block it keeps
/// would then show under no library name, which the suppressions cannot match (as the test main
/// does for the GL suites). Loaded here and never unloaded, it keeps its name.
inline void KeepGlDriverLoaded()
{
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
}

/// The cores this process may run on (a taskset grants fewer than the machine has): the thread
/// count both sides of a pair are given.
inline int AllowedCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&allowed));
}

/// full in a measuring run, smoke in the smoke run.
template <typename T>
T SmokeOr(T full, T smoke)
{
    return Smoke() ? smoke : full;
}

/// For a row measured over at least Tenths / 10 seconds: that minimum in a measuring run, one
/// iteration in the smoke run (`->Apply(ka::bench::MinTimeOrOnce<20>)`).
template <int Tenths>
void MinTimeOrOnce(benchmark::internal::Benchmark* b)
{
    if (Smoke())
        b->Iterations(1);
    else
        b->MinTime(Tenths / 10.0);
}

/// For a program that times several rows against each other (thread counts, a node count, ours
/// and a baseline): the arguments for benchmark::Initialize with every row repeated in turns.
/// Each row runs three times and the runs of all rows are shuffled together
/// (`--benchmark_repetitions=3 --benchmark_enable_random_interleaving=true`), so that no row is
/// always the process's first timed one (which runs slow) or always beside the same load of the
/// machine; read each row's median. Either flag given on the command line wins; the smoke run and
/// a listing are left as they are. argc is updated; the array lives as long as the program.
inline char** InTurns(int& argc, char** argv)
{
    static std::vector<std::string> added;
    static std::vector<char*> arguments;
    arguments.assign(argv, argv + argc);
    const auto given = [&](const char* flag) {
        for (int i = 1; i < argc; ++i) {
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
                return true;
        }
        return false;
    };
    if (!Smoke() && !ListingOnly(argc, argv)) {
        if (!given("--benchmark_repetitions"))
            added.emplace_back("--benchmark_repetitions=3");
        if (!given("--benchmark_enable_random_interleaving"))
            added.emplace_back("--benchmark_enable_random_interleaving=true");
    }
    for (std::string& a : added)
        arguments.push_back(a.data());
    argc = int(arguments.size());
    arguments.push_back(nullptr);
    return arguments.data();
}

/// The usual end of a benchmark program's main: Google Benchmark's flags taken off argv, the
/// benchmarks chosen by them run. 1 for an argument it does not know.
inline int RunSpecified(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

/// The usual start of a benchmark program that builds a payload before any timing: Google
/// Benchmark's flags taken off argv; where the program was started only to list its benchmarks
/// (or with an argument it does not know) that is done and its exit code given, else -1: build the
/// payload and run.
inline int ListOnlyOrGoOn(int& argc, char** argv)
{
    const bool listing = ListingOnly(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (listing) {
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    }
    return -1;
}

/// Runs call once before the timed loop: the very first time a benchmark (per argument) runs in
/// this process that call is timed and kept as the counter "first_ms"; Google Benchmark may run
/// the function several times to choose its iteration count, and later runs only warm up. The smoke
/// run calls it only in the loop.
template <typename Call>
void FirstCallThenSteadyState(benchmark::State& state, const std::string& key, Call&& call)
{
    if (Smoke()) {
        for (auto _ : state)
            call();
        return;
    }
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

/// A 32-bit FNV-1a digest of bytes, continuing from hash (a counter holds it exactly): rows whose
/// results must be bit for bit the same (one thread and eight) show the same digest.
inline std::uint32_t Digest(const void* data, std::size_t bytes, std::uint32_t hash = 2166136261u)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i)
        hash = (hash ^ p[i]) * 16777619u;
    return hash;
}

/// Times two calls that do the same work (ours and a reference) in turns inside one benchmark, so
/// neither gains from running second (warm caches, a heap already grown) nor loses to a change in
/// the machine's load: one untimed call of each first (their times kept as "ours_first_ms" and
/// "reference_first_ms"), then each iteration runs both, in the order ours-reference on even
/// iterations and reference-ours on odd ones. Counters: the medians "ours_ms" and "reference_ms",
/// and "ours_over_reference"; the row's own time is the pair's (run it with UseManualTime).
template <typename Ours, typename Reference>
void InterleavedPair(benchmark::State& state, Ours&& ours, Reference&& reference)
{
    using Clock = std::chrono::steady_clock;
    const auto timed = [](auto&& call) {
        const auto start = Clock::now();
        call();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    state.counters["ours_first_ms"] = timed(ours);
    state.counters["reference_first_ms"] = timed(reference);
    std::vector<double> oursMs;
    std::vector<double> referenceMs;
    for (auto _ : state) {
        double a = 0.0;
        double b = 0.0;
        if (oursMs.size() % 2 == 0) {
            a = timed(ours);
            b = timed(reference);
        } else {
            b = timed(reference);
            a = timed(ours);
        }
        oursMs.push_back(a);
        referenceMs.push_back(b);
        state.SetIterationTime((a + b) / 1000.0);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double o = median(oursMs);
    const double r = median(referenceMs);
    state.counters["ours_ms"] = o;
    state.counters["reference_ms"] = r;
    if (r > 0.0)
        state.counters["ours_over_reference"] = o / r;
}

} // namespace ka::bench
