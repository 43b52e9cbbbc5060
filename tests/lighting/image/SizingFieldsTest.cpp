// Every header field a picture decoder sizes a buffer by, for each format ka::LoadImageFile and
// ka::CheckedImageReader read, set past what the file's bytes hold: each file is refused within
// the bounds of a hostile input on both roads. Pictures whose header states another size than the
// decoder gives are refused after the decode; lawful files of the same shapes still load.

#include "lighting/image/CheckedImageReader.h"
#include "lighting/image/FloatImage.h"
#include "lighting/image/ImageFiles.h"
#include "lighting/image/PsdChannelCheck.h"
#include "lighting/image/TiffPageCheck.h"

#include "support/HostileInput.h"
#include "support/ResourceCost.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <functional>

namespace {

using ka::ImageFileChecks::Verdict;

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

// --- TIFF -------------------------------------------------------------------------------------

constexpr quint16 kShort = 3, kLong = 4, kUndefined = 7;
// A LONG value standing for the offset of the file's data block plus n, or of its directory k.
constexpr quint32 kDataAt = 0xE0000000u;
constexpr quint32 kDirectoryAt = 0xF0000000u;

struct TiffField
{
    quint16 tag;
    quint16 type;
    QVector<quint32> values;
};

struct TiffDirectory
{
    QVector<TiffField> fields;
    bool chained = true;       // linked from the directory before it (else reached by a field)
};

// A little-endian classic TIFF: the header, data at offset 8 (even), then each directory with its
// values out of line after it.
QByteArray Tiff(const QByteArray& data, const QVector<TiffDirectory>& directories)
{
    const auto typeBytes = [](quint16 type) { return type == kShort ? 2 : type == kLong ? 4 : 1; };
    QVector<quint32> at;
    quint32 offset = 8 + quint32(data.size() + data.size() % 2);
    for (const TiffDirectory& d : directories) {
        at.append(offset);
        offset += 2 + 12 * quint32(d.fields.size()) + 4;
        for (const TiffField& f : d.fields) {
            const int bytes = typeBytes(f.type) * f.values.size();
            if (bytes > 4)
                offset += quint32(bytes + bytes % 2);
        }
    }
    const auto resolve = [&](quint32 v) {
        return v >= kDirectoryAt ? at[int(v - kDirectoryAt)] : v >= kDataAt ? 8 + (v - kDataAt) : v;
    };
    QByteArray file = QByteArray("II*\0", 4) + Le32(at.isEmpty() ? 0 : at[0]) + data;
    if (file.size() % 2)
        file += '\0';
    for (int i = 0; i < directories.size(); ++i) {
        TiffDirectory d = directories[i];
        std::sort(d.fields.begin(), d.fields.end(), [](const TiffField& a, const TiffField& b) { return a.tag < b.tag; });
        int next = i + 1;
        while (next < directories.size() && !directories[next].chained)
            ++next;
        QByteArray body = Le16(d.fields.size()), values;
        quint32 valuesAt = at[i] + 2 + 12 * quint32(d.fields.size()) + 4;
        for (const TiffField& f : d.fields) {
            QByteArray packed;
            for (const quint32 v : f.values)
                packed += f.type == kShort ? Le16(int(v)) : f.type == kLong ? Le32(resolve(v)) : QByteArray(1, char(v));
            body += Le16(f.tag) + Le16(f.type) + Le32(f.values.size());
            if (packed.size() <= 4) {
                body += packed.leftJustified(4, '\0');
            } else {
                body += Le32(valuesAt + quint32(values.size()));
                values += packed;
                if (values.size() % 2)
                    values += '\0';
            }
        }
        body += Le32(d.chained && next < directories.size() ? at[next] : 0);
        file += body + values;
    }
    return file;
}

// One page's fields: width x height, samples of bits, the compression, strips or (tile > 0) one
// square tile size; its strips or tiles the bytes at data offset 0 of dataBytes each.
QVector<TiffField> TiffPage(quint32 width, quint32 height, int samples, int bits, int compression, quint32 tile,
                            quint32 dataBytes, quint32 rowsPerStrip = 0)
{
    QVector<TiffField> fields{{256, kLong, {width}},
                              {257, kLong, {height}},
                              {258, kShort, QVector<quint32>(samples, quint32(bits))},
                              {259, kShort, {quint32(compression)}},
                              {262, kShort, {samples >= 3 ? 2u : 1u}},
                              {277, kShort, {quint32(samples)}},
                              {284, kShort, {1}}};
    if (tile > 0)
        fields += {{322, kLong, {tile}}, {323, kLong, {tile}}, {324, kLong, {kDataAt}}, {325, kLong, {dataBytes}}};
    else
        fields += {{273, kLong, {kDataAt}}, {278, kLong, {rowsPerStrip ? rowsPerStrip : height}}, {279, kLong, {dataBytes}}};
    return fields;
}

// An LZW stream of a clear code, six zeros and the end code: nine bytes of grey.
const QByteArray kLzwBytes = QByteArray::fromHex("800020100804028080");

// A 64 x 64 RGB page whose strip is at data offset 0 (12288 bytes of grey) with extra fields, and
// then the directory that those fields lead a decoder to.
QByteArray PageAndThumbnail(const QVector<TiffField>& extra, const QVector<TiffField>& thumbnail, bool chained)
{
    const QVector<TiffField> first = TiffPage(64, 64, 3, 8, 1, 0, 64 * 64 * 3) + extra;
    QByteArray data = QByteArray(64 * 64 * 3, char(0x80)) + kLzwBytes;
    QVector<TiffDirectory> directories{{first}};
    if (!thumbnail.isEmpty())
        directories.append({thumbnail, chained});
    return Tiff(data, directories);
}

// A thumbnail page of a huge tile over the LZW bytes after the first page's strip.
QVector<TiffField> HugeTileThumbnail()
{
    QVector<TiffField> page = TiffPage(64, 64, 3, 8, 5, 65536, 9);
    for (TiffField& f : page)
        if (f.tag == 324)
            f.values = {kDataAt + 64 * 64 * 3};
    return page;
}

// A Photoshop block of one thumbnail resource (1036): format, sides, row bytes, sizes, bits and
// planes, then its bytes.
QVector<TiffField> PhotoshopThumbnail(int format, int width, int height, const QByteArray& bytes)
{
    QByteArray resource = Be32(format) + Be32(width) + Be32(height) + Be32(width * 3) + Be32(width * 3 * height)
                          + Be32(bytes.size()) + Be16(24) + Be16(1) + bytes;
    QByteArray block = QByteArray("8BIM") + Be16(1036) + QByteArray(2, '\0') + Be32(resource.size()) + resource;
    if (block.size() % 2)
        block += '\0';
    QVector<quint32> values;
    for (const char c : block)
        values.append(quint8(c));
    return {{34377, kUndefined, values}};
}

// --- PNG, PSD, JPEG, HDR, EXR, the others ------------------------------------------------------

QByteArray PngChunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type) + data;
    return Be32(data.size()) + typed + Be32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
}

