/*
 * Builds picture files byte by byte or through encoders, in memory, and feeds them to a reader
 * given as a callback. Small writers for JPEG segments, TIFF directories and PNG chunks are the
 * base; the builders of awkward files and of ordinary photos stand on them. ExpectPictureRoad
 * gathers the results into one table of cases, writes each to a temporary folder, measures the
 * read alone and then checks that the picture was refused cheaply or taken at its size. The file
 * names matter as much as the bytes, because a dialog's filter decides which suffixes count as
 * offered. The remaining helpers drive the picture dialog with scripted answers and move TMPDIR
 * for the life of an object.
 */
#include "support/HostileInput.h"

#include "lighting/image/ImageFiles.h"
#include "lighting/image/OfferedImageFormats.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include <zlib.h>

namespace ka::testing {

namespace {

// The checks are the non-fatal kind, so one broken bound still lets the others report. Each bound
// is exclusive: a cost equal to the limit fails.
void ExpectBounds(const Cost& cost, const QString& what, qint64 maxMs)
{
    // The costs are printed before any check, so a passing run also shows how near its limits a
    // reader came.
    std::printf("%s: %lld ms, %lld KB, %lld bytes written\n", qPrintable(what), qint64(cost.ms), qint64(cost.peakKb),
                qint64(cost.written));
    EXPECT_LT(cost.ms, maxMs) << what.toStdString();
    // A negative figure stands for a cost that could not be measured. Without this check it would
    // pass the upper bound below and the test would prove nothing.
    EXPECT_GE(cost.peakKb, 0) << "peak memory cannot be measured here";
    // The peak is in KB, so 256 * 1024 is 256 MB; the written bound below is in bytes, 64 << 20.
    EXPECT_LT(cost.peakKb, 256 * 1024) << what.toStdString();
    EXPECT_GE(cost.written, 0) << "writes cannot be measured here";
    EXPECT_LT(cost.written, qint64(64) << 20) << what.toStdString();
}

} // namespace

void ExpectHostileInputBounds(const Cost& cost, const QString& what)
{
    ExpectBounds(cost, what, 2000);
}

void ExpectArtworkBounds(const Cost& cost, const QString& what)
{
    ExpectBounds(cost, what, 30000);
}

// The body may hold at most 65533 bytes, because the length field has two bytes and counts itself;
// a longer body would lose the high bits of its length.
QByteArray JpegSegment(int marker, const QByteArray& body)
{
    // The length leaves out the two marker bytes. A body of 6 bytes gives 8, written high byte
    // first as 00 08.
    const int length = body.size() + 2;
    return QByteArray(1, char(0xff)) + char(marker) + char(length >> 8) + char(length & 0xff) + body;
}

// Width and height are stored in two bytes each, so neither may pass 65535. With 4000 x 4000 grey
// pixels there are 500 x 500 blocks, so 10,000 scans ask a decoder for 2.5 billion block visits
// from a file of about 100 KB.
QByteArray ProgressiveJpeg(int width, int height, int components, int scans)
{
    const auto bytes = [](std::initializer_list<int> values) {
        QByteArray out;
        for (const int v : values)
            out += char(v);
        return out;
    };
    // The frame header starts with 8 bits a sample, then height before width, high bytes first:
    // 4000 becomes 15, 160.
    QByteArray frame = bytes({8, height >> 8, height & 0xff, width >> 8, width & 0xff, components});
    // Sampling 0x22 on the first of several components, against 0x11 on the rest, halves the
    // others in both directions. A lone component keeps 0x11.
    for (int c = 1; c <= components; ++c)
        frame += bytes({c, c == 1 && components > 1 ? 0x22 : 0x11, 0});
    // Sixteen counts, one for each code length, then the symbols: a single code of one bit for
    // symbol 0. That symbol means no change in a DC table and end of block in an AC table, so both
    // classes can share these bytes.
    const QByteArray oneCode = bytes({1}) + QByteArray(15, '\0') + bytes({0});
    QByteArray file = bytes({0xff, 0xd8}) + JpegSegment(0xdb, QByteArray(1, '\0') + QByteArray(64, '\1'))
                      + JpegSegment(0xc2, frame) + JpegSegment(0xc4, bytes({0x00}) + oneCode + bytes({0x10}) + oneCode);
    // The DC scan has to come before the AC scans, as a progressive stream requires, and it alone
    // covers all the components together.
    QByteArray dc(1, char(components));
    for (int c = 1; c <= components; ++c)
        dc += bytes({c, 0x00});
    file += JpegSegment(0xda, dc + bytes({0, 0, 0}));
    // Each scan names component 1 and coefficients 1 to 63 at full precision. No coded data
    // follows its header, so the next marker comes at once.
    for (int i = 0; i < scans; ++i)
        file += JpegSegment(0xda, bytes({1, 1, 0x00, 1, 63, 0}));
    return file + bytes({0xff, 0xd9});
}

QImage PhotoLikePicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            // A sky-like shading, a fine weave and noise of a fixed seed.
            quint32 seed = quint32(x) * 73856093u ^ quint32(y) * 19349663u;
            // The mixing runs on unsigned 32-bit numbers, where overflow wraps by definition, and
            // depends on x and y alone. That is what keeps the pixels the same from call to call.
            seed ^= seed >> 13;
            seed *= 0x5bd1e995u;
            // The top five bits give 0 to 31, so the noise runs from -16 to 15.
            const int noise = int(seed >> 27) - 16;
            // Cells of 3 x 3 pixels alternate between 0 and 18 levels, like a chessboard.
            const int weave = ((x / 3 + y / 3) % 2) * 18;
            row[x] = qRgb(qBound(0, int(40 + 180 * u) + noise, 255), qBound(0, int(90 + 120 * v) + weave + noise / 2, 255),
                          qBound(0, int(200 - 150 * u * v) - noise, 255));
        }
    }
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 20, 30), 3));
    painter.setBrush(QColor(230, 120, 40));
    painter.drawEllipse(QRectF(width * 0.1, height * 0.2, width * 0.35, height * 0.45));
    painter.setBrush(QColor(250, 250, 245));
    QPainterPath star;
    // Ten points 36 degrees apart, at radii of 0.3 and 0.12 of the height in turn, make a star of
    // five tips.
    for (int i = 0; i < 10; ++i) {
        const double a = i * 3.14159265 / 5, r = (i % 2 ? 0.12 : 0.3) * height;
        const QPointF p(width * 0.7 + r * std::cos(a), height * 0.55 + r * std::sin(a));
        i == 0 ? star.moveTo(p) : star.lineTo(p);
    }
    painter.drawPath(star.simplified());
    painter.setPen(QColor(10, 60, 10));
    for (int i = 0; i < 40; ++i)
        painter.drawLine(QPointF(i * width / 40.0, height), QPointF(i * width / 40.0 + 12, height * 0.8));
    return picture;
}

