// Small hostile picture files of every format the program opens, through ka::LoadImageFile as
// textures, backgrounds and maps open them: colour maps and runs past their ends, pictures larger
// than their bytes could code, offset tables of hundreds of millions of tiles. Each is refused
// with a null image within the bounds every reader keeps.

#include "lighting/image/FloatImage.h"
#include "lighting/image/ImageFiles.h"

#include "support/HostileInput.h"
#include "support/ResourceCost.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include <functional>
#include <iterator>

namespace {

QByteArray Le16(int v)
{
    char b[2];
    qToLittleEndian<quint16>(quint16(v), b);
    return QByteArray(b, 2);
}

QByteArray Le32(qint64 v)
{
    char b[4];
    qToLittleEndian<quint32>(quint32(v), b);
    return QByteArray(b, 4);
}

QByteArray Be16(int v)
{
    char b[2];
    qToBigEndian<quint16>(quint16(v), b);
    return QByteArray(b, 2);
}

QByteArray Be32(qint64 v)
{
    char b[4];
    qToBigEndian<quint32>(quint32(v), b);
    return QByteArray(b, 4);
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out += char(v);
    return out;
}

// A Targa header: id length 0, colour map type, image type, map start, map length, map entry
// bits, origin 0, width, height, pixel bits, descriptor.
QByteArray TargaHeader(int mapType, int imageType, int mapStart, int mapLength, int mapBits, int width, int height,
                       int bits, int descriptor)
{
    return Bytes({0, mapType, imageType}) + Le16(mapStart) + Le16(mapLength) + char(mapBits) + Le16(0) + Le16(0)
           + Le16(width) + Le16(height) + char(bits) + char(descriptor);
}

QByteArray ExrAttribute(const char* name, const char* type, const QByteArray& value)
{
    return QByteArray(name) + '\0' + QByteArray(type) + '\0' + Le32(value.size()) + value;
}

// A single-part OpenEXR header of three half channels over the data window, tiled when tiles is
// not empty, then the bytes of rest.
QByteArray ExrFile(int width, int height, const QByteArray& tiles, const QByteArray& rest)
{
    QByteArray channels;
    for (const char* c : {"B", "G", "R"})
        channels += QByteArray(c) + '\0' + Le32(1) + Bytes({0, 0, 0, 0}) + Le32(1) + Le32(1);
    channels += '\0';
    const QByteArray window = Le32(0) + Le32(0) + Le32(width - 1) + Le32(height - 1);
    QByteArray file = Le32(20000630) + Le32(tiles.isEmpty() ? 2 : 0x202);
    file += ExrAttribute("channels", "chlist", channels);
    file += ExrAttribute("compression", "compression", Bytes({0}));
    file += ExrAttribute("dataWindow", "box2i", window);
    file += ExrAttribute("displayWindow", "box2i", window);
    file += ExrAttribute("lineOrder", "lineOrder", Bytes({0}));
    file += ExrAttribute("pixelAspectRatio", "float", Le32(0x3f800000));
    file += ExrAttribute("screenWindowCenter", "v2f", Le32(0) + Le32(0));
    file += ExrAttribute("screenWindowWidth", "float", Le32(0x3f800000));
    if (!tiles.isEmpty())
        file += ExrAttribute("tiles", "tiledesc", tiles);
    return file + '\0' + rest;
}

QByteArray PngChunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type) + data;
    return Be32(data.size()) + typed
           + Be32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
}

// A picture written by Qt's writer in that format, its stated size then replaced by width x
// height at the offset where the marker ends.
QByteArray Restated(const char* format, const QByteArray& marker, int width, int height)
{
    QImage picture(37, 23, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    const int at = bytes.indexOf(marker);
    if (at < 0)
        return QByteArray();
    // JPEG frame header: marker, length, precision, then height and width.
    const QByteArray size = Be16(height) + Be16(width);
    return bytes.left(at + marker.size() + 3) + size + bytes.mid(at + marker.size() + 3 + 4);
}

// A baseline TIFF of one strip of 10 bytes claiming width x height RGB pixels.
QByteArray TiffFile(int width, int height, int compression)
{
    const int entries[][4] = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8}, {259, 3, 1, compression},
                              {262, 3, 1, 2},     {273, 4, 1, 200},    {277, 3, 1, 3}, {278, 4, 1, height},
                              {279, 4, 1, 10}};
    QByteArray file = QByteArray("II*\0", 4) + Le32(8) + Le16(int(std::size(entries)));
    for (const auto& e : entries)
        file += Le16(e[0]) + Le16(e[1]) + Le32(e[2]) + (e[1] == 3 ? Le16(e[3]) + Le16(0) : Le32(e[3]));
    file += Le32(0);
    return file.leftJustified(210, '\0');
}

struct HostileImage
{
    const char* file;
    std::function<QByteArray()> bytes;
};

