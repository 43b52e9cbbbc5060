#include "formats/RasterBytes.h"

#include "formats/Compression.h"

#include <QImage>

namespace ka {

bool FillImageFromBytes(const QByteArray& bytes, QImage& image, bool compressed)
{
    if (image.isNull() || image.depth() != 32)
        return false;
    const bool argb = image.format() == QImage::Format_ARGB32;
    const int bytesPerPixel = argb ? 4 : 3;
    const qint64 needed = qint64(image.width()) * image.height() * bytesPerPixel;

    QVector<unsigned char> inflated;
    const unsigned char* source = reinterpret_cast<const unsigned char*>(bytes.constData());
    qint64 available = bytes.size();
    if (compressed) {
        // The image size bounds what the stream may become, so damaged bytes cannot take memory.
        if (UncompressBuffer(source, bytes.size(), inflated, needed) <= 0)
            return false;
        source = inflated.constData();
        available = inflated.size();
    }
    if (available < needed)
        return false;

    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const unsigned char* p = source + qint64(y) * image.width() * bytesPerPixel;
        for (int x = 0; x < image.width(); ++x, p += bytesPerPixel)
            row[x] = argb ? qRgba(p[1], p[2], p[3], p[0]) : qRgb(p[0], p[1], p[2]);
    }
    return true;
}

} // namespace ka
