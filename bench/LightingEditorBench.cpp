// The lighting editor's full light-map update in one run beside ImageMagick on the same map: the
// dock applies a project of 8 lights with blur slider 100 (radius 51), a colour adjustment and
// dynamic range 7.5, which rebuilds the backdrop, renders the 8 light pictures and runs every
// renderer step (on the device the rig chooses: a GPU's OpenCL, else the processor path);
// ImageMagick's `convert -blur 166x51 -color-matrix` blurs and colour-corrects the same
// 2048 x 1024 map as one process, reading and writing PNG. Its blur is separable (one pass a
// direction) with the rig's kernel (sigma 51, 333 taps), as the rig's is; the same process with
// no operation gives the reading and writing alone. Both sides run on the same threads: the cores
// this process may use (the program's pool and MAGICK_THREAD_LIMIT).

#include "BenchTiming.h"

#include "docks/LightingEditorDockWidget.h"
#include "document/Document.h"
#include "lighting/CLLightingRig.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

ka::LightMapProject Project()
{
    ka::LightMapProject project;
    project.backgroundType = 1;
    // The smoke run takes a 128 x 64 background.
    const int width = ka::bench::SmokeOr(2048, 128), height = width / 2;
    QImage background(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            background.setPixel(x, y, qRgb(x * 256 / width, y * 256 / height, 90));
    project.backgroundImage = background;
    for (int i = 0; i < 8; ++i) {
        ka::ShadowLight light;
        light.name = QStringLiteral("Light %1").arg(i + 1);
        light.horizPos = i * 45 - 180;
        light.vertPos = (i * 23) % 120 - 60;
        light.width = 200 + 10 * i;
        light.height = 150;
        light.opacity = 90;
        light.power = 2;
        light.isCircular = i % 2 == 0;
        project.lights.append(light);
    }
    project.contrast = 0.2f;
    project.brightness = 0.05f;
    project.saturation = 0.1f;
    project.blur = 1.0f;
    project.dynamicRange = 7.5f;
    return project;
}

void BM_LightingEditorFullUpdate(benchmark::State& state)
{
    auto document = QSharedPointer<ka::Document>::create(false);
    ka::LightingEditorDockWidget dock(document, QStringLiteral("Lighting Editor"));
    ka::LightMapProject project = Project();
    // The rig keeps the maps of inputs it saw a moment ago: every round gets a brightness of its own.
    for (auto _ : state) {
        project.brightness += 0.01f;
        dock.ApplyProject(project);
        benchmark::DoNotOptimize(dock.LightMapImage().constBits());
    }
    // A rig of its own makes the same choice of device as the dock's.
    state.SetLabel(ka::CLLightingRig().UsesDevice() ? "renderer on OpenCL" : "renderer on the processor");
    state.counters["worker_threads"] = QThreadPool::globalInstance()->maxThreadCount();
}
BENCHMARK(BM_LightingEditorFullUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(ka::bench::SmokeOr(3, 1));

/// ImageMagick's convert on the map the dock starts from, with the given operations between
/// reading and writing it, once an iteration as a whole process on this process's threads.
void ImageMagick(benchmark::State& state, const QStringList& operations)
{
    const QString in = Folder().filePath(QStringLiteral("map.png"));
    const QString out = Folder().filePath(QStringLiteral("out.png"));
    if (!QFile::exists(in))
        Project().backgroundImage.save(in);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    environment.insert(QStringLiteral("MAGICK_THREAD_LIMIT"), QString::number(threads));
    for (auto _ : state) {
        QFile::remove(out);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("convert"), QStringList{in} + operations + QStringList{out});
        if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0 || QImage(out).size() != QImage(in).size()) {
            state.SkipWithError("ImageMagick's convert did not run (scripts/setup installs imagemagick)");
            return;
        }
    }
    state.counters["worker_threads"] = threads;
}

void BM_ImageMagickBlurAndColourMatrix(benchmark::State& state)
{
    // The rig's kernel: ceil(6.5 sigma) taps made odd, 166 a side at sigma 51.
    const int taps = ka::CLLightingRig::GaussianWeights(51.0f).size();
    // The colour matrix of contrast 1.2 and saturation 1.1, the dock's settings above.
    const QString matrix = QStringLiteral("1.26 -0.03 -0.03 -0.03 1.26 -0.03 -0.03 -0.03 1.26");
    ImageMagick(state, {QStringLiteral("-blur"), QStringLiteral("%1x51").arg(taps / 2), QStringLiteral("-color-matrix"),
                        matrix});
    state.SetLabel("ImageMagick convert -blur, one process");
}
BENCHMARK(BM_ImageMagickBlurAndColourMatrix)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(ka::bench::SmokeOr(3, 1));

// The same process reading and writing the map with nothing between: its share of the figure above.
void BM_ImageMagickReadAndWrite(benchmark::State& state)
{
    ImageMagick(state, {});
    state.SetLabel("ImageMagick convert, reading and writing alone");
}
BENCHMARK(BM_ImageMagickReadAndWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(ka::bench::SmokeOr(3, 1));

} // namespace

int main(int argc, char** argv)
{
    qputenv("ZUNO_SHARED_DATA", QFile::encodeName(Folder().path()));
    QThreadPool::globalInstance()->setMaxThreadCount(ka::bench::AllowedCores());
    if (ka::bench::ListingOnly(argc, argv))
        return ka::bench::RunSpecified(argc, argv);
    QApplication app(argc, argv);
    return ka::bench::RunSpecified(argc, argv);
}