namespace {

// A failed write is reported here but does not stop the caller, which gets whatever bytes there
// are; ExpectPictureRoad then stops on a case that is empty.
QByteArray Encoded(const QImage& picture, const char* format, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(picture)) << format;
    return bytes;
}

void AppendLittle16(QByteArray& out, quint16 value)
{
    out += char(value & 0xff);
    out += char(value >> 8);
}

// The low half goes first, so 0x00010002 comes out as 02 00 01 00.
void AppendLittle32(QByteArray& out, quint32 value)
{
    AppendLittle16(out, quint16(value & 0xffff));
    AppendLittle16(out, quint16(value >> 16));
}

// One directory entry, 12 bytes in the file. The types used here are 3 (SHORT), 4 (LONG) and 7
// (UNDEFINED). value is the value itself when it fits in four bytes, otherwise its offset from the
// start of the file.
struct TiffEntry
{
    quint16 tag, type;
    quint32 count, value;
};

// Where LittleTiff puts the data, and what follows a directory of entries after dataBytes of data.
constexpr quint32 kTiffDataOffset = 8;
// Lets a builder know an offset behind the directory before the file is put together. For 9 bytes
// of data and 11 entries: 8 of header, 10 of padded data, 2 for the entry count, 132 of entries
// and 4 for the next directory's offset give 156. The entry count passed must match the table
// given to LittleTiff, or the offset points elsewhere.
quint32 AfterTiffDirectory(qint64 dataBytes, int entries)
{
    return kTiffDataOffset + quint32(dataBytes + dataBytes % 2) + 2 + 12 * quint32(entries) + 4;
}

