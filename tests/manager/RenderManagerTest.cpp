#include "manager/JobRenderer.h"

#include "common/AppGlobals.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "raytrace/RendermanInfo.h"
#include "raytrace/SheepNode.h"
#include "raytrace/loader/Loader.h"

#include "support/ManagerProcess.h"
#include "support/NodeProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QSettings>
#include <QTextStream>

#include <signal.h>

#include <cmath>
#include <memory>

namespace {

using ka::testing::FilesIn;
using ka::testing::ManagerProcess;
using ka::testing::WaitFor;

constexpr int kLumoId = 101;

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A field of /proc/<pid>/status in kB, or -1.
qint64 StatusKb(qint64 pid, const char* field)
{
    const QString status = ReadText(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QString& line : status.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String(field) + QLatin1Char(':')))
            return line.section(QLatin1Char(':'), 1).trimmed().section(QLatin1Char(' '), 0, 0).toLongLong();
    return -1;
}

// Processor time (user and system) of the process, in milliseconds.
qint64 ProcessorMs(qint64 pid)
{
    const QString stat = ReadText(QStringLiteral("/proc/%1/stat").arg(pid));
    // The fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const QStringList fields = stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong();
    return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
}

// The mean difference of two pictures of one size, per channel, in 8-bit steps.
double MeanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0.0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

// Frame index of the movie, decoded by FFmpeg.
QImage MovieFrame(const QString& movie, int index, const QString& folder)
{
    const QString path = folder + QStringLiteral("/frame%1.png").arg(index);
    ka::testing::RunProgram(QStringLiteral("ffmpeg"),
                            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
                             movie, QStringLiteral("-vf"), QStringLiteral("select=eq(n\\,%1)").arg(index),
                             QStringLiteral("-frames:v"), QStringLiteral("1"), path});
    return QImage(path);
}

// The camera every job of these tests looks through: the box from above and the side.
ka::CameraPreset Camera(float yaw = 30.0f)
{
    return ka::testing::MakeCameraPreset(QStringLiteral("Zuno HiRes Exporter"), 20.0f, yaw, 320.0f, 35.0f, 0.0f, 0.0f);
}

class RenderManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = ka::testing::MakeTempFolder(QStringLiteral("manager"));
        hot = folder + QStringLiteral("/hot");
        ASSERT_TRUE(QDir().mkpath(hot));
        document = std::make_unique<ka::Document>(false);
        int index = -1;
        document->AddModel(ka::testing::BoxModel(QVector3D(100, 60, 40), QVector3D(), Qt::red, Qt::white), &index);
    }

    // A still job of w x h pixels, its project copy beside its record, the record written last.
    ka::RendermanInfo StillJob(const QString& name, const QString& output, int w, int h, int samples)
    {
        const QString base = hot + QLatin1Char('/') + name;
        ka::RendermanInfo info(QStringLiteral("Test ") + name, base + QStringLiteral(".zun"), output, 0, w, h, samples,
                               {}, {}, {}, {}, {}, {}, false, false, false, false, QByteArray());
        info.cameraPreset = Camera();
        info.rendermanFilename = name + QStringLiteral(".nfo");
        info.dpi = 150;
        return info;
    }
    void Send(const QString& name, const ka::RendermanInfo& info, const QByteArray& project = QByteArray())
    {
        const QString base = hot + QLatin1Char('/') + name;
        if (project.isNull()) {
            ka::SaveSingleObject(base + QStringLiteral(".zun"), *document, {{QStringLiteral("noartwork"), true}}, 4);
        } else {
            QFile file(base + QStringLiteral(".zun"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(project);
        }
        ka::WriteRendermanJob(base + QStringLiteral(".nfo"), info);
    }
    QString Log(const char* outcome, const QString& name) const
    {
        return ReadText(hot + QLatin1Char('/') + QLatin1String(outcome) + QLatin1Char('/') + name + QStringLiteral(".log"));
    }
    bool Filed(const char* outcome, const QString& name) const
    {
        return QFileInfo::exists(hot + QLatin1Char('/') + QLatin1String(outcome) + QLatin1Char('/') + name + QStringLiteral(".log"));
    }

    QString folder;
    QString hot;
    std::unique_ptr<ka::Document> document;
};

TEST_F(RenderManagerTest, HostileJobsFailWithTheirReasonAndTheNextIsRendered)
{
    ManagerProcess manager(hot);
    ASSERT_TRUE(manager.Running());
    ASSERT_TRUE(WaitFor([&] { return manager.Output().contains(QStringLiteral("Waiting for jobs")); })) << manager.Output().toStdString();
    QFile plain(folder + QStringLiteral("/plain-file"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    struct Case
    {
        const char* name;
        std::function<void(const QString& name)> send;
        const char* reason;
    };
    const QString output = folder + QStringLiteral("/out.png");
    const Case cases[] = {
        {"Truncated",
         [&](const QString& name) {
             Send(name, StillJob(name, output, 32, 24, 4));
             const QString record = hot + QLatin1Char('/') + name + QStringLiteral(".nfo");
             // Cut where the record is being read, in its middle (not through a temporary file, so the
             // manager may see it before it is cut: it fails either way, or renders the whole one).
             QByteArray bytes = ka::testing::ReadFileBytes(record);
             bytes.truncate(bytes.size() / 2);
             const QString cut = folder + QLatin1Char('/') + name + QStringLiteral(".nfo");
             QFile file(cut);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(bytes);
             file.close();
             QFile::remove(record);
             ASSERT_TRUE(QFile::rename(cut, record));
         },
         "The job record could not be read"},
        {"MissingProject",
         [&](const QString& name) {
             ka::RendermanInfo info = StillJob(name, output, 32, 24, 4);
             info.inputFilename = folder + QStringLiteral("/gone.zun");
             ka::WriteRendermanJob(hot + QLatin1Char('/') + name + QStringLiteral(".nfo"), info);
         },
         "gone.zun is missing"},
        {"NotAnArchive",
         [&](const QString& name) {
             Send(name, StillJob(name, output, 32, 24, 4), QByteArray(4096, 'x'));
         },
         "could not be opened"},
        {"UnwritableOutput",
         [&](const QString& name) {
             Send(name, StillJob(name, folder + QStringLiteral("/plain-file/shots/out.png"), 32, 24, 4));
         },
         "could not be created"},
        {"OverTheLimit",
         [&](const QString& name) { Send(name, StillJob(name, output, 100000, 100000, 4)); },
         "the ray tracer renders at most 16384 x 16384 pixels"},
    };
    for (const Case& c : cases) {
        const QString name = QLatin1String(c.name);
        // The kernel's high-water mark starts again from what the manager holds now.
        QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(manager.Pid()));
        ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
        clear.write("5");
        clear.close();
        const qint64 heldKb = StatusKb(manager.Pid(), "VmRSS");
        const qint64 before = ProcessorMs(manager.Pid());
        c.send(name);
        ASSERT_TRUE(WaitFor([&] { return Filed("failed", name); })) << c.name << manager.Output().toStdString();
        const qint64 after = ProcessorMs(manager.Pid());
        const qint64 peakKb = StatusKb(manager.Pid(), "VmHWM");
        // A measure that cannot be taken fails the case rather than passing its bound.
        ASSERT_GE(before, 0) << c.name << ": the manager's processor time cannot be read";
        ASSERT_GE(after, 0) << c.name << ": the manager's processor time cannot be read";
        ASSERT_GE(heldKb, 0) << c.name << ": the manager's memory cannot be read";
        ASSERT_GE(peakKb, 0) << c.name << ": the manager's peak memory cannot be read";
        EXPECT_LT(after - before, 2000) << c.name;
        EXPECT_LT(peakKb - heldKb, 256 * 1024) << c.name;
        const QString log = Log("failed", name);
        EXPECT_TRUE(log.contains(QLatin1String(c.reason))) << c.name << "\n" << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Result: failed"))) << log.toStdString();
        // The record and the project that came with it lie beside the log; nothing is left behind.
        EXPECT_TRUE(QFileInfo::exists(hot + QStringLiteral("/failed/") + name + QStringLiteral(".nfo"))) << c.name;
        EXPECT_TRUE(FilesIn(hot).isEmpty()) << c.name << FilesIn(hot).join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(FilesIn(hot + QStringLiteral("/working")).isEmpty()) << c.name;
        EXPECT_TRUE(manager.Output().contains(QStringLiteral("Failed: ") + name)) << manager.Output().toStdString();
        printf("%s: %lld ms of processor time, %lld kB above the %lld kB held\n", c.name, after - before, peakKb - heldKb, heldKb);
    }
    EXPECT_TRUE(QFileInfo::exists(hot + QStringLiteral("/failed/NotAnArchive.zun")));

    // The manager goes on with the next good job, and never takes a failed one again.
    Send(QStringLiteral("Good"), StillJob(QStringLiteral("Good"), output, 48, 32, 8));
    ASSERT_TRUE(WaitFor([&] { return Filed("done", QStringLiteral("Good")); })) << manager.Output().toStdString();
    const QImage image(output);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(48, 32));
    EXPECT_EQ(FilesIn(hot + QStringLiteral("/failed")).filter(QStringLiteral(".log")).size(), 5);
    EXPECT_EQ(manager.Output().count(QStringLiteral("Failed: ")), 5);
    EXPECT_TRUE(manager.Running());
}

TEST_F(RenderManagerTest, TwoManagersRenderEachJobOnce)
{
    QStringList names;
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("RenderManagerJob%1").arg(i);
        names << name;
        Send(name, StillJob(name, folder + QStringLiteral("/out/%1.png").arg(i), 24, 16, 2));
    }
    ManagerProcess first(hot);
    ManagerProcess second(hot);
    ASSERT_TRUE(WaitFor([&] {
        return FilesIn(hot + QStringLiteral("/done")).filter(QStringLiteral(".log")).size() == 10
            || !FilesIn(hot + QStringLiteral("/failed")).isEmpty();
    })) << first.Output().toStdString() << second.Output().toStdString();
    QStringList done = FilesIn(hot + QStringLiteral("/done")).filter(QStringLiteral(".nfo"));
    QStringList expected;
    for (const QString& name : names)
        expected << name + QStringLiteral(".nfo");
    expected.sort();
    EXPECT_EQ(done, expected);
    EXPECT_TRUE(FilesIn(hot + QStringLiteral("/failed")).isEmpty());
    // Each job rendered by exactly one of the two.
    const QString said = first.Output() + second.Output();
    for (const QString& name : names) {
        EXPECT_EQ(said.count(QStringLiteral("Rendering ") + name + QStringLiteral(" (")), 1) << name.toStdString();
        EXPECT_FALSE(QImage(folder + QStringLiteral("/out/%1.png").arg(name.mid(16))).isNull()) << name.toStdString();
    }
    printf("what the first manager printed:\n%s", qPrintable(first.Output()));
    printf("first manager rendered %d jobs, second %d\n", int(first.Output().count(QStringLiteral("Rendering "))),
           int(second.Output().count(QStringLiteral("Rendering "))));
}

