#include "view/VideoExporter.h"

#include "MovieProbe.h"

#include "common/StatusMessages.h"
#include "document/Document.h"
#include "gl/OffscreenRenderer.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "scene/TimeLineElement.h"
#include "scene/TimeLineFrame.h"
#include "view/CameraRecording.h"
#include "view/MovieWriter.h"
#include "view/RenderView.h"

#include "support/ScriptedPrompts.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

using ka::VideoExporter;
using Outcome = ka::VideoExporter::Outcome;
using ka::testing::ScriptedPrompts;

constexpr int kOkButton = 1;
constexpr int kViewMovieButton = 0;

/// Counts the paint events of the widget it watches.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

/// A writer that fails at one chosen step, or only records where it was opened.
class ScriptedWriter : public ka::MovieWriter
{
public:
    enum FailAt
    {
        Never,
        AtOpen,
        AtThirdFrame,
        AtFinish,
    };
    explicit ScriptedWriter(FailAt failAt, QString* openedPath = nullptr) : m_failAt(failAt), m_openedPath(openedPath) {}

    bool Open(const QString& path, int width, int height) override
    {
        if (m_openedPath)
            *m_openedPath = path;
        return m_failAt == AtOpen ? Fail(QStringLiteral("disk full")) : MovieWriter::Open(path, width, height);
    }
    bool Append(const QImage& image, int framesPerSecond) override
    {
        return m_failAt == AtThirdFrame && FrameIndex() == 2 ? Fail(QStringLiteral("disk full"))
                                                              : MovieWriter::Append(image, framesPerSecond);
    }
    bool Finish() override { return m_failAt == AtFinish ? Fail(QStringLiteral("disk full")) : MovieWriter::Finish(); }

private:
    FailAt m_failAt;
    QString* m_openedPath;
};

class VideoExporterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ka::SetStatusMessageHandler([this](const QString& text, int) { statusMessages << text; });
        document = QSharedPointer<ka::Document>::create(false);
        int index = -1;
        document->AddModel(ka::testing::BoxModel(QVector3D(1.0f, 1.5f, 0.8f), QVector3D(0.0f, 0.75f, 0.0f),
                                                 QColor(200, 60, 40), QColor(40, 40, 40)),
                           &index);
        view = std::make_unique<ka::RenderView>(document, 0, nullptr);
        view->resize(400, 300);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ASSERT_TRUE(folder.isValid());
    }

    void TearDown() override
    {
        VideoExporter::SetWriterFactoryForTesting({});
        VideoExporter::SetUrlOpenerForTesting({});
        VideoExporter::SetFrameHookForTesting({});
        view.reset();
        ka::SetStatusMessageHandler({});
    }

    /// Camera keys that turn round the box and close in on it over the 4 s of a 40-frame time line.
    void MakeTurningTimeLine()
    {
        document->timeLine.SetNumFrames(40);
        const QVector3D position(0.0f, 0.0f, 6.0f);
        const QVector3D pivot(0.0f, -0.75f, 0.0f);
        document->AddTimeLineElement(ka::TimeLineElement(0.0f, 10.0f, 0.0f, position, pivot));
        document->AddTimeLineElement(ka::TimeLineElement(4.0f, 40.0f, 60.0f, QVector3D(0.0f, 0.0f, 3.0f), pivot));
    }

    QImage RenderAt(float time)
    {
        ka::OffscreenRenderer renderer(320, 240, 96, view.get(), 0);
        const ka::TimeLineFrame frame(*document, time, ka::TimeLineFrame::AllGroups);
        ka::MappedImageHandle image = renderer.Render(frame, ka::DefaultProgress());
        return image->Image()->copy();
    }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList Entries() const { return QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

    QSharedPointer<ka::Document> document;
    std::unique_ptr<ka::RenderView> view;
    QTemporaryDir folder;
    QStringList statusMessages;
};