// A little-endian TIFF: its header, data (then a byte to a word), one directory of entries (a SHORT
// value of its own in its entry's first two bytes, any other in the entry's four), then after.
QByteArray LittleTiff(const QByteArray& data, const std::vector<TiffEntry>& entries, const QByteArray& after)
{
    // The length is given because the literal contains a zero byte, at which a plain conversion
    // would stop.
    QByteArray tiff("II*\0", 4);
    // The directory's offset counts the padding byte too, so it is even as TIFF asks.
    // AfterTiffDirectory uses the same rounding, and the two must change together.
    AppendLittle32(tiff, kTiffDataOffset + quint32(data.size() + data.size() % 2));
    tiff += data + QByteArray(data.size() % 2, '\0');
    AppendLittle16(tiff, quint16(entries.size()));
    // The entries are written in the order given, and TIFF wants them by ascending tag, so the
    // callers' tables must stay sorted.
    for (const TiffEntry& e : entries) {
        AppendLittle16(tiff, e.tag);
        AppendLittle16(tiff, e.type);
        AppendLittle32(tiff, e.count);
        if (e.type == 3 && e.count == 1) {
            AppendLittle16(tiff, quint16(e.value));
            AppendLittle16(tiff, 0);
        } else {
            AppendLittle32(tiff, e.value);
        }
    }
    // A next directory at offset 0 ends the chain: the file has one page.
    AppendLittle32(tiff, 0);
    return tiff + after;
}

void AppendBig32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void AppendPngChunk(QByteArray& png, const char* type, const QByteArray& body)
{
    // The length counts the body alone, while the checksum also covers the four type letters. A
    // wrong checksum would let a decoder turn the file down before it reaches the picture.
    AppendBig32(png, quint32(body.size()));
    const QByteArray typed = QByteArray(type, 4) + body;
    png += typed;
    AppendBig32(png, quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
}

// The baseline JPEG with what a camera's or an editor's file keeps beside its picture: an Exif
// and an XMP segment and a colour profile in as many chunks as one may have (255).
QByteArray WithMetadata(const QByteArray& jpeg)
{
    QByteArray profile = QColorSpace(QColorSpace::SRgb).iccProfile();
    const int chunk = 200;
    // Zeros fill the profile up to 255 chunks of 200 bytes, 51000 in all, so that no chunk is
    // empty.
    profile = profile.leftJustified(255 * chunk, '\0');
    // A colour profile states its own size in its first four bytes. It has to be rewritten after
    // the padding, here as 00 00 C7 38 for 51000.
    qToBigEndian(quint32(profile.size()), profile.data());
    QByteArray metadata = JpegSegment(0xe1, QByteArray("Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0", 20))
                          + JpegSegment(0xe1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29)
                                                    + "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    // Chunks are numbered from 1 and each repeats the total. Both numbers are single bytes, which
    // is why 255 is the limit.
    for (int i = 0; i < 255; ++i)
        metadata += JpegSegment(0xe2, QByteArray("ICC_PROFILE\0", 12) + char(i + 1) + char(255) + profile.mid(i * chunk, chunk));
    // The first two bytes are the start-of-image marker, which must stay in front; the new
    // segments go directly behind it.
    return jpeg.left(2) + metadata + jpeg.mid(2);
}

} // namespace

