// Label baking at the sizes the exporters use: a three-layer label (artwork, a blue spot effect at
// half strength through a mask, a cut-out) baked at 2048 and 4096 pixels a side from rasters of
// that size, with the label's image cache emptied before every bake; beside it an ImageMagick
// `convert -compose` pipeline doing the same merges on the same rasters (the artwork over white,
// the blue through the mask at half strength, the cut-out's alpha as opacity), in one run. The
// ImageMagick figure is its whole process, reading and writing the PNG files included.

#include "BenchTiming.h"

#include "materials/MaterialTextureBaker.h"
#include "model/Label.h"

#include "support/LayerRasters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

namespace {

// The smoke run bakes at 64 and 128.
const int kSmall = ka::bench::SmokeOr(2048, 64), kLarge = ka::bench::SmokeOr(4096, 128);

struct Rasters
{
    QImage artwork;
    QImage mask;
    QImage cutout;
};

Rasters MakeRasters(int size)
{
    Rasters r{QImage(size, size, QImage::Format_ARGB32), QImage(size, size, QImage::Format_ARGB32),
              QImage(size, size, QImage::Format_ARGB32)};
    {
        QPainter p(&r.artwork);
        QLinearGradient gradient(0, 0, size, size);
        gradient.setColorAt(0, QColor(230, 40, 20));
        gradient.setColorAt(1, QColor(20, 90, 200));
        p.fillRect(r.artwork.rect(), gradient);
    }
    r.mask.fill(Qt::black);
    QPainter(&r.mask).fillRect(size / 4, size / 4, size / 2, size / 2, Qt::white);
    r.cutout.fill(Qt::black);
    {
        QPainter p(&r.cutout);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setBrush(Qt::transparent);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(size * 0.02, size * 0.02, size * 0.1, size * 0.1));
    }
    return r;
}

ka::LayerArtwork Art(const QImage& image, int renderType)
{
    return ka::testing::ArgbArtwork(image, QRectF(0, 0, 100, 100), renderType);
}

ka::Label ThreeLayerLabel(const Rasters& r)
{
    ka::Label label(QStringLiteral("Bench"), 0, 100.0f, 100.0f);
    ka::Layer effect(QStringLiteral("Spot"), ka::Layer::EffectLayer);
    effect.frontLayerArt = {Art(r.mask, 0)};
    effect.effectMaterial.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(QColor(0, 0, 255)));
    effect.effectOpacity = 0.5f;
    label.layers[0].frontLayerArt = {Art(r.artwork, 2)};
    label.layers[1].frontLayerArt = {Art(r.cutout, 2)};
    label.layers.prepend(effect);
    return label;
}

void BM_BakeLabel(benchmark::State& state)
{
    const int size = int(state.range(0));
    const ka::Label label = ThreeLayerLabel(MakeRasters(size));
    ka::bench::FirstCallThenSteadyState(state, "bake" + std::to_string(size), [&] {
        label.imageCache.clear();
        const ka::Material baked = ka::GenerateExportMaterial(label.labelFrontMaterial, label, 0, false, 0, {},
                                                              QSize(size, size));
        benchmark::DoNotOptimize(baked.Source(ka::Material::Diffuse).texturevector.value(0).constBits());
    });
    state.counters["pixels"] = size;
}
BENCHMARK(BM_BakeLabel)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

void BM_ImageMagickCompose(benchmark::State& state)
{
    const int size = int(state.range(0));
    const Rasters r = MakeRasters(size);
    QTemporaryDir dir;
    const auto file = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    r.artwork.save(file("artwork.png"));
    r.mask.save(file("mask.png"));
    r.cutout.save(file("cutout.png"));
    const QString extent = QStringLiteral("%1x%1").arg(size);
    const QStringList arguments = {
        QStringLiteral("-size"), extent, QStringLiteral("xc:white"), file("artwork.png"),
        QStringLiteral("-compose"), QStringLiteral("over"), QStringLiteral("-composite"),
        QStringLiteral("("), QStringLiteral("-size"), extent, QStringLiteral("xc:blue"), QStringLiteral(")"),
        QStringLiteral("("), file("mask.png"), QStringLiteral("-evaluate"), QStringLiteral("multiply"),
        QStringLiteral("0.5"), QStringLiteral(")"), QStringLiteral("-composite"), QStringLiteral("-write"),
        file("diffuse.png"), QStringLiteral("+delete"), file("cutout.png"), QStringLiteral("-alpha"),
        QStringLiteral("extract"), file("opacity.png")};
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
    state.counters["pixels"] = size;
}
BENCHMARK(BM_ImageMagickCompose)->Arg(kSmall)->Arg(kLarge)->Iterations(ka::bench::SmokeOr(2, 1))->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ka::bench::KeepGlDriverLoaded();
    QGuiApplication application(argc, argv);
    ka::InstallMaterialTextureBaker();
    return ka::bench::RunSpecified(argc, argv);
}