TEST_F(VideoExporterTest, TimeLineFramesAreTheRendersOfTheirTimesAndTheTimeIsRestored)
{
    MakeTurningTimeLine();
    document->timeLine.SetTime(1.5f);
    struct Case
    {
        int framesPerSecond;
        int frames;
    };
    for (const Case c : {Case{10, 41}, Case{30, 123}}) {
        const QString target = folder.filePath(QStringLiteral("turn%1.mov").arg(c.framesPerSecond));
        ScriptedPrompts::Instance().AnswerMessage(kOkButton);
        VideoExporter exporter(document, target, view.get(), nullptr, 2, 1, c.framesPerSecond);
        ASSERT_EQ(exporter.Result(), Outcome::Written);
        EXPECT_EQ(exporter.FrameCount(), c.frames);
        EXPECT_FLOAT_EQ(document->timeLine.Time(), 1.5f);

        const ka::testing::MovieProbe probe = ka::testing::ProbeMovie(target);
        EXPECT_EQ(probe.streams, 1);
        EXPECT_EQ(probe.codec, QStringLiteral("h264"));
        EXPECT_EQ(probe.width, 320);
        EXPECT_EQ(probe.height, 240);
        EXPECT_EQ(probe.frames, c.frames);
        EXPECT_EQ(probe.frameRate, QStringLiteral("%1/1").arg(c.framesPerSecond));
        ASSERT_EQ(probe.frameTimes.size(), c.frames);
        for (int k = 0; k < c.frames; ++k)
            EXPECT_NEAR(probe.frameTimes[k], double(k) / c.framesPerSecond, 1e-3);

        if (c.framesPerSecond == 10) {
            const QImage first = RenderAt(0.0f);
            const QImage last = RenderAt(4.0f);
            // The camera move must show: the two ends differ far more than the encoding does.
            EXPECT_LT(ka::testing::Psnr(first, last), 27.0);
            EXPECT_GE(ka::testing::Psnr(ka::testing::DecodeMovieFrame(target, 0), first), 30.0);
            EXPECT_GE(ka::testing::Psnr(ka::testing::DecodeMovieFrame(target, 40), last), 30.0);
        }
    }
    const auto& messages = ScriptedPrompts::Instance().Messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].title, QStringLiteral("ZUNO Video Export"));
    EXPECT_EQ(messages[0].text, QStringLiteral("Movie created successfully"));
    EXPECT_EQ(messages[0].customButtons, QStringList({QStringLiteral("  View Movie  "), QStringLiteral("  Ok  ")}));
    EXPECT_TRUE(statusMessages.contains(QStringLiteral("Exporting Movie please wait... processing frame 41 of 41")));
    EXPECT_EQ(statusMessages.last(), QStringLiteral("Movie exported successfully"));
    EXPECT_EQ(Entries(), QStringList({QStringLiteral("turn10.mov"), QStringLiteral("turn30.mov")}));
}

TEST_F(VideoExporterTest, TheViewRestsWhileTheFramesAreMadeAndIsRedrawnAfter)
{
    MakeTurningTimeLine();
    PaintCounter counter;
    view->installEventFilter(&counter);
    int paintsDuring = -1;
    VideoExporter::SetFrameHookForTesting([&](int frame, QProgressDialog*) {
        if (frame == 40)
            paintsDuring = counter.paints;
    });
    ScriptedPrompts::Instance().AnswerMessage(kOkButton);
    VideoExporter exporter(document, folder.filePath(QStringLiteral("quiet.mov")), view.get(), nullptr, 2, 1, 10);
    ASSERT_EQ(exporter.Result(), Outcome::Written);
    EXPECT_EQ(ka::testing::ProbeMovie(folder.filePath(QStringLiteral("quiet.mov"))).frames, 41);
    // Each frame moves the time line, which the view would otherwise draw every time.
    EXPECT_EQ(paintsDuring, 0);
    EXPECT_TRUE(view->updatesEnabled());
    const int before = counter.paints;
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > before; }, 10000));
    EXPECT_GT(counter.paints, before);
    view->removeEventFilter(&counter);
}

TEST_F(VideoExporterTest, RecordingGivesOneFramePerSampleAtTenAndThreeAStepAtThirty)
{
    struct Case
    {
        int samples;
        int framesPerSecond;
        int frames;
    };
    for (const Case c : {Case{4, 10, 4}, Case{4, 30, 10}, Case{1, 10, 1}, Case{1, 30, 1}}) {
        ka::CameraRecording recording;
        for (int i = 0; i < c.samples; ++i) {
            ka::CameraSample& s = recording.Append();
            s.yaw = 20.0f * i;
            s.pitch = 15.0f;
            s.distance = 6.0f;
            s.position[2] = 6.0f;
            s.pivot[1] = -0.75f;
        }
        const QString target = folder.filePath(QStringLiteral("rec.mp4"));
        ScriptedPrompts::Instance().AnswerMessage(kOkButton);
        VideoExporter exporter(document, target, view.get(), &recording, 2, 0, c.framesPerSecond);
        ASSERT_EQ(exporter.Result(), Outcome::Written);
        EXPECT_EQ(exporter.FrameCount(), c.frames);
        EXPECT_EQ(recording.Size(), 0);
        const ka::testing::MovieProbe probe = ka::testing::ProbeMovie(target);
        EXPECT_EQ(probe.frames, c.frames) << c.samples << " samples at " << c.framesPerSecond;
        EXPECT_EQ(probe.frameRate, QStringLiteral("%1/1").arg(c.framesPerSecond));
    }
}