// A PNG whose header states width x height of that bit depth, colour type and interlace, holding a
// hundred coded zero bytes.
QByteArray Png(int width, int height, int depth, int colour, int interlace)
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8)
           + PngChunk("IHDR", Be32(width) + Be32(height) + char(depth) + char(colour) + '\0' + '\0' + char(interlace))
           + PngChunk("IDAT", qCompress(QByteArray(100, '\0')).mid(4)) + PngChunk("IEND", QByteArray());
}

// A PSD header of channels, sides and depth in RGB mode, sections of those lengths, then raw data
// of dataBytes.
QByteArray Psd(int channels, int width, int height, int depth, const QByteArray& layerSection, int dataBytes)
{
    return QByteArray("8BPS") + Be16(1) + QByteArray(6, '\0') + Be16(channels) + Be32(height) + Be32(width) + Be16(depth)
           + Be16(3) + Be32(0) + Be32(0) + layerSection + Be16(0) + QByteArray(dataBytes, '\0');
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out += char(v);
    return out;
}

// A baseline JPEG by Qt's writer, its frame then restated as width x height of components (the
// components' sampling copied from the first).
QByteArray Jpeg(int width, int height, int components)
{
    QImage picture(37, 23, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "jpg");
    const int at = bytes.indexOf(QByteArray("\xff\xc0", 2));
    if (at < 0)
        return QByteArray();
    const int count = quint8(bytes[at + 9]);
    QByteArray frame = Bytes({8}) + Be16(height) + Be16(width) + char(components);
    for (int c = 0; c < components; ++c)
        frame += char(c + 1) + QByteArray(1, c == 0 ? bytes[at + 11] : char(0x11)) + QByteArray(1, '\0');
    return bytes.left(at) + QByteArray("\xff\xc0", 2) + Be16(frame.size() + 2) + frame + bytes.mid(at + 10 + 3 * count);
}

// An arithmetic-coded JPEG of width x height in three components: a frame of marker (0xC9
// sequential, 0xCA progressive), one scan of every component (all coefficients, or the DC ones
// alone when progressive) of entropy zero bytes, then comments of padding bytes in all.
QByteArray ArithmeticJpeg(int marker, int width, int height, int entropy, int padding)
{
    using ka::testing::JpegSegment;
    QByteArray frame = Bytes({8}) + Be16(height) + Be16(width) + char(3);
    QByteArray scan = Bytes({3});
    for (int c = 1; c <= 3; ++c) {
        frame += Bytes({c, 0x11, 0});
        scan += Bytes({c, 0x00});
    }
    scan += Bytes({0, marker == 0xCA ? 0 : 63, 0});
    QByteArray file = Bytes({0xff, 0xd8}) + JpegSegment(0xdb, QByteArray(1, '\0') + QByteArray(64, '\1'))
                      + JpegSegment(marker, frame) + JpegSegment(0xda, scan) + QByteArray(entropy, '\0');
    for (int left = padding; left > 0; left -= 65000)
        file += JpegSegment(0xfe, QByteArray(std::min(left, 65000), 'x'));
    return file + Bytes({0xff, 0xd9});
}

// A JPEG stream with a segment of marker and body after its start marker.
QByteArray WithSegment(const QByteArray& jpeg, int marker, const QByteArray& body)
{
    return jpeg.left(2) + ka::testing::JpegSegment(marker, body) + jpeg.mid(2);
}

// An Exif block (the body of an APP1 segment) whose second directory gives thumbnail as its
// JPEGInterchangeFormat stream.
QByteArray ExifWithThumbnail(const QByteArray& thumbnail)
{
    const int second = 8 + 2 + 12 + 4, data = second + 2 + 2 * 12 + 4;
    return QByteArray("Exif\0\0II*\0", 10) + Le32(8) + Le16(1) + Le16(0x112) + Le16(kShort) + Le32(1) + Le32(1)
           + Le32(second) + Le16(2) + Le16(513) + Le16(kLong) + Le32(1) + Le32(data) + Le16(514) + Le16(kLong) + Le32(1)
           + Le32(thumbnail.size()) + Le32(0) + thumbnail;
}

// One page of JPEG strips (compression 7), the streams one after another at data offset 0.
QByteArray JpegStrips(int width, int height, int samples, const QVector<QByteArray>& strips)
{
    QVector<TiffField> page = TiffPage(width, height, samples, 8, 7, 0, 0, quint32(height / strips.size()));
    QByteArray data;
    for (TiffField& f : page) {
        if (f.tag != 273 && f.tag != 279)
            continue;
        f.values.clear();
        quint32 at = 0;
        for (const QByteArray& strip : strips) {
            f.values.append(f.tag == 273 ? kDataAt + at : quint32(strip.size()));
            at += quint32(strip.size());
        }
    }
    for (const QByteArray& strip : strips)
        data += strip;
    return Tiff(data, {{page}});
}

// An old-style JPEG page (compression 6) whose JPEGInterchangeFormat stream is its one strip.
QByteArray OldStyleJpeg(int width, int height, const QByteArray& stream)
{
    return Tiff(stream, {{TiffPage(width, height, 3, 8, 6, 0, quint32(stream.size()))
                          + QVector<TiffField>{{513, kLong, {kDataAt}}, {514, kLong, {quint32(stream.size())}}}}});
}

// Comments of bytes bytes in all.
QByteArray Comments(int bytes)
{
    QByteArray out;
    for (int left = bytes; left > 0; left -= 65000)
        out += ka::testing::JpegSegment(0xfe, QByteArray(std::min(left, 65000), 'x'));
    return out;
}

// An arithmetic-coded frame of 8192 x 8192 in 16 bytes of scan: what FreeImage's JPEG reader
// decodes into 200 MB as a thumbnail.
QByteArray ArithmeticThumbnail()
{
    return ArithmeticJpeg(0xC9, 8192, 8192, 16, 0);
}

QByteArray ExrAttribute(const char* name, const char* type, const QByteArray& value)
{
    return QByteArray(name) + '\0' + QByteArray(type) + '\0' + Le32(value.size()) + value;
}

// A scanline OpenEXR header of three half channels over a window of width x height, an extra
// attribute, then the bytes of rest.
QByteArray Exr(int width, int height, const QByteArray& extra, const QByteArray& rest)
{
    QByteArray channels;
    for (const char* c : {"B", "G", "R"})
        channels += QByteArray(c) + '\0' + Le32(1) + Bytes({0, 0, 0, 0}) + Le32(1) + Le32(1);
    channels += '\0';
    const QByteArray window = Le32(0) + Le32(0) + Le32(width - 1) + Le32(height - 1);
    return Le32(20000630) + Le32(2) + ExrAttribute("channels", "chlist", channels)
           + ExrAttribute("compression", "compression", Bytes({0})) + ExrAttribute("dataWindow", "box2i", window)
           + ExrAttribute("displayWindow", "box2i", window) + ExrAttribute("lineOrder", "lineOrder", Bytes({0}))
           + ExrAttribute("pixelAspectRatio", "float", Le32(0x3f800000))
           + ExrAttribute("screenWindowCenter", "v2f", Le32(0) + Le32(0))
           + ExrAttribute("screenWindowWidth", "float", Le32(0x3f800000)) + extra + '\0' + rest;
}

QByteArray Hdr(const QByteArray& resolution)
{
    return QByteArray("#?RADIANCE\n") + "FORMAT=32-bit_rle_rgbe\n\n" + resolution + Bytes({2, 2, 0x32, 0xc8})
           + Bytes({0xff, 1, 0xff, 1});
}

