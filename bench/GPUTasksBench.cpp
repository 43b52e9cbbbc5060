// GPU image tasks on the context's renderer (Mesa llvmpipe under Xvfb), each beside its processor
// counterpart in the same run: the PBR irradiance and specular maps at quality 0 and 1 beside the
// processor prefilter's specular levels at the same face sizes (256 and 512, four levels), and the
// normal map of a 2048 x 2048 height map (strength 0.9: the 7 x 7 and 9 x 9 filters blended) beside
// ka::FloatImage::FromHeightMap and a python3 process doing the same filters with cv2.filter2D
// (its whole process and its own work). GPU figures end with glFinish. Beside them, what a view pays
// for the default environment's lighting maps: the first request makes them at the view's quality
// (first_ms), later ones find the kept maps (the row's time).

#include "BenchTiming.h"

#include "lighting/EnvironmentPrefilter.h"
#include "lighting/GenerateNormalMapFromHeightmapTask.h"
#include "lighting/GeneratePBRIrradianceAndSpecularCubemapTask.h"
#include "lighting/GPUTask.h"
#include "lighting/LightingMapCache.h"
#include "lighting/image/FloatImage.h"
#include "gl/GLFormats.h"
#include "gl/LightingMaps.h"
#include "gl/Texture.h"
#include "scene/Environment.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_2_Core>
#include <QProcess>
#include <QThreadPool>

#include <cmath>
#include <memory>

