// Image files through FreeImage (lighting/ImageFiles, built into the model library, which loads
// imported textures with it) and the colour adjustment matrix of the HDR saver.

#include "lighting/image/FloatImage.h"
#include "lighting/image/ImageColourAdjust.h"
#include "lighting/image/ImageFiles.h"

#include "support/ResourceCost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <FreeImage.h>

#include <cmath>
#include <memory>

namespace {

using ka::FloatImage;

struct FiBitmapDeleter
{
    void operator()(FIBITMAP* b) const { FreeImage_Unload(b); }
};
using FiBitmap = std::unique_ptr<FIBITMAP, FiBitmapDeleter>;

// Value of pixel (x, y) counted from the top, channel c: distinct for every place.
float ImageFilesSample(int x, int y, int c)
{
    return 0.25f * float(x) + 2.0f * float(y) + 0.125f * float(c) + 0.5f;
}

// Writes a float file with FreeImage's own saver, rows bottom-up as FreeImage keeps them.
void WriteFreeImageFloatFile(const QString& path, FREE_IMAGE_FORMAT format, int width, int height, bool alpha)
{
    FiBitmap bitmap(FreeImage_AllocateT(alpha ? FIT_RGBAF : FIT_RGBF, width, height));
    ASSERT_TRUE(bitmap);
    const int channels = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<float*>(FreeImage_GetScanLine(bitmap.get(), height - 1 - y));
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                line[x * channels + c] = ImageFilesSample(x, y, c);
    }
    ASSERT_TRUE(FreeImage_Save(format, bitmap.get(), path.toUtf8().constData(), 0));
}

QByteArray ImageFilesReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The smallest profile the PNG, JPEG and TIFF writers accept: a 128-byte header and no tags.
QByteArray ImageFilesIccProfile()
{
    QByteArray p(132, '\0');
    auto be32 = [&p](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            p[at + i] = char(v >> (24 - 8 * i));
    };
    be32(0, 132);
    be32(8, 0x02100000);
    p.replace(12, 4, "mntr");
    p.replace(16, 4, "RGB ");
    p.replace(20, 4, "XYZ ");
    p.replace(36, 4, "acsp");
    be32(68, 0x0000F6D6);
    be32(72, 0x00010000);
    be32(76, 0x0000D32D);
    p.replace(80, 4, "zuno");
    return p;
}

void ExpectSamples(const FloatImage& image, int width, int height, int channels, float tolerance)
{
    ASSERT_FALSE(image.IsNull());
    EXPECT_EQ(image.Size(), QSize(width, height));
    EXPECT_EQ(image.ChannelCount(), channels);
    EXPECT_EQ(image.Tag(), FloatImage::Tags::Colour);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const float want = ImageFilesSample(x, y, c);
                ASSERT_NEAR(image.ConstPixel(x, y)[c], want, tolerance * want) << x << "," << y << "," << c;
            }
}

TEST(ImageFilesTest, FloatFilesWrittenByFreeImageLoadUpright)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* name;
        FREE_IMAGE_FORMAT format;
        bool alpha;
        int channels;
        float tolerance; // relative: EXR keeps half floats by default, HDR shared exponents
    };
    const Case cases[] = {
        {"rgba.exr", FIF_EXR, true, 4, 1e-3f},
        {"rgb.exr", FIF_EXR, false, 3, 1e-3f},
        {"rgb.hdr", FIF_HDR, false, 3, 2e-2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        WriteFreeImageFloatFile(path, c.format, 5, 3, c.alpha);
        FloatImage image;
        EXPECT_EQ(ka::LoadImageFile(path, image), 0);
        ExpectSamples(image, 5, 3, c.channels, c.tolerance);

        // The same bytes from memory.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        FloatImage fromMemory;
        EXPECT_EQ(ka::LoadFloatImageFromMemory(file.readAll(), c.format == FIF_HDR, fromMemory), 0);
        ExpectSamples(fromMemory, 5, 3, c.channels, c.tolerance);

        // Into a Qt image: tone-mapped, opaque, same size.
        QImage qt;
        EXPECT_EQ(ka::LoadImageFile(path, qt), 0);
        EXPECT_EQ(qt.format(), QImage::Format_RGB32);
        EXPECT_EQ(qt.size(), QSize(5, 3));
        // Brighter places stay brighter after tone mapping (bottom-right is the largest value).
        EXPECT_GT(qGreen(qt.pixel(4, 2)), qGreen(qt.pixel(0, 0)));
    }
}

