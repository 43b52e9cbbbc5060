// The label height image at the ray tracer's bound: a 4096 x 4096 grey image blurred at height
// scale 10 (r = 173: 345 taps along rows and then columns, sigma 52.2) beside ImageMagick's
// `convert -blur 0x52.2` of the same image, in one run. The ImageMagick figure is its whole
// process, reading and writing the PNG files included.

#include "BenchTiming.h"

#include "lighting/image/FloatImage.h"
#include "raytrace/LabelMaterial.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const int kSize = ka::bench::SmokeOr(4096, 256); // the smoke run takes 256
constexpr float kScale = 10.0f;

// White discs on black, so the blur has edges everywhere.
QImage Relief()
{
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            p.drawEllipse(QPointF((x + 0.5) * kSize / 8.0, (y + 0.5) * kSize / 8.0), kSize / 32.0, kSize / 32.0);
    return image;
}

void BM_HeightImage(benchmark::State& state)
{
    const QImage relief = Relief();
    ka::bench::FirstCallThenSteadyState(state, "height4096", [&] {
        const ka::FloatImage height = ka::HeightFloatImage(relief, relief.size(), kScale);
        benchmark::DoNotOptimize(height.ConstBits());
    });
}
BENCHMARK(BM_HeightImage)->Iterations(ka::bench::SmokeOr(2, 1))->Unit(benchmark::kMillisecond);

void BM_ImageMagickBlur(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("relief.png"));
    Relief().save(in);
    const int r = (173 * kSize + 2048) / 4096; // 173 at 4096
    const QString sigma = QString::number((r + 1) / 3.3333, 'f', 4);
    const QStringList arguments = {in, QStringLiteral("-colorspace"), QStringLiteral("gray"), QStringLiteral("-blur"),
                                   QStringLiteral("0x") + sigma, dir.filePath(QStringLiteral("blurred.png"))};
    for (auto _ : state) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral("convert"), arguments);
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError("ImageMagick's convert did not run (scripts/setup installs imagemagick)");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ImageMagickBlur)->Iterations(ka::bench::SmokeOr(2, 1))->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    return ka::bench::RunSpecified(argc, argv);
}