QByteArray Targa(int width, int height)
{
    return Bytes({0, 0, 10}) + QByteArray(9, '\0') + Le16(width) + Le16(height) + Bytes({24, 0}) + Bytes({0xff, 1, 2, 3});
}

QByteArray Bmp(int width, int height)
{
    return QByteArray("BM") + Le32(70) + Le32(0) + Le32(54) + Le32(40) + Le32(width) + Le32(height) + Le16(1) + Le16(24)
           + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + QByteArray(16, '\0');
}

QByteArray Gif(int screenWidth, int screenHeight, int width, int height)
{
    return QByteArray("GIF89a") + Le16(screenWidth) + Le16(screenHeight) + Bytes({0, 0, 0, ','}) + Le16(0) + Le16(0)
           + Le16(width) + Le16(height) + Bytes({0x80, 0, 0, 0, 255, 255, 255, 2, 2, 0x4c, 1, 0, ';'});
}

struct SizingRow
{
    const char* file;  // its suffix names the format
    const char* field; // the header field set past what the bytes hold
    std::function<QByteArray()> bytes;
};

// The closed list: each field each decoder sizes a buffer by (see the image checks' notes).
const SizingRow kSizingRows[] = {
    // TIFF through libtiff (FreeImage): the page, a tile, a strip, samples and bits, and the pages
    // it decodes as a thumbnail.
    {"page-width.tif", "ImageWidth past the longest side", [] { return Tiff(kLzwBytes, {{TiffPage(16385, 64, 3, 8, 5, 0, 9)}}); }},
    {"page-length.tif", "ImageLength in 9 bytes", [] { return Tiff(kLzwBytes, {{TiffPage(4096, 16384, 3, 8, 5, 0, 9)}}); }},
    {"tile-65536-lzw.tif", "TileWidth and TileLength: a 12.9 GB tile on a 64 x 64 page", ka::testing::TiffOfHugeTile},
    {"tile-8192-deflate.tif", "TileWidth and TileLength: a 201 MB tile in 11 bytes",
     [] { return Tiff(qCompress(QByteArray(3, '\0')).mid(4), {{TiffPage(64, 64, 3, 8, 8, 8192, 11)}}); }},
    {"tiles-over-the-page.tif", "TileWidth: two 4096-pixel tiles across a page of 4097 in 9 bytes",
     [] { return Tiff(kLzwBytes, {{TiffPage(4097, 4096, 3, 8, 5, 4096, 9)}}); }},
    {"rows-per-strip.tif", "RowsPerStrip: one strip of 16384 x 4096 in 9 bytes",
     [] { return Tiff(kLzwBytes, {{TiffPage(16384, 4096, 3, 8, 5, 0, 9, 4096)}}); }},
    {"samples.tif", "SamplesPerPixel: 64 samples of 2048 x 2048 in 9 bytes",
     [] { return Tiff(kLzwBytes, {{TiffPage(2048, 2048, 64, 8, 5, 0, 9)}}); }},
    {"bits.tif", "BitsPerSample: 4 x 32 bits of 4096 x 4096 in 9 bytes",
     [] { return Tiff(kLzwBytes, {{TiffPage(4096, 4096, 4, 32, 5, 0, 9)}}); }},
    {"exif-thumbnail.tif", "the next page, read with a page of Exif data",
     [] { return PageAndThumbnail({{34665, kLong, {kDataAt}}}, HugeTileThumbnail(), true); }},
    {"sub-page-thumbnail.tif", "the first SubIFD, read as a thumbnail",
     [] { return PageAndThumbnail({{330, kLong, {kDirectoryAt + 1}}}, HugeTileThumbnail(), false); }},
    {"photoshop-raw-thumbnail.tif", "a Photoshop thumbnail of 16000 x 16000 raw pixels in 12 bytes",
     [] { return PageAndThumbnail(PhotoshopThumbnail(0, 16000, 16000, QByteArray(12, '\0')), {}, true); }},
    {"photoshop-jpeg-thumbnail.tif", "a Photoshop thumbnail of a JPEG of 10,000 empty scans",
     [] { return PageAndThumbnail(PhotoshopThumbnail(1, 160, 160, ka::testing::ProgressiveJpeg(4000, 4000, 1, 10000)), {}, true); }},
    {"photoshop-thumbnail-exif-thumbnail.tif", "the Exif thumbnail of a Photoshop thumbnail, arithmetic-coded 8192 x 8192 in 16 bytes",
     [] {
         const QByteArray thumbnail = WithSegment(Jpeg(37, 23, 3), 0xe1, ExifWithThumbnail(ArithmeticThumbnail()));
         return PageAndThumbnail(PhotoshopThumbnail(1, 37, 23, thumbnail), {}, true);
     }},
    {"photoshop-thumbnail-jfxx-thumbnail.tif", "the JFXX thumbnail of a Photoshop thumbnail, arithmetic-coded 8192 x 8192 in 16 bytes",
     [] {
         const QByteArray thumbnail =
             WithSegment(Jpeg(37, 23, 3), 0xe0, QByteArray("JFXX\0\x10", 6) + ArithmeticThumbnail());
         return PageAndThumbnail(PhotoshopThumbnail(1, 37, 23, thumbnail), {}, true);
     }},
    {"photoshop-thumbnail-past-its-resource.tif", "a Photoshop thumbnail whose scan runs on past its resource",
     [] {
         // The resource ends 16 bytes into the scan; the block's bytes after it are no part of it.
         const QByteArray jpeg = ArithmeticJpeg(0xC9, 8192, 8192, 8192, 0);
         QVector<TiffField> block = PhotoshopThumbnail(1, 160, 160, jpeg);
         const int cut = jpeg.size() - 8192 - 2 + 16;
         QByteArray bytes;
         for (const quint32 v : block[0].values)
             bytes += char(v);
         qToBigEndian<quint32>(quint32(28 + cut), bytes.data() + 8);
         QVector<quint32> values;
         for (const char c : bytes)
             values.append(quint8(c));
         return PageAndThumbnail({{34377, kUndefined, values}}, {}, true);
     }},
    // JPEG pages through libtiff (FreeImage): each strip and tile is a JPEG stream of its own.
    {"jpeg-strip-grey.tif", "an arithmetic-coded JPEG strip of 16384 x 16384 grey in 16 bytes, 140 KB of comments",
     [] { return ka::testing::TiffOfArithmeticJpegStrip(1); }},
    {"jpeg-strip-rgb.tif", "an arithmetic-coded JPEG strip of 16384 x 16384 RGB in 16 bytes, 400 KB of comments",
     [] { return ka::testing::TiffOfArithmeticJpegStrip(3); }},
    {"jpeg-tile.tif", "an arithmetic-coded JPEG tile of 16384 x 16384 RGB in 16 bytes, 400 KB of comments",
     [] {
         const QByteArray tile = ArithmeticJpeg(0xC9, 16384, 16384, 16, 400000);
         return Tiff(tile, {{TiffPage(16384, 16384, 3, 8, 7, 16384, quint32(tile.size()))}});
     }},
    {"jpeg-second-strip.tif", "a whole first strip, then an arithmetic-coded one of 16384 x 8192 in 16 bytes",
     [] {
         return JpegStrips(16384, 16384, 3,
                           {ArithmeticJpeg(0xC9, 16384, 8192, 8192, 0), ArithmeticJpeg(0xC9, 16384, 8192, 16, 400000)});
     }},
    {"old-style-jpeg.tif", "an old-style JPEG stream of a 16384 x 16384 frame in 430 KB of comments",
     [] {
         const QByteArray frame = Jpeg(16384, 16384, 3);
         return OldStyleJpeg(16384, 16384, frame.left(2) + Comments(430000) + frame.mid(2));
     }},
    // PNG through libpng (FreeImage, Qt): the header chunk's fields.
    {"width.png", "width past the longest side", [] { return Png(16385, 16, 8, 0, 0); }},
    {"height.png", "height of 16384 RGB rows of 2048 in 100 coded bytes", [] { return Png(2048, 16384, 8, 2, 0); }},
    {"sides.png", "width and height in 100 coded bytes", [] { return Png(16000, 16000, 8, 0, 0); }},
    {"bit-depth.png", "bit depth 16 of RGBA: 128 MB of rows in 100 coded bytes", [] { return Png(4096, 4096, 16, 6, 0); }},
    {"colour-type.png", "colour type 6 (RGBA) of 8000 x 4000 in 100 coded bytes", [] { return Png(8000, 4000, 8, 6, 0); }},
    {"interlace.png", "Adam7 interlace of 16000 x 16000 at 1 bit", [] { return Png(16000, 16000, 1, 0, 1); }},
    // PSD through stb_image (LoadImageFile) and the KDE reader (Qt).
    {"width.psd", "width past the longest side", [] { return Psd(3, 16385, 16, 8, Be32(0), 100); }},
    {"height.psd", "height of raw rows the file does not hold", [] { return Psd(3, 16, 16000, 8, Be32(0), 100); }},
    {"depth.psd", "depth 32 of 2048 x 2048 raw rows in 100 bytes", [] { return Psd(3, 2048, 2048, 32, Be32(0), 100); }},
    {"channels.psd", "56 channels of 1024 x 1024, rows of three", [] { return Psd(56, 1024, 1024, 8, Be32(0), 3 << 20); }},
    {"layer-section.psd", "the layer and mask section's length past the file",
     [] { return Psd(3, 64, 64, 8, Be32(0x7fff0000), 64 * 64 * 3); }},
    {"layer-info.psd", "the layer info's length past its section",
     [] { return Psd(3, 64, 64, 8, Be32(8) + Be32(0x7fff0000) + Be32(0), 64 * 64 * 3); }},
    // JPEG through libjpeg (LoadImageFile, Qt): the frame and the scans.
    {"frame-width.jpg", "frame width past the longest side", [] { return Jpeg(16385, 16, 3); }},
    {"frame-size.jpg", "frame of 16000 x 16000 in a few hundred bytes", [] { return Jpeg(16000, 16000, 3); }},
    {"components.jpg", "four components of 8000 x 8000", [] { return Jpeg(8000, 8000, 4); }},
    {"scans.jpg", "10,000 empty scans of 4000 x 4000", [] { return ka::testing::ProgressiveJpeg(4000, 4000, 1, 10000); }},
    {"arithmetic.jpg", "arithmetic-coded frame of 16384 x 16384 in 16 bytes of scan, 540 KB of comments",
     [] { return ArithmeticJpeg(0xC9, 16384, 16384, 16, 540000); }},
    {"arithmetic-progressive.jpg", "arithmetic-coded progressive frame of 16384 x 16384 in 16 bytes of scan, 540 KB of comments",
     [] { return ArithmeticJpeg(0xCA, 16384, 16384, 16, 540000); }},
    // Radiance HDR and OpenEXR through FreeImage and the KDE readers: the header and data window.
    {"resolution.hdr", "resolution past the longest side", [] { return Hdr("-Y 16 +X 16385\n"); }},
    {"scanlines.hdr", "resolution of 13000 x 13000 in eight bytes", [] { return Hdr("-Y 13000 +X 13000\n"); }},
    {"data-window.exr", "data window past the longest side", [] { return Exr(16385, 16, QByteArray(), QByteArray(256, '\0')); }},
    {"offsets.exr", "data window of 16384 x 16384 lines in 256 bytes", [] { return Exr(16384, 16384, QByteArray(), QByteArray(256, '\0')); }},
    {"attribute.exr", "an attribute's size past the file",
     [] { return Exr(16, 16, QByteArray("owner") + '\0' + "string" + '\0' + Le32(0x7fff0000), QByteArray(256, '\0')); }},
    // Targa, BMP and GIF (stb_image and Qt's readers): the picture's sides.
    {"sides.tga", "width and height of 16000 x 8000 in four bytes", [] { return Targa(16000, 8000); }},
    {"sides.bmp", "width and height of 16000 x 8000 in 16 bytes", [] { return Bmp(16000, 8000); }},
    {"screen.gif", "the logical screen of 16000 x 16000", [] { return Gif(16000, 16000, 16000, 16000); }},
};