const HostileImage kHostileImages[] = {
    // Colour maps of 257 and 65535 entries for a 256-entry palette, with run-coded pixels.
    {"palette-past-its-end.tga",
     [] { return TargaHeader(1, 10, 65535, 257, 15, 3, 1, 16, 32) + Bytes({0xcb, 0x9e}); }},
    {"runs-past-the-colour-map.tga",
     [] { return TargaHeader(1, 9, 1, 65535, 8, 2, 64, 8, 199) + Bytes({0x81, 0xfb}); }},
    {"colour-map-of-8-bits.tga",
     [] { return TargaHeader(1, 10, 256, 65535, 8, 4096, 2, 15, 63) + Bytes({0xc1, 0x5a}); }},
    {"declared-16000x8000.tga", [] { return TargaHeader(0, 2, 0, 0, 0, 16000, 8000, 24, 0) + QByteArray(4, '\0'); }},
    // 1 x 1 tiles of a mip-mapped 16384 x 16384 window: 358 million offsets to read.
    {"tiny-tiles-mipmapped.exr",
     [] { return ExrFile(16384, 16384, Le32(1) + Le32(1) + Bytes({1}), QByteArray(16, '\0')); }},
    {"tiny-tiles-ripmapped.exr",
     [] { return ExrFile(16384, 16384, Le32(1) + Le32(1) + Bytes({2}), QByteArray(16, '\0')); }},
    {"declared-13000x13000.hdr",
     [] {
         return QByteArray("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 13000 +X 13000\n") + Bytes({2, 2, 0x32, 0xc8})
                + Bytes({0xff, 1, 0xff, 1});
     }},
    {"declared-16384x16384.png",
     [] {
         return QByteArray("\x89PNG\r\n\x1a\n", 8)
                + PngChunk("IHDR", Be32(16384) + Be32(16384) + Bytes({8, 6, 0, 0, 0}))
                + PngChunk("IDAT", qCompress(QByteArray(100, '\0')).mid(4)) + PngChunk("IEND", QByteArray());
     }},
    {"declared-16000x16000.jpg", [] { return Restated("jpg", QByteArray("\xff\xc0", 2), 16000, 16000); }},
    // Ten thousand empty scans: of a frame past the program's limit (140 KB), and of frames within
    // it and the bytes their pictures need.
    {"progressive-30000x30000-10000-scans.jpg", [] { return ka::testing::ProgressiveJpeg(30000, 30000, 1, 10000); }},
    {"progressive-4000x4000-10000-scans.jpg", [] { return ka::testing::ProgressiveJpeg(4000, 4000, 1, 10000); }},
    {"progressive-2000x2000-10000-scans.jpg", [] { return ka::testing::ProgressiveJpeg(2000, 2000, 3, 10000); }},
    {"declared-16000x8000.tif", [] { return TiffFile(16000, 8000, 1); }},
    {"lzw-declared-16000x8000.tif", [] { return TiffFile(16000, 8000, 5); }},
    {"declared-16000x8000.psd",
     [] {
         return QByteArray("8BPS") + Be16(1) + QByteArray(6, '\0') + Be16(3) + Be32(8000) + Be32(16000) + Be16(8)
                + Be16(3) + Be32(0) + Be32(0) + Be32(0) + Be16(1) + QByteArray(10, '\0');
     }},
    // One channel of one pixel at 8 bits, in bitmap mode, past the bitmap FreeImage made for it.
    {"channels-past-the-bitmap.psd", [] { return QByteArray::fromHex("38425053000100000000000000010000000100000047080100000000000000000000000000000000000000000000000000fd"); }},
    {"declared-16000x8000.bmp",
     [] {
         return QByteArray("BM") + Le32(70) + Le32(0) + Le32(54) + Le32(40) + Le32(16000) + Le32(8000) + Le16(1)
                + Le16(24) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + QByteArray(16, '\0');
     }},
    {"declared-16000x16000.gif",
     [] {
         return QByteArray("GIF89a") + Le16(16000) + Le16(16000) + Bytes({0, 0, 0, ','}) + Le16(0) + Le16(0)
                + Le16(16000) + Le16(16000) + Bytes({0, 8, 2, 0x4c, 1, 0, ';'});
     }},
};

