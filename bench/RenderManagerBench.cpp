// A still job through the render manager beside the same job rendered in this process, in one run:
// a box at 480 x 360 with 128 samples. Through the manager, the job is written into the hot folder
// of a manager process (started once, warm) and timed until its log lies in "done"; in process, this
// program does what the manager does with a job (opens the project copy, translates and renders it,
// writes the PNG) on the same ray tracer with the same settings, so on the same threads. Each
// iteration runs both; reports the milliseconds of each and their ratio.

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

// What the manager does with a job, here: the project copy opened, translated, rendered, written.
bool RenderInProcess(const ka::RendermanInfo& info)
{
    ka::Document document(false);
    document.Load(info.inputFilename, false);
    document.SetCameraPitch(info.cameraPreset.pitch);
    document.SetCameraYaw(info.cameraPreset.yaw);
    document.SetCameraZoom(info.cameraPreset.zoom);
    document.SetCameraPosition(QVector3D(info.cameraPreset.panX, info.cameraPreset.panY, info.cameraPreset.zoom));
    ka::JobRenderer renderer(kLumoId);
    renderer.SetScene(document, document.CurrentFrame(), QSize(info.renderWidth, info.renderHeight), false);
    QString error;
    const QImage picture = renderer.Render(info.samples, {}, {}, &error);
    return !picture.isNull()
        && ka::SaveImageFile(info.outputFilename, picture, info.iccProfile, ka::ImageFileKind::FromSuffix) == 0;
}

// The job handed to the manager: from the record written to its log in "done".
bool RenderThroughTheManager(const QString& name)
{
    const QString base = g_setup->hot + QLatin1Char('/') + name;
    QFile::copy(g_setup->project, base + QStringLiteral(".zun"));
    const QString done = g_setup->hot + QStringLiteral("/done/") + name + QStringLiteral(".log");
    const QString failed = g_setup->hot + QStringLiteral("/failed/") + name + QStringLiteral(".log");
    ka::WriteRendermanJob(base + QStringLiteral(".nfo"),
                          Job(base + QStringLiteral(".zun"), g_setup->folder.filePath(name + QStringLiteral(".png"))));
    QElapsedTimer limit;
    limit.start();
    while (!QFileInfo::exists(done) && !QFileInfo::exists(failed) && limit.elapsed() < 600000)
        QThread::usleep(2000);
    return QFileInfo::exists(done);
}

// The two in turn, each iteration, so that the machine's other work weighs on both alike.
void BM_ManagerAgainstInProcess(benchmark::State& state)
{
    qint64 inProcess = 0;
    qint64 manager = 0;
    int runs = 0;
    const ka::RendermanInfo info = Job(g_setup->project, g_setup->folder.filePath(QStringLiteral("in-process.png")));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!RenderInProcess(info))
            state.SkipWithError("the in-process render failed");
        inProcess += clock.nsecsElapsed();
        clock.restart();
        if (!RenderThroughTheManager(QStringLiteral("BenchJob%1").arg(runs)))
            state.SkipWithError("the manager did not render the job");
        manager += clock.nsecsElapsed();
        ++runs;
    }
    runs = std::max(runs, 1);
    state.counters["in_process_ms"] = double(inProcess) / 1e6 / runs;
    state.counters["manager_ms"] = double(manager) / 1e6 / runs;
    state.counters["manager_vs_in_process"] = double(manager) / double(std::max<qint64>(inProcess, 1));
}

BENCHMARK(BM_ManagerAgainstInProcess)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(6, 1));

} // namespace

int main(int argc, char** argv)
{
    // The manager and this process see the same (empty) settings: the same ray tracer and threads.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (const int listed = ka::bench::ListOnlyOrGoOn(argc, argv); listed >= 0)
        return listed;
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
