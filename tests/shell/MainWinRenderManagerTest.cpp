// The ray-traced route of "Hi-Res Image" end to end: the main window sends the job into a hot
// folder, a render manager process renders it, and the picture is the one the program's own
// ray-trace view makes of that camera.

#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "raytrace/loader/Loader.h"
#include "raytrace/ui/HiRes.h"
#include "raytrace/ui/LumoRenderWidget.h"
#include "raytrace/ui/RaytraceView.h"

#include "support/GoldenImage.h"
#include "support/ManagerProcess.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSettings>
#include <QTest>
#include <QUndoStack>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

using ka::HiRes;
using ka::PromptButton;
using ka::testing::ScriptedPrompts;

constexpr int kLumoId = 101;

// The progress of an off-screen still that lets the view's waiting change go off at the still's
// first step, as its timer would while the still renders.
class ChangeMidway : public ka::Progress
{
public:
    explicit ChangeMidway(ka::RaytraceView& view) : m_view(view) {}
    void setProgress(float fraction) override
    {
        if (fraction > 0.0f && !fired) {
            fired = true;
            m_view.on_timedOperationDone();
        }
    }
    bool fired = false;

private:
    ka::RaytraceView& m_view;
};

class MainWinRenderManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings& settings = *ka::AppGlobals::Settings();
        settings.remove(QStringLiteral("HiRes"));
        settings.setValue(QStringLiteral("Preferences/systemUnits"), 1);
        folder = ka::testing::MakeTempFolder(QStringLiteral("render-manager"));
        hotFolder = folder + QStringLiteral("/hot");
        settings.setValue(QStringLiteral("Renderman/lasthotfolder"), hotFolder);
        // The program's ray-trace panel opens our ray tracer from the build, as the program does
        // from its own folder.
        lu::SetLibraryPath((ka::testing::BinaryDir() + QStringLiteral("/Raytrace")).toUtf8().constData());
        window = std::make_unique<ka::MainWin>();
        window->resize(900, 650);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // A red carton with the artwork label (a letter F) on its front.
        int index = -1;
        ka::Document& document = *window->CurrentDocument();
        document.AddModel(ka::testing::BoxModel(QVector3D(40, 40, 40), QVector3D(0, 0, -20.5f), Qt::red, Qt::white),
                          &index);
        document.AddModel(ka::testing::LabelledPanel(40.0f), &index);
        document.SetCameraPitch(15.0f);
        document.SetCameraYaw(25.0f);
        window->Form().actionFitToScreen->trigger();
        QTest::qWait(50);
    }
    void TearDown() override
    {
        window.reset();
        if (QUndoStack* stack = ka::AppGlobals::UndoStack())
            stack->clear();
    }

    QString folder;
    QString hotFolder;
    std::unique_ptr<ka::MainWin> window;
};

