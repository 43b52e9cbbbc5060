#include "dialogs/DoubleSpinBox.h"
#include "templates/SealedShrinkTemplate.h"
#include "view/MatPreview.h"

#include "templates/SealedShrinkFixtures.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QTest>

#include <cmath>

namespace {

using ka::SealedShrinkTemplate;

class SealedShrinkScreens : public ka::testing::SealedShrinkSuite
{
protected:
    void SetUp() override
    {
        // The preview needs a real OpenGL context: the folder's suites run offscreen, so this one
        // runs when the program is started on a display (QT_QPA_PLATFORM=xcb under Xvfb).
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform (run the suite by hand on a display)";
        SealedShrinkSuite::SetUp();
    }

    /// The share of the preview's pixels that differ from its grey background.
    static double DrawnShare(ka::MatPreview& preview)
    {
        const QImage image = preview.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        qint64 drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                drawn += (std::abs(c.red() - 128) + std::abs(c.green() - 128) + std::abs(c.blue() - 128)) > 24 ? 1 : 0;
            }
        }
        return double(drawn) / double(std::max(1, image.width() * image.height()));
    }

    static void Settle(int ms)
    {
        QTest::qWait(ms);
    }
};

TEST_F(SealedShrinkScreens, EachStageOnScreen)
{
    auto document = ka::testing::BoxDocument({{QVector3D(40, 60, 30), QVector3D()}});
    SealedShrinkTemplate dialog(document, {0}, nullptr);
    dialog.resize(1225, 857);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Settle(300);
    ka::MatPreview* preview = dialog.Preview();
    ASSERT_TRUE(preview);
    ASSERT_TRUE(preview->context() && preview->context()->isValid());
    const double opened = DrawnShare(*preview);
    EXPECT_GT(opened, 0.02) << "the pack and the flat bag";
    ka::testing::KeepScreenshot(dialog, QStringLiteral("1-opened.png"));

    // Seals and a curved bottom.
    dialog.findChild<ka::DoubleSpinBox*>(QStringLiteral("topSealSpinBox"))->setValue(10);
    dialog.findChild<ka::DoubleSpinBox*>(QStringLiteral("bottomSealSpinBox"))->setValue(10);
    auto* bottom = dialog.findChild<QComboBox*>(QStringLiteral("bottomSealStyleCombo"));
    bottom->setCurrentIndex(bottom->findData(QStringLiteral("curve")));
    dialog.findChild<ka::DoubleSpinBox*>(QStringLiteral("leftSealSpinBox"))->setValue(5);
    Settle(200);
    ka::testing::KeepScreenshot(dialog, QStringLiteral("2-designed.png"));

    ka::testing::PlaceInBag(dialog);
    Settle(200);
    EXPECT_EQ(dialog.Stage(), 1);
    EXPECT_GT(DrawnShare(*preview), 0.02);
    ka::testing::KeepScreenshot(dialog, QStringLiteral("3-placed.png"));

    auto* vacuum = dialog.findChild<QPushButton*>(QStringLiteral("deflateButton"));
    vacuum->setChecked(true);
    Settle(600);
    ka::testing::KeepScreenshot(dialog, QStringLiteral("4-vacuuming.png"));
    vacuum->setChecked(false);
    Settle(200);

    auto* shrink = dialog.findChild<QPushButton*>(QStringLiteral("startShrinkButton"));
    shrink->setChecked(true);
    Settle(1500);
    ka::testing::KeepScreenshot(dialog, QStringLiteral("5-shrinking.png"));
    shrink->setChecked(false);
    Settle(300);
    EXPECT_EQ(dialog.Stage(), 2);
    EXPECT_GT(DrawnShare(*preview), 0.02);
    ka::testing::KeepScreenshot(dialog, QStringLiteral("6-shrunk.png"));
    dialog.hide();
}

} // namespace
