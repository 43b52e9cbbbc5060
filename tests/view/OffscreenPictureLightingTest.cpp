// An off-screen picture of a model (a library icon, a web-library upload) is lit by the default
// environment whether or not a view was made before it in the process. The suite runs in a process
// of its own, so that its first picture is drawn before any view or preview exists.

#include "document/Document.h"
#include "gl/OffscreenRenderer.h"
#include "model/Material.h"
#include "model/Model.h"
#include "scene/TimeLineFrame.h"
#include "view/RenderView.h"

#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kSide = 64;

/// A 40 mm board of one colour facing the camera, shiny (its specular grey) or matt.
ka::Model Board(int specular)
{
    ka::Model model = ka::testing::LabelledPanel(40.0f);
    model.labels.clear();
    model.nodes[0].baseArtworkIndex = -1;
    ka::Material material;
    material.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(QColor(180, 60, 40)));
    material.SetSource(ka::Material::Specular, ka::Material::ColourSource(QColor(specular, specular, specular)));
    material.SetSource(ka::Material::Shininess, ka::Material::ColourSource(0.5f));
    model.materials = {material};
    return model;
}

QImage Picture(int specular)
{
    ka::Model model = Board(specular);
    return ka::OffscreenRenderer::ModelPicture(model, ka::TimeLineFrame(), kSide, kSide)
        .convertToFormat(QImage::Format_ARGB32);
}

/// The largest difference of one channel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

TEST(OffscreenPictureLighting, APictureDrawnBeforeTheFirstViewIsLitAsOneDrawnAfterIt)
{
    const QImage before = Picture(200);
    const QImage matt = Picture(0);
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(matt.isNull());
    // The shiny board shows the environment's reflections at its middle: the picture had its
    // lighting maps (without them the reflections come out black, as dark as the matt board).
    const QRgb shiny = before.pixel(kSide / 2, kSide / 2), plain = matt.pixel(kSide / 2, kSide / 2);
    EXPECT_GT(qGreen(shiny) - qGreen(plain), 20)
        << "shiny " << qPrintable(QColor(shiny).name()) << ", matt " << qPrintable(QColor(plain).name());

    auto document = QSharedPointer<ka::Document>::create(false);
    int index = -1;
    document->AddModel(Board(200), &index);
    {
        ka::RenderView view(document, 0, nullptr);
        view.resize(kSide, kSide);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    const QImage after = Picture(200);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_LE(LargestDifference(before, after), 1)
        << "before " << qPrintable(QColor(shiny).name()) << ", after "
        << qPrintable(QColor(after.pixel(kSide / 2, kSide / 2)).name());
}

} // namespace