TEST(VideoExporterResampleTest, AnglesTurnTheShortWayAndVectorsGoStraight)
{
    ka::CameraRecording recording;
    ka::CameraSample& a = recording.Append();
    a.yaw = 350.0f;
    a.pitch = 10.0f;
    a.distance = 3.0f;
    a.position[2] = 3.0f;
    ka::CameraSample& b = recording.Append();
    b.yaw = 10.0f;
    b.pitch = 40.0f;
    b.distance = 6.0f;
    b.position[2] = 6.0f;
    b.pivot[0] = 3.0f;

    const ka::CameraRecording resampled = VideoExporter::Resampled(recording);
    ASSERT_EQ(resampled.Size(), 4);
    EXPECT_FLOAT_EQ(resampled.At(0).yaw, 350.0f);
    EXPECT_NEAR(resampled.At(1).yaw, 356.67f, 0.01f);
    EXPECT_NEAR(resampled.At(2).yaw, 363.33f, 0.01f);
    EXPECT_FLOAT_EQ(resampled.At(3).yaw, 10.0f);
    EXPECT_NEAR(resampled.At(1).pitch, 20.0f, 1e-4f);
    EXPECT_NEAR(resampled.At(2).distance, 5.0f, 1e-4f);
    EXPECT_NEAR(resampled.At(2).position[2], 5.0f, 1e-4f);
    EXPECT_NEAR(resampled.At(1).pivot[0], 1.0f, 1e-4f);
    EXPECT_EQ(VideoExporter::Resampled(ka::CameraRecording()).Size(), 0);
}

TEST(VideoExporterResampleTest, SamplesLiveInBlocksOf6000AndCopiesAreDeep)
{
    ka::CameraRecording recording;
    for (int i = 0; i < 6000; ++i)
        recording.Append().yaw = float(i);
    EXPECT_EQ(recording.BlockCount(), 1);
    const ka::CameraSample* first = &recording.At(0);
    ka::CameraSample& sample6001 = recording.Append();
    EXPECT_EQ(sample6001.yaw, 0.0f); // zero-filled
    EXPECT_EQ(recording.BlockCount(), 2);
    EXPECT_EQ(&recording.At(6000), &sample6001);
    EXPECT_EQ(&recording.At(0), first); // earlier samples never move
    sample6001.yaw = 6000.0f;

    ka::CameraRecording copy;
    copy = recording;
    recording.At(5).yaw = -1.0f;
    EXPECT_EQ(copy.Size(), 6001);
    EXPECT_EQ(copy.At(5).yaw, 5.0f);
    EXPECT_EQ(copy.At(6000).yaw, 6000.0f);
    recording.Clear();
    EXPECT_EQ(recording.Size(), 0);
    EXPECT_EQ(recording.BlockCount(), 0);
}

