// The lighting editor's full light-map update in one run beside ImageMagick on the same map: the
// dock applies a project of 8 lights with blur slider 100 (radius 51), a colour adjustment and
// dynamic range 7.5, which rebuilds the backdrop, renders the 8 light pictures and runs every
// renderer step (pocl when present); ImageMagick's `convert -gaussian-blur 0x51 -color-matrix`
// blurs and colour-corrects the same 2048 x 1024 map as one process, reading and writing PNG.

#include "BenchTiming.h"

#include "docks/LightingEditorDockWidget.h"
#include "document/Document.h"
#include "lighting/CLLightingRig.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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
    state.SetLabel(dock.LightingRigError().isEmpty() ? "renderer on pocl" : "renderer on the processor");
}
BENCHMARK(BM_LightingEditorFullUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(ka::bench::SmokeOr(3, 1));

void BM_ImageMagickBlurAndColourMatrix(benchmark::State& state)
{
    const QString in = Folder().filePath(QStringLiteral("map.png"));
    const QString out = Folder().filePath(QStringLiteral("out.png"));
    Project().backgroundImage.save(in);
    // The colour matrix of contrast 1.2 and saturation 1.1, the dock's settings above.
    const QString matrix = QStringLiteral("1.26 -0.03 -0.03 -0.03 1.26 -0.03 -0.03 -0.03 1.26");
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral("convert"), {in, QStringLiteral("-gaussian-blur"), QStringLiteral("0x51"),
                                                  QStringLiteral("-color-matrix"), matrix, out});
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError("ImageMagick's convert did not run");
            return;
        }
    }
    state.SetLabel("ImageMagick convert, one process");
}
// Its Gaussian blur is a full two-dimensional kernel, so one iteration takes minutes.
BENCHMARK(BM_ImageMagickBlurAndColourMatrix)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("ZUNO_SHARED_DATA", QFile::encodeName(Folder().path()));
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    qputenv("POCL_MAX_PTHREAD_COUNT", "2");
    if (ka::bench::ListingOnly(argc, argv))
        return ka::bench::RunSpecified(argc, argv);
    QApplication app(argc, argv);
    return ka::bench::RunSpecified(argc, argv);
}
