// Block compression of a 4096 x 4096 label image, ours (stb_dxt, normal mode) beside libsquish.

#include "gl/TextureBlocks.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QRandomGenerator>

#include <squish.h>

#include <vector>

namespace {

constexpr int kSize = 4096;

// Artwork-like content: smooth gradients, hard-edged panels and some noise.
const QImage& LabelImage()
{
    static const QImage image = [] {
        QImage img(kSize, kSize, QImage::Format_ARGB32);
        QRandomGenerator random(5);
        for (int y = 0; y < kSize; ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < kSize; ++x) {
                const bool panel = ((x / 512) + (y / 384)) % 3 == 0;
                const int n = int(random.bounded(24));
                row[x] = panel ? qRgba(230, 40 + n, 30, 255)
                               : qRgba((x / 16) % 256, (y / 16) % 256, (x + y) / 32 % 256, 128 + ((x ^ y) & 127));
            }
        }
        return img;
    }();
    return image;
}

void BM_OurBlocks(benchmark::State& state)
{
    const GLenum format = state.range(0) == 1 ? GL_RGB : GL_RGBA;
    const QByteArray rows = ka::ConvertImageRows(LabelImage(), format);
    for (auto _ : state) {
        const QByteArray blocks = ka::CompressImageRows(rows, kSize, kSize, format, nullptr);
        benchmark::DoNotOptimize(blocks.constData());
    }
    state.SetLabel(state.range(0) == 1 ? "DXT1" : "DXT5");
}

void BM_SquishBlocks(benchmark::State& state)
{
    // libsquish takes RGBA rows; its fastest (range fit) mode is the fair neighbour of stb's normal mode.
    const QByteArray rgba = ka::ConvertImageRows(LabelImage(), GL_RGBA);
    const int flags = (state.range(0) == 1 ? squish::kDxt1 : squish::kDxt5) | squish::kColourRangeFit;
    std::vector<squish::u8> blocks(size_t(squish::GetStorageRequirements(kSize, kSize, flags)));
    for (auto _ : state) {
        squish::CompressImage(reinterpret_cast<const squish::u8*>(rgba.constData()), kSize, kSize, 4 * kSize,
                              blocks.data(), flags);
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetLabel(state.range(0) == 1 ? "DXT1 range fit" : "DXT5 range fit");
}

} // namespace

BENCHMARK(BM_OurBlocks)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SquishBlocks)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
