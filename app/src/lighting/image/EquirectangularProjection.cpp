#include "lighting/image/EquirectangularProjection.h"

#include "formats/io/CubeMapLayout.h"
#include "lighting/image/RecentResults.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ka {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct StripView
{
    float yaw;
    float pitch;
};
// Yaw and pitch in degrees of the view each strip slot shows; slot 5 is stored mirrored both ways.
constexpr StripView kStripViews[6] = {{180, 90}, {90, 0}, {180, 0}, {270, 0}, {180, -90}, {0, 0}};
constexpr float kDegree = 0.017453292f;
constexpr float kFaceFov = float(kPi / 2.0);
// Converter sizes beyond these are refused: they would allocate gigabytes.
constexpr qint64 kMaxMapPixels = qint64(16384) * 8192;
constexpr int kMaxFaceSize = 4096;

std::vector<unsigned char> ToRgbBuffer(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width();
    const int stride = PixelBufferStride(w, 3);
    std::vector<unsigned char> buffer(size_t(stride) * size_t(argb.height()), 0);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        unsigned char* out = buffer.data() + size_t(y) * stride;
        for (int x = 0; x < w; ++x, out += 3) {
            out[0] = uchar(qRed(row[x]));
            out[1] = uchar(qGreen(row[x]));
            out[2] = uchar(qBlue(row[x]));
        }
    }
    return buffer;
}

QImage FromRgbBuffer(const std::vector<unsigned char>& buffer, int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    const int stride = PixelBufferStride(w, 3);
    for (int y = 0; y < h; ++y) {
        const unsigned char* in = buffer.data() + size_t(y) * stride;
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x, in += 3)
            row[x] = qRgba(in[0], in[1], in[2], 255);
    }
    return image;
}

// Writes one destination pixel from the sampler: a four-channel source is blended by its alpha
// (and hands its alpha to a four-channel destination), a three-channel one replaces the colour.
void WritePixel(unsigned char* dst, int dstChannels, const unsigned char* src, int srcWidth, int srcHeight,
                int srcChannels, double x, double y, PixelSampler sampler)
{
    if (srcChannels == 4) {
        const unsigned char alpha = sampler(src, srcWidth, srcHeight, srcChannels, 3, x, y);
        const double a = alpha / 255.0;
        for (int ch = 0; ch < 3; ++ch) {
            const double sample = sampler(src, srcWidth, srcHeight, srcChannels, ch, x, y);
            dst[ch] = static_cast<unsigned char>(dst[ch] * (1.0 - a) + sample * a);
        }
        if (dstChannels == 4)
            dst[3] = alpha;
    } else {
        for (int ch = 0; ch < 3; ++ch)
            dst[ch] = sampler(src, srcWidth, srcHeight, srcChannels, ch, x, y);
    }
}

// Where the map direction P falls on a view turned by R whose pixels are p wide at unit distance:
// false behind the view or outside it.
bool ViewPosition(const double R[9], const double P[3], double p, int viewWidth, int viewHeight, double& x,
                  double& y)
{
    const double qx = R[0] * P[0] + R[1] * P[1] + R[2] * P[2];
    if (!(qx > 0.0))
        return false;
    const double qy = R[3] * P[0] + R[4] * P[1] + R[5] * P[2];
    const double qz = R[6] * P[0] + R[7] * P[1] + R[8] * P[2];
    x = (qy / qx) / p + viewWidth / 2.0;
    y = (qz / qx) / p + viewHeight / 2.0;
    return x >= 0.0 && y >= 0.0 && x < viewWidth && y < viewHeight;
}

QImage CrossToEquirectangular(const QImage& cross, int layout)
{
    const QImage strip = CrossToStrip(cross, layout, cross.isNull() ? 0u : cross.pixel(0, 0));
    if (strip.isNull())
        return QImage();
    const int f = strip.height();
    return CubeStripToEquirectangular(strip, 4 * f, 2 * f);
}

} // namespace

int PixelBufferStride(int width, int channels)
{
    return (channels * width + 3) & ~3;
}

void YawPitchRollMatrix(double yaw, double pitch, double roll, double m[9])
{
    const double ca = std::cos(yaw), sa = std::sin(yaw);
    const double cb = std::cos(pitch), sb = std::sin(pitch);
    const double cc = std::cos(roll), sc = std::sin(roll);
    m[0] = ca * cb;
    m[1] = sa * cb;
    m[2] = -sb;
    m[3] = ca * sb * sc - sa * cc;
    m[4] = sa * sb * sc + ca * cc;
    m[5] = cb * sc;
    m[6] = ca * sb * cc + sa * sc;
    m[7] = sa * sb * cc - ca * sc;
    m[8] = cb * cc;
}