// For 0xE2, each copy claims to be chunk 1 of 1, so the repeated segments contradict one another.
QByteArray JpegOfSegments(int marker, int count)
{
    QByteArray body("xx");
    if (marker == 0xe1)
        body = QByteArray("Exif\0\0", 6);
    else if (marker == 0xe2)
        body = QByteArray("ICC_PROFILE\0\1\1", 14);
    // A real encoded picture follows the segments, so it is their number and content, not a broken
    // frame, that a reader has to deal with.
    const QByteArray jpeg = Encoded(PhotoLikePicture(64, 64), "jpeg", false);
    return jpeg.left(2) + JpegSegment(marker, body).repeated(count) + jpeg.mid(2);
}

// The same row buffer is handed to fill each time and still holds the previous row, so fill must
// set all width bytes. Only the compressed data grows in memory.
QByteArray GreyPng(int width, int height, const std::function<void(int y, uchar* row)>& fill)
{
    QByteArray header;
    AppendBig32(header, quint32(width));
    AppendBig32(header, quint32(height));
    // Eight bits a sample, colour type 0 (grey), then the standard compression and filter methods
    // and no interlacing.
    header += QByteArray("\x08\x00\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    AppendPngChunk(png, "IHDR", header);
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 1), Z_OK);
    QByteArray row(width + 1, '\0'), data, out(1 << 16, '\0'); // a filter byte (none) before the pixels
    for (int y = 0; y < height; ++y) {
        // fill gets the address past the filter byte, which therefore stays 0 for the whole
        // picture.
        fill(y, reinterpret_cast<uchar*>(row.data()) + 1);
        stream.next_in = reinterpret_cast<Bytef*>(row.data());
        stream.avail_in = uInt(row.size());
        // A full output buffer may mean that more is waiting, so deflate is called again until it
        // leaves room. The last row passes Z_FINISH, which also writes the end of the stream.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
            data.append(out.constData(), out.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    AppendPngChunk(png, "IDAT", data);
    AppendPngChunk(png, "IEND", QByteArray());
    return png;
}

QByteArray TiffOfHugeTile()
{
    const QByteArray data("\x80\x00\x20\x10\x08\x04\x02\x80\x80", 9); // LZW: clear, a few codes, end
    // The three bit depths do not fit in an entry's four bytes, so they go behind the directory,
    // at 156. With their 6 bytes the file ends at 162.
    const quint32 bitsOffset = AfterTiffDirectory(data.size(), 11);
    return LittleTiff(data,
                      {
                          {256, 3, 1, 64},                   // ImageWidth
                          {257, 3, 1, 64},                   // ImageLength
                          {258, 3, 3, bitsOffset},           // BitsPerSample: 8, 8, 8
                          {259, 3, 1, 5},                    // Compression: LZW
                          {262, 3, 1, 2},                    // Photometric: RGB
                          {277, 3, 1, 3},                    // SamplesPerPixel
                          {284, 3, 1, 1},                    // PlanarConfiguration: contiguous
                          {322, 4, 1, 65536},                // TileWidth
                          {323, 4, 1, 65536},                // TileLength
                          {324, 4, 1, kTiffDataOffset},      // TileOffsets
                          {325, 4, 1, quint32(data.size())}, // TileByteCounts
                      },
                      QByteArray("\x08\0\x08\0\x08\0", 6));
}

// Takes 1 or 3 samples. The JPEG stream is split as TIFF allows: the quantisation table in a short
// stream of its own, the frame and scan in the strip.
QByteArray TiffOfArithmeticJpegStrip(int samples)
{
    const int side = 16384;
    const QByteArray start("\xff\xd8", 2), end("\xff\xd9", 2);
    QByteArray tables = start + JpegSegment(0xdb, QByteArray(1, '\0') + QByteArray(64, '\1')) + end;
    QByteArray frame(1, char(8));
    // 16384 is 0x4000, so the high byte and a zero spell it out in full. A side that is no
    // multiple of 256 would need its low byte here.
    frame += char(side >> 8) + QByteArray(1, '\0') + char(side >> 8) + QByteArray(1, '\0') + char(samples);
    QByteArray scan(1, char(samples));
    for (int c = 1; c <= samples; ++c) {
        frame += char(c) + QByteArray("\x11\0", 2);
        scan += char(c) + QByteArray(1, '\0');
    }
    scan += QByteArray("\0\x3f\0", 3);
    // Marker 0xC9 declares a sequential frame with arithmetic coding, in place of the usual
    // Huffman coding; no Huffman tables are therefore written.
    QByteArray strip = start + JpegSegment(0xc9, frame);
    // One comment cannot hold it all, so the filler is cut into segments of at most 65000 bytes:
    // 140000 makes 65000, 65000 and 10000.
    for (int left = samples == 1 ? 140000 : 400000; left > 0; left -= 65000)
        strip += JpegSegment(0xfe, QByteArray(std::min(left, 65000), 'x'));
    strip += JpegSegment(0xda, scan);
    // The scan data counts from 1 to 16, so no byte is 0xFF and none can be taken for a marker.
    for (int i = 1; i <= 16; ++i)
        strip += char(i);
    strip += end;
    // Taken before the padding below, so that JPEGTables states the true 73 bytes while the strip
    // starts after 74, at offset 82.
    const quint32 tablesBytes = quint32(tables.size());
    tables += QByteArray(tables.size() % 2, '\0'); // the strip on a word
    // tables is already even here, so the strip's offset and this sum agree.
    const quint32 bitsOffset = AfterTiffDirectory(tables.size() + strip.size(), 11);
    QByteArray bits;
    // With one sample the depth sits inside its own entry and nothing follows the directory; with
    // three, three SHORT values of 8 do.
    for (int i = 0; samples > 1 && i < samples; ++i)
        bits += QByteArray("\x08\0", 2);
    return LittleTiff(tables + strip,
                      {
                          {256, 3, 1, quint32(side)},                                  // ImageWidth
                          {257, 3, 1, quint32(side)},                                  // ImageLength
                          {258, 3, quint32(samples), samples == 1 ? 8u : bitsOffset},  // BitsPerSample: 8 each
                          {259, 3, 1, 7},                                              // Compression: JPEG
                          {262, 3, 1, samples == 1 ? 1u : 2u},                         // Photometric: grey or RGB
                          {273, 4, 1, kTiffDataOffset + quint32(tables.size())},       // StripOffsets
                          {277, 3, 1, quint32(samples)},                               // SamplesPerPixel
                          {278, 3, 1, quint32(side)},                                  // RowsPerStrip
                          {279, 4, 1, quint32(strip.size())},                          // StripByteCounts
                          {284, 3, 1, 1},                                              // PlanarConfiguration
                          {347, 7, tablesBytes, kTiffDataOffset},                      // JPEGTables
                      },
                      bits);
}

QList<std::pair<QByteArray, QByteArray>> HostileTiffs()
{
    return {{"huge-tile", TiffOfHugeTile()},
            {"arithmetic-jpeg-strip-grey", TiffOfArithmeticJpegStrip(1)},
            {"arithmetic-jpeg-strip-rgb", TiffOfArithmeticJpegStrip(3)}};
}

QByteArray JpegTiff(const QImage& picture)
{
    const QString folder = MakeTempFolder(QStringLiteral("jpeg-tiff"));
    const QString plain = folder + QStringLiteral("/plain.tif"), jpeg = folder + QStringLiteral("/jpeg.tif");
    // The export comes first, and tiffcp is not started when it fails; that case gives an empty
    // result too. Sixteen rows a strip suit JPEG's blocks even where the colour is halved
    // vertically.
    if (SaveImageFile(plain, picture, QByteArray(), ImageFileKind::Tiff) != ImageFileResult::Done
        || RunProgram(QStringLiteral("tiffcp"), {QStringLiteral("-c"), QStringLiteral("jpeg"), QStringLiteral("-r"),
                                                 QStringLiteral("16"), plain, jpeg})
               != 0)
        return QByteArray();
    return ReadFileBytes(jpeg);
}

QByteArray IcoOfLargePng()
{
    // Built on the first call and kept, because deflating 529 million pixels is too slow to repeat
    // for each road.
    static const QByteArray ico = [] {
        const QByteArray png = GreyPng(23000, 23000, [](int, uchar* row) { std::fill(row, row + 23000, uchar(0)); });
        QByteArray out;
        AppendLittle16(out, 0); // reserved
        AppendLittle16(out, 1); // an icon
        AppendLittle16(out, 1); // one image
        out += QByteArray(4, '\0'); // 256 x 256 (0 and 0), no palette, reserved
        AppendLittle16(out, 1);  // planes
        AppendLittle16(out, 32); // bits a pixel
        AppendLittle32(out, quint32(png.size()));
        // The file header takes 6 bytes and the single entry 16, hence 22.
        AppendLittle32(out, 22); // the image follows the directory
        return out + png;
    }();
    return ico;
}

QByteArray SvgOfCircles()
{
    QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"2000\">\n");
    // Centres run from 500 to 1499 both ways (119999 / 120 is 999), so with a radius of 400 each
    // circle lies wholly inside the 2000 x 2000 page and none can be skipped as out of view.
    for (int i = 0; i < 120000; ++i)
        svg += QByteArray("<circle cx=\"") + QByteArray::number(i % 1000 + 500) + "\" cy=\""
               + QByteArray::number(i / 120 + 500) + "\" r=\"400\" fill=\"#c04020\" fill-opacity=\"0.3\"/>\n";
    return svg + "</svg>\n";
}