TEST(HostileImagesTest, EveryFormatIsRefusedWithinBounds)
{
    QTemporaryDir dir;
    for (const HostileImage& c : kHostileImages) {
        const QByteArray bytes = c.bytes();
        ASSERT_FALSE(bytes.isEmpty()) << c.file;
        const QString path = dir.filePath(QString::fromUtf8(c.file));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        QImage image;
        ka::FloatImage floats;
        int result = -1, floatResult = -1;
        const ka::testing::Cost cost = ka::testing::Measure([&] {
            result = ka::LoadImageFile(path, image);
            floatResult = ka::LoadImageFile(path, floats);
        });
        EXPECT_TRUE(result == ka::ImageFileResult::Done || result == ka::ImageFileResult::TooLarge) << c.file;
        EXPECT_TRUE(floatResult == ka::ImageFileResult::Done || floatResult == ka::ImageFileResult::TooLarge) << c.file;
        EXPECT_TRUE(image.isNull()) << c.file;
        EXPECT_TRUE(floats.IsNull()) << c.file;
        ka::testing::ExpectHostileInputBounds(cost, QString::fromUtf8(c.file) + QStringLiteral(" (%1 bytes)").arg(bytes.size()));
        if (path.endsWith(QLatin1String(".exr")) || path.endsWith(QLatin1String(".hdr"))) {
            ka::FloatImage packed;
            const ka::testing::Cost memory = ka::testing::Measure([&] {
                ka::LoadFloatImageFromMemory(bytes, path.endsWith(QLatin1String(".hdr")), packed);
            });
            EXPECT_TRUE(packed.IsNull()) << c.file;
            ka::testing::ExpectHostileInputBounds(memory, QString::fromUtf8(c.file) + QStringLiteral(" from memory"));
        }
    }
}

// The checks refuse only what cannot be a picture: files of each format, a Targa with a colour map
// and runs, OpenEXR and run-coded HDR bytes, load as before.
TEST(HostileImagesTest, SoundFilesOfEachFormatStillLoad)
{
    QTemporaryDir dir;
    QImage picture(300, 200, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x % 256, y, (x + y) % 256, 255));
    for (const char* suffix : {"png", "jpg", "tif", "tga"}) {
        const QString path = dir.filePath(QStringLiteral("good.") + QLatin1String(suffix));
        ASSERT_EQ(ka::SaveImageFile(path, picture, QByteArray(), ka::ImageFileKind::FromSuffix), 0) << suffix;
        QImage back;
        EXPECT_EQ(ka::LoadImageFile(path, back), 0) << suffix;
        ASSERT_EQ(back.size(), picture.size()) << suffix;
        if (QLatin1String(suffix) != QLatin1String("jpg")) {
            EXPECT_EQ(back.pixel(123, 45) & 0xffffff, picture.pixel(123, 45) & 0xffffff) << suffix;
        }
    }
    // A progressive JPEG of Qt's writer (its library's usual scans) reads as its decoder reads it.
    {
        const QString path = dir.filePath(QStringLiteral("progressive.jpg"));
        QImageWriter writer(path, "jpeg");
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(picture));
        QImage back;
        EXPECT_EQ(ka::LoadImageFile(path, back), 0);
        const QImage reference(path);
        ASSERT_EQ(back.size(), picture.size());
        for (const QPoint p : {QPoint(0, 0), QPoint(123, 45), QPoint(299, 199)})
            for (const int shift : {0, 8, 16})
                EXPECT_NEAR(int(back.pixel(p) >> shift & 0xff), int(reference.pixel(p) >> shift & 0xff), 24);
    }
    // A run-coded Targa of a palette: 4 x 2, bottom-up, runs of 3 and 1 then literal pixels.
    const QByteArray targa = TargaHeader(1, 9, 0, 2, 24, 4, 2, 8, 0) + Bytes({0, 0, 255, 0, 255, 0})
                             + Bytes({0x82, 1, 0x00, 0, 0x03, 0, 1, 1, 0});
    const QString tga = dir.filePath(QStringLiteral("runs.tga"));
    QFile out(tga);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(targa);
    out.close();
    QImage runs;
    EXPECT_EQ(ka::LoadImageFile(tga, runs), 0);
    ASSERT_EQ(runs.size(), QSize(4, 2));
    EXPECT_EQ(runs.pixel(0, 1) & 0xffffff, 0x00ff00u); // bottom row first: the run of palette 1
    EXPECT_EQ(runs.pixel(3, 1) & 0xffffff, 0xff0000u);
    EXPECT_EQ(runs.pixel(0, 0) & 0xffffff, 0xff0000u);
    EXPECT_EQ(runs.pixel(1, 0) & 0xffffff, 0x00ff00u);
    EXPECT_EQ(runs.pixel(3, 0) & 0xffffff, 0xff0000u);

    ka::FloatImage field(40, 24, 3, ka::FloatImage::Tags::Colour);
    for (int y = 0; y < field.Height(); ++y)
        for (int x = 0; x < field.Width(); ++x)
            for (int c = 0; c < 3; ++c)
                field.ScanLine(y)[x * 3 + c] = 0.5f + 0.01f * float(x + y + c);
    for (const int kind : {ka::FloatImageFileKind::Exr, ka::FloatImageFileKind::Hdr}) {
        QByteArray bytes;
        ASSERT_EQ(ka::SaveFloatImageToMemory(field, kind, bytes), 0);
        ka::FloatImage back;
        EXPECT_EQ(ka::LoadFloatImageFromMemory(bytes, kind == ka::FloatImageFileKind::Hdr, back), 0);
        EXPECT_EQ(back.Width(), 40) << kind;
        EXPECT_EQ(back.Height(), 24) << kind;
    }
}

} // namespace
