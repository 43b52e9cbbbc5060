/*
 * Draws one box scene twice, with the environment and then with a gradient behind it, and compares
 * both frames with stored golden pictures. The fixture collects status messages from before the
 * document exists until the view is gone, and the test ends by requiring that there were none. The
 * gradient is also rendered off screen from the same view, so that both ways of drawing are held
 * to the same corner colours.
 */
#include "view/RenderView.h"

#include "common/StatusMessages.h"
#include "document/Document.h"
#include "gl/MappedImage.h"
#include "gl/OffscreenRenderer.h"
#include "gl/Texture.h"
#include "lighting/GPUTask.h"
#include "model/Progress.h"

#include "support/GoldenImage.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

namespace {

// The default scene (a box on the floor in the default environment) with the environment behind
// it and with a two-colour gradient, against small golden pictures.
class RenderViewBackgroundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler captures this, so TearDown has to replace it before the fixture is
        // destroyed.
        ka::SetStatusMessageHandler([this](const QString& text, int) { messages << text; });
        document = QSharedPointer<ka::Document>::create(false);
        int index = -1;
        document->AddModel(ka::testing::BoxModel(QVector3D(20, 20, 20), QVector3D(0, 10, 0), QColor(200, 120, 40),
                                                 QColor(40, 40, 40)),
                           &index);
        view = std::make_unique<ka::RenderView>(document, 0, nullptr);
        view->resize(256, 256);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void TearDown() override
    {
        // The view goes first, while the handler still stands, so a message sent during its
        // destruction still has a live list to go to.
        view.reset();
        ka::SetStatusMessageHandler({});
    }

    // Grabbing draws the scene anew, which is why the test can set plain document fields and see
    // them in the next picture.
    QImage Frame() { return view->grabFramebuffer().convertToFormat(QImage::Format_ARGB32); }

    static void Keep(const QImage& image, const QString& name)
    {
        // Pictures are written only when the variable names a folder; the comparisons do not
        // depend on it.
        const QString folder = qEnvironmentVariable("ZUNO_SCREENSHOTS");
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    QSharedPointer<ka::Document> document;
    std::unique_ptr<ka::RenderView> view;
    QStringList messages;
};

TEST_F(RenderViewBackgroundTest, EnvironmentAndGradientBehindTheDefaultScene)
{
    document->useEnvironmentAsBackground = true;
    const QImage sky = Frame();
    Keep(sky, QStringLiteral("view-background-environment"));
    EXPECT_TRUE(ka::testing::MatchesGolden(sky, QStringLiteral("view"), QStringLiteral("background-environment"), 4, 60));

    document->useEnvironmentAsBackground = false;
    document->background.SetColours(QColor(230, 200, 120), QColor(30, 60, 140));
    const QImage gradient = Frame();
    Keep(gradient, QStringLiteral("view-background-gradient"));
    EXPECT_TRUE(ka::testing::MatchesGolden(gradient, QStringLiteral("view"), QStringLiteral("background-gradient"), 4, 60));
    // The corners show the two colours of the gradient: on screen the top one above the floor,
    // in a picture made off screen (which has no floor grid) both.
    EXPECT_LE(std::abs(qBlue(gradient.pixel(2, 2)) - 120), 3);
    // Row 2 is near the top and row 253 near the bottom of the 256 rows. The two blues, 120 and
    // 140, are 20 apart, so a margin of 3 still tells one end of the gradient from the other.
    ka::OffscreenRenderer renderer(256, 256, 72, view.get(), 0);
    const ka::MappedImageHandle picture = renderer.Render(document->CurrentFrame(), ka::DefaultProgress());
    ASSERT_TRUE(picture && picture->IsValid());
    const QImage offscreen = picture->Image()->convertToFormat(QImage::Format_ARGB32);
    EXPECT_LE(std::abs(qBlue(offscreen.pixel(2, 2)) - 120), 3);
    EXPECT_LE(std::abs(qBlue(offscreen.pixel(2, 253)) - 140), 3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace
