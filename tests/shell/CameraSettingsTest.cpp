#include "shell/CameraSettings.h"

#include "ui_CameraSettings.h"

#include "common/AppGlobals.h"
#include "dialogs/EditPresets.h"
#include "dialogs/SaveAsNoCat.h"
#include "document/Document.h"
#include "model/SingleObjectFile.h"
#include "scene/CameraPreset.h"
#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <cmath>

namespace {

using ka::testing::ScriptedPrompts;

template <class Widget>
Widget* CameraChild(QWidget& parent, const char* name)
{
    return parent.findChild<Widget*>(QLatin1String(name));
}

// Names the preset in the name dialog once it runs.
void AnswerPresetName(const QString& name)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name]() {
        if (auto* dialog = qobject_cast<ka::SaveAsNoCat*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            CameraChild<QLineEdit>(*dialog, "nameLineEdit")->setText(name);
            CameraChild<QPushButton>(*dialog, "saveButton")->click();
        }
    });
    timer->start();
}

class CameraSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(ka::EditPresets::PresetFolder()).removeRecursively();
        document = QSharedPointer<ka::Document>::create(false);
        document->SetCameraZoom(302.0f);
        document->SetCameraFov(30.0f);
    }
    void TearDown() override { QDir(ka::EditPresets::PresetFolder()).removeRecursively(); }

    QSharedPointer<ka::Document> document;
};

TEST_F(CameraSettingsTest, LensesAndTheFieldOfViewRule)
{
    ka::CameraSettings dialog(document, nullptr);
    dialog.show();
    auto* fov = CameraChild<QDoubleSpinBox>(dialog, "fovSpinBox");
    auto* lens = CameraChild<QComboBox>(dialog, "fovComboBox");
    auto* zoom = CameraChild<QDoubleSpinBox>(dialog, "zoomSpinBox");
    EXPECT_DOUBLE_EQ(zoom->value(), 302.0);
    EXPECT_DOUBLE_EQ(fov->minimum(), 5.0);
    EXPECT_DOUBLE_EQ(fov->maximum(), 170.0) << "a view of 180 degrees or more has no projection";

    // FOV 30 to 60 at zoom 302 keeps the picture's size.
    fov->setValue(60.0);
    const double expected = 2.0 + 300.0 * std::tan(15.0 * M_PI / 180.0) / std::tan(30.0 * M_PI / 180.0);
    EXPECT_NEAR(zoom->value(), expected, 0.05);
    EXPECT_NEAR(expected, 141.2, 0.05);
    EXPECT_NEAR(document->CameraZoom(), expected, 0.05);
    EXPECT_FLOAT_EQ(document->CameraFov(), 60.0f);

    struct Case
    {
        double fov;
        const char* lens;
    };
    for (const Case& c : {Case{54.43, "35mm"}, Case{54.5, "Custom"}, Case{100.38, "15mm"}, Case{10.29, "200mm"}}) {
        fov->setValue(c.fov);
        EXPECT_EQ(lens->currentText(), QLatin1String(c.lens)) << c.fov;
    }
    lens->setCurrentIndex(lens->findText(QStringLiteral("50mm")));
    EXPECT_NEAR(document->CameraFov(), 39.59, 1e-4);
    fov->setValue(1000.0);
    EXPECT_FLOAT_EQ(document->CameraFov(), 170.0f);

    // Revert brings back the camera the dialog opened with.
    CameraChild<QDoubleSpinBox>(dialog, "pitchSpinBox")->setValue(25.0);
    CameraChild<QDoubleSpinBox>(dialog, "panXSpinBox")->setValue(40.0);
    EXPECT_FLOAT_EQ(document->cameraPitch, 25.0f);
    CameraChild<QPushButton>(dialog, "revertButton")->click();
    EXPECT_FLOAT_EQ(document->cameraPitch, 0.0f);
    EXPECT_FLOAT_EQ(document->CameraFov(), 30.0f);
    EXPECT_NEAR(document->CameraZoom(), 302.0f, 1e-3);
    EXPECT_FLOAT_EQ(document->cameraPosition.x(), 0.0f);
    EXPECT_DOUBLE_EQ(CameraChild<QDoubleSpinBox>(dialog, "pitchSpinBox")->value(), 0.0);
    EXPECT_EQ(lens->currentText(), QStringLiteral("Custom"));
    ka::testing::KeepScreenshot(dialog, QStringLiteral("camera-settings.png"));
}

