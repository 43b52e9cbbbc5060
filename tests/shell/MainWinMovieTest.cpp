// The record button's camera samples and the ray-traced movie job it hands to the render manager.

#include "shell/ExportWindowFixture.h"

#include "ui_MainWin.h"

#include "document/Document.h"
#include "model/SingleObjectFile.h"
#include "raytrace/RendermanInfo.h"
#include "view/RenderView.h"

#include "support/ScriptedPrompts.h"
#include "support/TestModels.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

using ka::testing::ScriptedPrompts;

class MainWinMovieTest : public ka::testing::ExportWindowTest
{
protected:
    MainWinMovieTest()
        : ExportWindowTest({QStringLiteral("Movie"), QStringLiteral("Video"), QStringLiteral("Renderman/lasthotfolder")},
                           QStringLiteral("movies"))
    {
    }

    void AddBox()
    {
        int index = -1;
        window->CurrentDocument()->AddModel(
            ka::testing::BoxModel(QVector3D(100, 60, 40), QVector3D(), Qt::red, Qt::white), &index);
    }

    QToolButton* Record() { return window->findChild<QToolButton*>(QStringLiteral("recordButton")); }

    static void AnswerType(const char* button)
    {
        ScriptedPrompts::Instance().AnswerDialog([button](QDialog& d) {
            d.findChild<QPushButton*>(QLatin1String(button))->click();
            return d.result();
        });
    }
};

// While recording, a 100 ms timer samples the camera of the current frame: one sample at the start
// and one at each of the timer's ticks, however late a busy machine delivers them; an orbit driven
// beside it does not add any.
TEST_F(MainWinMovieTest, RecordingSamplesTheCameraTenTimesASecond)
{
    AddBox();
    ka::Document& document = *window->CurrentDocument();
    AnswerType("freehandButton");
    Record()->click();
    QTimer* sampler = nullptr;
    for (QTimer* timer : window->findChildren<QTimer*>()) {
        if (timer->isActive() && timer->interval() == 100)
            sampler = timer;
    }
    ASSERT_NE(sampler, nullptr) << "a 100 ms timer runs while recording";
    EXPECT_EQ(window->RecordedCameraSamples(), 1) << "one sample at the start";
    int ticks = 0;
    QObject::connect(sampler, &QTimer::timeout, [&] { ++ticks; });
    QTimer orbit;
    float yaw = 0.0f;
    QObject::connect(&orbit, &QTimer::timeout, [&] {
        yaw += 1.0f;
        document.SetCameraYaw(yaw);
    });
    orbit.start(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 20; }, 60000)) << ticks << " ticks";
    orbit.stop();
    const int samples = window->RecordedCameraSamples();
    EXPECT_EQ(samples, 1 + ticks);
    // Stop: the export dialog comes up; cancelled, the recording stays.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& d) {
        d.reject();
        return d.result();
    });
    Record()->click();
    EXPECT_FALSE(sampler->isActive());
    EXPECT_EQ(window->RecordedCameraSamples(), samples);
}