TEST_F(MainWinRenderManagerTest, HiResJobIsRenderedByTheManagerAsTheProgramRendersIt)
{
    const QString profiles = ka::SharedDataFolder() + QStringLiteral("/ICCProfiles");
    QDir().mkpath(profiles);
    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    {
        QFile file(profiles + QStringLiteral("/wide.gamut.icc"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(p3);
    }
    const QString output = folder + QStringLiteral("/prints/carton.png");
    const QSize size(96, 64);
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerMessage(PromptButton::No);  // "Renderer Dimension Change"
    prompts.AnswerMessage(PromptButton::Yes); // "Raytraced Output"
    prompts.AnswerMessage(PromptButton::Ok);  // "Output Success"
    prompts.AnswerFiles({output});
    prompts.AnswerDialog([&](QDialog& d) {
        auto& dialog = static_cast<HiRes&>(d);
        dialog.constrainCheckBox->setChecked(false);
        dialog.dimWidthCombo->setCurrentIndex(2);
        // 300 dpi typed per millimetre: 299.9994 per inch.
        dialog.resolutionCombo->setCurrentIndex(0);
        dialog.rendererComboBox->setCurrentIndex(1);
        dialog.dimWidthSpinBox->setValue(size.width());
        dialog.dimHeightSpinBox->setValue(size.height());
        dialog.resolutionSpinBox->setValue(11.811);
        dialog.samplesComboBox->setCurrentText(QStringLiteral("32"));
        dialog.iccComboBox->setCurrentText(QStringLiteral("wide.gamut"));
        dialog.exportButton->click();
        return dialog.result();
    });
    window->Form().actionHi_Res_Image->trigger();
    ASSERT_EQ(prompts.Messages().size(), 3);
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Output Success"));
    ASSERT_TRUE(QFileInfo::exists(hotFolder + QStringLiteral("/RenderManagerJob0.nfo")));
    ka::AppGlobals::Settings()->sync();

    // The manager watches the folder the program's settings name.
    QProcess process;
    process.setProgram(ka::testing::BinaryDir() + QStringLiteral("/bin/zuno-render-manager"));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    ASSERT_TRUE(process.waitForStarted(30000));
    const QString log = hotFolder + QStringLiteral("/done/RenderManagerJob0.log");
    const bool done = ka::testing::WaitFor([&] {
        return QFileInfo::exists(log) || QFileInfo::exists(hotFolder + QStringLiteral("/failed/RenderManagerJob0.log"));
    });
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString said = QString::fromUtf8(process.readAll());
    ASSERT_TRUE(done) << said.toStdString();
    ASSERT_TRUE(QFileInfo::exists(log)) << said.toStdString()
                                        << ka::testing::ReadFileBytes(hotFolder + QStringLiteral("/failed/RenderManagerJob0.log")).toStdString();
    EXPECT_TRUE(QFileInfo::exists(hotFolder + QStringLiteral("/done/RenderManagerJob0.zun")));
    EXPECT_TRUE(QDir(hotFolder).entryList(QDir::Files).isEmpty());
    const QString logText = QString::fromUtf8(ka::testing::ReadFileBytes(log));
    EXPECT_TRUE(logText.contains(QStringLiteral("Result: done"))) << logText.toStdString();
    EXPECT_TRUE(logText.contains(QStringLiteral("32 samples"))) << logText.toStdString();
    EXPECT_TRUE(logText.contains(output)) << logText.toStdString();

    // Size, resolution and profile, as ImageMagick reads them.
    QImageReader reader(output);
    const QImage rendered = reader.read();
    ASSERT_FALSE(rendered.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(rendered.size(), size);
    const QString report = ka::testing::ToolOutput(QStringLiteral("identify"), {QStringLiteral("-verbose"), output});
    EXPECT_TRUE(report.contains(QStringLiteral("Geometry: 96x64+0+0"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Profile-icc: %1 bytes").arg(p3.size()))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Resolution: 118.11x118.11")) || report.contains(QStringLiteral("Resolution: 300x300")))
        << report.toStdString();
    ka::testing::KeepArtifact(output);

    // The program's own ray-trace view renders the camera of the job: with the manager's seed, then
    // with another; the manager's picture is far nearer the first than the two are to each other.
    ka::RaytraceView* view = window->RayTracePanel()->View();
    ASSERT_NE(view, nullptr);
    view->SetNumSamples(32);
    // A change of the scene waits on the view's coalescing timer; it fires once the still is under
    // way, as a change the user makes meanwhile would. The still keeps its own size and camera.
    window->CurrentDocument()->modelChanged();
    ChangeMidway first(*view);
    const ka::TimeLineFrame::CameraDesc camera = window->CurrentDocument()->CurrentFrame().camera;
    const QImage same = view->OffscreenRender(size, camera, QColor(), first);
    EXPECT_TRUE(first.fired) << "the view's change did not come during the still";
    lu::SetLibraryParameter(kLumoId, "seed", "977");
    ka::Progress second;
    const QImage other = view->OffscreenRender(size, camera, QColor(), second);
    lu::SetLibraryParameter(kLumoId, "seed", "");
    ASSERT_EQ(same.size(), size);
    ASSERT_EQ(other.size(), size);
    const double managerToProgram = ka::testing::MeanChannelDifference(rendered, same);
    const double seedToSeed = ka::testing::MeanChannelDifference(same, other);
    printf("mean difference per channel: manager to program %.3f, seed to seed %.3f\n", managerToProgram, seedToSeed);
    EXPECT_GT(seedToSeed, 0.0);
    // Same seed, same picture up to the order the threads add their samples in: well within a
    // quarter of what another seed changes (about a fiftieth is measured).
    EXPECT_LE(4.0 * managerToProgram, seedToSeed);
    ka::testing::KeepImage(same, QStringLiteral("in-process.png"));
}

} // namespace