// The order within a list matters to ExpectPictureRoad: the first name stands for the format when
// repeats are skipped, and the last one is tried in capitals.
const QList<QStringList>& OtherFormatNames()
{
    static const QList<QStringList> kNames{{QStringLiteral("jpg"), QStringLiteral("jpeg")},
                                           {QStringLiteral("tif"), QStringLiteral("tiff")}};
    return kNames;
}

QByteArray PictureAs(const QImage& picture, const QString& suffix)
{
    const QString lower = suffix.toLower();
    if (lower == QLatin1String("jpg") || lower == QLatin1String("jpeg") || lower == QLatin1String("png"))
        return Encoded(picture, lower == QLatin1String("png") ? "png" : "jpeg", false);
    const QString folder = MakeTempFolder(QStringLiteral("offered"));
    const QString path = folder + QStringLiteral("/picture.") + lower;
    if (lower == QLatin1String("tif") || lower == QLatin1String("tiff")) {
        // The writer of the Hi-Res and screenshot exports, at the one TIFF name they give.
        const QString written = folder + QStringLiteral("/export.tif");
        EXPECT_EQ(SaveImageFile(written, picture, QByteArray(), ImageFileKind::FromSuffix), ImageFileResult::Done);
        // Only the bytes go back, so tif and tiff give the same content and the caller picks the
        // name.
        return ReadFileBytes(written);
    }
    if (lower == QLatin1String("exr")) {
        EXPECT_EQ(SaveHDRImageFile(path, picture, 0), ImageFileResult::Done);
        return ReadFileBytes(path);
    }
    // The other formats as an outside program writes them.
    const QString png = folder + QStringLiteral("/picture.png");
    // A PNG is the lossless way to hand the picture to the converter, which takes the target
    // format from the suffix of path.
    EXPECT_TRUE(picture.save(png));
    EXPECT_EQ(RunProgram(QStringLiteral("convert"), {png, path}), 0) << lower.toStdString();
    return ReadFileBytes(path);
}