TEST(SizingFieldsTest, EverySizingFieldPastTheFilesBytesIsRefusedOnEveryRoad)
{
    // The fuzz target of the picture files keeps the 162-byte TIFF (after its two bytes of way and
    // suffix: an 8-bit picture, ".tif").
    const QByteArray regression = ka::testing::ReadFileBytes(
        ka::testing::SourceDir() + QStringLiteral("/fuzz/regressions/image_files/tiff-tile-of-12-gb.bin"));
    EXPECT_EQ(regression, QByteArray("\0\2", 2) + ka::testing::TiffOfHugeTile());
    EXPECT_EQ(ka::testing::TiffOfHugeTile().size(), 162);
    QTemporaryDir dir;
    for (const SizingRow& row : kSizingRows) {
        const QByteArray bytes = row.bytes();
        ASSERT_FALSE(bytes.isEmpty()) << row.file;
        const QString path = dir.filePath(QString::fromUtf8(row.file));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) << row.file;
        out.close();
        const QString what = QStringLiteral("%1 (%2, %3 bytes)").arg(QLatin1String(row.file), QLatin1String(row.field)).arg(bytes.size());
        // The walk of the format's structure itself refuses it, before any decoder.
        const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
        if (path.endsWith(QLatin1String(".tif")))
            EXPECT_NE(ka::ImageFileChecks::TiffPageFits(data, bytes.size()), Verdict::Whole) << what.toStdString();
        else if (path.endsWith(QLatin1String(".png")))
            EXPECT_NE(ka::ImageFileChecks::PngHeaderFits(data, bytes.size()), Verdict::Whole) << what.toStdString();
        else if (path.endsWith(QLatin1String(".psd")))
            EXPECT_NE(ka::ImageFileChecks::PsdChannelsFit(data, bytes.size()), Verdict::Whole) << what.toStdString();
        QImage image, checked, named;
        ka::FloatImage floats;
        int result = -1;
        const ka::testing::Cost cost = ka::testing::Measure([&] {
            result = ka::LoadImageFile(path, image);
            ka::LoadImageFile(path, floats);
        });
        EXPECT_TRUE(result == ka::ImageFileResult::Done || result == ka::ImageFileResult::TooLarge) << what.toStdString();
        EXPECT_TRUE(image.isNull()) << what.toStdString();
        EXPECT_TRUE(floats.IsNull()) << what.toStdString();
        ka::testing::ExpectHostileInputBounds(cost, what + QStringLiteral(" through LoadImageFile"));
        const QByteArray format = path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLatin1();
        const ka::testing::Cost readerCost = ka::testing::Measure([&] {
            ka::CheckedImageReader reader(path);
            checked = reader.Read();
            ka::CheckedImageReader explicitly(ka::testing::ReadFileBytes(path), format);
            named = explicitly.Read();
            EXPECT_FALSE(explicitly.ErrorString().isEmpty()) << what.toStdString();
        });
        EXPECT_TRUE(checked.isNull()) << what.toStdString();
        EXPECT_TRUE(named.isNull()) << what.toStdString();
        ka::testing::ExpectHostileInputBounds(readerCost, what + QStringLiteral(" through the checked reader"));
    }
}

