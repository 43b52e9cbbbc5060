#pragma once

// Layer rasters as the program stores them, made with zlib itself (include only in test programs
// that link ZLIB::ZLIB).

#include "model/LayerArtwork.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QVector>

#include <zlib.h>

namespace ka::testing {

/// Raw raster bytes in a zlib stream cut at a sync flush, without a final block.
inline QVector<char> CompressedRaster(QByteArray raw)
{
    z_stream stream{};
    deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    QVector<char> out;
    out.resize(int(deflateBound(&stream, uLong(raw.size()))) + 64);
    stream.next_in = reinterpret_cast<Bytef*>(raw.data());
    stream.avail_in = uInt(raw.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_SYNC_FLUSH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

/// 4-byte alpha, red, green, blue pixels, compressed.
inline QVector<char> CompressedArgb(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QByteArray raw;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            raw.append(char(qAlpha(p))).append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p)));
        }
    }
    return CompressedRaster(raw);
}

/// 2-byte alpha, grey (the red of the image) pixels, compressed.
inline QVector<char> CompressedGreyAlpha(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QByteArray raw;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            raw.append(char(qAlpha(p))).append(char(qRed(p)));
        }
    }
    return CompressedRaster(raw);
}

/// A layer's ARGB raster of image, spread over bounds (mm) on its label, in four colours.
inline ka::LayerArtwork ArgbArtwork(const QImage& image, const QRectF& bounds, int renderType)
{
    ka::LayerArtwork art;
    art.artwork = CompressedArgb(image);
    art.numcolors = 4;
    art.rasterWidth = quint32(image.width());
    art.rasterHeight = quint32(image.height());
    art.artBounds = bounds;
    art.renderType = renderType;
    return art;
}

} // namespace ka::testing