// An empty filter limits the run to the fixed table. With a filter, further cases are added and
// some ordinary photos turn into ones to refuse. A failed ASSERT leaves the function and skips the
// remaining cases; a failed EXPECT goes on to the next.
void ExpectPictureRoad(const QString& road, const std::function<QImage(const QString& path, bool refused)>& read,
                       const QSize& photoSize, const QString& filter)
{
    const QImage photo = PhotoLikePicture(photoSize.width(), photoSize.height());
    const QByteArray deep = Encoded(photo.convertToFormat(QImage::Format_RGBA64), "png", false);
    // The bit depth in the header, as an outside reader would take it.
    EXPECT_EQ(int(deep.at(24)), 16) << "not a 16-bit PNG";
    // One file to try. name is a bare pointer, so whatever it points to must live until the last
    // loop ends; hostile means that the road has to refuse the file.
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool hostile;
    };
    const QByteArray baseline = Encoded(photo, "jpeg", false);
    std::vector<Case> cases = {
        {"empty-scans.jpg", ReadFileBytes(SourceDir() + QStringLiteral("/fuzz/regressions/image_files/jpeg-progressive-empty-scans.bin")),
         true},
        {"4000x4000-10000-scans.jpg", ProgressiveJpeg(4000, 4000, 1, 10000), true},
        {"60000-comments.jpg", JpegOfSegments(0xfe, 60000), true},
        {"200000-comments.jpg", JpegOfSegments(0xfe, 200000), true},
        {"60000-exif-segments.jpg", JpegOfSegments(0xe1, 60000), true},
        {"200000-exif-segments.jpg", JpegOfSegments(0xe1, 200000), true},
        {"60000-profile-chunks.jpg", JpegOfSegments(0xe2, 60000), true},
        {"200000-profile-chunks.jpg", JpegOfSegments(0xe2, 200000), true},
        {"progressive-photo.jpg", Encoded(photo, "jpeg", true), false},
        {"baseline-photo.jpg", baseline, false},
        {"photo-with-metadata.jpg", WithMetadata(baseline), false},
        {"photo-16-bit.png", deep, false},
    };
    const QStringList offered = OfferedImageFormats::Suffixes(filter);
    // A filter offering a format under one of its names offers it under each, in any case.
    const auto offers = [&offered](const QString& suffix) {
        // With a filter of *.jpg alone, JPEG is found in the first list of names and so counts as
        // offered, since jpg is among them.
        const QString lower = suffix.toLower();
        for (const QStringList& names : OtherFormatNames())
            if (names.contains(lower))
                return std::any_of(names.begin(), names.end(), [&](const QString& n) { return offered.contains(n); });
        return offered.contains(lower);
    };
    // Names made here outlive the table's rows.
    std::vector<QByteArray> names;
    // The cases point into these byte arrays, so no name may be altered or removed before the last
    // loop is done. The reserve keeps the vector itself in place up to 64 names.
    names.reserve(64);
    if (!filter.isEmpty()) {
        // The photos a dialog does not offer are refused however ordinary.
        for (Case& c : cases)
            if (!offers(QFileInfo(QLatin1String(c.name)).suffix()))
                c.hostile = true;
        cases.push_back({"baseline-photo.jpeg", baseline, !offers(QStringLiteral("jpeg"))});
        // Expected to be refused whatever the filter says, so a filter that offers BMP does not
        // fit this table.
        cases.push_back({"baseline-photo.bmp", Encoded(photo, "bmp", false), true});
        // Each offered format under each of its names, and under the last of them in capitals: a
        // TIFF as the program's own picture exports write it.
        QStringList tried;
        for (const QString& suffix : offered) {
            QStringList each{suffix};
            for (const QStringList& others : OtherFormatNames())
                if (others.contains(suffix))
                    each = others;
            // With *.tif and *.tiff both offered, the first one adds tif, tiff and TIFF, and the
            // second stops here because tif is already in tried.
            if (tried.contains(each.first()))
                continue; // a filter that offers both names of a format
            tried << each.first();
            // A format with a single name gets two cases, such as png and PNG.
            each << each.last().toUpper();
            const QByteArray bytes = PictureAs(photo, suffix);
            for (const QString& name : each) {
                names.push_back("photo-as-offered." + name.toLatin1());
                cases.push_back({names.back().constData(), bytes, false});
            }
        }
        // Bytes of another format than the name says.
        const QString first = offered.value(0);
        names.push_back("photo-of-another-format." + first.toLatin1());
        // The content must differ from the suffix, so a filter starting with png gets the JPEG and
        // any other gets a PNG.
        cases.push_back({names.back().constData(), first == QLatin1String("png") ? baseline : Encoded(photo, "png", false), true});
        const QByteArray tiffSuffix = offered.contains(QLatin1String("tiff")) ? "tiff" : "tif";
        struct Hostile
        {
            QByteArray name, suffix, bytes;
        };
        std::vector<Hostile> hostile;
        for (const auto& [name, bytes] : HostileTiffs())
            hostile.push_back({name, tiffSuffix, bytes});
        hostile.push_back({"icon-of-23000-png", "ico", IcoOfLargePng()});
        hostile.push_back({"120000-circles", "svg", SvgOfCircles()});
        // Under its own suffix a file tests the reader of that format, or the refusal of a suffix
        // that is not offered. Under the filter's first suffix it gets past a check of the name
        // alone.
        for (const Hostile& h : hostile) {
            names.push_back(h.name + "." + h.suffix);
            cases.push_back({names.back().constData(), h.bytes, true});
            names.push_back(h.name + "-named." + first.toLatin1());
            cases.push_back({names.back().constData(), h.bytes, true});
        }
    }
    const QString folder = MakeTempFolder(QStringLiteral("roads"));
    for (const Case& c : cases) {
        const QString what = road + QStringLiteral(" ") + QLatin1String(c.name);
        // Catches a builder that failed quietly, for instance when the stored file could not be
        // read or the converter is absent. An empty file would be refused anyway and the case
        // would pass for the wrong reason.
        ASSERT_FALSE(c.bytes.isEmpty()) << what.toStdString();
        const QString path = folder + QStringLiteral("/") + road + QStringLiteral("-") + QLatin1String(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.bytes) == c.bytes.size()) << what.toStdString();
        // Closing writes out what is still buffered, so the reader finds the whole file.
        file.close();
        QImage image;
        // Only the read is measured; building the case and writing it to disk stay outside the
        // figures.
        const Cost cost = Measure([&] { image = read(path, c.hostile); });
        if (c.hostile) {
            EXPECT_TRUE(image.isNull()) << what.toStdString();
            ExpectHostileInputBounds(cost, what);
        } else {
            // A null picture has no size, so this also fails when an ordinary photo is refused.
            // The pixels are not compared.
            EXPECT_EQ(image.size(), photo.size()) << what.toStdString();
        }
    }
}

