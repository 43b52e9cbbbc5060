// The Fresnel pattern editor's page map: a 200 mm page (2362 pixels a side) with 40 lenses of
// 30 mm laid out in a grid that overlaps and runs off the page edges, and a 600 mm page (7086
// pixels a side) with 40 lenses of 80 mm, composed in stacking order; beside it a numpy
// composition of the same masks and reliefs (python3 process, its own composition timed inside)
// in one run. Both report the sum of the map's floats, which must agree.

#include "BenchTiming.h"
#include "PythonReference.h"

#include "materials/FresnelLensImages.h"
#include "materials/FresnelPattern.h"
#include "materials/PatternPageMap.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <string>

namespace {

constexpr int kColumns = 8;
constexpr int kRows = 5;
// The smoke run takes pages of 20 mm with 3 mm lenses and 40 mm with 6 mm lenses.
const int kSmallPage = ka::bench::SmokeOr(200, 20), kLargePage = ka::bench::SmokeOr(600, 40);

// Two lens shapes, so that overlapping neighbours differ: an octagon and a diamond.
ka::FresnelLens MakeLens(float size, bool octagon, float degrees)
{
    const double r = size / 2.0;
    QVector<QLineF> loop;
    const int corners = octagon ? 8 : 4;
    for (int i = 0; i < corners; ++i) {
        const double a0 = 2 * M_PI * i / corners, a1 = 2 * M_PI * (i + 1) / corners;
        loop.append(QLineF(r * std::cos(a0), r * std::sin(a0), r * std::cos(a1), r * std::sin(a1)));
    }
    const QVector<QVector<QLineF>> outline{loop};
    const QImage mask = ka::fresnel::BuildMaskImage(outline, ka::fresnel::PixelsForMillimetres(size));
    ka::FloatImage relief;
    QImage display;
    ka::fresnel::BuildNormalImage(mask, degrees, 0.0f, 0.0f, &relief, &display);
    return ka::FresnelLens(QStringLiteral("bench"), display, mask, relief, outline, degrees, 0, 0, size, size);
}

// 40 lenses on a grid whose pitch is 0.8 of a lens, starting a quarter lens off the top-left edge.
ka::FresnelPattern Layout(float page, float lens)
{
    const ka::FresnelLens a = MakeLens(lens, true, 150.0f);
    const ka::FresnelLens b = MakeLens(lens, false, 90.0f);
    ka::FresnelPattern pattern;
    pattern.pageWidth = page;
    pattern.pageHeight = page;
    const double pitchX = page / kColumns;
    const double pitchY = page / kRows * 0.8;
    for (int j = 0; j < kRows; ++j) {
        for (int i = 0; i < kColumns; ++i) {
            pattern.lenses.append((i + j) % 2 ? b : a);
            pattern.lensPositions.append(QPointF(-lens / 4.0 + i * pitchX, -lens / 4.0 + j * pitchY * 1.2));
        }
    }
    return pattern;
}

ka::FresnelPattern& Pattern(int page)
{
    static ka::FresnelPattern small = Layout(float(kSmallPage), ka::bench::SmokeOr(30.0f, 3.0f));
    static ka::FresnelPattern large = Layout(float(kLargePage), ka::bench::SmokeOr(80.0f, 6.0f));
    return page == kSmallPage ? small : large;
}

double Sum(const ka::FloatImage& map)
{
    double sum = 0.0;
    const float* p = map.ConstBits();
    const qint64 n = qint64(map.Width()) * map.Height() * 2;
    for (qint64 i = 0; i < n; ++i)
        sum += p[i];
    return sum;
}

void BM_PageMap(benchmark::State& state)
{
    const ka::FresnelPattern& pattern = Pattern(int(state.range(0)));
    ka::FloatImage map;
    ka::bench::FirstCallThenSteadyState(state, "page" + std::to_string(state.range(0)), [&] {
        map = ka::fresnel::ComposePageMap(pattern);
        benchmark::DoNotOptimize(map.ConstBits());
    });
    state.counters["pixels"] = map.Width();
    state.counters["sum"] = Sum(map);
}
BENCHMARK(BM_PageMap)->Arg(kSmallPage)->Arg(kLargePage)->Unit(benchmark::kMillisecond);

// Writes the two lenses' masks (one byte a pixel, the red level) and reliefs (two float32 a pixel)
// and the layout (page pixels, then one "lens x0 y0" line per lens in stacking order).
bool WriteInputs(const ka::FresnelPattern& pattern, const QString& folder)
{
    QFile layout(folder + QStringLiteral("/layout.txt"));
    if (!layout.open(QIODevice::WriteOnly))
        return false;
    const QSize page = ka::fresnel::PageMapSize(pattern.pageWidth, pattern.pageHeight);
    layout.write(QByteArray::number(page.width()) + ' ' + QByteArray::number(page.height()) + '\n');
    for (int k = 0; k < 2; ++k) {
        const ka::FresnelLens& lens = pattern.lenses[k];
        const QImage mask = lens.maskImage.convertToFormat(QImage::Format_ARGB32);
        QByteArray levels;
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                levels.append(char(qRed(mask.pixel(x, y))));
        QFile m(folder + QStringLiteral("/mask%1.u8").arg(k));
        QFile r(folder + QStringLiteral("/relief%1.f32").arg(k));
        if (!m.open(QIODevice::WriteOnly) || !r.open(QIODevice::WriteOnly))
            return false;
        m.write(levels);
        r.write(reinterpret_cast<const char*>(lens.materialImage.ConstBits()),
                qint64(lens.materialImage.Width()) * lens.materialImage.Height() * 8);
        layout.write("size " + QByteArray::number(mask.width()) + '\n');
    }
    for (int i = 0; i < pattern.PlacedCount(); ++i) {
        const QPointF p = pattern.lensPositions[i];
        const qint64 x0 = qint64(std::trunc(p.x() / double(25.4f) * 300.0));
        const qint64 y0 = qint64(std::trunc(p.y() / double(25.4f) * 300.0));
        layout.write(QByteArray::number(i % 2 == (i / kColumns) % 2 ? 0 : 1) + ' ' + QByteArray::number(x0) + ' ' +
                     QByteArray::number(y0) + '\n');
    }
    return true;
}

void BM_NumpyPageMap(benchmark::State& state)
{
    const ka::FresnelPattern& pattern = Pattern(int(state.range(0)));
    QTemporaryDir folder;
    if (!folder.isValid() || !WriteInputs(pattern, folder.path())) {
        state.SkipWithError("could not write the reference's inputs");
        return;
    }
    ka::bench::RunPythonReference(state, QStringLiteral(ZUNO_BENCH_SOURCE_DIR "/fresnel_pattern_reference.py"),
                                  {folder.path()}, {QStringLiteral("sum")});
}
BENCHMARK(BM_NumpyPageMap)->Arg(kSmallPage)->Arg(kLargePage)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    return ka::bench::RunSpecified(argc, argv);
}
