// Environment maps on the processor, in one run: a 2048 x 1024 equirectangular map cut into a strip
// of 512 faces and the strip turned back into the map, beside a python3 process doing the same with
// cv2.remap on maps computed in numpy from the same conventions; the specular levels of 128 faces
// (size 128, 4 levels) beside a numpy brute-force filter of one level (faces of 32, power 32); Drago
// tone mapping of a 2048 x 1024 HDR image beside FreeImage's FreeImage_TmoDrago03 on the same pixels.
// The python3 figures are the whole process (start, imports, reading) and its own work alone.

#include "BenchTiming.h"

#include "lighting/EnvironmentPrefilter.h"
#include "lighting/image/EquirectangularProjection.h"
#include "lighting/image/FloatImage.h"
#include "lighting/image/ToneMapDrago.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <FreeImage.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The smoke run takes a 128 x 64 map, cube faces of 32 and specular faces of 16.
const int kMapWidth = ka::bench::SmokeOr(2048, 128), kMapHeight = ka::bench::SmokeOr(1024, 64),
          kFace = ka::bench::SmokeOr(512, 32), kSpecularFace = ka::bench::SmokeOr(128, 16);

// The directory is made on the first call and removed with its contents at program exit, so a path
// from EmWriteRgb holds for the whole run.
QTemporaryDir& EmFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// Built once and shared by both directions. Red ramps across and green down, reaching 254 at the
// far edge of a 2048-wide map (2047 * 255 / 2048 in integers); the blue x ^ y changes from pixel
// to pixel, so the map is not just smooth.
const QImage& EmMap()
{
    static const QImage map = [] {
        QImage image(kMapWidth, kMapHeight, QImage::Format_RGB32);
        for (int y = 0; y < kMapHeight; ++y)
            for (int x = 0; x < kMapWidth; ++x)
                image.setPixel(x, y, qRgb((x * 255) / kMapWidth, (y * 255) / kMapHeight, ((x ^ y) & 0xFF)));
        return image;
    }();
    return map;
}

// The program's own conversion makes the strip, and both BM_CubeStripToEquirectangular and the
// python3 run start from it, so the pair reads the same pixels.
const QImage& EmStrip()
{
    static const QImage strip = ka::EquirectangularToCubeStrip(EmMap(), kFace);
    return strip;
}

// Writes bare RGB bytes without a header, which is why the callers hand the script the sizes as
// arguments. Rows start at multiples of the stride, not of 3 * width, and any padding stays zero.
QString EmWriteRgb(const QImage& image, const QString& name)
{
    const int stride = ka::PixelBufferStride(image.width(), 3);
    QByteArray bytes(stride * image.height(), '\0');
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            char* o = bytes.data() + y * stride + 3 * x;
            o[0] = char(qRed(p));
            o[1] = char(qGreen(p));
            o[2] = char(qBlue(p));
        }
    const QString path = EmFolder().filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

/// Runs the reference script; returns false when it did not run. Whole process and own work in ms.
bool EmPython(const QStringList& arguments, double* whole, double* work)
{
    QProcess process;
    QElapsedTimer timer;
    // Started before the process, so the whole time includes launching the interpreter and its
    // imports.
    timer.start();
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral(ZUNO_BENCH_SOURCE_DIR "/environment_map_reference.py")} + arguments);
    // The limit is ten minutes. A process that never started also ends up here, and one still
    // running is killed when the QProcess goes out of scope.
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    *whole = double(timer.nsecsElapsed()) / 1e6;
    // The script's standard output must be a single number, its own milliseconds; any other text
    // there makes the conversion fail and the run count as not done.
    bool ok = false;
    *work = QString::fromLatin1(process.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok;
}

void EmReportPython(benchmark::State& state, const QStringList& arguments)
{
    for (auto _ : state) {
        double whole = 0.0, work = 0.0;
        if (!EmPython(arguments, &whole, &work)) {
            state.SkipWithError("python3 with numpy and cv2 did not run (scripts/setup installs them)");
            return;
        }
        // SetIterationTime takes seconds: a process of 1500 ms is given as 1.5. The registrations
        // need UseManualTime for this value to be the one reported.
        state.SetIterationTime(whole / 1000.0);
        state.counters["python_process_ms"] = whole;
        state.counters["python_work_ms"] = work;
    }
}

void BM_EquirectangularToCubeStrip(benchmark::State& state)
{
    // Fetched before the measurement, so the first call does not also pay for painting the map.
    const QImage& map = EmMap();
    ka::bench::FirstCallThenSteadyState(state, "to-strip",
                                        [&] { benchmark::DoNotOptimize(ka::EquirectangularToCubeStrip(map, kFace)); });
}
BENCHMARK(BM_EquirectangularToCubeStrip)->Unit(benchmark::kMillisecond);

void BM_CubeStripToEquirectangular(benchmark::State& state)
{
    const QImage& strip = EmStrip();
    ka::bench::FirstCallThenSteadyState(state, "to-map", [&] {
        benchmark::DoNotOptimize(ka::CubeStripToEquirectangular(strip, kMapWidth, kMapHeight));
    });
}
BENCHMARK(BM_CubeStripToEquirectangular)->Unit(benchmark::kMillisecond);