void ChooseTracingPicture(QAbstractButton* add, const QString& path, bool refused, const QString& warning)
{
    ScriptedPrompts& prompts = ScriptedPrompts::Instance();
    // The answers are queued before the click, because the dialogs open and close within it and
    // leave no later moment to answer.
    prompts.AnswerFiles({path});
    if (refused)
        prompts.AnswerMessage(PromptButton::Ok);
    const int before = prompts.Messages().size();
    add->click();
    // Both ways count: a missing warning and an unexpected one fail alike. Stopping here also
    // keeps the line below from reading a last message that does not exist.
    ASSERT_EQ(prompts.Messages().size(), before + (refused ? 1 : 0)) << path.toStdString();
    if (refused)
        EXPECT_EQ(prompts.Messages().last().title, warning);
}

// The members are set in this order, and the folder is created while TMPDIR still has its old
// value, so objects that overlap in time do not nest their folders unless one is made after the
// other has switched.
PrivateTemporaryFolder::PrivateTemporaryFolder()
    : m_previous(qgetenv("TMPDIR")), m_folder(MakeTempFolder(QStringLiteral("tmpdir")))
{
    qputenv("TMPDIR", m_folder.toLocal8Bit());
}

// The folder and what is in it are left on disk. Objects that overlap must end in reverse order of
// creation, or an older value of TMPDIR comes back too early.
PrivateTemporaryFolder::~PrivateTemporaryFolder()
{
    qputenv("TMPDIR", m_previous);
}

// An empty string means that nothing was left behind, which makes it easy to compare before and
// after a read.
QString PrivateTemporaryFolder::Entries() const
{
    return QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(QLatin1Char(' '));
}

} // namespace ka::testing
