// Builds the environment map the program ships as its default (":/resource/default.env"): a
// photographic-studio light drawn from a formula, so no picture is needed to make it. The build
// runs it and compiles the result in; running it again gives the same lighting.
//
//     zuno_make_default_environment OUTPUT.env [studio|daylight|softbox]
//
// The other lightings are the environment library's: "daylight" an open sky with a high sun over
// a pale ground, "softbox" a warm room lit by two large soft boxes.
//
// Directions follow the program's equirectangular convention: the top image row looks along -z
// (up), longitude runs from +x through +y. The studio: a dark floor, a cyc wall brightening
// towards the ceiling, one large soft key light, a smaller fill and a rim strip, all in linear
// high-dynamic-range values; the JPEG strips are their gamma-encoded, clipped form.

#include "lighting/image/FloatImage.h"
#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"
#include "scene/Environment.h"

#include <QCoreApplication>
#include <QImage>
#include <QVector>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

using Vec = std::array<double, 3>;

constexpr double kPi = 3.14159265358979323846;
constexpr int kSourceWidth = 2048;
constexpr int kSourceHeight = 1024;
constexpr int kFace = 256;
constexpr int kSpecularLevels = 5;
constexpr int kDiffuseFace = 32;

double Dot(const Vec& a, const Vec& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec Normalised(const Vec& v)
{
    const double n = std::sqrt(Dot(v, v));
    return {v[0] / n, v[1] / n, v[2] / n};
}

Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A soft-edged light: full inside the core angle, fading out to the edge angle.
double SoftLight(const Vec& d, const Vec& centre, double core, double edge)
{
    const double angle = std::acos(std::clamp(Dot(d, centre), -1.0, 1.0));
    if (angle <= core)
        return 1.0;
    if (angle >= edge)
        return 0.0;
    const double t = (angle - core) / (edge - core);
    return 0.5 * (1.0 + std::cos(t * kPi));
}

Vec DirectionAt(double elevationDeg, double azimuthDeg)
{
    const double e = elevationDeg * kPi / 180.0;
    const double a = azimuthDeg * kPi / 180.0;
    return {std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), -std::sin(e)};
}

// The surroundings of a lighting without its lights: a floor lighter towards the horizon and walls
// and ceiling changing towards the top, as linear radiance.
struct Room
{
    double floorBase, floorRise, floorFalloff;
    Vec floorTint;
    double wallPower;
    Vec wallBase, wallRise;
};

Vec Surroundings(const Vec& d, const Room& room)
{
    const double up = -d[2];
    if (up < 0.0) {
        const double g = room.floorBase + room.floorRise * std::exp(up * room.floorFalloff);
        return {g * room.floorTint[0], g * room.floorTint[1], g * room.floorTint[2]};
    }
    const double t = std::pow(up, room.wallPower);
    return {room.wallBase[0] + room.wallRise[0] * t, room.wallBase[1] + room.wallRise[1] * t,
            room.wallBase[2] + room.wallRise[2] * t};
}

void AddLight(Vec& c, double strength, const Vec& tint)
{
    for (int i = 0; i < 3; ++i)
        c[i] += strength * tint[i];
}

// Linear radiance of the studio seen along the unit direction d: a dark floor, a neutral cyc wall
// with a faint cool cast at the top.
Vec Studio(const Vec& d)
{
    static const Room room{0.06, 0.10, 6.0, {1.0, 1.0, 0.98}, 0.6, {0.35, 0.36, 0.38}, {0.45, 0.47, 0.52}};
    Vec c = Surroundings(d, room);
    static const Vec key = DirectionAt(40.0, 35.0);
    static const Vec fill = DirectionAt(25.0, 200.0);
    static const Vec rim = DirectionAt(60.0, 120.0);
    const double k = 9.0 * SoftLight(d, key, 0.20, 0.32);
    const double f = 3.0 * SoftLight(d, fill, 0.14, 0.26);
    const double r = 5.0 * SoftLight(d, rim, 0.05, 0.12);
    c[0] += k * 1.00 + f * 0.92 + r;
    c[1] += k * 0.98 + f * 0.96 + r;
    c[2] += k * 0.94 + f * 1.00 + r;
    return c;
}