TEST_F(RenderManagerTest, StopEndsWithinASecondAndTheJobIsTakenAgain)
{
    // Long enough under the sanitizers that the stop arrives mid-render.
    const QString output = folder + QStringLiteral("/long.png");
    Send(QStringLiteral("Long"), StillJob(QStringLiteral("Long"), output, 160, 120, 1024));
    {
        ManagerProcess manager(hot);
        ASSERT_TRUE(WaitFor([&] { return manager.Output().contains(QStringLiteral("Long:   0%")); }))
            << manager.Output().toStdString();
        ASSERT_FALSE(QFileInfo::exists(hot + QStringLiteral("/Long.nfo")));
        QElapsedTimer stopping;
        stopping.start();
        ASSERT_EQ(::kill(pid_t(manager.Pid()), SIGTERM), 0);
        qint64 saidMs = -1;
        while (manager.Running() && saidMs < 0 && stopping.elapsed() < 30000)
            if (manager.Output().contains(QStringLiteral("Stopped;")))
                saidMs = stopping.elapsed();
        ASSERT_TRUE(manager.Process().waitForFinished(30000));
        const qint64 ms = stopping.elapsed();
        printf("the job was back %lld ms after SIGTERM, the process gone after %lld ms\n", saidMs, ms);
        // The manager's own part (the render aborted, the job moved back) is what the second is
        // for; the process's end then takes the sanitizers' leak check at exit, a few hundred
        // milliseconds more here, which a loaded machine can stretch.
        EXPECT_GE(saidMs, 0);
        EXPECT_LT(saidMs, 1000);
        EXPECT_LT(ms, 5000);
        EXPECT_EQ(manager.Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(manager.Process().exitCode(), 0) << manager.Output().toStdString();
        EXPECT_TRUE(manager.Output().contains(QStringLiteral("Stopped; Long goes back to the hot folder")))
            << manager.Output().toStdString();
    }
    EXPECT_EQ(FilesIn(hot), (QStringList{QStringLiteral("Long.nfo"), QStringLiteral("Long.zun")}));
    EXPECT_TRUE(FilesIn(hot + QStringLiteral("/working")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(output));

    ManagerProcess again(hot);
    ASSERT_TRUE(WaitFor([&] { return Filed("done", QStringLiteral("Long")); }, 600000)) << again.Output().toStdString();
    EXPECT_EQ(QImage(output).size(), QSize(160, 120));
    EXPECT_TRUE(Log("done", QStringLiteral("Long")).contains(QStringLiteral("1024 samples")));
}

TEST_F(RenderManagerTest, AJobOfAKilledManagerIsTakenAgain)
{
    const QString output = folder + QStringLiteral("/killed.png");
    Send(QStringLiteral("Killed"), StillJob(QStringLiteral("Killed"), output, 160, 120, 512));
    {
        ManagerProcess manager(hot);
        ASSERT_TRUE(WaitFor([&] { return manager.Output().contains(QStringLiteral("Killed:   0%")); }))
            << manager.Output().toStdString();
        ASSERT_EQ(::kill(pid_t(manager.Pid()), SIGKILL), 0);
        ASSERT_TRUE(manager.Process().waitForFinished(30000));
    }
    // Nothing put it back: the job lies in "working".
    EXPECT_TRUE(FilesIn(hot).isEmpty());
    EXPECT_EQ(FilesIn(hot + QStringLiteral("/working")), (QStringList{QStringLiteral("Killed.nfo"), QStringLiteral("Killed.zun")}));

    ManagerProcess next(hot);
    ASSERT_TRUE(WaitFor([&] { return Filed("done", QStringLiteral("Killed")); }, 600000)) << next.Output().toStdString();
    EXPECT_TRUE(next.Output().contains(QStringLiteral("Killed was left unfinished by a manager that ended"))) << next.Output().toStdString();
    EXPECT_EQ(next.Output().count(QStringLiteral("Rendering Killed (")), 1);
    EXPECT_EQ(QImage(output).size(), QSize(160, 120));
    EXPECT_TRUE(FilesIn(hot + QStringLiteral("/working")).isEmpty());
}

TEST_F(RenderManagerTest, MovieJobsHaveTheirFramesSizeAndRate)
{
    // A recorded camera path of 12 samples turning round the box.
    QVector<float> pitch, yaw, zoom;
    QVector<QVector3D> position, pivot;
    for (int i = 0; i < 12; ++i) {
        pitch.append(15.0f);
        yaw.append(8.0f * float(i)); // a quarter turn: the box shows its long side, then its short one
        zoom.append(320.0f);
        position.append(QVector3D(0, 0, 320));
        pivot.append(QVector3D());
    }
    const QString movie = folder + QStringLiteral("/movies/turn.mov");
    ka::RendermanInfo info(QStringLiteral("Turn"), hot + QStringLiteral("/Movie.zun"), movie, 2, 64, 48, 16, pitch, yaw,
                           zoom, position, pivot, 0, 0, 10);
    Send(QStringLiteral("Movie"), info);
    ManagerProcess manager(hot);
    ASSERT_TRUE(WaitFor([&] { return Filed("done", QStringLiteral("Movie")) || Filed("failed", QStringLiteral("Movie")); }))
        << manager.Output().toStdString();
    ASSERT_TRUE(Filed("done", QStringLiteral("Movie"))) << Log("failed", QStringLiteral("Movie")).toStdString();
    EXPECT_TRUE(Log("done", QStringLiteral("Movie")).contains(QStringLiteral("12 frames of 64 x 48 pixels at 10 frames per second")));
    // No partial file is left beside the movie.
    EXPECT_EQ(FilesIn(folder + QStringLiteral("/movies")), QStringList{QStringLiteral("turn.mov")});

    const QString probe = ka::testing::ToolOutput(
        QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                    QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                    QStringLiteral("stream=codec_name,width,height,r_frame_rate,nb_read_frames"),
                                    QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), movie});
    EXPECT_EQ(probe.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("codec_name=h264"), QStringLiteral("width=64"), QStringLiteral("height=48"),
                           QStringLiteral("r_frame_rate=10/1"), QStringLiteral("nb_read_frames=12")}))
        << probe.toStdString();

    // The first and last frames are the stills of their cameras, rendered here, within noise and the
    // encoder's loss, and far from each other's.
    lu::SetLibraryPath((ka::testing::BinaryDir() + QStringLiteral("/Raytrace")).toUtf8().constData());
    ka::Document project(false);
    project.Load(hot + QStringLiteral("/done/Movie.zun"), false);
    ka::JobRenderer renderer(kLumoId);
    QImage stills[2];
    for (int k = 0; k < 2; ++k) {
        ka::TimeLineFrame frame = project.CurrentFrame();
        frame.SetCamera(yaw[k * 11], pitch[k * 11], position[k * 11], pivot[k * 11]);
        renderer.SetScene(project, frame, QSize(64, 48), false);
        QString error;
        stills[k] = renderer.Render(16, {}, {}, &error);
        ASSERT_FALSE(stills[k].isNull()) << error.toStdString();
    }
    const QImage first = MovieFrame(movie, 0, folder);
    const QImage last = MovieFrame(movie, 11, folder);
    ASSERT_EQ(first.size(), QSize(64, 48));
    ASSERT_EQ(last.size(), QSize(64, 48));
    const double firstToStill = MeanDifference(first, stills[0]);
    const double lastToStill = MeanDifference(last, stills[1]);
    const double apart = MeanDifference(stills[0], stills[1]);
    printf("movie frames to stills: first %.2f, last %.2f; the two stills %.2f apart\n", firstToStill, lastToStill, apart);
    EXPECT_LT(firstToStill, 4.0);
    EXPECT_LT(lastToStill, 4.0);
    EXPECT_GT(apart, 3.0 * std::max(firstToStill, lastToStill));
    ka::testing::KeepArtifact(movie);
    ka::testing::KeepImage(last, QStringLiteral("movie-last-frame.png"));
}

