#include "gl/ImageBorders.h"

namespace ka {

namespace {

// The first and last rows, and the first and last pixels of every row between them.
template <typename F>
void ForEachBorderPixel(QImage& image, F change)
{
    const int w = image.width();
    const int h = image.height();
    if (w == 0 || h == 0)
        return;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (y == 0 || y == h - 1) {
            for (int x = 0; x < w; ++x)
                change(row[x]);
        } else {
            change(row[0]);
            if (w > 1)
                change(row[w - 1]);
        }
    }
}

} // namespace

QImage AddTransparentBorder(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    ForEachBorderPixel(out, [](QRgb& p) { p &= 0x00ffffffu; });
    return out;
}

QImage AddBlackBorder(const QImage& image)
{
    QImage out = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32
                     ? image.copy()
                     : image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    ForEachBorderPixel(out, [](QRgb& p) { p = 0xff000000u; });
    return out;
}

} // namespace ka
