#include "artwork/ArtworkRaster.h"

#include "artwork/RasterBuffer.h"
#include "model/core/Exception.h"
#include "formats/io/Compression.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace ka {

namespace {

constexpr float kArtworkMaxDpi = 600.0f;
constexpr float kArtworkMediumDpi = 300.0f;
constexpr float kArtworkDpiStep = 10.0f;
constexpr float kMillimetresPerInchF = 25.4f;

qint64 ArtworkRasterBytes(float dpi, double widthPoints, double heightPoints)
{
    return qint64(widthPoints * double(dpi) / 72.0) * qint64(heightPoints * double(dpi) / 72.0) * 4;
}

} // namespace

float ArtworkDpi(int textureSize, float labelWidthMm)
{
    if (textureSize == 1024) {
        if (!(labelWidthMm > 0.0f))
            return kArtworkMaxDpi;
        return std::min(kArtworkMaxDpi, 1024.0f / (labelWidthMm / kMillimetresPerInchF));
    }
    if (textureSize == 2048)
        return kArtworkMediumDpi;
    return kArtworkMaxDpi;
}

float LimitArtworkDpi(float dpi, double widthPoints, double heightPoints, qint64 byteLimit)
{
    // Never below one step: a page too big even then gives the smallest raster rather than none.
    while (dpi > kArtworkDpiStep && ArtworkRasterBytes(dpi, widthPoints, heightPoints) >= byteLimit)
        dpi -= kArtworkDpiStep;
    return dpi;
}

EditorArtworkRecord ArtworkRecordFromRaster(const RasterBuffer& raster, int type, int renderType)
{
    EditorArtworkRecord record;
    record.numColors = raster.Channels();
    record.rasterWidth = raster.Width();
    record.rasterHeight = raster.Height();
    record.type = type;
    record.renderType = renderType;
    if (raster.Size() > std::numeric_limits<int>::max())
        throw Exception(QCoreApplication::translate("ka::PDFEditor", "The artwork raster is too large."));
    const int size = int(raster.Size());
    const uchar* pixels = raster.ConstData();
    QVector<unsigned char> ordered;
    if (raster.Channels() == 4) {
        ordered.resize(size);
        for (int i = 0; i + 3 < size; i += 4) {
            ordered[i] = pixels[i + 3];
            ordered[i + 1] = pixels[i + 2];
            ordered[i + 2] = pixels[i + 1];
            ordered[i + 3] = pixels[i];
        }
        pixels = ordered.constData();
    }
    QVector<unsigned char> packed;
    CompressBuffer(pixels, size, packed, 0);
    record.artwork.assign(packed.cbegin(), packed.cend());
    return record;
}

} // namespace ka
