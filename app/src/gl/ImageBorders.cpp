#include "gl/ImageBorders.h"

#include <QImage>

namespace ka {

namespace {

void PaintImageBorder(QImage& image, QRgb colour)
{
    const int w = image.width();
    const int h = image.height();
    if (w == 0 || h == 0)
        return;
    for (int x = 0; x < w; ++x) {
        image.setPixel(x, 0, colour);
        image.setPixel(x, h - 1, colour);
    }
    for (int y = 0; y < h; ++y) {
        image.setPixel(0, y, colour);
        image.setPixel(w - 1, y, colour);
    }
}

} // namespace

void AddTransparentBorder(QImage& image)
{
    if (!image.hasAlphaChannel() || image.depth() != 32)
        return;
    PaintImageBorder(image, qRgba(0, 0, 0, 0));
}

void AddBlackBorder(QImage& image)
{
    if (image.format() == QImage::Format_Indexed8 || image.depth() < 8) {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    PaintImageBorder(image, qRgba(0, 0, 0, 255));
}

} // namespace ka