TEST(ImageFilesTest, FloatSaversShiftAndMapChannels)
{
    QTemporaryDir dir;
    FloatImage field(3, 2, 1, FloatImage::Tags::Height);
    const float heights[6] = {-2, -1, 0, 1, 2, 3};
    std::copy(heights, heights + 6, field.Bits());
    FloatImage vectors(2, 1, 2, FloatImage::Tags::Vector);
    std::fill(vectors.Bits(), vectors.Bits() + 4, 0.0f);
    FloatImage plain(2, 1, 2, FloatImage::Tags::Colour);
    const float uv[4] = {0.25f, 0.75f, 0.5f, 1.0f};
    std::copy(uv, uv + 4, plain.Bits());

    const QString heightPath = dir.filePath("height.exr");
    ASSERT_EQ(ka::SaveFloatImageFile(heightPath, field, ka::FloatImageFileKind::FromSuffix), 0);
    FloatImage back;
    ASSERT_EQ(ka::LoadImageFile(heightPath, back), 0);
    ASSERT_EQ(back.ChannelCount(), 3);
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(back.ConstBits()[i * 3 + c], heights[i] + 2.0f);

    QByteArray bytes;
    ASSERT_EQ(ka::SaveFloatImageToMemory(vectors, ka::FloatImageFileKind::Exr, bytes), 0);
    ASSERT_EQ(ka::LoadFloatImageFromMemory(bytes, false, back), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(back.ConstPixel(i, 0)[0], 0.5f);
        EXPECT_FLOAT_EQ(back.ConstPixel(i, 0)[1], 0.5f);
        EXPECT_FLOAT_EQ(back.ConstPixel(i, 0)[2], 0.0f);
    }
    ASSERT_EQ(ka::SaveFloatImageToMemory(plain, ka::FloatImageFileKind::Hdr, bytes), 0);
    EXPECT_TRUE(bytes.startsWith("#?RADIANCE"));
    ASSERT_EQ(ka::LoadFloatImageFromMemory(bytes, true, back), 0);
    EXPECT_NEAR(back.ConstPixel(1, 0)[0], 0.5f, 0.01f);
    EXPECT_NEAR(back.ConstPixel(1, 0)[1], 1.0f, 0.01f);
    EXPECT_NEAR(back.ConstPixel(0, 0)[1], 0.75f, 0.01f);

    // Failures: null image, unknown kinds and suffixes write nothing.
    EXPECT_EQ(ka::SaveFloatImageFile(dir.filePath("a.exr"), FloatImage(), 0), ka::ImageFileResult::NoImage);
    EXPECT_EQ(ka::SaveFloatImageToMemory(FloatImage(), 0, bytes), ka::ImageFileResult::NoImage);
    EXPECT_EQ(ka::SaveFloatImageToMemory(field, 2, bytes), ka::ImageFileResult::UnknownKind);
    EXPECT_EQ(ka::SaveFloatImageFile(dir.filePath("a.tiff"), field, 2), ka::ImageFileResult::UnknownKind);
    EXPECT_EQ(ka::SaveFloatImageFile(dir.filePath("b.exr"), field, 9), ka::ImageFileResult::UnknownKind);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("a.tiff")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("b.exr")));
}

