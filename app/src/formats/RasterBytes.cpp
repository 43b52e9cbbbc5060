#include "formats/RasterBytes.h"

#include "formats/io/Compression.h"

#include <QImage>

namespace ka {

namespace {

enum class Layout { Argb, Rgb, GreyAlpha };

int BytesPerPixel(Layout layout)
{
    return layout == Layout::Argb ? 4 : layout == Layout::Rgb ? 3 : 2;
}

bool FillFromLayout(const QByteArray& bytes, QImage& image, bool compressed, Layout layout)
{
    const int bytesPerPixel = BytesPerPixel(layout);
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
        for (int x = 0; x < image.width(); ++x, p += bytesPerPixel) {
            switch (layout) {
            case Layout::Argb: row[x] = qRgba(p[1], p[2], p[3], p[0]); break;
            case Layout::Rgb: row[x] = qRgb(p[0], p[1], p[2]); break;
            case Layout::GreyAlpha: row[x] = qRgba(p[1], p[1], p[1], p[0]); break;
            }
        }
    }
    return true;
}

QImage ImageFromLayout(const QByteArray& bytes, int width, int height, bool compressed, Layout layout)
{
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    image.fill(0);
    FillFromLayout(bytes, image, compressed, layout);
    return image;
}

} // namespace

bool FillImageFromBytes(const QByteArray& bytes, QImage& image, bool compressed)
{
    if (image.isNull() || image.depth() != 32)
        return false;
    return FillFromLayout(bytes, image, compressed,
                          image.format() == QImage::Format_ARGB32 ? Layout::Argb : Layout::Rgb);
}

QImage ImageFromArgbBytes(const QByteArray& bytes, int width, int height, bool compressed)
{
    return ImageFromLayout(bytes, width, height, compressed, Layout::Argb);
}

QImage ImageFromGreyAlphaBytes(const QByteArray& bytes, int width, int height, bool compressed)
{
    return ImageFromLayout(bytes, width, height, compressed, Layout::GreyAlpha);
}

} // namespace ka
