// Loading the longest bottle data files (2000 points, of lines and of arcs, written by the tests'
// independent python writer) in the shown bottle dialog as its Load does it: the outline restored,
// the view fitted, the model previewed and drawn, at the dialog's own 100 divisions and at the
// most it offers, 200. Beside each, the reference: the same file read alone into its record. Each
// row is one load; "peak_MB" is the peak memory above the process's size before it (the tests'
// measure) and "within" is 1 when the load stays inside the bounds of the hostile inputs' tests
// (2 s of processor time, 256 MB). Needs a display: run it under xvfb-run -a.

#include "BenchTiming.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "document/Document.h"
#include "model/SingleObjectFile.h"
#include "templates/turned/BottleTemplate.h"
#include "templates/turned/DrawPointWriter.h"
#include "view/MatPreview.h"

#include "support/ResourceCost.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace {

QTemporaryDir& Fixtures()
{
    static QTemporaryDir dir;
    return dir;
}

ka::BottleTemplate* g_dialog = nullptr;

void Count(benchmark::State& state, const std::function<void()>& run)
{
    for (auto _ : state) {
        const ka::testing::Cost cost = ka::testing::Measure(run);
        state.SetIterationTime(double(cost.ms) / 1000.0);
        state.counters["peak_MB"] = double(cost.peakKb) / 1024.0;
        state.counters["within"] = cost.ms < 2000 && cost.peakKb >= 0 && cost.peakKb < 256 * 1024 ? 1 : 0;
    }
}

void Load(benchmark::State& state, const QString& file, int divisions)
{
    g_dialog->findChild<QSpinBox*>(QStringLiteral("divisionsSpinBox"))->setValue(divisions);
    auto* preview = g_dialog->findChild<ka::MatPreview*>();
    const QString path = Fixtures().filePath(file);
    Count(state, [&] {
        if (!g_dialog->LoadData(path))
            state.SkipWithError("the file did not load");
        preview->grabFramebuffer();
    });
}

void ReadAlone(benchmark::State& state, const QString& file)
{
    const QString path = Fixtures().filePath(file);
    Count(state, [&] {
        ka::DrawPointWriter record;
        ka::LoadSingleObject(path, record);
        benchmark::DoNotOptimize(record.data.size());
    });
}

} // namespace

int main(int argc, char** argv)
{
    for (const char* file : {"points-2000.btd", "arcs-2000.btd"}) {
        const QString name = QLatin1String(file);
        for (const int divisions : {100, 200})
            benchmark::RegisterBenchmark((std::string(file) + "/dialog/" + std::to_string(divisions)).c_str(),
                                         [name, divisions](benchmark::State& s) { Load(s, name, divisions); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(file) + "/read_alone").c_str(),
                                     [name](benchmark::State& s) { ReadAlone(s, name); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    ka::bench::KeepGlDriverLoaded();
    QApplication app(argc, argv);
    const int listed = ka::bench::ListOnlyOrGoOn(argc, argv);
    if (listed >= 0)
        return listed;
    const QString script = QStringLiteral(ZUNO_SOURCE_DIR "/tests/templates/turned/btd_writer.py");
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {script, Fixtures().path()}) != 0)
        return 1;
    // The dialog reads its settings and the shared data folder, and pushes onto the program's stack.
    QSettings settings(Fixtures().filePath(QStringLiteral("bench.ini")), QSettings::IniFormat);
    qputenv("ZUNO_SHARED_DATA", Fixtures().filePath(QStringLiteral("shared")).toLocal8Bit());
    QUndoStack stack;
    ka::Oem oem;
    ka::AppGlobals::SetBranding(&oem);
    ka::AppGlobals::SetSettings(&settings);
    ka::AppGlobals::SetUndoStack(&stack);
    const auto document = QSharedPointer<ka::Document>::create(false);
    auto dialog = std::make_unique<ka::BottleTemplate>(document);
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get()))
        return 1;
    g_dialog = dialog.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_dialog = nullptr;
    return 0;
}
