#include "docks/VantryJob.h"

#include "VantryKeyedRenderer.h"
#include "document/DocumentTestUtil.h"
#include "model/Progress.h"
#include "model/RecordTestUtil.h"
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>

namespace {

using ka::VantryJob;

// What python3's zipfile reads of an archive (tests/docks/vantry_job_check.py).
QJsonObject VantryReadArchive(const QString& archive)
{
    QString out;
    const int rc = ka::testing::RunProgram(
        QStringLiteral("python3"), {ka::testing::SourceDir() + QStringLiteral("/tests/docks/vantry_job_check.py"), archive},
        &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

float VantryComment(const QJsonObject& archive, const QString& name, const QString& key)
{
    return archive[QStringLiteral("jpegs")].toObject()[name].toObject()[QStringLiteral("comments")].toObject()[key]
        .toString()
        .toFloat();
}

class VantryJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        document = ka::testing::DocumentWith({ka::testing::TreeModel(QStringLiteral("Box"))});
        document->SetCameraPitch(10.0f);
        document->SetCameraYaw(350.0f);
    }

    // Builds a job and returns the archive's reading; failure receives Build's answer.
    QJsonObject Build(VantryJob::Frames frames, ka::VantryViewRenderer& renderer, QString* failure = nullptr)
    {
        content = folder.filePath(QStringLiteral("upload"));
        archive = folder.filePath(QStringLiteral("sdfupload.zip"));
        QDir().mkpath(content);
        ka::Progress progress;
        VantryJob job(*document, renderer, progress);
        const QString answer = job.Build(content, archive, frames);
        if (failure != nullptr)
            *failure = answer;
        else
            EXPECT_EQ(answer, QString());
        return QFileInfo::exists(archive) ? VantryReadArchive(archive) : QJsonObject();
    }

    QSharedPointer<ka::Document> document;
    QTemporaryDir folder;
    QString content;
    QString archive;
};

TEST_F(VantryJobTest, ViewsCarryTheAngleOfTheirNumber)
{
    VantryKeyedRenderer renderer(*document);
    const QSignalSpy cameraTold(document.data(), &ka::Document::timeLineElementContentsChanged);
    const QJsonObject result = Build(VantryJob::Frames::None, renderer);
    // The views' cameras come and go without a word to the views and docks; the camera put back
    // at the end is told once (pitch, then yaw).
    EXPECT_EQ(cameraTold.count(), 2);
    const QJsonArray names = result[QStringLiteral("names")].toArray();
    ASSERT_EQ(names.size(), 1 + 272 + 2);
    EXPECT_EQ(names[0].toString(), QStringLiteral("images/"));
    EXPECT_TRUE(result[QStringLiteral("dirs")].toArray()[0].toBool());
    EXPECT_TRUE(result[QStringLiteral("testzip")].isNull());
    QStringList expected{QStringLiteral("images/")};
    QStringList views;
    for (int i = 0; i < 272; ++i)
        views << QStringLiteral("images/wvimg%1.jpg").arg(i);
    views.sort();
    expected << views << QStringLiteral("preview.jpg") << QStringLiteral("webview.sdf");
    QStringList actual;
    for (const QJsonValue& name : names)
        actual << name.toString();
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(renderer.renders, 272);

    // With P0 = 10 and Y0 = 350: rows from 280 over 0 to 100, columns 350, 12.5, 35, ...
    for (int view = 0; view < 272; ++view) {
        const int row = view / 16;
        const int column = view % 16;
        float pitch = row * 11.25f - 80.0f;
        pitch = pitch < 0 ? pitch + 360.0f : pitch;
        float yaw = column * 22.5f + 350.0f;
        yaw = yaw >= 360.0f ? yaw - 360.0f : yaw;
        const QString name = QStringLiteral("images/wvimg%1.jpg").arg(view);
        ASSERT_NEAR(VantryComment(result, name, QStringLiteral("pitch")), pitch, 1e-3) << view;
        ASSERT_NEAR(VantryComment(result, name, QStringLiteral("yaw")), yaw, 1e-3) << view;
    }
    EXPECT_NEAR(VantryComment(result, QStringLiteral("images/wvimg1.jpg"), QStringLiteral("yaw")), 12.5f, 1e-3);
    EXPECT_EQ(result[QStringLiteral("frames")].toString(), QStringLiteral("0"));
    EXPECT_EQ(result[QStringLiteral("loops")].toString(), QStringLiteral("false"));
    EXPECT_EQ(result[QStringLiteral("placeholders_left")].toArray().size(), 6);
    // The camera is back where it was.
    EXPECT_NEAR(document->CurrentFrame().camera.pitch, 10.0f, 1e-4);
    EXPECT_NEAR(document->CurrentFrame().camera.yaw, 350.0f, 1e-4);

    // The preview is view 128 scaled without smoothing: the same two colours.
    const QImage preview(QDir(content).filePath(QStringLiteral("preview.jpg")));
    const QImage view128(QDir(content).filePath(QStringLiteral("images/wvimg128.jpg")));
    ASSERT_EQ(preview.size(), QSize(200, 200));
    for (const QPoint& at : {QPoint(20, 100), QPoint(180, 100)}) {
        const QColor a = preview.pixelColor(at);
        const QColor b = view128.pixelColor(at.x() * view128.width() / 200, at.y() * view128.height() / 200);
        EXPECT_LE(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()), 12);
    }
    EXPECT_EQ(ka::testing::RunProgram(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}), 0);
}