// An arithmetic-coded frame is let through whatever its bytes up to 64 MB of picture and beyond
// that only when its scans' entropy-coded bytes (not comments or tables) are a 65536th of the
// picture's 32-bit pixels: 4096 bytes for 8192 x 8192. A small one decodes on both roads.
TEST(SizingFieldsTest, ArithmeticCodedFramesAreHeldToTheirScansBytes)
{
    struct Case
    {
        int marker, side, entropy;
        Verdict verdict;
    };
    const Case cases[] = {
        {0xC9, 4096, 1, Verdict::Whole},    {0xCA, 4096, 1, Verdict::Whole},    {0xC9, 8192, 4096, Verdict::Whole},
        {0xC9, 8192, 4095, Verdict::Damaged}, {0xCA, 8192, 4096, Verdict::Whole}, {0xCA, 8192, 4095, Verdict::Damaged},
    };
    for (const Case& c : cases) {
        // Comments enough for the whole file's bytes to hold a Huffman-coded frame of that size.
        const QByteArray bytes = ArithmeticJpeg(c.marker, c.side, c.side, c.entropy, c.side * c.side / 512);
        ka::ImageFileChecks::JpegFrame frame;
        EXPECT_EQ(ka::ImageFileChecks::JpegScansFit(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), frame),
                  c.verdict)
            << std::hex << c.marker << std::dec << " " << c.side << " in " << c.entropy << " bytes";
        EXPECT_EQ(frame.width, c.side);
    }
    // So is the stream of a TIFF's JPEG strip: a strip of 16384 x 16384 needs 16384 bytes of scan.
    for (const int scan : {16383, 16384}) {
        const QByteArray tiff = JpegStrips(16384, 16384, 3, {ArithmeticJpeg(0xC9, 16384, 16384, scan, 540000)});
        EXPECT_EQ(ka::ImageFileChecks::TiffPageFits(reinterpret_cast<const uchar*>(tiff.constData()), tiff.size()),
                  scan < 16384 ? Verdict::Damaged : Verdict::Whole)
            << scan;
    }
    // The fuzz target of the picture files keeps a progressive one of 8192 x 4096 (128 MB) in 16
    // bytes of scan, after its two bytes of way and suffix (an 8-bit picture, ".jpg").
    EXPECT_EQ(ka::testing::ReadFileBytes(ka::testing::SourceDir()
                                         + QStringLiteral("/fuzz/regressions/image_files/jpeg-arithmetic-progressive-in-16-bytes.bin")),
              QByteArray("\0\1", 2) + ArithmeticJpeg(0xCA, 8192, 4096, 16, 65536));
    QTemporaryDir dir;
    for (const int marker : {0xC9, 0xCA}) {
        const QString path = dir.filePath(QStringLiteral("small-%1.jpg").arg(marker, 0, 16));
        QFile out(path);
        const QByteArray bytes = ArithmeticJpeg(marker, 64, 48, 4, 0);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        out.close();
        QImage image;
        EXPECT_EQ(ka::LoadImageFile(path, image), ka::ImageFileResult::Done);
        EXPECT_EQ(image.size(), QSize(64, 48));
        EXPECT_EQ(ka::CheckedImageReader(path).Read().size(), QSize(64, 48));
    }
}

