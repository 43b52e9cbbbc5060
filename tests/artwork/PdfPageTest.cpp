#include "artwork/PdfDocument.h"
#include "artwork/PdfException.h"
#include "artwork/PdfPage.h"
#include "artwork/PdfTestWriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <lcms2.h>

#include <cstring>

#include <gtest/gtest.h>

namespace ka::testing {
namespace {

// Blue, green, red, alpha of a colour raster.
struct Bgra
{
    int b, g, r, a;
};

Bgra PixelOf(const RasterBuffer& raster, int x, int y)
{
    const uchar* p = raster.ConstData() + (qint64(y) * raster.Width() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The separation "Gold" with a CMYK alternate, as resource /Gold, and an overprinting state /OP.
const QByteArray kGoldResources =
    "<< /ColorSpace << /Gold [/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
    "/C1 [0 0.2 0.8 0.1] /N 1 >>] >> /ExtGState << /OP << /Type /ExtGState /OP true /op true /OPM 1 >> >> >>";

TEST(PdfPageBoxes, BoxesDefaultAndContentBoundsFollowFormsAndInlineImages)
{
    PdfTestWriter writer;
    const int form = writer.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "0 0 1 rg 20 30 40 50 re f");
    PdfTestPage formPage;
    formPage.resources = "<< /XObject << /F " + QByteArray::number(form) + " 0 R >> >>";
    formPage.content = "/F Do";
    formPage.extra = "/CropBox [10 10 150 150] /ArtBox [20 20 40 40]";
    PdfTestPage inlinePage;
    inlinePage.content = "q 30 0 0 20 100 120 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI Q";
    PdfTestPage emptyPage;
    const QByteArray pdf = PdfWithPages(writer, {formPage, inlinePage, emptyPage});
    ASSERT_TRUE(QpdfAccepts(pdf));
    const auto doc = PdfDocument::OpenFromMemory(pdf.constData(), pdf.size());

    const auto page1 = PdfPage::Get(doc, 1);
    const struct
    {
        int type;
        PdfPage::Box box;
    } boxes[] = {
        {PdfPage::MediaBox, {0, 0, 200, 200}}, {PdfPage::CropBox, {10, 10, 140, 140}},
        {PdfPage::BleedBox, {10, 10, 140, 140}}, {PdfPage::TrimBox, {10, 10, 140, 140}},
        {PdfPage::ArtBox, {20, 20, 20, 20}},
    };
    for (const auto& b : boxes) {
        const PdfPage::Box got = page1->GetBox(b.type);
        EXPECT_EQ(got.ToRect(), b.box.ToRect()) << b.type;
    }
    EXPECT_EQ(page1->GetContentBounds().ToRect(), QRectF(20, 30, 40, 50));
    EXPECT_EQ(PdfPage::Get(doc, 2)->GetContentBounds().ToRect(), QRectF(100, 120, 30, 20));

    const PdfPage::Box none = PdfPage::Get(doc, 3)->GetContentBounds();
    EXPECT_EQ(none.ToRect(), QRectF(100000, 100000, -200000, -200000));
    const PdfPage::Box common = none.Intersected(page1->GetMediaBox());
    EXPECT_TRUE(common.IsEmpty()) << "no content meets no box";
    EXPECT_EQ(page1->GetContentBounds().Intersected(page1->GetMediaBox()).ToRect(), QRectF(20, 30, 40, 50));
}

TEST(PdfPageRaster, PixelSizesFollowAreaAndResolution)
{
    const auto page = CheckedFirstPage(OnePagePdf("1 0 0 rg 0 0 200 200 re f"));
    const struct
    {
        QRectF area;
        int dpi;
        int width;
        int height;
    } cases[] = {
        {QRectF(0, 0, 100, 50), 72, 100, 50},
        {QRectF(0, 0, 10.5, 10.5), 150, 21, 21},
        {QRectF(20, 20, 1, 3), 300, 4, 12},
    };
    for (const auto& c : cases) {
        const RasterBuffer raster = page->Rasterise(c.area, false, false, false, c.dpi);
        EXPECT_EQ(raster.Width(), c.width) << c.dpi;
        EXPECT_EQ(raster.Height(), c.height) << c.dpi;
        EXPECT_EQ(raster.Channels(), 4);
        const RasterBuffer mask = page->RenderSeparation("Black", c.area, false, false, c.dpi);
        EXPECT_EQ(mask.Width(), c.width);
        EXPECT_EQ(mask.Channels(), 2);
        QImage image;
        page->RenderToImage(QRectF(c.area.x(), c.area.bottom(), c.area.width(), c.area.height()), c.dpi, image, false, false);
        EXPECT_EQ(image.size(), QSize(c.width, c.height));
        EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    }
    EXPECT_THROW(page->Rasterise(QRectF(), false, false, false, 0), PdfException);
    EXPECT_THROW(page->Rasterise(QRectF(0, 0, 1e9, 1e9), false, false, false, 300), PdfException);
}

TEST(PdfPageRaster, EmptyAreaRendersTheCropBoxAndAnAreaBecomesIt)
{
    PdfTestWriter writer;
    PdfTestPage page;
    page.content = "1 0 0 rg 0 0 200 200 re f";
    page.extra = "/CropBox [10 10 110 60]";
    const auto p = CheckedFirstPage(PdfWithPages(writer, {page}));
    const RasterBuffer whole = p->Rasterise(QRectF(0, 0, 0, 40), false, false, false, 72);
    EXPECT_EQ(whole.Width(), 100);
    EXPECT_EQ(whole.Height(), 50);
    EXPECT_EQ(p->GetBox(PdfPage::CropBox).ToRect(), QRectF(10, 10, 100, 50));
    p->Rasterise(QRectF(5, 6, 70, 80), false, false, false, 72);
    EXPECT_EQ(p->GetBox(PdfPage::CropBox).ToRect(), QRectF(5, 6, 70, 80));
    QImage image;
    p->RenderToImage(QRectF(0, 100, 50, 100), 72, image, false, false);
    EXPECT_EQ(p->GetBox(PdfPage::CropBox).ToRect(), QRectF(0, 0, 50, 100));
}

TEST(PdfPageRaster, ImageAreaNamesTheUpperEdgeAndMirrorSwapsColumns)
{
    // Red below y = 100, blue above; three one-point columns red, green, blue at the bottom.
    const auto page = CheckedFirstPage(OnePagePdf("1 0 0 rg 0 0 200 100 re f 0 0 1 rg 0 100 200 100 re f\n"
                                           "1 0 0 rg 0 0 1 1 re f 0 1 0 rg 1 0 1 1 re f 0 0 1 rg 2 0 1 1 re f"));
    QImage image;
    page->RenderToImage(QRectF(0, 100, 50, 100), 72, image, false, false);
    ASSERT_EQ(image.size(), QSize(50, 100));
    EXPECT_EQ(image.pixel(25, 10), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(25, 90), qRgb(255, 0, 0));
    const RasterBuffer raster = page->Rasterise(QRectF(0, 100, 50, 100), false, false, false, 72);
    EXPECT_EQ(PixelOf(raster, 25, 10).b, 255);
    EXPECT_EQ(PixelOf(raster, 25, 90).b, 255);
    EXPECT_EQ(PixelOf(raster, 25, 90).r, 0);

    const RasterBuffer row = page->Rasterise(QRectF(0, 0, 3, 1), false, false, false, 72);
    const RasterBuffer mirrored = page->Rasterise(QRectF(0, 0, 3, 1), false, true, false, 72);
    ASSERT_EQ(row.Width(), 3);
    EXPECT_EQ(PixelOf(row, 0, 0).r, 255);
    EXPECT_EQ(PixelOf(row, 2, 0).b, 255);
    EXPECT_EQ(PixelOf(mirrored, 0, 0).b, 255);
    EXPECT_EQ(PixelOf(mirrored, 1, 0).g, 255);
    EXPECT_EQ(PixelOf(mirrored, 2, 0).r, 255);
    QImage mirroredImage;
    page->RenderToImage(QRectF(0, 1, 3, 1), 72, mirroredImage, false, true);
    EXPECT_EQ(mirroredImage.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(mirroredImage.pixel(2, 0), qRgb(255, 0, 0));
}

TEST(PdfPageRaster, WhiteOnTransparentIsOpaqueUntilTheNoInkPass)
{
    const auto page = CheckedFirstPage(OnePagePdf("1 1 1 rg 50 50 100 100 re f 0.5 0.5 0.5 rg 60 60 10 10 re f"));
    const RasterBuffer plain = page->Rasterise(QRectF(), false, false, false, 72);
    const RasterBuffer noInk = page->Rasterise(QRectF(), false, false, true, 72);
    const Bgra white = PixelOf(plain, 100, 100);
    EXPECT_EQ(white.r, 255);
    EXPECT_EQ(white.g, 255);
    EXPECT_EQ(white.a, 255);
    const Bgra outside = PixelOf(plain, 10, 10);
    EXPECT_EQ(outside.a, 0);
    EXPECT_EQ(outside.r, 255) << "undrawn pixels are transparent white";
    EXPECT_EQ(PixelOf(noInk, 100, 100).a, 0) << "white prints no ink";
    EXPECT_EQ(PixelOf(noInk, 100, 100).r, 255);
    EXPECT_EQ(PixelOf(noInk, 65, 200 - 65).a, 255) << "grey prints ink";
    EXPECT_EQ(PixelOf(noInk, 10, 10).a, 0);
}

TEST(PdfPageRaster, RgbPageMatchesMutoolAt150Dpi)
{
    const QByteArray pdf = OnePagePdf(
        "0.9 0.8 0.3 rg 0 0 144 144 re f\n"
        "0.1 0.4 0.8 rg 20 20 m 120 30 l 60 130 l h f\n"
        "0.7 0.1 0.2 RG 3 w 10 100 m 40 140 100 60 130 120 c S\n"
        "0 0.5 0 rg 72 72 m 90 72 l 90 90 l f",
        "<< >>", "[0 0 144 144]");
    QTemporaryDir dir;
    const QString pdfPath = dir.filePath("rgb.pdf");
    const QString pngPath = dir.filePath("rgb.png");
    QFile file(pdfPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();
    QProcess mutool;
    mutool.setProcessChannelMode(QProcess::MergedChannels);
    mutool.start("mutool", {"draw", "-q", "-r", "150", "-o", pngPath, pdfPath, "1"});
    ASSERT_TRUE(mutool.waitForFinished(30000));
    ASSERT_EQ(mutool.exitCode(), 0) << mutool.readAll().toStdString();
    const QImage reference = QImage(pngPath).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(reference.size(), QSize(300, 300));

    const RasterBuffer raster = CheckedFirstPage(pdf)->Rasterise(QRectF(), false, false, false, 150);
    ASSERT_EQ(raster.Width(), 300);
    ASSERT_EQ(raster.Height(), 300);
    int worst = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 300; ++x) {
            const Bgra p = PixelOf(raster, x, y);
            ASSERT_EQ(p.a, 255);
            const QRgb q = reference.pixel(x, y);
            worst = qMax(worst, qMax(qAbs(p.r - qRed(q)), qMax(qAbs(p.g - qGreen(q)), qAbs(p.b - qBlue(q)))));
        }
    }
    EXPECT_LE(worst, 2);
}

TEST(PdfPageRaster, CmykPatchesGoThroughTheProfile)
{
    cmsHPROFILE cmyk = cmsOpenProfileFromFile("/usr/share/color/icc/ghostscript/default_cmyk.icc", "r");
    ASSERT_NE(cmyk, nullptr) << "libgs-common ships the CMYK profile";
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(cmyk, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(transform, nullptr);

    PdfTestWriter writer;
    const uchar pixel[4] = {51, 204, 26, 13};
    const int image = writer.AddStream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceCMYK "
                                       "/BitsPerComponent 8",
                                       QByteArray(reinterpret_cast<const char*>(pixel), 4));
    PdfTestPage page;
    page.resources = kGoldResources.left(kGoldResources.size() - 2) + "/XObject << /Im " + QByteArray::number(image) + " 0 R >> >>";
    page.content = "0.2 0.5 0.1 0.05 k 0 0 100 100 re f\n"
                   "q 100 0 0 100 100 0 cm /Im Do Q\n"
                   "/Gold cs 0.6 scn 0 100 100 100 re f";
    const auto p = CheckedFirstPage(PdfWithPages(writer, {page}));
    const RasterBuffer raster = p->Rasterise(QRectF(), false, false, false, 72);
    const struct
    {
        const char* what;
        int x, y;
        uchar ink[4];
    } cases[] = {
        {"vector fill", 50, 150, {51, 128, 26, 13}},
        {"image", 150, 150, {51, 204, 26, 13}},
        {"spot alternate", 50, 50, {0, 31, 122, 15}},
    };
    for (const auto& c : cases) {
        uchar rgb[3];
        cmsDoTransform(transform, c.ink, rgb, 1);
        const Bgra got = PixelOf(raster, c.x, c.y);
        EXPECT_NEAR(got.r, rgb[0], 2) << c.what;
        EXPECT_NEAR(got.g, rgb[1], 2) << c.what;
        EXPECT_NEAR(got.b, rgb[2], 2) << c.what;
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(cmyk);
}

TEST(PdfPageRaster, OverprintingSpotLeavesTheCyanBeneath)
{
    const auto page = CheckedFirstPage(OnePagePdf("1 0 0 0 k 0 0 200 200 re f\n/OP gs /Gold cs 1 scn 50 50 100 100 re f",
                                           kGoldResources));
    const RasterBuffer knockout = page->Rasterise(QRectF(), false, false, false, 72);
    const RasterBuffer overprint = page->Rasterise(QRectF(), true, false, false, 72);
    const Bgra gold = PixelOf(knockout, 100, 100);
    const Bgra mixed = PixelOf(overprint, 100, 100);
    EXPECT_GT(gold.r, 150) << "knocked out: gold alone";
    EXPECT_LT(mixed.r, 100) << "overprinted: cyan still under the gold";
    EXPECT_LT(qAbs(PixelOf(overprint, 10, 10).r - PixelOf(knockout, 10, 10).r), 3) << "cyan alone is the same";
}

TEST(PdfPageSeparation, SpotCoverageIsExactAndMasksStayInRegister)
{
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());

    // An L of gold at tint 0.4: not symmetric, so a mirrored mask differs from the plain one.
    const auto page = CheckedFirstPage(OnePagePdf("/Gold cs 0.4 scn 20 20 100 20 re f 20 20 20 100 re f", kGoldResources));
    const QRectF area(0, 0, 200, 200);
    const RasterBuffer gold = page->RenderSeparation("Gold", area, false, false, 72);
    ASSERT_EQ(gold.Width(), 200);
    const uchar* inside = gold.ConstData() + (qint64(200 - 30) * 200 + 60) * 2;
    EXPECT_EQ(inside[0], 102);
    EXPECT_EQ(inside[1], 102);
    const uchar* outside = gold.ConstData() + (qint64(10) * 200 + 150) * 2;
    EXPECT_EQ(outside[0], 0);
    EXPECT_EQ(outside[1], 0);

    const RasterBuffer unused = page->RenderSeparation("Silver", area, false, false, 72);
    ASSERT_EQ(unused.Size(), qint64(200) * 200 * 2);
    bool allUnused = true;
    for (qint64 i = 0; i < unused.Size(); i += 2)
        allUnused = allUnused && unused.ConstData()[i] == 0 && unused.ConstData()[i + 1] == 255;
    EXPECT_TRUE(allUnused);

    RasterBuffer expected = gold;
    expected.MirrorHorizontally();
    const RasterBuffer mirrored = page->RenderSeparation("Gold", area, false, true, 72);
    EXPECT_NE(std::memcmp(mirrored.ConstData(), gold.ConstData(), size_t(gold.Size())), 0);
    EXPECT_EQ(std::memcmp(mirrored.ConstData(), expected.ConstData(), size_t(gold.Size())), 0);
    const RasterBuffer colour = page->Rasterise(area, false, true, false, 72);
    for (int x : {25, 60, 170, 190}) {
        const bool inked = mirrored.ConstData()[(qint64(200 - 30) * 200 + x) * 2] != 0;
        EXPECT_EQ(inked, PixelOf(colour, x, 200 - 30).a == 255) << x;
    }

    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty());
    qputenv("TMPDIR", oldTemp);
}

TEST(PdfPageRaster, LargeRastersUseMappedFilesAlike)
{
    const qint64 old = RasterBuffer::SetMappedThreshold(1024);
    const auto page = CheckedFirstPage(OnePagePdf("/Gold cs 1 scn 0 0 30 40 re f 0 0 1 rg 30 0 20 40 re f", kGoldResources));
    const RasterBuffer colour = page->Rasterise(QRectF(0, 0, 50, 40), false, true, true, 72);
    const RasterBuffer mask = page->RenderSeparation("Gold", QRectF(0, 0, 50, 40), false, true, 72);
    RasterBuffer::SetMappedThreshold(old);
    EXPECT_TRUE(colour.IsMapped());
    EXPECT_TRUE(mask.IsMapped());
    EXPECT_EQ(PixelOf(colour, 5, 5).b, 255) << "mirrored: blue now on the left";
    EXPECT_EQ(PixelOf(colour, 5, 5).a, 255);
    EXPECT_EQ(mask.ConstData()[(5 * 50 + 45) * 2], 255);
    EXPECT_EQ(mask.ConstData()[(5 * 50 + 5) * 2], 0);
}

} // namespace
} // namespace ka::testing