TEST_F(VantryJobTest, PitchZeroGivesTheRowTable)
{
    document->SetCameraPitch(0.0f);
    document->SetCameraYaw(0.0f);
    VantryKeyedRenderer renderer(*document);
    const QJsonObject result = Build(VantryJob::Frames::None, renderer);
    QVector<float> rows;
    for (int row = 0; row < 17; ++row)
        rows << VantryComment(result, QStringLiteral("images/wvimg%1.jpg").arg(row * 16), QStringLiteral("pitch"));
    EXPECT_NEAR(rows[0], 270.0f, 1e-3);
    EXPECT_NEAR(rows[7], 348.75f, 1e-3);
    EXPECT_NEAR(rows[8], 0.0f, 1e-3);
    EXPECT_NEAR(rows[9], 11.25f, 1e-3);
    EXPECT_NEAR(rows[16], 90.0f, 1e-3);
}

TEST_F(VantryJobTest, SpinGivesAHundredFramesOfThreePointSix)
{
    VantryKeyedRenderer renderer(*document);
    const QJsonObject result = Build(VantryJob::Frames::Spin, renderer);
    EXPECT_EQ(result[QStringLiteral("names")].toArray().size(), 1 + 272 + 100 + 2);
    for (int s = 0; s < 100; ++s) {
        const QString name = QStringLiteral("images/wvanim%1.jpg").arg(s);
        float yaw = 350.0f + s * 3.6f;
        yaw = yaw >= 360.0f ? yaw - 360.0f : yaw;
        ASSERT_NEAR(VantryComment(result, name, QStringLiteral("yaw")), yaw, 1e-2) << s;
        ASSERT_NEAR(VantryComment(result, name, QStringLiteral("pitch")), 10.0f, 1e-3) << s;
    }
    EXPECT_EQ(result[QStringLiteral("frames")].toString(), QStringLiteral("100"));
    EXPECT_EQ(result[QStringLiteral("loops")].toString(), QStringLiteral("true"));
}

