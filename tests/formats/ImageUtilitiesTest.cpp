/*
 * Checks the image helpers by feeding them tiny images and hand-worked numbers and comparing exact
 * pixels, sizes or text lines. Images from Filled have one flat colour, so a single pixel is
 * enough to judge a result, while the mask and canvas tests sample points on both sides of a
 * border. The last test sets up a material channel by channel and compares its whole text dump.
 */
#include "formats/ImageUtilities.h"

#include "formats/RasterBytes.h"
#include "model/Material.h"

#include "support/ResourceCost.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

QImage Filled(int w, int h, QRgb colour, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

TEST(ImageUtilitiesTest, SizeArithmetic)
{
    struct Fit
    {
        QSizeF aspect;
        QSize expected;
    };
    for (const Fit& c : {Fit{{2, 1}, {300, 150}}, Fit{{1, 2}, {150, 300}}, Fit{{1, 1}, {300, 300}}}) {
        EXPECT_EQ(ka::FitSizeToAspect(c.aspect, QSize(300, 300)), c.expected);
    }

    int w = 0, h = 0;
    EXPECT_TRUE(ka::ClampImageSize(100, 50, w, h));
    EXPECT_EQ(QSize(w, h), QSize(100, 50));
    EXPECT_TRUE(ka::ClampImageSize(0, -3, w, h));
    EXPECT_EQ(QSize(w, h), QSize(1, 1));
    // Too large requests come back within every limit, at the aspect asked for, and at once: in
    // far less processor time than shrinking a pixel at a time would take (the computation takes
    // microseconds; a first call's symbol binding and page faults on a loaded machine a millisecond
    // or more).
    struct Clamp
    {
        int width, height;
    };
    // The cases break different limits: 30000 x 30000 needs 3.6e9 bytes at four a pixel, while
    // 70000000 x 1 needs only 2.8e8 but is wider than 67108863.
    for (const Clamp& c : {Clamp{100000, 100000}, Clamp{30000, 30000}, Clamp{240000000, 2}, Clamp{2, 2000000000},
                           Clamp{70000000, 1}}) {
        const qint64 start = ka::testing::ThreadProcessorNs();
        EXPECT_FALSE(ka::ClampImageSize(c.width, c.height, w, h)) << c.width << " x " << c.height;
        EXPECT_LT(ka::testing::ThreadProcessorNs() - start, 200000000) << c.width << " x " << c.height;
        EXPECT_GE(w, 1);
        EXPECT_GE(h, 1);
        EXPECT_LE(w, 67108863);
        EXPECT_LE(h, 268435455);
        EXPECT_LE(4LL * w * h, 2147483647LL) << c.width << " x " << c.height;
        const double asked = double(c.height) / c.width;
        // A side held up at 1 can't keep the aspect: 240000000 x 2 cut to 67108863 wide would need
        // a height of 0.56.
        if (h > 1 && w > 1) {
            EXPECT_NEAR(double(h) / w / asked, 1.0, 0.001) << c.width << " x " << c.height;
        }
        // Nearly the largest: ten more pixels of width would not fit.
        if (h > 1) {
            EXPECT_GT(4.0 * (w + 10) * (w + 10) * asked, 2147483647.0 * 0.999) << c.width << " x " << c.height;
        }
    }

    QSizeF dpi, perMm;
    ka::ComputeResolution(QSizeF(25.4, 50.8), QSize(300, 300), dpi, perMm);
    EXPECT_NEAR(dpi.width(), 300.0, 1e-3);
    EXPECT_NEAR(dpi.height(), 150.0, 1e-3);
    EXPECT_NEAR(perMm.width(), 300.0 / 25.4, 1e-6);

    // Position and size are both scaled and come back whole: 1.25 * 2 = 2.5 gives 3, and 3 * 0.5 =
    // 1.5 gives 2.
    EXPECT_EQ(ka::ScaledSize(QRectF(1.25, 2, 10, 3), 2.0f, 0.5f), QRectF(3, 1, 20, 2));
    EXPECT_FLOAT_EQ(ka::Thousandth(250.0f), 0.25f);
    EXPECT_FLOAT_EQ(ka::Thousandfold(0.25f), 250.0f);
    // Ends as close as 1.0 and 1.05 give back the first one unchanged. Further apart, the small
    // bias counts: 1 + 2 * 0.50065 = 2.0013.
    EXPECT_FLOAT_EQ(ka::BiasedInterpolate(1.0f, 1.05f, 0.5f, 2.0f), 1.0f);
    EXPECT_NEAR(ka::BiasedInterpolate(1.0f, 2.0f, 0.5f, 2.0f), 1.0f + 2.0f * (0.5f + 0.00065f), 1e-6);
}

TEST(ImageUtilitiesTest, PixelConversions)
{
    const QRgb p = qRgba(200, 100, 40, 128);
    const QImage source = Filled(2, 2, p);
    struct Case
    {
        const char* what;
        QImage result;
        QRgb expected;
    };
    // The grey weights 11, 16 and 5 add up to 32: (2200 + 1600 + 200) / 32 = 125. That row keeps
    // its grey in the red slot only, which is why it is compared channel by channel below.
    const Case cases[] = {
        {"alpha to grey", ka::AlphaToGrey(source), qRgb(128, 128, 128)},
        {"red to alpha", ka::RedToAlpha(source), qRgba(200, 100, 40, 200)},
        {"greyscale", ka::ToGreyscale(source), qRgba((11 * 200 + 16 * 100 + 5 * 40) / 32, 0, 0, 128)},
        {"scale alpha", ka::ScaleAlpha(source, 0.5f), qRgba(200, 100, 40, 64)},
        {"red as alpha", ka::ApplyRedAsAlpha(Filled(2, 2, qRgb(30, 0, 0)), source), qRgba(200, 100, 40, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.result.size(), QSize(2, 2));
        const QRgb got = c.result.pixel(1, 1);
        if (std::string(c.what) == "greyscale") {
            EXPECT_EQ(qRed(got), qRed(c.expected));
            EXPECT_EQ(qGreen(got), qRed(c.expected));
            EXPECT_EQ(qAlpha(got), 128);
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
    // pixel() reports alpha 255 for an opaque ARGB32 image too, so the loop can't tell the formats
    // apart.
    EXPECT_EQ(ka::AlphaToGrey(source).format(), QImage::Format_RGB32);
    EXPECT_TRUE(ka::AlphaToGrey(QImage()).isNull());
    EXPECT_TRUE(ka::RedToAlpha(QImage()).isNull());
}

TEST(ImageUtilitiesTest, MasksScaleToTheTarget)
{
    // A 2 x 1 mask, black on the left, scaled to a 4 x 2 target.
    QImage mask = Filled(2, 1, qRgb(255, 255, 255), QImage::Format_RGB32);
    mask.setPixel(0, 0, qRgb(0, 0, 0));
    const QRgb p = qRgba(10, 20, 30, 200);

    QImage cleared = Filled(4, 2, p);
    // Each mask pixel covers a 2 x 2 block of the target, so columns 0 and 1 fall under black and
    // column 3 under white. Cleared pixels lose their colour as well as their alpha.
    const QImage copy = ka::ClearWhereMaskBlack(mask, cleared);
    EXPECT_EQ(copy.pixel(0, 1), 0u);
    EXPECT_EQ(copy.pixel(1, 0), 0u);
    EXPECT_EQ(copy.pixel(3, 1), p);
    EXPECT_EQ(cleared.pixel(0, 0), 0u); // changed in place too

    QImage alpha = Filled(4, 2, p);
    // The opposite sense to the call above: white clears, black keeps, and only alpha changes, so
    // 10, 20, 30 survive under alpha 0.
    ka::ClearAlphaWhereMaskNotBlack(mask, alpha);
    EXPECT_EQ(alpha.pixel(0, 0), p);
    EXPECT_EQ(alpha.pixel(3, 0), qRgba(10, 20, 30, 0));
}

TEST(ImageUtilitiesTest, RasterBytesDrawnOntoCanvases)
{
    // 2 x 1 pixels: opaque red, half-transparent blue.
    const QByteArray argb("\xff\xff\x00\x00\x80\x00\x00\xff", 8);
    const QImage image = ka::ImageFromArgbBytes(argb, 2, 1, false);
    ASSERT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgba(0, 0, 255, 128));
    // Too few bytes: a transparent image of the size asked for.
    const QImage shortImage = ka::ImageFromArgbBytes(argb, 3, 1, false);
    // Three pixels would need 12 bytes and there are 8. The first pixel isn't drawn either, though
    // its bytes are present.
    ASSERT_EQ(shortImage.size(), QSize(3, 1));
    EXPECT_EQ(shortImage.pixel(0, 0), 0u);

    const QImage grey = ka::ImageFromGreyAlphaBytes(QByteArray("\xff\x40\x10\x80", 4), 2, 1, false);
    EXPECT_EQ(grey.pixel(0, 0), qRgba(0x40, 0x40, 0x40, 0xff));
    EXPECT_EQ(grey.pixel(1, 0), qRgba(0x80, 0x80, 0x80, 0x10));

    // Scaled into the rectangle (4, 2, 4 x 2) of a 10 x 6 green canvas.
    const QImage placed = ka::PlaceImageOnCanvas(argb, 2, 1, false, QRectF(4, 2, 4, 2), 10, 6, 0, 0, 0xff00ff00u);
    ASSERT_EQ(placed.size(), QSize(10, 6));
    // The rectangle spans columns 4 to 7 and rows 2 to 3, so (4, 2) and (7, 3) are its opposite
    // corners, one from each source pixel.
    EXPECT_EQ(placed.pixel(0, 0), 0xff00ff00u);
    EXPECT_EQ(placed.pixel(4, 2), qRgba(255, 0, 0, 255));
    // Source-over blending: blue adds 255 * 128 / 255 = 128 to a canvas with none, and about 127
    // of the green is left.
    EXPECT_EQ(qBlue(placed.pixel(7, 3)), 255 * 128 / 255 + 0); // blue blended over green
    EXPECT_GT(qGreen(placed.pixel(7, 3)), 100);

    // Orientation 1 to 2 turns the canvas: a 10 x 6 canvas comes back 6 x 10.
    const QImage turned = ka::PlaceImageOnCanvas(QByteArray("\xff\x40\x10\x80", 4), 2, 1, false, QRectF(0, 0, 4, 2),
                                                 10, 6, 1, 2, 0xff000000u, true);
    EXPECT_EQ(turned.size(), QSize(6, 10));
    EXPECT_EQ(turned.pixel(0, 0), qRgba(0x40, 0x40, 0x40, 0xff));
    EXPECT_EQ(turned.pixel(5, 9), 0xff000000u);
}

TEST(ImageUtilitiesTest, DumpMaterialWalksSetChannels)
{
    ka::Material material;
    material.SetName(QStringLiteral("Dumped"));
    // With each channel switched off first, the dump can hold only the four that are set below.
    for (int c = 0; c < ka::Material::kChannelCount; ++c)
        material.sources[c].valid = false;
    material.SetSource(0, ka::Material::ColourSource(Filled(3, 2, qRgb(1, 2, 3)), 0));
    ka::Material::ColourSource off(Filled(3, 2, qRgb(1, 2, 3)), 0);
    off.textureenabled = false;
    material.SetSource(1, off);
    material.SetSource(2, ka::Material::ColourSource(QColor(255, 0, 0)));
    ka::Material::ColourSource value(0.25f);
    // With an invalid colour the channel is dumped as its plain number.
    value.colour = QColor();
    material.SetSource(3, value);
    const QStringList lines = ka::MaterialDumpLines(material);
    const QString tag0 = QString::fromLatin1(ka::Material::ChannelTag(0));
    // Comparing the whole list also checks the channel order and that no unset channel adds a
    // line. Red is printed as fractions with alpha, 1, 0, 0, 1.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("** Begin Material Dumped"), "\t" + tag0 + " : Texture 3 x 2",
                                  QStringLiteral("\t%1 : Texture disabled").arg(ka::Material::ChannelTag(1)),
                                  QStringLiteral("\t%1 : Colour 1, 0, 0, 1").arg(ka::Material::ChannelTag(2)),
                                  QStringLiteral("\t%1 : Value 0.25").arg(ka::Material::ChannelTag(3)),
                                  QStringLiteral("** End Material Dumped")}));
}

} // namespace