// An open sky: blue towards the zenith, pale at the horizon, a high sun, a sandy ground.
Vec Daylight(const Vec& d)
{
    static const Room room{0.18, 0.12, 4.0, {1.05, 1.0, 0.86}, 0.45, {0.85, 0.92, 1.05}, {-0.55, -0.40, -0.05}};
    Vec c = Surroundings(d, room);
    static const Vec sun = DirectionAt(55.0, 60.0);
    AddLight(c, 40.0 * SoftLight(d, sun, 0.015, 0.03) + 0.6 * SoftLight(d, sun, 0.05, 0.5), {1.00, 0.96, 0.88});
    return c;
}

// A warm room: brown floor, cream walls, two large soft boxes to the front left and right.
Vec SoftBox(const Vec& d)
{
    static const Room room{0.08, 0.08, 5.0, {1.2, 1.0, 0.8}, 0.7, {0.30, 0.27, 0.22}, {0.25, 0.22, 0.18}};
    Vec c = Surroundings(d, room);
    static const Vec left = DirectionAt(30.0, 50.0);
    static const Vec right = DirectionAt(30.0, 310.0);
    AddLight(c, 6.0 * SoftLight(d, left, 0.28, 0.36) + 6.0 * SoftLight(d, right, 0.28, 0.36), {1.00, 0.95, 0.85});
    return c;
}

// The lighting being drawn.
Vec (*g_sky)(const Vec&) = Studio;

QRgb ToPixel(const Vec& linear)
{
    auto channel = [](double v) { return int(std::lround(255.0 * std::pow(std::clamp(v, 0.0, 1.0), 1.0 / 2.2))); };
    return qRgb(channel(linear[0]), channel(linear[1]), channel(linear[2]));
}

// The view frame of a strip face as the program's projection uses it: rows of the rotation for
// yaw and pitch (degrees), the first row looking out of the face.
std::array<Vec, 3> FaceFrame(double yawDeg, double pitchDeg)
{
    const double y = yawDeg * kPi / 180.0, p = pitchDeg * kPi / 180.0;
    return {{{std::cos(p) * std::cos(y), std::cos(p) * std::sin(y), -std::sin(p)},
             {-std::sin(y), std::cos(y), 0.0},
             {std::sin(p) * std::cos(y), std::sin(p) * std::sin(y), std::cos(p)}}};
}

// Unit directions spread evenly over a cone of the given half angle around the z axis.
QVector<Vec> ConeSamples(int count, double halfAngle)
{
    QVector<Vec> samples;
    const double golden = kPi * (3.0 - std::sqrt(5.0));
    const double minCos = std::cos(halfAngle);
    for (int i = 0; i < count; ++i) {
        const double z = 1.0 - (1.0 - minCos) * (i + 0.5) / count;
        const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
        samples.append({r * std::cos(golden * i), r * std::sin(golden * i), z});
    }
    return samples;
}

// The average radiance around d: cone samples for the specular levels, cosine weighting over the
// hemisphere for the diffuse strip.
Vec Filtered(const Vec& d, const QVector<Vec>& samples, bool cosineWeighted)
{
    if (samples.size() == 1)
        return g_sky(d);
    const Vec helper = std::abs(d[2]) < 0.9 ? Vec{0, 0, 1} : Vec{1, 0, 0};
    const Vec t = Normalised(Cross(helper, d));
    const Vec b = Cross(d, t);
    Vec sum{0, 0, 0};
    double weight = 0.0;
    for (const Vec& s : samples) {
        const Vec dir = {t[0] * s[0] + b[0] * s[1] + d[0] * s[2], t[1] * s[0] + b[1] * s[1] + d[1] * s[2],
                         t[2] * s[0] + b[2] * s[1] + d[2] * s[2]};
        const double w = cosineWeighted ? s[2] : 1.0;
        const Vec c = g_sky(dir);
        for (int i = 0; i < 3; ++i)
            sum[i] += w * c[i];
        weight += w;
    }
    return {sum[0] / weight, sum[1] / weight, sum[2] / weight};
}