// A ray-traced movie is a job in the hot folder: the size of its choice (the view's rounded down to
// blocks of 8 for "Screen"), the camera samples, the time line rewound, the window untouched.
TEST_F(MainWinMovieTest, RayTracedMovieIsARenderManagerJob)
{
    AddBox();
    const QString hotFolder = folder + QStringLiteral("/hot");
    ka::AppGlobals::Settings()->setValue(QStringLiteral("Renderman/lasthotfolder"), hotFolder);
    window->View()->setFixedSize(1023, 767);
    window->resize(1600, 1100);
    QTest::qWait(50);
    ASSERT_EQ(window->View()->size(), QSize(1023, 767));
    window->setWindowModified(false);
    const QString title = window->windowTitle();
    ka::Document& document = *window->CurrentDocument();
    document.timeLine.SetNumFrames(20);

    struct Case
    {
        int quality;
        const char* size;
        int width, height;
        const char* type;
        int recType;
    };
    const Case cases[] = {
        {0, "Screen", 1016, 760, "timelineButton", 1},
        {2, "iPhone", 320, 240, "timelineButton", 1},
    };
    auto& prompts = ScriptedPrompts::Instance();
    for (int n = 0; n < int(sizeof(cases) / sizeof(cases[0])); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.size);
        prompts.Reset();
        document.timeLine.SetCurrentFrame(7);
        AnswerType(c.type);
        prompts.AnswerDialog([&c](QDialog& d) {
            d.findChild<QComboBox*>(QStringLiteral("qualityComboBox"))->setCurrentIndex(c.quality);
            d.findChild<QComboBox*>(QStringLiteral("fpsComboBox"))->setCurrentIndex(1);
            d.findChild<QComboBox*>(QStringLiteral("rendererComboBox"))->setCurrentIndex(1);
            d.findChild<QComboBox*>(QStringLiteral("samplesComboBox"))->setCurrentIndex(1);
            d.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
            return d.result();
        });
        const QString movie = folder + QStringLiteral("/spin %1.mov").arg(n);
        prompts.AnswerFiles({movie});
        prompts.AnswerMessage(ka::PromptButton::Yes);
        prompts.AnswerMessage(ka::PromptButton::Ok);
        Record()->click();
        ASSERT_EQ(prompts.Messages().size(), 2);
        EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Raytraced Output"));
        EXPECT_EQ(prompts.Messages()[1].title, QStringLiteral("Output Success"));
        EXPECT_FLOAT_EQ(document.timeLine.Time(), 0.0f) << "rewound to frame 0";

        const QString base = hotFolder + QStringLiteral("/RenderManagerJob%1").arg(n);
        ASSERT_TRUE(QFileInfo::exists(base + QStringLiteral(".zun")));
        ka::RendermanInfo job;
        ka::LoadSingleObject(base + QStringLiteral(".nfo"), job);
        EXPECT_EQ(job.type, 2);
        EXPECT_EQ(QSize(job.renderWidth, job.renderHeight), QSize(c.width, c.height));
        EXPECT_EQ(job.samples, 64);
        EXPECT_EQ(job.fps, 30);
        EXPECT_EQ(job.quality, c.quality);
        EXPECT_EQ(job.recType, c.recType);
        EXPECT_EQ(job.outputFilename, movie);
        EXPECT_EQ(job.inputFilename, base + QStringLiteral(".zun"));
        EXPECT_EQ(job.rendermanFilename, QStringLiteral("RenderManagerJob%1.nfo").arg(n));
        EXPECT_TRUE(job.jobname.endsWith(QStringLiteral(" - (%1 at 30fps using 64 samples)").arg(QLatin1String(c.size))))
            << job.jobname.toStdString();
        EXPECT_TRUE(job.vantryPass.isEmpty());
        EXPECT_EQ(job.pitchData.size(), job.positionData.size());
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_FALSE(window->isWindowModified());
    }

    // Declined at the question: no job.
    prompts.Reset();
    AnswerType("timelineButton");
    prompts.AnswerDialog([](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("rendererComboBox"))->setCurrentIndex(1);
        d.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        return d.result();
    });
    prompts.AnswerFiles({folder + QStringLiteral("/declined.mov")});
    prompts.AnswerMessage(ka::PromptButton::No);
    Record()->click();
    EXPECT_EQ(prompts.Messages().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(hotFolder + QStringLiteral("/RenderManagerJob2.nfo")));
}

// The freehand recording goes into the job as five lists, one entry per sample.
TEST_F(MainWinMovieTest, RayTracedFreehandMovieCarriesTheSamples)
{
    AddBox();
    const QString hotFolder = folder + QStringLiteral("/hot");
    ka::AppGlobals::Settings()->setValue(QStringLiteral("Renderman/lasthotfolder"), hotFolder);
    ka::Document& document = *window->CurrentDocument();
    AnswerType("freehandButton");
    Record()->click();
    document.SetCameraYaw(30.0f);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->RecordedCameraSamples() >= 3; }, 5000));
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerDialog([](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("qualityComboBox"))->setCurrentIndex(1);
        d.findChild<QComboBox*>(QStringLiteral("rendererComboBox"))->setCurrentIndex(1);
        d.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        return d.result();
    });
    prompts.AnswerFiles({folder + QStringLiteral("/freehand.mov")});
    prompts.AnswerMessage(ka::PromptButton::Yes);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    Record()->click();
    const int samples = window->RecordedCameraSamples();
    ka::RendermanInfo job;
    ka::LoadSingleObject(hotFolder + QStringLiteral("/RenderManagerJob0.nfo"), job);
    EXPECT_EQ(job.recType, 0);
    EXPECT_EQ(QSize(job.renderWidth, job.renderHeight), QSize(640, 480));
    EXPECT_TRUE(job.jobname.contains(QStringLiteral(" - (iPad at 10fps")));
    ASSERT_EQ(job.yawData.size(), samples);
    EXPECT_EQ(job.pitchData.size(), samples);
    EXPECT_EQ(job.zoomData.size(), samples);
    EXPECT_EQ(job.pivotData.size(), samples);
    EXPECT_FLOAT_EQ(job.yawData.last(), document.CurrentFrame().camera.yaw);
}

} // namespace