TEST(ImageFilesTest, SaveImageFileKindsAlphaAndProfile)
{
    QTemporaryDir dir;
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(qRgba(200, 100, 50, 128));
    image.setPixel(0, 0, qRgba(10, 20, 30, 255));
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    const QByteArray profile = ImageFilesIccProfile();

    struct Case
    {
        const char* name;
        int kind;
        int result;
        QByteArray magic;
    };
    const Case cases[] = {
        {"upper.JPG", 5, 0, QByteArray("\xFF\xD8\xFF", 3)},
        {"alpha.png", 5, 0, QByteArray("\x89PNG", 4)},
        {"picture.tif", 2, 0, QByteArray("II*", 3)},
        {"picture.tga", 5, 0, QByteArray()},
        {"long.jpeg", 5, ka::ImageFileResult::UnknownKind, QByteArray()},
        {"long.tiff", 5, ka::ImageFileResult::UnknownKind, QByteArray()},
        {"kind.png", 7, ka::ImageFileResult::UnknownKind, QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        EXPECT_EQ(ka::SaveImageFile(path, image, profile, c.kind), c.result);
        EXPECT_EQ(QFileInfo::exists(path), c.result == 0);
        if (c.result != 0)
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith(c.magic));
        // The profile goes into every kind but Targa (PNG keeps it compressed in its chunk).
        const bool png = QString(c.name).endsWith(".png");
        EXPECT_EQ(png ? bytes.contains("iCCP") : bytes.contains(profile), !QString(c.name).endsWith(".tga"));
    }

    // Independent decoders: Qt reads the PNG with its alpha and the JPEG as opaque colour.
    QImage png(dir.filePath("alpha.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_TRUE(png.hasAlphaChannel());
    EXPECT_EQ(png.pixel(0, 0), qRgba(10, 20, 30, 255));
    EXPECT_EQ(png.convertToFormat(QImage::Format_ARGB32).pixel(2, 2), qRgba(200, 100, 50, 128));
    EXPECT_EQ(png.dotsPerMeterX(), 11811);
    QImage jpeg(dir.filePath("upper.JPG"), "JPEG");
    ASSERT_FALSE(jpeg.isNull());
    EXPECT_FALSE(jpeg.hasAlphaChannel());
    // ImageMagick reads the TIFF with its alpha.
    QProcess identify;
    identify.start("identify", {"-format", "%w %h %A %[pixel:p{0,0}] %[pixel:p{3,2}]", dir.filePath("picture.tif")});
    ASSERT_TRUE(identify.waitForFinished(300000));
    const QByteArray seen = identify.readAllStandardOutput();
    EXPECT_TRUE(seen.startsWith("4 3 True srgba(10,20,30,1) srgba(200,100,50,0.50")) << seen.constData();
    // The Targa header read by python: uncompressed 32-bit, top row (by the origin bit) first pixel.
    QProcess python;
    python.start("python3", {"-c", "import struct,sys\n"
                                   "d=open(sys.argv[1],'rb').read()\n"
                                   "w,h,bpp,desc=struct.unpack('<HHBB',d[12:18])\n"
                                   "row=0 if desc&0x20 else h-1\n"
                                   "o=18+d[0]+row*w*4\n"
                                   "print(d[2],w,h,bpp,desc&15,tuple(d[o:o+4]))",
                             dir.filePath("picture.tga")});
    ASSERT_TRUE(python.waitForFinished(300000));
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), QByteArray("2 4 3 32 8 (30, 20, 10, 255)"));

    // Our loader gives the stored pixels back upright.
    QImage back;
    ASSERT_EQ(ka::LoadImageFile(dir.filePath("alpha.png"), back), 0);
    EXPECT_EQ(back.format(), QImage::Format_ARGB32);
    EXPECT_EQ(back.pixel(0, 0), qRgba(10, 20, 30, 255));
    EXPECT_EQ(back.pixel(3, 2), qRgba(200, 100, 50, 128));
    ASSERT_EQ(ka::LoadImageFile(dir.filePath("upper.JPG"), back), 0);
    EXPECT_EQ(back.format(), QImage::Format_RGB32);

    // Grey and other formats.
    QImage grey(3, 2, QImage::Format_Grayscale8);
    grey.fill(77);
    ASSERT_EQ(ka::SaveImageFile(dir.filePath("grey.png"), grey, QByteArray(), 1), 0);
    EXPECT_EQ(qGray(QImage(dir.filePath("grey.png")).pixel(1, 1)), 77);
    QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(ka::SaveImageFile(dir.filePath("pre.png"), premultiplied, QByteArray(), 1), 0);
    EXPECT_EQ(QImage(dir.filePath("pre.png")).convertToFormat(QImage::Format_ARGB32).pixel(0, 0),
              qRgba(10, 20, 30, 255));

    EXPECT_EQ(ka::SaveImageFile(dir.filePath("null.png"), QImage(), QByteArray(), 1), ka::ImageFileResult::NoImage);
}

