#include "materials/RearFlapLayout.h"

#include "dialogs/MainStatusBar.h"
#include "common/AppGlobals.h"
#include "model/LabelImageLayout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>

namespace {

using ka::Label;

// Column x of the 1000-pixel artwork carries x in red and green (low and high byte), so where a
// texture column came from can be read back.
QImage ColumnCoded(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x & 0xff, x >> 8, 0));
    return image;
}

int SourceColumn(QRgb pixel)
{
    return qRed(pixel) | (qGreen(pixel) << 8);
}

Label::LayoutDetails Flap(int type, float size = 10.0f)
{
    Label::LayoutDetails details;
    details.rearFlapType = type;
    details.rearFlapSize = size;
    return details;
}

TEST(RearFlapLayout, TypesOnAThousandPixelArtwork)
{
    const QImage image = ColumnCoded(1000, 4);
    // f = 0.1, g = 0.8: the stretched artwork is 1250 wide, p = 125, q = 63.
    const QImage three = ka::RearFlapLayoutImage(100.0f, 50.0f, image, Flap(3), false);
    ASSERT_EQ(three.size(), image.size());
    // Beyond the flap strip: the window [125, 1125) of the stretch scaled back to 1000 columns.
    for (int x : {100, 500, 999}) {
        const int stretched = 125 + x;
        EXPECT_NEAR(SourceColumn(three.pixel(x, 1)), stretched * 0.8, 1.0) << x;
    }
    // The strip B (125 columns: the stretch's columns [1123, 1248) over its mirrored left end) is
    // squeezed into the first 100 columns: its first column comes from the artwork's far end.
    EXPECT_NEAR(SourceColumn(three.pixel(0, 1)), 1123 * 0.8, 1.0);
    EXPECT_NEAR(SourceColumn(three.pixel(99, 1)), 1247 * 0.8, 2.0);

    // Type 7: the stretch's leftmost p + q = 188 columns unscaled at the right end.
    const QImage seven = ka::RearFlapLayoutImage(100.0f, 50.0f, image, Flap(7), false);
    EXPECT_NEAR(SourceColumn(seven.pixel(1000 - 188, 1)), 0, 1.0);
    EXPECT_NEAR(SourceColumn(seven.pixel(999, 1)), 187 * 0.8, 1.0);
    // The window [188, 1188) is 1000 columns wide: it comes back unscaled.
    EXPECT_NEAR(SourceColumn(seven.pixel(500, 1)), (188 + 500) * 0.8, 1.0);

    // Type 11 with templateWidth 30 and longLapSize 12: m = 250, the rightmost 250 columns of the
    // window [0, 1125) moved to the left end.
    Label::LayoutDetails eleven = Flap(11);
    eleven.templateWidth = 30.0f;
    eleven.longLapSize = 12.0f;
    const QImage wrapped = ka::RearFlapLayoutImage(100.0f, 50.0f, image, eleven, false);
    const QImage unwrapped = ka::RearFlapLayoutImage(100.0f, 50.0f, image, Flap(13), false);
    EXPECT_EQ(wrapped.pixel(0, 1), unwrapped.pixel(750, 1));
    EXPECT_EQ(wrapped.pixel(250, 1), unwrapped.pixel(0, 1));
    EXPECT_EQ(wrapped.pixel(999, 1), unwrapped.pixel(749, 1));

    // Type 0 is the identity; a type above 14 takes the window of 3 and 4 and paints nothing.
    EXPECT_EQ(ka::RearFlapLayoutImage(100.0f, 50.0f, image, Flap(0), false), image);
    const QImage beyond = ka::RearFlapLayoutImage(100.0f, 50.0f, image, Flap(15), false);
    EXPECT_NEAR(SourceColumn(beyond.pixel(0, 1)), 125 * 0.8, 1.0);
    EXPECT_NEAR(SourceColumn(beyond.pixel(999, 1)), 1124 * 0.8, 1.0);
}

// The test main installs the baker, and with it the layout the ray tracer's label images take.
TEST(RearFlapLayout, TheRenderersLayoutIsThisOne)
{
    const QImage image = ColumnCoded(1000, 4);
    EXPECT_EQ(ka::LayOutLabelImage(100.0f, 50.0f, image, Flap(3)),
              ka::RearFlapLayoutImage(100.0f, 50.0f, image, Flap(3), false));
    EXPECT_NE(ka::LayOutLabelImage(100.0f, 50.0f, image, Flap(3)), image);
}

TEST(RearFlapLayout, MaterialChannelsAndTheOpacityOr)
{
    ka::Material material;
    ka::Material::ColourSource diffuse(ColumnCoded(1000, 4), 0);
    diffuse.textureenabled = true;
    material.SetSource(ka::Material::Diffuse, diffuse);
    QImage opacityImage(1000, 4, QImage::Format_RGB32);
    opacityImage.fill(qRgb(255, 255, 255));
    ka::Material::ColourSource opacity(opacityImage, 0);
    opacity.textureenabled = true;
    material.SetSource(ka::Material::Opacity, opacity);
    ka::ApplyRearFlapLayout(100.0f, 50.0f, material, Flap(15));
    const QImage laid = material.Source(ka::Material::Diffuse).texturevector[0];
    ASSERT_EQ(laid.size(), QSize(1000, 4));
    EXPECT_NEAR(SourceColumn(laid.pixel(0, 1)), 125 * 0.8, 1.0);
    EXPECT_EQ(qAlpha(laid.pixel(500, 1)), 255) << "laid out with the opacity as alpha";

    // Channel 4 or-s a and c pixel by pixel; a c half the size is scaled, never over-read.
    QImage a(8, 4, QImage::Format_ARGB32);
    a.fill(0x0f00000fu);
    QImage c(4, 2, QImage::Format_ARGB32);
    c.fill(0xf00000f0u);
    const QImage orred = ka::ComposeFlapStrip(a, QImage(), c, 4);
    ASSERT_EQ(orred.size(), a.size());
    EXPECT_EQ(orred.pixel(7, 3), 0xff0000ffu);
    EXPECT_EQ(ka::ComposeFlapStrip(a, c, c, 2), a) << "other channels take a";
}

TEST(RearFlapLayout, FlapsThatDoNotFitAreSkippedWithAMessage)
{
    QMainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ka::AppGlobals::StatusChannel()->SetMainWindow(&window);
    const QImage image = ColumnCoded(200, 4);
    for (float flap : {60.0f, 50.0f, 0.0f, -5.0f}) {
        window.statusBar()->clearMessage();
        EXPECT_EQ(ka::RearFlapLayoutImage(100.0f, 50.0f, image, Flap(3, flap), false), image) << flap;
        QCoreApplication::processEvents();
        EXPECT_FALSE(window.statusBar()->currentMessage().isEmpty()) << flap;
    }
    ka::Material material;
    material.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(image, 0));
    const ka::Material before = material;
    ka::ApplyRearFlapLayout(100.0f, 50.0f, material, Flap(3, 60.0f));
    EXPECT_EQ(material.Source(0).texturevector[0], before.Source(0).texturevector[0]);
    ka::AppGlobals::StatusChannel()->SetMainWindow(nullptr);
}

} // namespace
