// Fresnel lens pictures at the sizes designers use: a 100 mm and a 300 mm lens (1181 and 3543
// pixels a side at 300 dpi) from a rectangular outline as wide as the lens and half as tall: the
// mask and the normal map together as the editor rebuilds them, the ray cast alone, and beside it
// a numpy version of the same ray cast (python3 process, its own work timed inside), in one run.
// The python3 figures are the whole process and the ray cast alone; it also reports the centre
// normal, which must equal ours.

#include "BenchTiming.h"
#include "PythonReference.h"

#include "materials/FresnelLensImages.h"

#include <QGuiApplication>
#include <QStringList>

#include <cmath>
#include <string>

namespace {

constexpr float kDegrees = 150.0f;
constexpr float kOffsetX = 20.0f;
constexpr float kOffsetY = -10.0f;
// The smoke run takes lenses of 5 and 10 mm.
const int kSmallLens = ka::bench::SmokeOr(100, 5), kLargeLens = ka::bench::SmokeOr(300, 10);

QVector<QVector<QLineF>> Outline(double size)
{
    const double w = size / 2, h = size / 4;
    return {{QLineF(-w, -h, w, -h), QLineF(w, -h, w, h), QLineF(w, h, -w, h), QLineF(-w, h, -w, -h)}};
}

int Pixels(benchmark::State& state)
{
    return ka::fresnel::PixelsForMillimetres(float(state.range(0)));
}

void BM_LensPictures(benchmark::State& state)
{
    const QVector<QVector<QLineF>> lines = Outline(double(state.range(0)));
    const int px = Pixels(state);
    ka::bench::FirstCallThenSteadyState(state, "lens" + std::to_string(state.range(0)), [&] {
        const QImage mask = ka::fresnel::BuildMaskImage(lines, px);
        ka::FloatImage material;
        QImage display;
        ka::fresnel::BuildNormalImage(mask, kDegrees, kOffsetX, kOffsetY, &material, &display);
        benchmark::DoNotOptimize(material.ConstBits());
    });
    state.counters["pixels"] = px;
}
BENCHMARK(BM_LensPictures)->Arg(kSmallLens)->Arg(kLargeLens)->Unit(benchmark::kMillisecond);

void BM_LensRayCast(benchmark::State& state)
{
    const int px = Pixels(state);
    const QImage mask = ka::fresnel::BuildMaskImage(Outline(double(state.range(0))), px);
    ka::FloatImage material;
    QImage display;
    ka::bench::FirstCallThenSteadyState(state, "ray-cast" + std::to_string(state.range(0)), [&] {
        ka::fresnel::BuildNormalImage(mask, kDegrees, kOffsetX, kOffsetY, &material, &display);
        benchmark::DoNotOptimize(material.ConstBits());
    });
    state.counters["centre_nx"] = material.ConstPixel(px / 2, px / 2)[0];
    state.counters["centre_ny"] = material.ConstPixel(px / 2, px / 2)[1];
}
BENCHMARK(BM_LensRayCast)->Arg(kSmallLens)->Arg(kLargeLens)->Unit(benchmark::kMillisecond);

void BM_NumpyRayCast(benchmark::State& state)
{
    ka::bench::RunPythonReference(state, QStringLiteral(ZUNO_BENCH_SOURCE_DIR "/fresnel_lens_reference.py"),
                                  {QString::number(Pixels(state)), QString::number(kDegrees),
                                   QString::number(kOffsetX), QString::number(kOffsetY)},
                                  {QStringLiteral("centre_nx"), QStringLiteral("centre_ny")});
}
BENCHMARK(BM_NumpyRayCast)->Arg(kSmallLens)->Arg(kLargeLens)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    return ka::bench::RunSpecified(argc, argv);
}