TEST(ImageFilesTest, WriteFailureIsReportedAndKeepsTheTarget)
{
    QTemporaryDir dir;
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    EXPECT_EQ(ka::SaveImageFile(dir.filePath("missing/folder/a.png"), image, QByteArray(), 1),
              ka::ImageFileResult::WriteFailed);
    FloatImage f(2, 2, 3, 0);
    f.Fill(1.0f);
    EXPECT_EQ(ka::SaveFloatImageFile(dir.filePath("missing/a.exr"), f, 0), ka::ImageFileResult::WriteFailed);

    // A target that is a folder is refused and stays a folder.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder.png")));
    EXPECT_EQ(ka::SaveImageFile(dir.filePath("folder.png"), image, QByteArray(), 1), ka::ImageFileResult::WriteFailed);
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.png")).isDir());
    // A profile the PNG writer rejects fails the save and leaves the earlier file in place.
    const QString target = dir.filePath("keep.png");
    ASSERT_EQ(ka::SaveImageFile(target, image, QByteArray(), 1), 0);
    const QByteArray before = ImageFilesReadAll(target);
    QImage other(2, 2, QImage::Format_RGB32);
    other.fill(Qt::blue);
    EXPECT_EQ(ka::SaveImageFile(target, other, QByteArray(600, 'p'), 1), ka::ImageFileResult::WriteFailed);
    EXPECT_EQ(ImageFilesReadAll(target), before);
}

TEST(ImageFilesTest, LoadingPalettesMissingCorruptAndResourceFiles)
{
    QTemporaryDir dir;
    QImage palette(3, 2, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 0)});
    palette.fill(0);
    palette.setPixel(1, 1, 1);
    ASSERT_TRUE(palette.save(dir.filePath("clear.png")));
    palette.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    ASSERT_TRUE(palette.save(dir.filePath("solid.png")));

    QImage image;
    ASSERT_EQ(ka::LoadImageFile(dir.filePath("clear.png"), image), 0);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
    EXPECT_EQ(image.pixel(0, 0), qRgba(255, 0, 0, 255));
    ASSERT_EQ(ka::LoadImageFile(dir.filePath("solid.png"), image), 0);
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 255));

    // An 8-bit file gives no float image.
    FloatImage f;
    EXPECT_EQ(ka::LoadImageFile(dir.filePath("solid.png"), f), 0);
    EXPECT_TRUE(f.IsNull());

    // Missing: 2, output untouched; corrupt: 0, output untouched.
    QImage kept(1, 1, QImage::Format_RGB32);
    kept.fill(Qt::green);
    EXPECT_EQ(ka::LoadImageFile(dir.filePath("none.png"), kept), ka::ImageFileResult::NoImage);
    EXPECT_EQ(ka::LoadImageFile(dir.filePath("none.exr"), f), ka::ImageFileResult::NoImage);
    QFile corrupt(dir.filePath("corrupt.png"));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR garbage", 24));
    corrupt.close();
    EXPECT_EQ(ka::LoadImageFile(corrupt.fileName(), kept), 0);
    EXPECT_EQ(kept.size(), QSize(1, 1));
    EXPECT_EQ(kept.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(ka::LoadFloatImageFromMemory(QByteArray("not an exr"), false, f), 0);
    EXPECT_EQ(ka::LoadFloatImageFromMemory(QByteArray(), true, f), 0);
    EXPECT_TRUE(f.IsNull());

    // Compiled-in resources load like files.
    QImage logo;
    ASSERT_EQ(ka::LoadImageFile(":/oem/logo.png", logo), 0);
    EXPECT_FALSE(logo.isNull());
    EXPECT_EQ(logo.size(), QImage(":/oem/logo.png").size());
}