TEST_F(VantryJobTest, AnimationIsSampledAtTheViewersRate)
{
    ka::testing::ReadRecordFile(ka::testing::SaveWrittenFile([](ka::DocumentWriter& writer) {
                                    writer.WriteValue(QStringLiteral("numFrames"), qint32(125));
                                    writer.WriteValue(QStringLiteral("framesPerSecond"), qint32(25));
                                }),
                                [this](ka::DocumentReader& reader) { document->timeLine.Read(reader); });
    ASSERT_EQ(document->timeLine.FramesPerSecond(), 25);
    const uint root = ka::testing::NodeId(document->models[0], 0);
    document->timeLine.AddElement(ka::TimeLineElement(5.0f, {int(root)}, document->models[0].Id(), QVector3D(1, 0, 0)));
    document->timeLine.SetCurrentFrame(30);
    EXPECT_EQ(VantryJob::FramesFor(document->timeLine, true, false), VantryJob::Frames::Animation);
    EXPECT_EQ(VantryJob::FramesFor(document->timeLine, false, true), VantryJob::Frames::Spin);
    EXPECT_EQ(VantryJob::FramesFor(ka::TimeLine(), true, false), VantryJob::Frames::None);
    ASSERT_EQ(VantryJob::FrameCount(document->timeLine, VantryJob::Frames::Animation), 51);

    VantryKeyedRenderer renderer(*document);
    const QJsonObject result = Build(VantryJob::Frames::Animation, renderer);
    EXPECT_EQ(result[QStringLiteral("frames")].toString(), QStringLiteral("51"));
    EXPECT_EQ(result[QStringLiteral("loops")].toString(), QStringLiteral("false"));
    // Frame f shows the animation at f / 10 s, the last one its end at 5 s.
    for (int f = 0; f < 51; ++f) {
        const ka::TimeLineFrame expected(*document, f / 10.0f, ka::TimeLineFrame::AllGroups);
        ASSERT_NEAR(VantryComment(result, QStringLiteral("images/wvanim%1.jpg").arg(f), QStringLiteral("moved")),
                    expected.nodeOffsets.value(int(root)).translation.x(), 1e-3)
            << f;
    }
    EXPECT_NEAR(VantryComment(result, QStringLiteral("images/wvanim50.jpg"), QStringLiteral("moved")), 1.0f, 1e-3);
    EXPECT_NEAR(VantryComment(result, QStringLiteral("images/wvanim25.jpg"), QStringLiteral("moved")), 0.5f, 0.1f);
    EXPECT_FALSE(result[QStringLiteral("jpegs")].toObject().contains(QStringLiteral("images/wvanim51.jpg")));
    // The current frame the user had is back.
    EXPECT_NEAR(document->timeLine.Time(), 30.0f / 25.0f, 1e-4);
}

TEST_F(VantryJobTest, AFailedViewStopsTheJob)
{
    VantryKeyedRenderer renderer(*document, 32, 40);
    QString failure;
    Build(VantryJob::Frames::None, renderer, &failure);
    EXPECT_TRUE(failure.contains(QStringLiteral("View 40"))) << failure.toStdString();
    EXPECT_EQ(renderer.renders, 41);
    EXPECT_FALSE(QFileInfo::exists(archive));
    EXPECT_FALSE(QFileInfo::exists(QDir(content).filePath(QStringLiteral("webview.sdf"))));
    EXPECT_NEAR(document->CurrentFrame().camera.pitch, 10.0f, 1e-4);
}

TEST_F(VantryJobTest, PageTemplateHasItsPlaceholders)
{
    const QByteArray page = VantryJob::Page(0, false);
    for (const char* word : {"JOB_NAME", "JOB_TITLE", "JOB_IMAGE_PATH", "JOB_RES_PATH", "USER_RES_PATH", "BORDER_OFFSET"})
        EXPECT_TRUE(page.contains(word)) << word;
    EXPECT_FALSE(page.contains("FRAME_COUNT"));
    EXPECT_FALSE(page.contains("IS_SPIN"));
    EXPECT_TRUE(page.contains("frames: 0, loops: false"));
    EXPECT_TRUE(VantryJob::Page(100, true).contains("frames: 100, loops: true"));
    EXPECT_TRUE(page.contains("id=\"zunoCanvas\""));
    EXPECT_TRUE(page.contains("scripts/jquery-1.11.3.min.js"));
}

} // namespace
