/*
 * Checks the filling of a QImage from packed colour bytes, raw or deflated. RasterBytesSyncFlushed
 * makes compressed inputs; one test then compares two pixels in each layout, and the other sees
 * that bad input is refused and the image keeps what it held.
 */
#include "formats/RasterBytes.h"

#include <gtest/gtest.h>

#include <QImage>

#include <zlib.h>

namespace {

// A sync-flushed stream without final block, as the artwork rasters are stored, made with zlib
// itself rather than our own compressor.
QByteArray RasterBytesSyncFlushed(const QByteArray& raw)
{
    z_stream strm{};
    EXPECT_EQ(deflateInit(&strm, 1), Z_OK);
    // deflateBound counts on one finishing call; the 64 bytes more leave room for what the sync
    // flush adds, so a single deflate takes in everything.
    QByteArray out(int(deflateBound(&strm, uLong(raw.size()))) + 64, '\0');
    strm.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
    strm.avail_in = uInt(raw.size());
    strm.next_out = reinterpret_cast<Bytef*>(out.data());
    strm.avail_out = uInt(out.size());
    // A flush without Z_FINISH answers Z_OK, not Z_STREAM_END, and writes no checksum at the end,
    // so a reader can't wait for the end of the stream.
    EXPECT_EQ(deflate(&strm, Z_SYNC_FLUSH), Z_OK);
    out.resize(int(strm.total_out));
    deflateEnd(&strm);
    return out;
}

TEST(RasterBytesTest, FillsArgbAndRgbLayouts)
{
    // Two pixels: A R G B then the same bytes read as R G B (+ the first byte of the next pixel).
    const QByteArray argbBytes("\x80\x10\x20\x30\xff\x40\x50\x60", 8);
    const QByteArray rgbBytes("\x10\x20\x30\x40\x50\x60", 6);
    struct Case
    {
        const char* name;
        QImage::Format format;
        QByteArray raw;
        bool compressed;
        QRgb first, second;
    };
    // Four bytes a pixel with alpha first for ARGB32, three for RGB32, whose pixel() gives alpha
    // 255 as qRgb does.
    const Case cases[] = {
        {"argb raw", QImage::Format_ARGB32, argbBytes, false, qRgba(0x10, 0x20, 0x30, 0x80), qRgba(0x40, 0x50, 0x60, 0xff)},
        {"argb compressed", QImage::Format_ARGB32, argbBytes, true, qRgba(0x10, 0x20, 0x30, 0x80), qRgba(0x40, 0x50, 0x60, 0xff)},
        {"rgb32 raw", QImage::Format_RGB32, rgbBytes, false, qRgb(0x10, 0x20, 0x30), qRgb(0x40, 0x50, 0x60)},
        {"rgb32 compressed", QImage::Format_RGB32, rgbBytes, true, qRgb(0x10, 0x20, 0x30), qRgb(0x40, 0x50, 0x60)},
    };
    for (const Case& c : cases) {
        QImage image(2, 1, c.format);
        const QByteArray bytes = c.compressed ? RasterBytesSyncFlushed(c.raw) : c.raw;
        ASSERT_TRUE(ka::FillImageFromBytes(bytes, image, c.compressed)) << c.name;
        EXPECT_EQ(image.pixel(0, 0), c.first) << c.name;
        EXPECT_EQ(image.pixel(1, 0), c.second) << c.name;
    }
}

TEST(RasterBytesTest, RefusesShortOrDamagedBytesAndKeepsTheImage)
{
    const QByteArray full(2 * 2 * 4, '\x7f');
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool compressed;
    };
    // A 2 x 2 image needs 16 bytes. The first case has 12, and the last is a sound stream that
    // inflates to 8.
    const Case cases[] = {
        {"one pixel short", full.left(12), false},
        {"empty", QByteArray(), true},
        {"not zlib", QByteArray("garbage bytes here"), true},
        {"inflates short", RasterBytesSyncFlushed(full.left(8)), true},
    };
    for (const Case& c : cases) {
        QImage image(2, 2, QImage::Format_ARGB32);
        image.fill(qRgba(1, 2, 3, 4));
        EXPECT_FALSE(ka::FillImageFromBytes(c.bytes, image, c.compressed)) << c.name;
        EXPECT_EQ(image.pixel(1, 1), qRgba(1, 2, 3, 4)) << c.name;
    }
}

} // namespace