TEST_F(RenderManagerTest, JobsRenderOnTheRenderNodesOfTheProgramsSetUp)
{
    // The program's ray-tracer set-up: the distributed renderer over one node on this machine.
    ka::testing::NodeProcess node(QStringLiteral("farm"));
    ASSERT_GT(node.Port(), 0) << node.Log().toStdString();
    QSettings& settings = *ka::AppGlobals::Settings();
    settings.setValue(QStringLiteral("Preferences/lumoLocal"), 2);
    ka::WriteSheepSettings({ka::SheepNode(QStringLiteral("127.0.0.1"), node.Port(), QStringLiteral("farm"))}, settings);
    settings.sync();
    const QString output = folder + QStringLiteral("/farm.png");
    Send(QStringLiteral("Farm"), StillJob(QStringLiteral("Farm"), output, 48, 32, 16));
    ManagerProcess manager(hot);
    const bool filed = WaitFor([&] { return Filed("done", QStringLiteral("Farm")) || Filed("failed", QStringLiteral("Farm")); });
    settings.remove(QStringLiteral("Preferences"));
    settings.sync();
    ASSERT_TRUE(filed) << manager.Output().toStdString();
    ASSERT_TRUE(Filed("done", QStringLiteral("Farm"))) << Log("failed", QStringLiteral("Farm")).toStdString();
    EXPECT_EQ(QImage(output).size(), QSize(48, 32));
    EXPECT_TRUE(node.Log().contains(QStringLiteral(" connected"))) << node.Log().toStdString();

    // With the node gone, the job fails with what the distributed renderer says of it.
    node.Kill();
    settings.setValue(QStringLiteral("Preferences/lumoLocal"), 2);
    ka::WriteSheepSettings({ka::SheepNode(QStringLiteral("127.0.0.1"), node.Port(), QStringLiteral("farm"))}, settings);
    settings.sync();
    ManagerProcess alone(hot);
    Send(QStringLiteral("Gone"), StillJob(QStringLiteral("Gone"), output, 48, 32, 16));
    const bool failed = WaitFor([&] { return Filed("failed", QStringLiteral("Gone")) || Filed("done", QStringLiteral("Gone")); });
    settings.remove(QStringLiteral("Preferences"));
    settings.sync();
    ASSERT_TRUE(failed) << alone.Output().toStdString();
    const QString log = Log("failed", QStringLiteral("Gone"));
    EXPECT_TRUE(log.contains(QStringLiteral("The ray tracer failed"))) << log.toStdString();
    printf("%s", qPrintable(log));
}

} // namespace
