#include "materials/NormalMaps.h"


#include <algorithm>
#include <cmath>

namespace ka {

namespace {

constexpr double kNormalPixelsPerInch = 300.0;
constexpr double kMillimetresPerInch = 25.4;
constexpr int kNormalLongestSide = 4096;
constexpr int kNormalMapTexture = 1;

int NormalByte(float component)
{
    return std::clamp(int(std::lround((double(component) * 0.5 + 0.5) * 255.0)), 0, 255);
}

// The normal map of a grey height picture (white high): central differences scaled by strength,
// edges clamped. Written on raw scan lines because the layouts redraw it at every size edit; the
// general height-map conversion of the lighting code takes seconds per picture in checked builds.
QImage NormalPicture(const QImage& heights, float strength)
{
    const int w = heights.width();
    const int h = heights.height();
    QVector<float> grey(w * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(heights.constScanLine(y));
        float* out = grey.data() + y * w;
        for (int x = 0; x < w; ++x)
            out[x] = float(qGray(line[x])) / 255.0f;
    }
    const float* g = grey.constData();
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        const float* up = g + std::max(y - 1, 0) * w;
        const float* row = g + y * w;
        const float* down = g + std::min(y + 1, h - 1) * w;
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int l = std::max(x - 1, 0), r = std::min(x + 1, w - 1);
            const float dx = (row[r] - row[l]) * strength;
            const float dy = (down[x] - up[x]) * strength;
            QVector3D n(-dx, dy, 1.0f);
            n.normalize();
            out[x] = qRgb(NormalByte(n.x()), NormalByte(n.y()), NormalByte(n.z()));
        }
    }
    return image;
}

QVector3D NormalOf(QRgb c)
{
    return QVector3D(float(qRed(c)) / 127.5f - 1.0f, float(qGreen(c)) / 127.5f - 1.0f,
                     float(qBlue(c)) / 127.5f - 1.0f);
}

// The channel's picture as a normal map of that size; flat where the channel holds none.
QImage NormalsAtSize(const Material::ColourSource& channel, const QSize& size)
{
    const bool textured = channel.valid && channel.textureenabled && !channel.texturevector.isEmpty()
                          && !channel.texturevector[0].isNull();
    if (!textured) {
        QImage flat(size, QImage::Format_ARGB32);
        flat.fill(FlatNormalColour());
        return flat;
    }
    QImage picture = channel.texturevector[0].convertToFormat(QImage::Format_ARGB32);
    if (picture.size() != size)
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

} // namespace

QColor FlatNormalColour()
{
    return QColor(127, 128, 254);
}

void NormalMapFromHeight(float strength, Material::ColourSource& channel, const QImage& heightImage,
                         const QSizeF& sizeMm)
{
    if (heightImage.isNull() || !(sizeMm.width() > 0.0) || !(sizeMm.height() > 0.0))
        return;
    // A picture of one height (a layout with nothing pressed in) gives the same normal everywhere:
    // the normal of a small picture of that height, without working at the full resolution.
    const QImage heights = heightImage.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = heights.pixel(0, 0);
    bool uniform = true;
    for (int y = 0; y < heights.height() && uniform; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(heights.constScanLine(y));
        uniform = std::all_of(line, line + heights.width(), [first](QRgb c) { return c == first; });
    }
    if (uniform) {
        QImage small(3, 3, QImage::Format_ARGB32);
        small.fill(first);
        QImage map(heightImage.size(), QImage::Format_ARGB32);
        map.fill(NormalPicture(small, strength).pixel(1, 1));
        channel.SetTexture(map, kNormalMapTexture);
        channel.textureenabled = true;
        return;
    }
    QSizeF work = sizeMm / kMillimetresPerInch * kNormalPixelsPerInch;
    const double longest = std::max(work.width(), work.height());
    if (longest > kNormalLongestSide)
        work *= kNormalLongestSide / longest;
    const QSize pixels(std::max(1, int(work.width())), std::max(1, int(work.height())));
    const QImage source = heightImage.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    // Smooth scaling hands back a premultiplied picture, which the GL textures do not take.
    const QImage map = NormalPicture(source, strength)
                           .scaled(heightImage.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32);
    channel.SetTexture(map, kNormalMapTexture);
    channel.textureenabled = true;
}

void CombineNormalMaps(Material::ColourSource& target, const Material::ColourSource& other,
                       const QImage& sizeReference)
{
    QSize size = sizeReference.size();
    if (target.valid && target.textureenabled && !target.texturevector.isEmpty() && !target.texturevector[0].isNull())
        size = target.texturevector[0].size();
    if (size.isEmpty())
        return;
    QImage a = NormalsAtSize(target, size);
    const QImage b = NormalsAtSize(other, size);
    // Adding the slopes of both reliefs keeps each one's dents where the other is flat.
    for (int y = 0; y < size.height(); ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(a.scanLine(y));
        const QRgb* in = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const QVector3D n1 = NormalOf(out[x]);
            const QVector3D n2 = NormalOf(in[x]);
            QVector3D n(n1.x() + n2.x(), n1.y() + n2.y(), std::max(0.01f, n1.z() * n2.z()));
            n.normalize();
            out[x] = qRgb(NormalByte(n.x()), NormalByte(n.y()), NormalByte(n.z()));
        }
    }
    target.SetTexture(a, kNormalMapTexture);
    target.textureenabled = true;
}

} // namespace ka