// A strip of six faces in the program's order; the last face is stored turned over.
QImage Strip(int face, const QVector<Vec>& samples, bool cosineWeighted)
{
    static const double views[6][2] = {{180, 90}, {90, 0}, {180, 0}, {270, 0}, {180, -90}, {0, 0}};
    QImage strip(6 * face, face, QImage::Format_RGB32);
    const double s = 2.0 / face;
    for (int k = 0; k < 6; ++k) {
        const std::array<Vec, 3> m = FaceFrame(views[k][0], views[k][1]);
        for (int j = 0; j < face; ++j) {
            for (int i = 0; i < face; ++i) {
                const double a = (i - face / 2.0) * s, b = (j - face / 2.0) * s;
                const Vec d = Normalised({m[0][0] + a * m[1][0] + b * m[2][0], m[0][1] + a * m[1][1] + b * m[2][1],
                                          m[0][2] + a * m[1][2] + b * m[2][2]});
                const int x = k == 5 ? face - 1 - i : i;
                const int y = k == 5 ? face - 1 - j : j;
                strip.setPixel(k * face + x, y, ToPixel(Filtered(d, samples, cosineWeighted)));
            }
        }
    }
    return strip;
}

// The source as the program keeps a source without a lighting project: display values (gamma
// 2.2, as the strips and a source rebuilt from them), the lights above 1 kept. Linear radiance here
// would light the views a stop darker than the strips they stand beside.
ka::FloatImage Equirectangular(int width, int height)
{
    ka::FloatImage image(width, height, 3, ka::FloatImage::Tags::Colour);
    for (int v = 0; v < height; ++v) {
        const double theta = (double(v) / (height - 1) - 0.5) * kPi;
        float* row = image.ScanLine(v);
        for (int u = 0; u < width; ++u) {
            const double phi = double(u) / (width - 1) * 2.0 * kPi;
            const Vec c = g_sky({std::cos(theta) * std::cos(phi), std::cos(theta) * std::sin(phi), std::sin(theta)});
            for (int i = 0; i < 3; ++i)
                row[3 * u + i] = float(std::pow(std::max(c[i], 0.0), 1.0 / 2.2));
        }
    }
    return image;
}

QImage Preview(const ka::FloatImage& source)
{
    QImage preview(440, 220, QImage::Format_RGB32);
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x) {
            const float* p = source.ConstPixel(x * source.Width() / preview.width(), y * source.Height() / preview.height());
            // Already display values.
            preview.setPixel(x, y, ToPixel({std::pow(p[0], 2.2), std::pow(p[1], 2.2), std::pow(p[2], 2.2)}));
        }
    return preview;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray kind = argc == 3 ? QByteArray(argv[2]) : QByteArray("studio");
    if (kind == "daylight")
        g_sky = Daylight;
    else if (kind == "softbox")
        g_sky = SoftBox;
    if ((argc != 2 && argc != 3) || (kind != "studio" && g_sky == Studio)) {
        std::fprintf(stderr, "usage: %s OUTPUT.env [studio|daylight|softbox]\n", argv[0]);
        return 2;
    }
    const ka::FloatImage source = Equirectangular(kSourceWidth, kSourceHeight);
    QVector<QImage> specular;
    for (int level = 0; level < kSpecularLevels; ++level) {
        // Each level halves the face and widens the blur cone.
        const int count = level == 0 ? 1 : 24 * level;
        specular.append(Strip(kFace >> level, ConeSamples(count, 0.08 * level * level + 0.04 * level), false));
    }
    const QImage diffuse = Strip(kDiffuseFace, ConeSamples(256, kPi / 2.0), true);
    try {
        ka::Environment environment(Preview(source), specular.first(), diffuse, specular);
        environment.SetSourceImage(source);
        ka::SaveSingleObject(QString::fromLocal8Bit(argv[1]), environment);
    } catch (const ka::Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