void BM_Cv2RemapToStrip(benchmark::State& state)
{
    // Static, so the file is written once, and before EmPython starts its clock.
    static const QString map = EmWriteRgb(EmMap(), QStringLiteral("map.rgb"));
    EmReportPython(state, {QStringLiteral("to-strip"), map, QString::number(kMapWidth), QString::number(kMapHeight),
                           QString::number(kFace)});
}
BENCHMARK(BM_Cv2RemapToStrip)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Cv2RemapToMap(benchmark::State& state)
{
    static const QString strip = EmWriteRgb(EmStrip(), QStringLiteral("strip.rgb"));
    EmReportPython(state, {QStringLiteral("to-map"), strip, QString::number(kFace), QString::number(kMapWidth),
                           QString::number(kMapHeight)});
}
BENCHMARK(BM_Cv2RemapToMap)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GenerateSpecularLightingMaps(benchmark::State& state)
{
    // Six faces told apart by their constant blue, 0 to 200 in steps of 40, and made outside the
    // timed loop.
    QVector<QImage> faces;
    for (int f = 0; f < 6; ++f) {
        QImage face(kSpecularFace, kSpecularFace, QImage::Format_RGB32);
        for (int y = 0; y < kSpecularFace; ++y)
            for (int x = 0; x < kSpecularFace; ++x)
                face.setPixel(x, y, qRgb((x * 2) & 0xFF, (y * 2) & 0xFF, 40 * f));
        faces.append(face);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ka::GenerateSpecularLightingMaps(faces, kSpecularFace, 4, false));
}
BENCHMARK(BM_GenerateSpecularLightingMaps)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NumpyFilterLevel(benchmark::State& state)
{
    // One level of power 32 onto 16 texels, from faces of 32.
    EmReportPython(state, {QStringLiteral("filter"), QStringLiteral("32"), QStringLiteral("16"), QStringLiteral("32")});
}
BENCHMARK(BM_NumpyFilterLevel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Bitmaps from FreeImage must go back through FreeImage_Unload, not delete; unique_ptr does not
// call this for null.
struct EmBitmapDeleter
{
    void operator()(FIBITMAP* b) const { FreeImage_Unload(b); }
};

// Red spans four decades from left to right: 10^-2 = 0.01 at x = 0 and 10^2 = 100 at the last
// column. Green rises from half of red at the top to nearly all of it at the bottom, and blue is
// 0.3 of red. The float factors come first, so the divisions do not truncate.
ka::FloatImage EmHdr()
{
    ka::FloatImage image(kMapWidth, kMapHeight, 3, ka::FloatImage::Tags::Colour);
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x) {
            float* p = image.Pixel(x, y);
            const float level = std::pow(10.0f, 4.0f * x / (kMapWidth - 1) - 2.0f);
            p[0] = level;
            p[1] = level * (0.5f + 0.5f * y / kMapHeight);
            p[2] = level * 0.3f;
        }
    return image;
}

void BM_ToneMapDrago(benchmark::State& state)
{
    const ka::FloatImage hdr = EmHdr();
    for (auto _ : state) {
        // Each iteration gets its own image from the same HDR pixels; the assignment and the
        // Bits() call stay outside the clock, leaving only the tone mapping in the time.
        state.PauseTiming();
        ka::FloatImage image = hdr;
        image.Bits();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ka::ToneMapDrago(image));
    }
}
BENCHMARK(BM_ToneMapDrago)->Unit(benchmark::kMillisecond);

void BM_FreeImageTmoDrago03(benchmark::State& state)
{
    const ka::FloatImage hdr = EmHdr();
    std::unique_ptr<FIBITMAP, EmBitmapDeleter> bitmap(FreeImage_AllocateT(FIT_RGBF, kMapWidth, kMapHeight));
    // FreeImage keeps its scanlines bottom up, so row 0 goes to scanline 1023 of a 1024-row map.
    // FIT_RGBF holds three floats a pixel, which lets a whole row be copied at once.
    for (int y = 0; y < kMapHeight; ++y)
        std::memcpy(FreeImage_GetScanLine(bitmap.get(), kMapHeight - 1 - y), hdr.ConstScanLine(y),
                    size_t(kMapWidth) * 3 * sizeof(float));
    for (auto _ : state) {
        // Returns a new bitmap and leaves the source as it was, so no fresh copy is needed per
        // iteration; freeing the result falls within the timed loop. Gamma 1 and exposure 0 mean
        // no correction.
        std::unique_ptr<FIBITMAP, EmBitmapDeleter> mapped(FreeImage_TmoDrago03(bitmap.get(), 1.0, 0.0));
        benchmark::DoNotOptimize(mapped.get());
    }
}
BENCHMARK(BM_FreeImageTmoDrago03)->Unit(benchmark::kMillisecond);

} // namespace

// No QApplication is needed here: QImage works without one, and waitForFinished does without an
// event loop.
BENCHMARK_MAIN();
