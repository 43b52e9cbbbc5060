#pragma once

// The numpy references of the image benchmarks: one python3 process per iteration, timed whole,
// that prints its own work time first and then the figures the benchmark compares with its own.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ka::bench {

/// Runs Debian's python3 on script with arguments for each iteration (use Iterations(1) and
/// UseManualTime): the iteration time is the whole process, the counters "python_process_ms",
/// "python_work_ms" (the first printed number) and one per name for the numbers after it. Skips
/// with an error when the script fails or prints another count of numbers.
inline void RunPythonReference(benchmark::State& state, const QString& script, const QStringList& arguments,
                               const QStringList& names)
{
    for (auto _ : state) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
        const QStringList out = process.waitForFinished(600000) && process.exitCode() == 0
                                    ? QString::fromLatin1(process.readAllStandardOutput()).split(QLatin1Char(' '))
                                    : QStringList();
        if (out.size() != names.size() + 1) {
            state.SkipWithError("python3 with numpy did not run (scripts/setup installs it)");
            return;
        }
        const double whole = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(whole / 1000.0);
        state.counters["python_process_ms"] = whole;
        state.counters["python_work_ms"] = out[0].toDouble();
        for (int i = 0; i < names.size(); ++i)
            state.counters[names[i].toStdString()] = out[i + 1].toDouble();
    }
}

} // namespace ka::bench