TEST_F(CameraSettingsTest, PresetsAreSavedUnderEscapedNamesAndChosenAgain)
{
    const QString folder = ka::EditPresets::PresetFolder();
    // A damaged preset is left out of the list rather than ending the program.
    QDir().mkpath(folder + QStringLiteral("/older"));
    {
        QFile damaged(folder + QStringLiteral("/damaged.icp"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("not an archive");
        ka::CameraPreset nested;
        nested.name = QStringLiteral("Nested");
        nested.pitch = 12.0f;
        ka::SaveSingleObject(folder + QStringLiteral("/older/nested.icp"), nested, {}, 4);
    }
    ka::CameraSettings dialog(document, nullptr);
    dialog.show();
    auto* presets = CameraChild<QComboBox>(dialog, "presetsComboBox");
    EXPECT_EQ(dialog.PresetNames(), QStringList{QStringLiteral("Nested")});
    EXPECT_EQ(presets->itemText(0), QStringLiteral("Current Camera Settings"));
    EXPECT_EQ(presets->itemText(1), QStringLiteral("Document Camera Settings"));

    CameraChild<QDoubleSpinBox>(dialog, "pitchSpinBox")->setValue(33.0);
    CameraChild<QDoubleSpinBox>(dialog, "yawSpinBox")->setValue(120.0);
    AnswerPresetName(QStringLiteral("a/b"));
    CameraChild<QPushButton>(dialog, "savePresetButton")->click();
    const QString file = folder + QStringLiteral("/a%2Fb.icp");
    ASSERT_TRUE(QFile::exists(file));
    ka::CameraPreset stored;
    ka::LoadSingleObject(file, stored);
    EXPECT_EQ(stored.name, QStringLiteral("a/b"));
    EXPECT_FLOAT_EQ(stored.pitch, 33.0f);
    EXPECT_EQ(presets->currentText(), QStringLiteral("a/b"));

    // Back to the opening camera, then the preset again by its name.
    presets->setCurrentIndex(0);
    EXPECT_FLOAT_EQ(document->cameraPitch, 0.0f);
    presets->setCurrentIndex(presets->findText(QStringLiteral("a/b")));
    EXPECT_FLOAT_EQ(document->cameraPitch, 33.0f);
    EXPECT_FLOAT_EQ(document->cameraYaw, 120.0f);
    presets->setCurrentIndex(presets->findText(QStringLiteral("Nested")));
    EXPECT_FLOAT_EQ(document->cameraPitch, 12.0f);

    // A document that was never loaded has no document camera: a warning only.
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerMessage(ka::PromptButton::Ok);
    presets->setCurrentIndex(1);
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("No Document Camera Settings"));
    EXPECT_FLOAT_EQ(document->cameraPitch, 12.0f);

    // Overwriting asks; No leaves the old file.
    const QByteArray before = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    AnswerPresetName(QStringLiteral("a/b"));
    prompts.AnswerMessage(ka::PromptButton::No);
    CameraChild<QPushButton>(dialog, "savePresetButton")->click();
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("File Overwrite Warning"));
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);

    // A writer that throws is reported.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("blocked.icp")));
    AnswerPresetName(QStringLiteral("blocked"));
    prompts.AnswerMessage(ka::PromptButton::Yes); // overwrite
    prompts.AnswerMessage(ka::PromptButton::Ok);
    CameraChild<QPushButton>(dialog, "savePresetButton")->click();
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Preset Save Failed"));
    EXPECT_EQ(prompts.Messages().last().text, QStringLiteral("Failed to save camera preset?"));
}

TEST_F(CameraSettingsTest, TheMainWindowOpensAndClosesIt)
{
    ka::AppGlobals::Settings()->remove(QStringLiteral("cameraGeom"));
    ka::MainWin window;
    window.show();
    QAction* action = window.Form().actionCameraSettings;
    action->trigger();
    ASSERT_NE(window.CameraSettingsWindow(), nullptr);
    EXPECT_TRUE(window.CameraSettingsWindow()->isVisible());
    EXPECT_TRUE(window.isWindowModified());
    action->trigger(); // unchecked: the geometry is stored
    EXPECT_EQ(window.CameraSettingsWindow(), nullptr);
    EXPECT_TRUE(ka::AppGlobals::Settings()->contains(QStringLiteral("cameraGeom")));

    ka::AppGlobals::Settings()->remove(QStringLiteral("cameraGeom"));
    action->trigger();
    ASSERT_NE(window.CameraSettingsWindow(), nullptr);
    CameraChild<QPushButton>(*window.CameraSettingsWindow(), "closeButton")->click();
    EXPECT_EQ(window.CameraSettingsWindow(), nullptr);
    EXPECT_FALSE(action->isChecked());
    EXPECT_FALSE(ka::AppGlobals::Settings()->contains(QStringLiteral("cameraGeom")));
    window.setWindowModified(false);
}

} // namespace