// An OpenEXR header whose attribute claims far more bytes than the file holds: refused before
// OpenEXR allocates the claimed size, from a file and from memory; the undamaged file still loads.
TEST(ImageFilesTest, ExrAttributesLargerThanTheFileAreRefusedAtOnce)
{
    QTemporaryDir dir;
    FloatImage picture(8, 4, 3, FloatImage::Tags::Colour);
    const QString good = dir.filePath(QStringLiteral("good.exr"));
    ASSERT_EQ(ka::SaveFloatImageFile(good, picture, ka::FloatImageFileKind::Exr), 0);
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GT(bytes.size(), 8);
    // An attribute of a kind OpenEXR keeps as opaque bytes, first in the header: 2 GB, claimed.
    QByteArray claim("zunoNote\0opaqueKind\0", 20);
    const char size[4] = {'\x00', '\xff', '\xff', '\x7f'};
    claim.append(size, 4);
    const QByteArray damaged = bytes.left(8) + claim + bytes.mid(8);
    // A channel list that does not end inside its attribute (OpenEXR reads on to the file's end).
    QByteArray unended = bytes;
    const int list = unended.indexOf(QByteArray("chlist\0", 7));
    ASSERT_GT(list, 0);
    const int listSize = qFromLittleEndian<qint32>(unended.constData() + list + 7);
    ASSERT_GT(listSize, 1);
    unended[list + 7 + 4 + listSize - 1] = 'Z'; // its terminating empty name
    const QString bad = dir.filePath(QStringLiteral("bad.exr"));
    QFile out(bad);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(damaged);
    out.close();

    const qint64 start = ka::testing::ProcessorMs();
    FloatImage fromFile, fromMemory;
    EXPECT_EQ(ka::LoadImageFile(bad, fromFile), ka::ImageFileResult::Done);
    EXPECT_EQ(ka::LoadFloatImageFromMemory(damaged, false, fromMemory), ka::ImageFileResult::Done);
    EXPECT_EQ(ka::LoadFloatImageFromMemory(unended, false, fromMemory), ka::ImageFileResult::Done);
    EXPECT_TRUE(fromFile.IsNull());
    EXPECT_TRUE(fromMemory.IsNull());
    EXPECT_LT(ka::testing::ProcessorMs() - start, 2000);

    FloatImage back;
    EXPECT_EQ(ka::LoadImageFile(good, back), ka::ImageFileResult::Done);
    EXPECT_EQ(back.Width(), 8);
    EXPECT_EQ(ka::LoadFloatImageFromMemory(bytes, false, back), ka::ImageFileResult::Done);
    EXPECT_EQ(back.Height(), 4);
}

TEST(ImageFilesTest, HdrSaverLiftsColours)
{
    QTemporaryDir dir;
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 255, 255));
    image.setPixel(1, 0, qRgb(255, 128, 128));
    const QString path = dir.filePath("lift.hdr");
    ASSERT_EQ(ka::SaveHDRImageFile(path, image, ka::FloatImageFileKind::FromSuffix), 0);
    FloatImage back;
    ASSERT_EQ(ka::LoadImageFile(path, back), 0);
    ASSERT_EQ(back.Size(), QSize(2, 1));
    // Brightness -0.24, then contrast 1.52 about mid grey: 1.52 v - 0.6248.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(back.ConstPixel(0, 0)[c], 0.8952f, 0.01f);
    EXPECT_NEAR(back.ConstPixel(1, 0)[1], 1.52f * 128.0f / 255.0f - 0.6248f, 0.01f);
    EXPECT_EQ(ka::SaveHDRImageFile(dir.filePath("x.png"), image, 2), ka::ImageFileResult::UnknownKind);
    EXPECT_EQ(ka::SaveHDRImageFile(path, QImage(), 0), ka::ImageFileResult::NoImage);
    // A format other than 32 bits is converted, never read as 32-bit pixels.
    ASSERT_EQ(ka::SaveHDRImageFile(dir.filePath("grey.exr"), QImage(3, 3, QImage::Format_Grayscale8), 0), 0);
}