// A grey PNG of zeros.
QByteArray ZeroPng(int width, int height)
{
    return ka::testing::GreyPng(width, height, [width](int, uchar* row) { std::fill(row, row + width, uchar(0)); });
}

// An icon file (type 1) or cursor (2) of one entry of the sides its directory byte gives (0 for
// 256), holding picture.
QByteArray Icon(int type, int side, const QByteArray& picture)
{
    return Le16(0) + Le16(type) + Le16(1) + Bytes({side, side, 0, 0}) + Le16(1) + Le16(32) + Le32(picture.size()) + Le32(22)
           + picture;
}

// A bitmap of an icon: the header of a side x side picture of 32 bits (its height doubled for the
// mask), the pixels and the mask.
QByteArray IconBitmap(int side)
{
    return Le32(40) + Le32(side) + Le32(2 * side) + Le16(1) + Le16(32) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0)
           + Le32(0) + QByteArray(side * side * 4, char(0x7f)) + QByteArray(side * ((side + 31) / 32) * 4, '\0');
}

struct UnderstatedRow
{
    const char* file;
    const char* format;
    const char* shape;
    std::function<QByteArray()> bytes;
};

// Every format a reader here keeps whose header can state another size than its decoder gives.
const UnderstatedRow kUnderstatedRows[] = {
    {"png-inside.ico", "ico", "a directory of 256 x 256 holding a PNG of 23000 x 23000", ka::testing::IcoOfLargePng},
    {"png-inside.cur", "cur", "a cursor of 32 x 32 holding a PNG of 4000 x 4000", [] { return Icon(2, 32, ZeroPng(4000, 4000)); }},
    {"small-bitmap.ico", "ico", "a directory of 256 x 256 holding a bitmap of 16 x 16", [] { return Icon(1, 0, IconBitmap(16)); }},
    {"screen-over-the-image.gif", "gif", "a screen of 16000 x 16000 over a first image of 100 x 100",
     [] { return Gif(16000, 16000, 100, 100); }},
};