unsigned char SampleBilinear(const unsigned char* buffer, int width, int height, int channels, int channel,
                             double x, double y)
{
    const double fx0 = std::floor(x);
    const double fy0 = std::floor(y);
    const double fx = x - fx0;
    const double fy = y - fy0;
    const int x0 = int(std::clamp(fx0, 0.0, double(width - 1)));
    const int y0 = int(std::clamp(fy0, 0.0, double(height - 1)));
    const int x1 = int(std::clamp(fx0 + 1.0, 0.0, double(width - 1)));
    const int y1 = int(std::clamp(fy0 + 1.0, 0.0, double(height - 1)));
    const int stride = PixelBufferStride(width, channels);
    auto at = [&](int px, int py) { return double(buffer[size_t(py) * stride + size_t(px) * channels + channel]); };
    const double a = at(x0, y0), b = at(x1, y0), c = at(x0, y1), d = at(x1, y1);
    const double value = a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
    return static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
}

void PerspectiveToEquirectangular(double yaw, double pitch, double roll, double fov, unsigned char* map,
                                  int mapWidth, int mapHeight, int mapChannels, const unsigned char* view,
                                  int viewWidth, int viewHeight, int viewChannels, PixelSampler sampler)
{
    if (!map || !view || mapWidth < 2 || mapHeight < 2 || viewWidth < 1 || viewHeight < 1)
        return;
    double R[9];
    YawPitchRollMatrix(yaw, pitch, roll, R);
    const double p = 2.0 * std::tan(fov / 2.0) / viewWidth;
    const int stride = PixelBufferStride(mapWidth, mapChannels);
    for (int r = 0; r < mapHeight; ++r) {
        const double lat = (double(r) / (mapHeight - 1) - 0.5) * kPi;
        unsigned char* row = map + size_t(r) * stride;
        for (int c = 0; c < mapWidth; ++c) {
            const double lon = double(c) / (mapWidth - 1) * 2.0 * kPi;
            const double P[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
            double x = 0.0, y = 0.0;
            if (!ViewPosition(R, P, p, viewWidth, viewHeight, x, y))
                continue;
            WritePixel(row + size_t(c) * mapChannels, mapChannels, view, viewWidth, viewHeight, viewChannels,
                       std::trunc(x), std::trunc(y), sampler);
        }
    }
}

void EquirectangularToPerspective(double yaw, double pitch, double roll, double fov, const unsigned char* map,
                                  int mapWidth, int mapHeight, int mapChannels, unsigned char* view,
                                  int viewWidth, int viewHeight, int viewChannels, PixelSampler sampler)
{
    if (!map || !view || mapWidth < 1 || mapHeight < 1 || viewWidth < 1 || viewHeight < 1)
        return;
    double R[9];
    YawPitchRollMatrix(yaw, pitch, roll, R);
    const double p = 2.0 * std::tan(fov / 2.0) / viewWidth;
    const int stride = PixelBufferStride(viewWidth, viewChannels);
    for (int r = 0; r < viewHeight; ++r) {
        const double v = (r - viewHeight / 2.0) * p;
        unsigned char* row = view + size_t(r) * stride;
        for (int c = 0; c < viewWidth; ++c) {
            const double u = (c - viewWidth / 2.0) * p;
            const double dx = R[0] + R[3] * u + R[6] * v;
            const double dy = R[1] + R[4] * u + R[7] * v;
            const double dz = R[2] + R[5] * u + R[8] * v;
            double lon = std::atan(dy / dx);
            if (dx >= 0.0 && dy < 0.0)
                lon += 2.0 * kPi;
            else if (dx < 0.0)
                lon += kPi;
            double x = lon / (2.0 * kPi) * (mapWidth - 1);
            if (x < 0.0)
                x += mapWidth;
            const double lat = std::asin(dz / std::sqrt(dx * dx + dy * dy + dz * dz));
            const double y = (lat / kPi + 0.5) * (mapHeight - 1);
            // A direction straight along the axis gives no longitude (0 / 0): it is outside too.
            if (!(x >= 0.0 && y >= 0.0 && x < mapWidth && y < mapHeight))
                continue;
            WritePixel(row + size_t(c) * viewChannels, viewChannels, map, mapWidth, mapHeight, mapChannels,
                       std::trunc(x), std::trunc(y), sampler);
        }
    }
}

QImage CubeStripToEquirectangular(const QImage& strip, int width, int height)
{
    const int f = strip.height();
    if (f <= 0 || f > kMaxFaceSize || strip.width() < 6 * f || width < 2 || height < 2 ||
        qint64(width) * height > kMaxMapPixels)
        return QImage();
    // Every main window's lighting editor converts the document's strip: the same default
    // environment again and again. The last two maps are kept with what they were made from.
    struct Source
    {
        QImage strip;
        int width;
        int height;
        bool operator==(const Source& other) const
        {
            return width == other.width && height == other.height && strip == other.strip;
        }
    };
    static RecentResults<Source, QImage> made(2, qint64(64) << 20);
    const Source source{strip, width, height};
    QImage kept;
    if (made.Find(source, kept))
        return kept;
    // The map the six faces painted one after the other (PerspectiveToEquirectangular, whole-pixel
    // reads), in one pass: each map direction is worked out once and takes the last face that
    // covers it, which is what the later faces painting over the earlier ones leave.
    std::vector<unsigned char> faces[6];
    double turns[6][9];
    for (int slot = 0; slot < 6; ++slot) {
        QImage face = strip.copy(slot * f, 0, f, f);
        if (slot == 5)
            face = face.mirrored(true, true);
        faces[slot] = ToRgbBuffer(face);
        YawPitchRollMatrix(kStripViews[slot].yaw * kDegree, kStripViews[slot].pitch * kDegree, 0.0, turns[slot]);
    }
    const double p = 2.0 * std::tan(kFaceFov / 2.0) / f;
    const int faceStride = PixelBufferStride(f, 3);
    std::vector<double> cosLon(static_cast<size_t>(width)), sinLon(static_cast<size_t>(width));
    for (int c = 0; c < width; ++c) {
        const double lon = double(c) / (width - 1) * 2.0 * kPi;
        cosLon[size_t(c)] = std::cos(lon);
        sinLon[size_t(c)] = std::sin(lon);
    }
    QImage image(width, height, QImage::Format_ARGB32);
    for (int r = 0; r < height; ++r) {
        const double lat = (double(r) / (height - 1) - 0.5) * kPi;
        const double cosLat = std::cos(lat), sinLat = std::sin(lat);
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(r));
        for (int c = 0; c < width; ++c) {
            const double P[3] = {cosLat * cosLon[size_t(c)], cosLat * sinLon[size_t(c)], sinLat};
            QRgb pixel = qRgba(0, 0, 0, 255);
            for (int slot = 5; slot >= 0; --slot) {
                double x = 0.0, y = 0.0;
                if (!ViewPosition(turns[slot], P, p, f, f, x, y))
                    continue;
                const unsigned char* in =
                    faces[slot].data() + size_t(int(std::trunc(y))) * faceStride + size_t(int(std::trunc(x))) * 3;
                pixel = qRgba(in[0], in[1], in[2], 255);
                break;
            }
            row[c] = pixel;
        }
    }
    made.Keep(source, image, strip.sizeInBytes() + image.sizeInBytes());
    return image;
}