TEST(VideoExporterSizeTest, QualityChoosesTheSizeRoundedDownToEight)
{
    struct Case
    {
        int quality;
        QSize view;
        QSize movie;
    };
    const Case cases[] = {
        {0, QSize(1023, 767), QSize(1016, 760)},
        {1, QSize(1023, 767), QSize(640, 480)},
        {2, QSize(1023, 767), QSize(320, 240)},
        {0, QSize(7, 9), QSize(0, 8)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoExporter::MovieSizeFor(c.quality, c.view), c.movie) << c.quality;
}

TEST_F(VideoExporterTest, CancelAfterTheThirdFrameKeepsTheOldMovieAndLeavesNoWorkingFile)
{
    MakeTurningTimeLine();
    const QString target = folder.filePath(QStringLiteral("old.mov"));
    WriteFile(target, "the previous movie");
    int framesDone = 0;
    VideoExporter::SetFrameHookForTesting([&](int frame, QProgressDialog* progress) {
        framesDone = frame + 1;
        if (frame == 2)
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    });
    VideoExporter exporter(document, target, view.get(), nullptr, 2, 1, 10);
    EXPECT_EQ(exporter.Result(), Outcome::Cancelled);
    EXPECT_EQ(framesDone, 3);
    EXPECT_EQ(ReadFile(target), QByteArray("the previous movie"));
    EXPECT_EQ(Entries(), QStringList({QStringLiteral("old.mov")}));
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    EXPECT_FLOAT_EQ(document->timeLine.Time(), 0.0f);
}

TEST_F(VideoExporterTest, AWriterFailureIsReportedAndKeepsTheOldMovie)
{
    MakeTurningTimeLine();
    document->timeLine.SetNumFrames(5);
    const QString target = folder.filePath(QStringLiteral("old.mov"));
    for (const ScriptedWriter::FailAt failAt : {ScriptedWriter::AtOpen, ScriptedWriter::AtThirdFrame, ScriptedWriter::AtFinish}) {
        ScriptedPrompts::Instance().Reset();
        WriteFile(target, "the previous movie");
        VideoExporter::SetWriterFactoryForTesting([failAt] { return std::make_unique<ScriptedWriter>(failAt); });
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        VideoExporter exporter(document, target, view.get(), nullptr, 2, 1, 10);
        EXPECT_EQ(exporter.Result(), Outcome::Failed) << failAt;
        const auto& messages = ScriptedPrompts::Instance().Messages();
        ASSERT_EQ(messages.size(), 1) << failAt;
        EXPECT_EQ(messages[0].title, QStringLiteral("Movie Save Error"));
        EXPECT_EQ(messages[0].text, QStringLiteral("Unable to write movie %1").arg(target));
        EXPECT_EQ(messages[0].informativeText, QStringLiteral("disk full"));
        EXPECT_EQ(ReadFile(target), QByteArray("the previous movie")) << failAt;
        EXPECT_EQ(Entries(), QStringList({QStringLiteral("old.mov")})) << failAt;
        EXPECT_FALSE(statusMessages.contains(QStringLiteral("Movie exported successfully")));
    }
}

TEST_F(VideoExporterTest, ATargetNoFileCanReplaceIsRefusedBeforeAnyWork)
{
    const QString target = folder.filePath(QStringLiteral("folder.mov"));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.mov")));
    ka::CameraRecording recording;
    recording.Append().yaw = 10.0f;
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    VideoExporter exporter(document, target, view.get(), &recording, 2, 0, 10);
    EXPECT_EQ(exporter.Result(), Outcome::Failed);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].text, QStringLiteral("Unable to overwrite file: ") + target);
    EXPECT_EQ(recording.Size(), 0);
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(VideoExporterTest, AFinishedMovieThatCannotReplaceTheTargetIsReportedAndRemoved)
{
    document->timeLine.SetNumFrames(2);
    const QString target = folder.filePath(QStringLiteral("taken.mov"));
    // The target becomes a folder with content while the export runs, so the rename must fail.
    VideoExporter::SetFrameHookForTesting([&](int frame, QProgressDialog*) {
        if (frame == 0) {
            QDir(folder.path()).mkpath(QStringLiteral("taken.mov/inside"));
        }
    });
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    VideoExporter exporter(document, target, view.get(), nullptr, 2, 1, 10);
    EXPECT_EQ(exporter.Result(), Outcome::Failed);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].text, QStringLiteral("Unable to write movie %1").arg(target));
    EXPECT_TRUE(Entries().isEmpty());
    EXPECT_FALSE(statusMessages.contains(QStringLiteral("Movie exported successfully")));
}

TEST_F(VideoExporterTest, ALeftoverWorkingFileTakesTheNextNumberAndViewMovieOpensTheTarget)
{
    document->timeLine.SetNumFrames(3);
    WriteFile(folder.filePath(QStringLiteral("zunotempmov0.mov")), "leftover");
    // '#' and '?' would cut a URL built by hand.
    const QString target = folder.filePath(QStringLiteral("pack #1?.mov"));
    WriteFile(target, "the previous movie");
    QString opened;
    VideoExporter::SetWriterFactoryForTesting(
        [&opened] { return std::make_unique<ScriptedWriter>(ScriptedWriter::Never, &opened); });
    QList<QUrl> urls;
    VideoExporter::SetUrlOpenerForTesting([&urls](const QUrl& url) {
        urls << url;
        return true;
    });
    ScriptedPrompts::Instance().AnswerMessage(kViewMovieButton);
    VideoExporter exporter(document, target, view.get(), nullptr, 2, 1, 10);
    ASSERT_EQ(exporter.Result(), Outcome::Written);
    EXPECT_EQ(opened, folder.filePath(QStringLiteral("zunotempmov1.mov")));
    EXPECT_EQ(ReadFile(folder.filePath(QStringLiteral("zunotempmov0.mov"))), QByteArray("leftover"));
    EXPECT_EQ(ka::testing::ProbeMovie(target).frames, 4);
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls[0].toLocalFile(), target);
    EXPECT_EQ(Entries(), QStringList({QStringLiteral("pack #1?.mov"), QStringLiteral("zunotempmov0.mov")}));
}

TEST_F(VideoExporterTest, TheExportStopsCleanlyWhenTheViewGoes)
{
    MakeTurningTimeLine();
    const QString target = folder.filePath(QStringLiteral("gone.mov"));
    VideoExporter::SetFrameHookForTesting([this](int frame, QProgressDialog*) {
        if (frame == 1)
            view.reset();
    });
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    VideoExporter exporter(document, target, view.get(), nullptr, 2, 1, 10);
    EXPECT_EQ(exporter.Result(), Outcome::Failed);
    EXPECT_TRUE(Entries().isEmpty());
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Movie Save Error"));
}

} // namespace