TEST(SizingFieldsTest, PicturesDecodedAtAnotherSizeThanStatedAreRefused)
{
    QTemporaryDir dir;
    for (const UnderstatedRow& row : kUnderstatedRows) {
        const QByteArray bytes = row.bytes();
        const QString path = dir.filePath(QString::fromUtf8(row.file));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) << row.file;
        out.close();
        const QString what = QStringLiteral("%1 (%2, %3 bytes)").arg(QLatin1String(row.file), QLatin1String(row.shape)).arg(bytes.size());
        QImage fromFile, fromBytes, loaded;
        QString error;
        const ka::testing::Cost cost = ka::testing::Measure([&] {
            ka::CheckedImageReader reader(path, row.format);
            fromFile = reader.Read();
            error = reader.ErrorString();
            fromBytes = ka::CheckedImageReader(bytes, row.format).Read();
            ka::LoadImageFile(path, loaded);
        });
        EXPECT_TRUE(fromFile.isNull()) << what.toStdString() << ": " << fromFile.width() << " x " << fromFile.height();
        EXPECT_TRUE(fromBytes.isNull()) << what.toStdString();
        EXPECT_TRUE(loaded.isNull()) << what.toStdString();
        EXPECT_FALSE(error.isEmpty()) << what.toStdString();
        ka::testing::ExpectHostileInputBounds(cost, what);
    }
    // An icon whose PNG is the size its directory states reads as that picture; its PNG is held to
    // the walk of a PNG file (here a colour type the format does not define).
    const QByteArray icon = Icon(1, 48, ZeroPng(48, 48));
    EXPECT_EQ(ka::CheckedImageReader(icon, "ico").Read().size(), QSize(48, 48));
    const QByteArray undefined = Icon(1, 16, Png(16, 16, 8, 5, 0));
    EXPECT_EQ(ka::ImageFileChecks::IconFits(reinterpret_cast<const uchar*>(undefined.constData()), undefined.size()),
              Verdict::Damaged);
}

// A tile larger than its page is lawful: a 64 x 64 page in one 256 x 256 tile reads as python PIL
// reads it, pixel for pixel.
TEST(SizingFieldsTest, TileLargerThanItsPageLoadsAsPilReadsIt)
{
    QString failure;
    const QString folder = ka::testing::MakeScriptFixtures(
        ka::testing::SourceDir() + QStringLiteral("/tests/lighting/image/structural_images.py"), QStringLiteral("tiles"), &failure);
    ASSERT_FALSE(folder.isEmpty()) << "python3 with PIL and ImageMagick: " << failure.toStdString();
    const QString tiff = folder + QStringLiteral("/tile-on-a-small-page.tif");
    const QByteArray bytes = ka::testing::ReadFileBytes(tiff);
    EXPECT_EQ(ka::ImageFileChecks::TiffPageFits(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()),
              Verdict::Whole);
    QImage image;
    ASSERT_EQ(ka::LoadImageFile(tiff, image), ka::ImageFileResult::Done);
    const QImage reference(folder + QStringLiteral("/tile-on-a-small-page.png"));
    ASSERT_EQ(reference.size(), QSize(64, 64));
    ASSERT_EQ(image.size(), reference.size());
    int differing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            differing += (image.pixel(x, y) & 0xffffff) != (reference.pixel(x, y) & 0xffffff);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(image.pixel(63, 63) & 0xffffff, 0xbd3b7eu); // 3 x 63, 5 x 63 and 126, each modulo 256
}

} // namespace