QImage EquirectangularToCubeStrip(const QImage& map, int faceSize)
{
    if (map.isNull() || faceSize <= 0 || faceSize > kMaxFaceSize)
        return QImage();
    const std::vector<unsigned char> source = ToRgbBuffer(map);
    QImage strip(6 * faceSize, faceSize, QImage::Format_ARGB32);
    strip.fill(qRgba(0, 0, 0, 255));
    for (int slot = 0; slot < 6; ++slot) {
        std::vector<unsigned char> view(size_t(PixelBufferStride(faceSize, 3)) * size_t(faceSize), 0);
        EquirectangularToPerspective(kStripViews[slot].yaw * kDegree, kStripViews[slot].pitch * kDegree, 0.0,
                                     kFaceFov, source.data(), map.width(), map.height(), 3, view.data(), faceSize,
                                     faceSize, 3, SampleBilinear);
        QImage face = FromRgbBuffer(view, faceSize, faceSize);
        if (slot == 5)
            face = face.mirrored(true, true);
        for (int y = 0; y < faceSize; ++y)
            std::copy_n(reinterpret_cast<const QRgb*>(face.constScanLine(y)), faceSize,
                        reinterpret_cast<QRgb*>(strip.scanLine(y)) + slot * faceSize);
    }
    return strip;
}

QImage CubeCrossToEquirectangular(const QImage& cross)
{
    return CrossToEquirectangular(cross, 1);
}

QImage HorizontalCubeCrossToEquirectangular(const QImage& cross)
{
    return CrossToEquirectangular(cross, 0);
}

} // namespace ka