namespace {

// The smoke run takes a 128 x 64 panorama, a 128 x 128 height map and specular faces of 16 and 32.
const int kHeightSize = ka::bench::SmokeOr(2048, 128);
const int kPanoramaWidth = ka::bench::SmokeOr(1024, 128);

struct Rig
{
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<QOffscreenSurface> surface;
    bool ready = false;
};

// Made on first use and released before the application goes (the context needs its display).
std::unique_ptr<Rig>& RigHolder()
{
    static std::unique_ptr<Rig> rig;
    return rig;
}

Rig& GlRig()
{
    std::unique_ptr<Rig>& rig = RigHolder();
    if (!rig) {
        rig = std::make_unique<Rig>();
        rig->context = std::make_unique<QOpenGLContext>();
        rig->context->setFormat(ka::SurfaceFormat(false));
        rig->surface = std::make_unique<QOffscreenSurface>();
        rig->surface->setFormat(rig->context->format());
        rig->surface->create();
        rig->ready = rig->context->create() && rig->context->makeCurrent(rig->surface.get());
    }
    return *rig;
}

void Finish()
{
    QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_3_2_Core>()->glFinish();
}

const ka::FloatImage& Panorama()
{
    static const ka::FloatImage image = [] {
        const int width = kPanoramaWidth, height = kPanoramaWidth / 2;
        ka::FloatImage p(width, height, 3, ka::FloatImage::Tags::Colour);
        for (int y = 0; y < height; ++y) {
            float* row = p.ScanLine(y);
            for (int x = 0; x < width; ++x) {
                row[x * 3] = 0.5f + 0.5f * std::sin(x * 0.01f);
                row[x * 3 + 1] = float(y) / float(height - 1);
                row[x * 3 + 2] = ((x / 64 + y / 64) % 2) ? 0.9f : 0.1f;
            }
        }
        return p;
    }();
    return image;
}

QVector<QImage> Faces(int size)
{
    QVector<QImage> faces;
    for (int f = 0; f < 6; ++f) {
        QImage face(size, size, QImage::Format_RGB32);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                face.setPixel(x, y, qRgb((x * 255) / size, (y * 255) / size, f * 40));
        faces.append(face);
    }
    return faces;
}

const QImage& HeightMap()
{
    static const QImage image = [] {
        QImage h(kHeightSize, kHeightSize, QImage::Format_RGB32);
        for (int y = 0; y < kHeightSize; ++y)
            for (int x = 0; x < kHeightSize; ++x) {
                const int v = int(127.5 + 127.0 * std::sin(x * 0.05) * std::cos(y * 0.03));
                h.setPixel(x, y, qRgb(v, v, v));
            }
        return h;
    }();
    return image;
}

void BM_PBRMapsOnTheGPU(benchmark::State& state)
{
    if (!GlRig().ready) {
        state.SkipWithError("no OpenGL 3.2 context (run under xvfb-run)");
        return;
    }
    const int quality = int(state.range(0));
    QSharedPointer<ka::Texture> irradiance, specular;
    ka::bench::FirstCallThenSteadyState(state, "pbr" + std::to_string(quality), [&] {
        ka::GeneratePBRIrradianceAndSpecularCubemapTask::Generate(Panorama(), quality, 1.0f, irradiance, specular);
        Finish();
    });
}
BENCHMARK(BM_PBRMapsOnTheGPU)->ArgName("quality")->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The maps of quality 1 as the lighting editor's Save makes them, on the processor (the global
// pool); the row above at quality 1 is its reference.
void BM_PBRMapsOnTheProcessor(benchmark::State& state)
{
    QImage irradiance;
    QVector<QImage> specular;
    for (auto _ : state)
        benchmark::DoNotOptimize(ka::GeneratePBRLightingStrips(Panorama(), 1.0f, irradiance, specular));
    state.counters["threads"] = QThreadPool::globalInstance()->maxThreadCount();
}
BENCHMARK(BM_PBRMapsOnTheProcessor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DefaultLightingMapsOfAView(benchmark::State& state)
{
    if (!GlRig().ready) {
        state.SkipWithError("no OpenGL 3.2 context (run under xvfb-run)");
        return;
    }
    const ka::Environment environment = ka::Environment::DefaultEnvironment();
    ka::bench::FirstCallThenSteadyState(state, "view-maps", [&] {
        benchmark::DoNotOptimize(ka::LightingMaps::Make(environment, true));
        Finish();
    });
    state.counters["quality"] = ka::LightingMapCache::Quality(true);
}
BENCHMARK(BM_DefaultLightingMapsOfAView)->Iterations(ka::bench::SmokeOr(5, 1))->Unit(benchmark::kMillisecond);

void BM_SpecularLevelsOnTheProcessor(benchmark::State& state)
{
    const QVector<QImage> faces = Faces(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ka::GenerateSpecularLightingMaps(faces, faces[0].width(), 4, false));
}
BENCHMARK(BM_SpecularLevelsOnTheProcessor)->ArgName("face")->Arg(ka::bench::SmokeOr(256, 16))->Arg(ka::bench::SmokeOr(512, 32))->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_NormalMapOnTheGPU(benchmark::State& state)
{
    if (!GlRig().ready) {
        state.SkipWithError("no OpenGL 3.2 context (run under xvfb-run)");
        return;
    }
    ka::bench::FirstCallThenSteadyState(state, "normals", [&] {
        benchmark::DoNotOptimize(ka::GenerateNormalMapFromHeightmapTask::GenerateTexture(HeightMap(), 0, 0.9f));
        Finish();
    });
}
BENCHMARK(BM_NormalMapOnTheGPU)->Iterations(ka::bench::SmokeOr(2, 1))->Unit(benchmark::kMillisecond);

void BM_NormalMapOnTheProcessor(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ka::FloatImage::FromHeightMap(HeightMap(), ka::FloatImage::Clamp, 0.9f));
}
BENCHMARK(BM_NormalMapOnTheProcessor)->Iterations(ka::bench::SmokeOr(2, 1))->Unit(benchmark::kMillisecond);

void BM_NormalMapWithOpenCV(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(ZUNO_BENCH_SOURCE_DIR "/normal_map_reference.py"), QString::number(kHeightSize)});
        const bool ran = process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit
                         && process.exitCode() == 0;
        const double whole = double(timer.nsecsElapsed()) / 1e6;
        bool ok = false;
        const double work = QString::fromLatin1(process.readAllStandardOutput()).trimmed().toDouble(&ok);
        if (!ran || !ok) {
            state.SkipWithError("python3 with numpy and cv2 did not run (scripts/setup installs them)");
            return;
        }
        state.SetIterationTime(whole / 1000.0);
        state.counters["python_process_ms"] = whole;
        state.counters["python_work_ms"] = work;
    }
}
BENCHMARK(BM_NormalMapWithOpenCV)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ka::bench::KeepGlDriverLoaded();
    QGuiApplication app(argc, argv);
    const int result = ka::bench::RunSpecified(argc, argv);
    if (std::unique_ptr<Rig>& rig = RigHolder()) {
        if (rig->ready)
            ka::GPUTask::ReleaseTasks(rig->context.get());
        rig->context->doneCurrent();
        rig.reset();
    }
    return result;
}