TEST(ImageColourAdjustTest, MatricesAndPixels)
{
    ka::ImageColourAdjust a;
    a.brightness(0.25f);
    a.contrast(2.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(a.at(i, i), 2.0f);
        EXPECT_NEAR(a.at(i, 4), 0.0f, 1e-6f);
    }
    EXPECT_FLOAT_EQ(a.at(3, 3), 1.0f);

    ka::ImageColourAdjust s;
    s.saturation(0.5f);
    EXPECT_NEAR(s.at(0, 0), 0.6543f, 1e-4f);
    EXPECT_NEAR(s.at(0, 1), 0.3047f, 1e-4f);
    EXPECT_NEAR(s.at(0, 2), 0.041f, 1e-4f);

    // Hue keeps luminance; grey stays near grey.
    ka::ImageColourAdjust h;
    h.hue(90.0f);
    const float lum[3] = {0.3086f, 0.6094f, 0.082f};
    for (float v : {0.2f, 0.5f, 0.9f}) {
        float grey[3] = {v, v, v};
        h.applyFloatRGB(grey, 1, 3);
        EXPECT_NEAR(lum[0] * grey[0] + lum[1] * grey[1] + lum[2] * grey[2], v, 1e-4f);
        if (v == 0.5f) {
            for (float c : grey)
                EXPECT_NEAR(c, 0.5f, 0.005f);
        }
    }
    ka::ImageColourAdjust unchanged;
    unchanged.hue(0.0f);
    unchanged.hue(-10.0f);
    unchanged.hue(std::nanf(""));
    EXPECT_EQ(unchanged.at(0, 0), 1.0f);
    EXPECT_EQ(unchanged.at(0, 1), 0.0f);
    ka::ImageColourAdjust full;
    full.hue(360.0f);
    float colour[3] = {0.8f, 0.3f, 0.1f};
    full.applyFloatRGB(colour, 1, 3);
    EXPECT_NEAR(colour[0], 0.8f, 1e-4f);
    EXPECT_NEAR(colour[2], 0.1f, 1e-4f);

    // 8-bit pixels: brightness 1 saturates, -1 clears, the fourth byte stays.
    unsigned char pixels[8] = {10, 20, 30, 40, 200, 100, 0, 77};
    ka::ImageColourAdjust up;
    up.brightness(1.0f);
    up.applyBGR8(pixels, 2, 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(pixels), 8), QByteArray("\xFF\xFF\xFF\x28\xFF\xFF\xFF\x4D", 8));
    ka::ImageColourAdjust down;
    down.brightness(-1.0f);
    down.applyRGB8(pixels, 2, 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(pixels), 8), QByteArray("\0\0\0\x28\0\0\0\x4D", 8));
    float lifted[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    up.applyFloatRGB(lifted, 1, 4);
    EXPECT_FLOAT_EQ(lifted[0], 1.5f);
    EXPECT_FLOAT_EQ(lifted[3], 0.5f);

    // RGB order reads byte 0 as red.
    unsigned char rgb[3] = {255, 0, 0};
    ka::ImageColourAdjust grey;
    grey.saturation(0.0f);
    grey.applyRGB8(rgb, 1, 3);
    EXPECT_EQ(rgb[0], rgb[1]);
    EXPECT_EQ(rgb[0], int(0.3086f * 255.0f));
}

} // namespace
