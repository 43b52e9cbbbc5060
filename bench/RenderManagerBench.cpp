// A still job through the render manager beside the same job rendered in this process, in one run:
// a box at 480 x 360 with 128 samples. The manager row writes the job into the hot folder of a
// manager process (started once, warm) and waits for its log in "done"; the in-process row does
// what the manager does with a job (opens the project copy, translates and renders it, writes the
// PNG) on the same ray tracer with the same settings, so the same threads. Reports milliseconds per
// job and, on the manager row, its ratio to the in-process row.

#include "BenchTiming.h"

#include "manager/JobRenderer.h"

#include "document/Document.h"
#include "lighting/image/ImageFiles.h"
#include "model/SingleObjectFile.h"
#include "raytrace/RendermanInfo.h"
#include "raytrace/loader/Loader.h"
#include "support/TestModels.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

constexpr int kLumoId = 101;
const int kWidth = ka::bench::SmokeOr(480, 32);
const int kHeight = ka::bench::SmokeOr(360, 24);
const int kSamples = ka::bench::SmokeOr(128, 4);

struct Setup
{
    QTemporaryDir folder;
    QString hot;
    QString project;
    std::unique_ptr<QProcess> manager;
    int jobs = 0;
    double inProcessMs = 0.0;
};
Setup* g_setup = nullptr;

ka::RendermanInfo Job(const QString& project, const QString& output)
{
    ka::RendermanInfo info(QStringLiteral("Bench"), project, output, 0, kWidth, kHeight, kSamples, {}, {}, {}, {}, {},
                           {}, false, false, false, false, QByteArray());
    info.cameraPreset = ka::testing::MakeCameraPreset(QStringLiteral("Bench"), 20.0f, 30.0f, 320.0f, 35.0f, 0.0f, 0.0f);
    info.dpi = 300;
    return info;
}

void BM_InProcess(benchmark::State& state)
{
    qint64 total = 0;
    int runs = 0;
    const QString output = g_setup->folder.filePath(QStringLiteral("in-process.png"));
    const ka::RendermanInfo info = Job(g_setup->project, output);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        ka::Document document(false);
        document.Load(g_setup->project, false);
        document.SetCameraPitch(info.cameraPreset.pitch);
        document.SetCameraYaw(info.cameraPreset.yaw);
        document.SetCameraZoom(info.cameraPreset.zoom);
        document.SetCameraPosition(QVector3D(0.0f, 0.0f, info.cameraPreset.zoom));
        ka::JobRenderer renderer(kLumoId);
        renderer.SetScene(document, document.CurrentFrame(), QSize(kWidth, kHeight), false);
        QString error;
        const QImage picture = renderer.Render(kSamples, {}, {}, &error);
        if (picture.isNull() || ka::SaveImageFile(output, picture, QByteArray(), ka::ImageFileKind::FromSuffix) != 0)
            state.SkipWithError("the in-process render failed");
        total += clock.nsecsElapsed();
        ++runs;
    }
    g_setup->inProcessMs = double(total) / 1e6 / std::max(runs, 1);
    state.counters["ms_per_job"] = g_setup->inProcessMs;
}

void BM_ThroughTheManager(benchmark::State& state)
{
    qint64 total = 0;
    int runs = 0;
    for (auto _ : state) {
        const QString name = QStringLiteral("BenchJob%1").arg(g_setup->jobs++);
        const QString base = g_setup->hot + QLatin1Char('/') + name;
        QFile::copy(g_setup->project, base + QStringLiteral(".zun"));
        const QString log = g_setup->hot + QStringLiteral("/done/") + name + QStringLiteral(".log");
        QElapsedTimer clock;
        clock.start();
        ka::WriteRendermanJob(base + QStringLiteral(".nfo"),
                              Job(base + QStringLiteral(".zun"), g_setup->folder.filePath(name + QStringLiteral(".png"))));
        while (!QFileInfo::exists(log) && clock.elapsed() < 600000
               && !QFileInfo::exists(g_setup->hot + QStringLiteral("/failed/") + name + QStringLiteral(".log")))
            QThread::usleep(2000);
        total += clock.nsecsElapsed();
        ++runs;
        if (!QFileInfo::exists(log))
            state.SkipWithError("the manager did not render the job");
    }
    const double ms = double(total) / 1e6 / std::max(runs, 1);
    state.counters["ms_per_job"] = ms;
    if (g_setup->inProcessMs > 0.0)
        state.counters["vs_in_process"] = ms / g_setup->inProcessMs;
}

BENCHMARK(BM_InProcess)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(5, 1));
BENCHMARK(BM_ThroughTheManager)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(5, 1));

} // namespace

int main(int argc, char** argv)
{
    // The manager and this process see the same (empty) settings: the same ray tracer and threads.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool listing = ka::bench::ListingOnly(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (listing) {
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    }
    const QString bin = QCoreApplication::applicationDirPath();
    lu::SetLibraryPath((bin + QStringLiteral("/../Raytrace")).toUtf8().constData());
    Setup setup;
    g_setup = &setup;
    setup.hot = setup.folder.filePath(QStringLiteral("hot"));
    QDir().mkpath(setup.hot);
    setup.project = setup.folder.filePath(QStringLiteral("box.zun"));
    {
        ka::Document document(false);
        int index = -1;
        document.AddModel(ka::testing::BoxModel(QVector3D(100, 60, 40), QVector3D(), Qt::red, Qt::white), &index);
        ka::SaveSingleObject(setup.project, document, {{QStringLiteral("noartwork"), true}}, 4);
    }
    setup.manager = std::make_unique<QProcess>();
    setup.manager->setProgram(bin + QStringLiteral("/zuno-render-manager"));
    setup.manager->setArguments({QStringLiteral("--hot-folder"), setup.hot});
    setup.manager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    setup.manager->start();
    setup.manager->waitForStarted(30000);
    benchmark::RunSpecifiedBenchmarks();
    setup.manager->terminate();
    setup.manager->waitForFinished(30000);
    benchmark::Shutdown();
    return 0;
}
