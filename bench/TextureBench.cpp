// Block compression of a 4096 x 4096 label image, ours (stb_dxt, normal mode, rows of blocks
// shared out by TBB) beside libsquish (range fit, rows shared out by its OpenMP loop), each at 1 and
// 8 threads, DXT1 and DXT5, in one run. Every row states its side's thread count and the RMSE of
// its blocks against the image (both decoded by libsquish), so speed is never bought with quality
// unseen; "speedup" is the row's gain over the same side's 1-thread row.

#include "BenchTiming.h"

#include "gl/TextureBlocks.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QRandomGenerator>

#include <squish.h>

#include <omp.h>
#include <tbb/task_arena.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

const int kSize = ka::bench::SmokeOr(4096, 256); // the smoke run takes 256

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

// The RGBA rows both sides code (ours takes RGB rows of the same pixels for DXT1).
const QByteArray& SourceRgba()
{
    static const QByteArray rows = ka::ConvertImageRows(LabelImage(), GL_RGBA);
    return rows;
}

// Root mean square error per channel (RGB for DXT1, RGBA for DXT5) of blocks decoded by libsquish.
double BlocksRmse(const squish::u8* blocks, int flags)
{
    std::vector<squish::u8> decoded(size_t(kSize) * kSize * 4);
    squish::DecompressImage(decoded.data(), kSize, kSize, blocks, flags);
    const auto* source = reinterpret_cast<const squish::u8*>(SourceRgba().constData());
    const int channels = (flags & squish::kDxt1) ? 3 : 4;
    double sum = 0.0;
    for (size_t i = 0; i < size_t(kSize) * kSize; ++i)
        for (int k = 0; k < channels; ++k) {
            const double d = double(decoded[4 * i + k]) - double(source[4 * i + k]);
            sum += d * d;
        }
    return std::sqrt(sum / (double(kSize) * kSize * channels));
}

// Seconds a call of each side and format took at 1 thread, for the speedup of the later rows.
std::map<std::string, double>& OneThreadSeconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

void Report(benchmark::State& state, const std::string& side, double seconds, int threads, double rmse)
{
    const std::string key = side + std::to_string(state.range(0));
    if (threads == 1)
        OneThreadSeconds()[key] = seconds;
    state.counters["threads"] = threads;
    state.counters["rmse"] = rmse;
    const auto one = OneThreadSeconds().find(key);
    if (one != OneThreadSeconds().end() && seconds > 0.0)
        state.counters["speedup"] = one->second / seconds;
}

double SecondsPerCall(benchmark::State& state, const std::chrono::steady_clock::duration& total)
{
    return std::chrono::duration<double>(total).count() / double(state.iterations());
}

void BM_OurBlocks(benchmark::State& state)
{
    const bool dxt1 = state.range(0) == 1;
    const int threads = int(state.range(1));
    const GLenum format = dxt1 ? GL_RGB : GL_RGBA;
    const QByteArray rows = ka::ConvertImageRows(LabelImage(), format);
    QByteArray blocks;
    tbb::task_arena arena(threads);
    std::chrono::steady_clock::duration total{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        arena.execute([&] { blocks = ka::CompressImageRows(rows, kSize, kSize, format, nullptr); });
        total += std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(blocks.constData());
    }
    Report(state, "ours", SecondsPerCall(state, total), threads,
           BlocksRmse(reinterpret_cast<const squish::u8*>(blocks.constData()), dxt1 ? squish::kDxt1 : squish::kDxt5));
    // The same at every thread count: the rows of blocks are independent and each lands in place.
    state.counters["blocks_digest"] = double(ka::bench::Digest(blocks.constData(), size_t(blocks.size())));
    state.SetLabel(dxt1 ? "DXT1 stb normal" : "DXT5 stb normal");
}

void BM_SquishBlocks(benchmark::State& state)
{
    // libsquish takes RGBA rows; its fastest (range fit) mode is the fair neighbour of stb's normal mode.
    const bool dxt1 = state.range(0) == 1;
    const int threads = int(state.range(1));
    const int flags = (dxt1 ? squish::kDxt1 : squish::kDxt5) | squish::kColourRangeFit;
    std::vector<squish::u8> blocks(size_t(squish::GetStorageRequirements(kSize, kSize, flags)));
    omp_set_num_threads(threads);
    std::chrono::steady_clock::duration total{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        squish::CompressImage(reinterpret_cast<const squish::u8*>(SourceRgba().constData()), kSize, kSize, 4 * kSize,
                              blocks.data(), flags);
        total += std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(blocks.data());
    }
    Report(state, "squish", SecondsPerCall(state, total), threads, BlocksRmse(blocks.data(), flags));
    state.SetLabel(dxt1 ? "DXT1 squish range fit" : "DXT5 squish range fit");
}

} // namespace

int main(int argc, char** argv)
{
    // Format by format and thread count by thread count, the two sides next to each other, so a
    // change in the machine's load falls on both alike.
    for (int format : {1, 5})
        for (int threads : {1, 8})
            for (const auto& side : {std::make_pair("BM_OurBlocks", BM_OurBlocks),
                                     std::make_pair("BM_SquishBlocks", BM_SquishBlocks)})
                benchmark::RegisterBenchmark(side.first, side.second)
                    ->Args({format, threads})
                    ->ArgNames({"dxt", "threads"})
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(ka::bench::SmokeOr(3, 1))
                    ->UseRealTime();
    return ka::bench::RunSpecified(argc, argv);
}
