#include "view/VideoExport.h"

#include "ui_VideoExport.h"

#include "common/AppGlobals.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QTest>

namespace {

using ka::VideoExport;

class VideoExportTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearVideoSettings(); }
    void TearDown() override { ClearVideoSettings(); }

    static QSettings& Settings() { return *ka::AppGlobals::Settings(); }
    static void ClearVideoSettings() { Settings().remove(QStringLiteral("Video")); }
};

TEST_F(VideoExportTest, ChoicesAreSavedAndComeBackInTheNextDialog)
{
    {
        VideoExport dialog(false, nullptr);
        Ui_videoClass* ui = dialog.Form();
        // A new settings store: screen size, 10 fps, standard renderer, 32 samples.
        EXPECT_EQ(ui->qualityComboBox->currentIndex(), 0);
        EXPECT_EQ(ui->fpsComboBox->currentIndex(), 0);
        EXPECT_EQ(ui->rendererComboBox->currentIndex(), 0);
        EXPECT_EQ(ui->samplesComboBox->currentIndex(), 0);
        EXPECT_EQ(dialog.renderStyle, 0);
        EXPECT_EQ(dialog.samples, 32);
        ui->qualityComboBox->setCurrentIndex(2);
        ui->fpsComboBox->setCurrentIndex(1);
        ui->rendererComboBox->setCurrentIndex(1);
        ui->samplesComboBox->setCurrentIndex(3);
        ui->hideRearFacingCheckBox->setChecked(true);
        QTest::mouseClick(ui->saveButton, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.quality, 2);
        EXPECT_EQ(dialog.framesPerSecond, 30);
        EXPECT_EQ(dialog.renderStyle, 1);
        EXPECT_EQ(dialog.samples, 256);
        EXPECT_TRUE(dialog.hideRearFacing);
    }
    EXPECT_EQ(Settings().value(QStringLiteral("Video/Quality")).toInt(), 2);
    EXPECT_EQ(Settings().value(QStringLiteral("Video/FPS")).toInt(), 30);
    EXPECT_EQ(Settings().value(QStringLiteral("Video/RenderStyle")).toInt(), 1);
    EXPECT_EQ(Settings().value(QStringLiteral("Video/RenderSamples")).toInt(), 3);

    VideoExport again(false, nullptr);
    EXPECT_EQ(again.Form()->qualityComboBox->currentIndex(), 2);
    EXPECT_EQ(again.Form()->fpsComboBox->currentIndex(), 1);
    EXPECT_EQ(again.Form()->rendererComboBox->currentIndex(), 1);
    EXPECT_EQ(again.Form()->samplesComboBox->currentText(), QStringLiteral("256"));
    // The rear-facing choice comes from the caller, not the store.
    EXPECT_FALSE(again.Form()->hideRearFacingCheckBox->isChecked());
}

TEST_F(VideoExportTest, StoredValuesOutsideTheBoxesSelectSafeEntries)
{
    struct Case
    {
        int quality;
        int fps;
        int expectedQuality;
        int expectedFpsIndex;
    };
    const Case cases[] = {{1, 10, 1, 0}, {1, 30, 1, 1}, {1, 25, 1, 1}, {7, 10, 0, 0}, {-1, 0, 0, 1}};
    for (const Case& c : cases) {
        Settings().setValue(QStringLiteral("Video/Quality"), c.quality);
        Settings().setValue(QStringLiteral("Video/FPS"), c.fps);
        VideoExport dialog(false, nullptr);
        EXPECT_EQ(dialog.Form()->qualityComboBox->currentIndex(), c.expectedQuality) << c.quality;
        EXPECT_EQ(dialog.Form()->fpsComboBox->currentIndex(), c.expectedFpsIndex) << c.fps;
        QTest::mouseClick(dialog.Form()->saveButton, Qt::LeftButton);
        EXPECT_EQ(dialog.quality, c.expectedQuality);
        EXPECT_EQ(dialog.framesPerSecond, c.expectedFpsIndex == 0 ? 10 : 30);
    }
}

TEST_F(VideoExportTest, SamplesAndRearFacingFollowTheRayTracerAndDiscardCloses)
{
    VideoExport dialog(true, nullptr);
    Ui_videoClass* ui = dialog.Form();
    EXPECT_TRUE(ui->hideRearFacingCheckBox->isChecked());
    for (int renderer : {0, 1, 0}) {
        ui->rendererComboBox->setCurrentIndex(renderer);
        EXPECT_EQ(ui->samplesComboBox->isEnabled(), renderer == 1);
        EXPECT_EQ(ui->hideRearFacingCheckBox->isEnabled(), renderer == 1);
    }
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Video Export"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    const QString folder = qEnvironmentVariable("ZUNO_SCREENSHOTS");
    if (!folder.isEmpty())
        dialog.grab().save(QDir(folder).filePath(QStringLiteral("VideoExport.png")));
    QTest::mouseClick(ui->cancelButton, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(Settings().contains(QStringLiteral("Video/Quality")));
}

} // namespace
