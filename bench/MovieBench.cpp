// Movie export of a 100-frame 640 x 480 time line: the off-screen renders (one renderer for all
// frames, as the export draws them) and the encoding timed apart, the whole export, and the ffmpeg
// command line encoding the same frames (saved as PNGs) with libx264 in the same run. The export's
// row repeats the render and encode times per frame measured before it and its ratio to their sum,
// which is what the export adds around them. Needs a display (run under xvfb-run) and ffmpeg on
// the PATH.

#include "BenchTiming.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "gl/OffscreenRenderer.h"
#include "model/Progress.h"
#include "scene/TimeLineElement.h"
#include "scene/TimeLineFrame.h"
#include "view/MovieWriter.h"
#include "view/RenderView.h"
#include "view/VideoExporter.h"

#include "support/TestModels.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// The smoke run takes 5 frames of 160 x 120.
const int kFrames = ka::bench::SmokeOr(100, 5);
const int kWidth = ka::bench::SmokeOr(640, 160);
const int kHeight = ka::bench::SmokeOr(480, 120);

/// Answers the completion box with "  Ok  ".
class OkPrompts : public ka::PromptHandler
{
public:
    int Message(const ka::MessageRequest& request) override { return request.customButtons.isEmpty() ? int(ka::PromptButton::Ok) : 1; }
    QStringList Files(const ka::FileRequest&, QString*) override { return {}; }
    int Dialog(QDialog&) override { return 0; } // no dialog opens during an export; refuse any
};

struct MovieScene
{
    MovieScene()
    {
        document = QSharedPointer<ka::Document>::create(false);
        int index = -1;
        document->AddModel(ka::testing::BoxModel(QVector3D(1.0f, 1.5f, 0.8f), QVector3D(0.0f, 0.75f, 0.0f),
                                                 QColor(200, 60, 40), QColor(40, 40, 40)),
                           &index);
        document->timeLine.SetNumFrames(kFrames - 1);
        const QVector3D pivot(0.0f, -0.75f, 0.0f);
        document->AddTimeLineElement(ka::TimeLineElement(0.0f, 10.0f, 0.0f, QVector3D(0.0f, 0.0f, 6.0f), pivot));
        document->AddTimeLineElement(
            ka::TimeLineElement((kFrames - 1) / 10.0f, 40.0f, 300.0f, QVector3D(0.0f, 0.0f, 3.0f), pivot));
        view = std::make_unique<ka::RenderView>(document, 0, nullptr);
        view->resize(kWidth, kHeight);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            std::fprintf(stderr, "the view was not shown; the frames may be empty\n");
        ka::OffscreenRenderer renderer(kWidth, kHeight, 96, view.get(), 0);
        for (int i = 0; i < kFrames; ++i)
            frames.append(Render(renderer, i));
        for (int i = 0; i < kFrames; ++i)
            frames[i].save(folder.filePath(QStringLiteral("frame%1.png").arg(i, 3, 10, QLatin1Char('0'))));
    }

    QImage Render(ka::OffscreenRenderer& renderer, int i)
    {
        const ka::TimeLineFrame frame(*document, i / 10.0f, ka::TimeLineFrame::AllGroups);
        return renderer.Render(frame, ka::DefaultProgress())->Image()->copy();
    }

    QSharedPointer<ka::Document> document;
    std::unique_ptr<ka::RenderView> view;
    QVector<QImage> frames;
    QTemporaryDir folder;
};

MovieScene* g_scene = nullptr;
// Milliseconds a frame of the render and the encode rows, for the export's row after them.
double g_renderMs = 0.0;
double g_encodeMs = 0.0;

double ReportPerFrame(benchmark::State& state, qint64 nanoseconds, int runs)
{
    const double perFrame = double(nanoseconds) / 1e6 / double(std::max(runs, 1) * kFrames);
    state.counters["ms_per_frame"] = perFrame;
    return perFrame;
}

void BM_RenderFrames(benchmark::State& state)
{
    qint64 total = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        ka::OffscreenRenderer renderer(kWidth, kHeight, 96, g_scene->view.get(), 0);
        for (int i = 0; i < kFrames; ++i)
            benchmark::DoNotOptimize(g_scene->Render(renderer, i));
        total += clock.nsecsElapsed();
        ++runs;
    }
    g_renderMs = ReportPerFrame(state, total, runs);
}

void BM_EncodeFrames(benchmark::State& state)
{
    qint64 total = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        ka::MovieWriter writer;
        bool ok = writer.Open(g_scene->folder.filePath(QStringLiteral("ours.mov")), kWidth, kHeight);
        for (int i = 0; ok && i < kFrames; ++i)
            ok = writer.Append(g_scene->frames[i], 10);
        ok = ok && writer.Finish();
        total += clock.nsecsElapsed();
        ++runs;
        if (!ok)
            state.SkipWithError(writer.ErrorMessage().toStdString().c_str());
    }
    g_encodeMs = ReportPerFrame(state, total, runs);
}

void BM_WholeExport(benchmark::State& state)
{
    qint64 total = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        ka::VideoExporter exporter(g_scene->document, g_scene->folder.filePath(QStringLiteral("export.mov")),
                                   g_scene->view.get(), nullptr, 1, 1, 10);
        total += clock.nsecsElapsed();
        ++runs;
        if (exporter.Result() != ka::VideoExporter::Outcome::Written || exporter.FrameCount() != kFrames)
            state.SkipWithError("export failed");
    }
    const double perFrame = ReportPerFrame(state, total, runs);
    if (g_renderMs > 0.0 && g_encodeMs > 0.0) {
        state.counters["render_ms"] = g_renderMs;
        state.counters["encode_ms"] = g_encodeMs;
        state.counters["vs_render_plus_encode"] = perFrame / (g_renderMs + g_encodeMs);
    }
}

void BM_FfmpegCommandLine(benchmark::State& state)
{
    qint64 total = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-framerate"),
                      QStringLiteral("10"), QStringLiteral("-i"), g_scene->folder.filePath(QStringLiteral("frame%03d.png")),
                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                      QStringLiteral("yuv420p"), g_scene->folder.filePath(QStringLiteral("ffmpeg.mov"))});
        const bool ok = ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
        total += clock.nsecsElapsed();
        ++runs;
        if (!ok)
            state.SkipWithError("ffmpeg failed");
    }
    ReportPerFrame(state, total, runs);
}

BENCHMARK(BM_RenderFrames)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_EncodeFrames)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_WholeExport)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_FfmpegCommandLine)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(3, 1));

} // namespace

int main(int argc, char** argv)
{
    ka::bench::KeepGlDriverLoaded();
    QApplication app(argc, argv);
    if (const int listed = ka::bench::ListOnlyOrGoOn(argc, argv); listed >= 0)
        return listed;
    OkPrompts prompts;
    ka::Prompt::SetHandler(&prompts);
    {
        MovieScene scene; // the view, the frames and their PNGs before any timing
        g_scene = &scene;
        benchmark::RunSpecifiedBenchmarks();
        g_scene = nullptr;
    }
    ka::Prompt::SetHandler(nullptr);
    return 0;
}
