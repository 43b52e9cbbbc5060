#include "lighting/EnvironmentPrefilter.h"

#include "common/AppGlobals.h"
#include "dialogs/ProgressDialog.h"
#include "formats/io/CubeMapLayout.h"
#include "scene/Environment.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

namespace ka {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Larger faces are refused rather than allocated (the texel table of 2048 is some 400 MB); no
// caller comes near it.
constexpr int kMaxFaceSize = 2048;

struct Vec3
{
    double x, y, z;
};

double Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Normalised(const Vec3& v)
{
    const double l = std::sqrt(Dot(v, v));
    return l > 0.0 ? Vec3{v.x / l, v.y / l, v.z / l} : v;
}

// U, V and N of each face: texel (u, v) looks along U u + V v + N.
const Vec3 kFaceAxes[6][3] = {
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
};

QString PrefilterText(const char* text)
{
    return QCoreApplication::translate("EnvironmentPrefilter", text);
}

ProgressDialog* Progress()
{
    return AppGlobals::ProgressDriver();
}

void Advance()
{
    if (ProgressDialog* progress = Progress())
        progress->Advance(1);
}

// The face coordinate (-1 to 1) of texel index i of a face of size s with a fixup type.
double TexelCoordinate(int i, int s, int fixupType)
{
    if (fixupType == 7 && s > 1)
        return 2.0 * i / (s - 1) - 1.0;
    double u = 2.0 * (i + 0.5) / s - 1.0;
    if (fixupType == 6 && s > 1) {
        const double a = double(s) * s / (double(s - 1) * (s - 1) * (s - 1));
        u += a * u * u * u;
    }
    return u;
}

Vec3 FaceDirection(int face, double u, double v)
{
    const Vec3* a = kFaceAxes[face];
    return Normalised({a[0].x * u + a[1].x * v + a[2].x, a[0].y * u + a[1].y * v + a[2].y,
                       a[0].z * u + a[1].z * v + a[2].z});
}

double AreaElement(double a, double b)
{
    return std::atan2(a * b, std::sqrt(a * a + b * b + 1.0));
}

double TexelSolidAngle(int s, int x, int y)
{
    const double u = 2.0 * (x + 0.5) / s - 1.0;
    const double v = 2.0 * (y + 0.5) / s - 1.0;
    const double h = 1.0 / s;
    return AreaElement(u - h, v - h) - AreaElement(u - h, v + h) - AreaElement(u + h, v - h) + AreaElement(u + h, v + h);
}

QVector<FloatImage> TexelTable(int s, int fixupType)
{
    QVector<FloatImage> table;
    for (int face = 0; face < 6; ++face) {
        FloatImage image(s, s, 4, FloatImage::Tags::Vector);
        for (int y = 0; y < s; ++y) {
            const double v = TexelCoordinate(y, s, fixupType);
            float* p = image.ScanLine(y);
            for (int x = 0; x < s; ++x, p += 4) {
                const Vec3 d = FaceDirection(face, TexelCoordinate(x, s, fixupType), v);
                p[0] = float(d.x);
                p[1] = float(d.y);
                p[2] = float(d.z);
                p[3] = float(TexelSolidAngle(s, x, y));
            }
        }
        table.append(image);
    }
    return table;
}

struct Texel
{
    int face, x, y;
};

// The face a direction falls on, and its face coordinates (-1 to 1) there.
int FaceOf(const Vec3& d, double& u, double& v)
{
    const double ax = std::abs(d.x), ay = std::abs(d.y), az = std::abs(d.z);
    int face;
    double m;
    if (ax >= ay && ax >= az) {
        face = d.x >= 0 ? 0 : 1;
        m = ax;
    } else if (ay >= az) {
        face = d.y >= 0 ? 2 : 3;
        m = ay;
    } else {
        face = d.z >= 0 ? 4 : 5;
        m = az;
    }
    if (!(m > 0.0)) {
        u = v = -1.0;
        return 0;
    }
    u = Dot(d, kFaceAxes[face][0]) / m;
    v = Dot(d, kFaceAxes[face][1]) / m;
    return face;
}

Texel DirectionToTexel(const Vec3& d, int s)
{
    double u, v;
    const int face = FaceOf(d, u, v);
    const int x = int(std::floor((u + 1.0) * (s - 1) / 2.0));
    const int y = int(std::floor((v + 1.0) * (s - 1) / 2.0));
    return {face, std::clamp(x, 0, s - 1), std::clamp(y, 0, s - 1)};
}

// The 25 orthonormal real spherical harmonics of bands 0 to 4 at a unit direction.
std::array<double, 25> SphericalHarmonics(const Vec3& d)
{
    const double x = d.x, y = d.y, z = d.z;
    const double x2 = x * x, y2 = y * y, z2 = z * z;
    return {0.282094791773878,
            0.488602511902920 * y,
            0.488602511902920 * z,
            0.488602511902920 * x,
            1.092548430592079 * x * y,
            1.092548430592079 * y * z,
            0.315391565252520 * (3.0 * z2 - 1.0),
            1.092548430592079 * x * z,
            0.546274215296040 * (x2 - y2),
            0.590043589926644 * y * (3.0 * x2 - y2),
            2.890611442640554 * x * y * z,
            0.457045799464466 * y * (5.0 * z2 - 1.0),
            0.373176332590115 * z * (5.0 * z2 - 3.0),
            0.457045799464466 * x * (5.0 * z2 - 1.0),
            1.445305721320277 * z * (x2 - y2),
            0.590043589926644 * x * (x2 - 3.0 * y2),
            2.503342941796705 * x * y * (x2 - y2),
            1.770130769779931 * y * z * (3.0 * x2 - y2),
            0.946174695757560 * x * y * (7.0 * z2 - 1.0),
            0.669046543557289 * y * z * (7.0 * z2 - 3.0),
            0.105785546915204 * (35.0 * z2 * z2 - 30.0 * z2 + 3.0),
            0.669046543557289 * x * z * (7.0 * z2 - 3.0),
            0.473087347878780 * (x2 - y2) * (7.0 * z2 - 1.0),
            1.770130769779931 * x * z * (x2 - 3.0 * y2),
            0.625835735449176 * (x2 * x2 - 6.0 * x2 * y2 + y2 * y2)};
}

// The cosine lobe's factor of each band over pi.
constexpr float kBandFactor[5] = {1.0f, 2.0f / 3.0f, 0.25f, 0.0f, -1.0f / 24.0f};
constexpr int kBandOfCoefficient[25] = {0, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4};

int FaceSizeOf(const QVector<QImage>& faces)
{
    if (faces.size() != 6)
        return 0;
    const int s = faces[0].width();
    for (const QImage& face : faces)
        if (face.isNull() || face.width() != s || face.height() != s)
            return 0;
    return s <= kMaxFaceSize ? s : 0;
}

int ClampedByte(float value)
{
    if (!std::isfinite(value))
        return value > 0 ? 255 : 0;
    return int(std::clamp(std::trunc(double(value)), 0.0, 255.0));
}

// Texel boxes per face (inclusive; empty when x0 > x1) that hold every texel within the angle of
// a direction. The lobe is a cap on the sphere; on each face it reaches, its box is bounded by the
// cap's rim seen on the face plane, so a lobe near a cube corner reaches all three faces there.
struct Box
{
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    bool Empty() const { return x0 > x1 || y0 > y1; }
};

class Footprint
{
public:
    Footprint(int size, int fixupType, double angleDegrees) : m_size(size)
    {
        m_coordinates.resize(size);
        for (int i = 0; i < size; ++i)
            m_coordinates[i] = TexelCoordinate(i, size, fixupType);
        m_angle = angleDegrees * kPi / 180.0;
        // Enough rim points that the gap between two is well below a texel of the largest faces.
        m_rimPoints = m_angle < 0.1 ? 16 : m_angle < 0.4 ? 64 : 256;
        m_full = m_angle >= 0.5 * kPi - 1e-3;
    }

    void Compute(const Vec3& centre, Box boxes[6]) const
    {
        for (int face = 0; face < 6; ++face)
            boxes[face] = Box();
        if (m_full) {
            for (int face = 0; face < 6; ++face)
                boxes[face] = {0, 0, m_size - 1, m_size - 1};
            return;
        }
        // A frame around the centre for the rim.
        const Vec3 helper = std::abs(centre.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 t1 = Normalised({centre.y * helper.z - centre.z * helper.y, centre.z * helper.x - centre.x * helper.z,
                                    centre.x * helper.y - centre.y * helper.x});
        const Vec3 t2{centre.y * t1.z - centre.z * t1.y, centre.z * t1.x - centre.x * t1.z,
                      centre.x * t1.y - centre.y * t1.x};
        const double ca = std::cos(m_angle), sa = std::sin(m_angle);
        // The farthest a face's texels lie from its axis.
        const double faceReach = std::acos(1.0 / std::sqrt(3.0));
        for (int face = 0; face < 6; ++face) {
            const Vec3* a = kFaceAxes[face];
            if (std::acos(std::clamp(Dot(centre, a[2]), -1.0, 1.0)) > m_angle + faceReach + 1e-6)
                continue;
            double umin = 1e300, umax = -1e300, vmin = 1e300, vmax = -1e300;
            int behind = 0;
            for (int k = 0; k < m_rimPoints; ++k) {
                const double phi = 2.0 * kPi * k / m_rimPoints;
                const double c = std::cos(phi) * sa, s = std::sin(phi) * sa;
                const Vec3 b{ca * centre.x + c * t1.x + s * t2.x, ca * centre.y + c * t1.y + s * t2.y,
                             ca * centre.z + c * t1.z + s * t2.z};
                const double n = Dot(b, a[2]);
                if (n <= 1e-9) {
                    ++behind;
                    continue;
                }
                const double u = Dot(b, a[0]) / n, v = Dot(b, a[1]) / n;
                umin = std::min(umin, u);
                umax = std::max(umax, u);
                vmin = std::min(vmin, v);
                vmax = std::max(vmax, v);
            }
            if (behind == m_rimPoints)
                continue;
            if (behind > 0) {
                // The rim passes behind the face plane: its picture on the plane is unbounded.
                boxes[face] = {0, 0, m_size - 1, m_size - 1};
                continue;
            }
            boxes[face] = {First(umin), First(vmin), Last(umax), Last(vmax)};
        }
    }

private:
    // Two texels of margin cover the rim's polygon cutting inside the true rim.
    int First(double c) const
    {
        const int i = int(std::lower_bound(m_coordinates.begin(), m_coordinates.end(), c) - m_coordinates.begin());
        return std::max(0, i - 2);
    }
    int Last(double c) const
    {
        const int i = int(std::upper_bound(m_coordinates.begin(), m_coordinates.end(), c) - m_coordinates.begin()) - 1;
        return std::min(m_size - 1, i + 2);
    }

    int m_size;
    std::vector<double> m_coordinates;
    double m_angle = 0.0;
    int m_rimPoints = 16;
    bool m_full = false;
};

QVector<float> WeightTable(int filterType, float angleDegrees)
{
    QVector<float> table(4096, 0.0f);
    const double theta = angleDegrees * kPi / 180.0;
    for (int i = 0; i < 4096; ++i) {
        const double a = std::acos(i / 4095.0);
        if (filterType == 3) {
            const double sigma = theta / 3.0;
            table[i] = sigma > 0 ? float(std::exp(-a * a / (2.0 * sigma * sigma))) : 0.0f;
        } else if (filterType == 1) {
            table[i] = theta > 0 ? float(std::max(0.0, (theta - a) / theta)) : 0.0f;
        }
    }
    return table;
}

// The edge pass of a level: faces of one texel take the average of the six. Warped, stretched and
// bent faces need nothing more; the corner and edge blends of fixup types 1 to 4 are not built (no
// caller selects them).
void FixupEdges(QVector<FloatImage>& faces, int fixupType, int width)
{
    if (fixupType == 0 || width == 0 || faces.isEmpty() || faces[0].Width() != 1)
        return;
    const int channels = faces[0].Channels();
    for (int ch = 0; ch < channels; ++ch) {
        double sum = 0.0;
        for (const FloatImage& face : faces)
            sum += face.ConstPixel(0, 0)[ch];
        for (FloatImage& face : faces)
            face.Pixel(0, 0)[ch] = float(sum / 6.0);
    }
}

} // namespace

QVector<QImage> CrossToCubeFaces(const QImage& cross)
{
    const int layout = cross.width() > cross.height() ? 0 : 1;
    QVector<QImage> faces;
    for (int face = 0; face < 6; ++face) {
        const QImage image = CubeFaceFromLayout(cross, layout, face);
        if (image.isNull())
            return {};
        faces.append(image);
    }
    return faces;
}

QImage CubeFacesToCross(const QVector<QImage>& faces, int layout)
{
    if (faces.size() != 6 || layout < 0 || layout > 2 || faces[0].isNull())
        return QImage();
    const int w = faces[0].width();
    const int h = faces[0].height();
    QImage cross = layout == 2 ? QImage(6 * w, h, QImage::Format_RGB32)
                   : layout == 1 ? QImage(3 * w, 4 * h, QImage::Format_RGB32)
                                 : QImage(4 * w, 3 * h, QImage::Format_RGB32);
    cross.fill(Qt::black);
    for (int face = 0; face < 6; ++face)
        DrawCubeFaceIntoLayout(cross, layout, face, faces[face].convertToFormat(QImage::Format_RGB32));
    return cross;
}

QVector<QImage> GenerateDiffuseLightingMap(const QVector<QImage>& faces, int size, bool weighted, int fixupType)
{
    return GenerateDiffuseLightingMap(faces, size, weighted, fixupType, CancelObserver());
}

QVector<QImage> GenerateDiffuseLightingMap(const QVector<QImage>& faces, int size, bool weighted, int fixupType,
                                           const CancelObserver& observer)
{
    const int s0 = FaceSizeOf(faces);
    if (s0 <= 0 || size <= 0 || size > kMaxFaceSize)
        return {};
    const QVector<FloatImage> source = TexelTable(s0, fixupType);
    double coefficients[25][3] = {};
    double totalWeight = 0.0;
    for (int face = 0; face < 6; ++face) {
        if (observer.IsCancelled())
            return {};
        const QImage image = faces[face].convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < s0; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            const float* t = source[face].ConstScanLine(y);
            for (int x = 0; x < s0; ++x, t += 4) {
                const double colour[3] = {qRed(row[x]) * 0.003921569, qGreen(row[x]) * 0.003921569,
                                          qBlue(row[x]) * 0.003921569};
                const std::array<double, 25> sh = SphericalHarmonics({t[0], t[1], t[2]});
                const double w = weighted ? t[3] : 1.0;
                for (int k = 0; k < 25; ++k)
                    for (int ch = 0; ch < 3; ++ch)
                        coefficients[k][ch] += colour[ch] * sh[k] * w;
                totalWeight += w;
            }
        }
    }
    const double scale = totalWeight > 0.0 ? 12.566370614359172 / totalWeight : 0.0;
    for (auto& coefficient : coefficients)
        for (double& c : coefficient)
            c *= scale;

    const QVector<FloatImage> destination = TexelTable(size, fixupType);
    QVector<QImage> result;
    int rows = 0;
    for (int face = 0; face < 6; ++face) {
        if (observer.IsCancelled())
            return {};
        QImage image(size, size, QImage::Format_RGB32);
        for (int y = 0; y < size; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            const float* t = destination[face].ConstScanLine(y);
            for (int x = 0; x < size; ++x, t += 4) {
                const std::array<double, 25> sh = SphericalHarmonics({t[0], t[1], t[2]});
                float value[3] = {0.0f, 0.0f, 0.0f};
                for (int k = 0; k < 25; ++k)
                    for (int ch = 0; ch < 3; ++ch)
                        value[ch] += float(coefficients[k][ch] * sh[k]) * kBandFactor[kBandOfCoefficient[k]];
                // Ringing of the higher bands and bright sources leave 0..1: held there, never wrapped.
                row[x] = qRgb(ClampedByte(value[0] * 255.0f), ClampedByte(value[1] * 255.0f),
                              ClampedByte(value[2] * 255.0f));
            }
            if (++rows % 6 == 0)
                Advance();
        }
        result.append(image);
    }
    return result;
}

namespace {

// d^power for the cosines of a lobe from the filter's threshold up, tabulated and read with
// linear interpolation. The threshold is where the weight falls under a millionth: across the
// table it falls through the same 14 e-folds whatever the power, so 4096 steps hold it to a few
// parts in a million, and no sample pays for a pow. A lobe narrower than one source texel (the
// threshold held at the texel's angle) spans far more e-folds: there the power is taken exactly.
class PowerTable
{
public:
    PowerTable(double power, double threshold) : m_power(power), m_low(threshold)
    {
        const double cutoff = power > 0.0 ? std::pow(1e-6, 1.0 / power) : 0.0;
        m_exact = cutoff > threshold + 1e-9 || !(threshold < 1.0);
        if (m_exact)
            return;
        m_scale = (kSteps - 1) / (1.0 - m_low);
        for (int i = 0; i < kSteps; ++i)
            m_values[i] = std::pow(m_low + i / m_scale, power);
    }
    double operator()(double d) const
    {
        if (m_exact)
            return std::pow(d, m_power);
        if (d < m_low)
            return 0.0;
        const double t = (d - m_low) * m_scale;
        const int i = std::min(int(t), kSteps - 2);
        const double f = std::min(t - i, 1.0);
        return m_values[i] + (m_values[i + 1] - m_values[i]) * f;
    }

private:
    static constexpr int kSteps = 4096;
    double m_power = 1.0;
    bool m_exact = false;
    double m_low = 0.0;
    double m_scale = 0.0;
    std::array<double, kSteps> m_values{};
};

// Rows y0 to y1 (exclusive) of one destination face.
void FilterRows(const FilterParams& params, int face, int y0, int y1, bool reportProgress,
                const CancelObserver& observer)
{
    const QVector<FloatImage>& source = *params.sourceFaces;
    const QVector<FloatImage>& table = *params.texelTable;
    FloatImage& out = (*params.destinationFaces)[face];
    const int sourceSize = source[0].Width();
    const int sourceChannels = source[0].Channels();
    const int size = out.Width();
    const int channels = out.Channels();
    const double texelAngle = std::atan2(1.0, double(sourceSize)) * 180.0 / kPi;
    const double filterAngle = std::min(90.0, std::max(params.coneAngle / 2.0, texelAngle));
    const double threshold = std::cos(filterAngle * kPi / 180.0);
    const Footprint footprint(sourceSize, params.edgeFixupType, filterAngle);
    const double power =
        params.cosinePower + ((params.lightingModel == 1 || params.lightingModel == 3) ? 1.0 : 0.0);
    const PowerTable powerWeight(params.filterType == 4 ? power : 1.0, threshold);
    Box boxes[6];
    for (int y = y0; y < y1; ++y) {
        const double v = TexelCoordinate(y, size, params.edgeFixupType);
        for (int x = 0; x < size; ++x) {
            if (observer.IsCancelled())
                return;
            const Vec3 centre = FaceDirection(face, TexelCoordinate(x, size, params.edgeFixupType), v);
            footprint.Compute(centre, boxes);
            double totals[4] = {0.0, 0.0, 0.0, 0.0};
            double totalWeight = 0.0;
            for (int f = 0; f < 6; ++f) {
                const Box& box = boxes[f];
                if (box.Empty())
                    continue;
                for (int sy = box.y0; sy <= box.y1; ++sy) {
                    const float* t = table[f].ConstScanLine(sy) + 4 * box.x0;
                    const float* p = source[f].ConstScanLine(sy) + sourceChannels * box.x0;
                    for (int sx = box.x0; sx <= box.x1; ++sx, t += 4, p += sourceChannels) {
                        const double d = t[0] * centre.x + t[1] * centre.y + t[2] * centre.z;
                        if (d < threshold || d <= 0.0)
                            continue;
                        double w;
                        switch (params.filterType) {
                        case 4: w = powerWeight(d); break;
                        case 0: w = 1.0; break;
                        case 2: w = d; break;
                        default:
                            w = params.weightTable ? (*params.weightTable)[std::clamp(int(d * 4095.0), 0, 4095)] : 0.0;
                        }
                        if (w <= 0.0)
                            continue;
                        if (params.useSolidAngle)
                            w *= t[3];
                        for (int ch = 0; ch < channels; ++ch)
                            totals[ch] += w * (ch < sourceChannels ? p[ch] : 1.0f);
                        totalWeight += w;
                    }
                }
            }
            float* o = out.Pixel(x, y);
            if (totalWeight > 0.0) {
                for (int ch = 0; ch < channels; ++ch)
                    o[ch] = float(totals[ch] / totalWeight);
            } else {
                const Texel nearest = DirectionToTexel(centre, sourceSize);
                const float* p = source[nearest.face].ConstPixel(nearest.x, nearest.y);
                for (int ch = 0; ch < channels; ++ch)
                    o[ch] = ch < sourceChannels ? p[ch] : 1.0f;
            }
        }
        if (reportProgress)
            Advance();
    }
}

// The faces at half the size: each texel the mean of the four it covers. Null for faces of odd size.
QVector<FloatImage> HalvedFaces(const QVector<FloatImage>& faces)
{
    const int s = faces[0].Width();
    if (s < 2 || s % 2 != 0)
        return {};
    QVector<FloatImage> halved;
    for (const FloatImage& face : faces) {
        const int channels = face.Channels();
        FloatImage half(s / 2, s / 2, channels, face.Tag());
        for (int y = 0; y < s / 2; ++y) {
            const float* a = face.ConstScanLine(2 * y);
            const float* b = face.ConstScanLine(2 * y + 1);
            float* o = half.ScanLine(y);
            for (int x = 0; x < s / 2; ++x)
                for (int ch = 0; ch < channels; ++ch) {
                    const int i = 2 * x * channels + ch;
                    o[x * channels + ch] = 0.25f * (a[i] + a[i + channels] + b[i] + b[i + channels]);
                }
        }
        halved.append(half);
    }
    return halved;
}

// The source a cosine-power level is filtered from: the source halved while its texels stay
// within a third of the lobe's half-width and no smaller than the level (a wide lobe gains nothing
// from texels far finer than itself, and costs their square).
const QVector<FloatImage>& SourceForLobe(QVector<QVector<FloatImage>>& chain, double power, int levelSize)
{
    const double halfWidth = std::acos(std::pow(0.5, 1.0 / std::max(power, 1.0)));
    int m = 0;
    for (;;) {
        const int next = chain[m][0].Width() / 2;
        if (next < levelSize || std::atan2(2.0, double(next)) > halfWidth / 3.0)
            break;
        if (m + 1 >= chain.size()) {
            const QVector<FloatImage> halved = HalvedFaces(chain[m]);
            if (halved.isEmpty())
                break;
            chain.append(halved);
        }
        ++m;
    }
    return chain[m];
}

// Rows per piece of work: enough pieces for every core, few enough that each is worth a task.
int RowsPerPiece(int size)
{
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    return std::max(1, (6 * size) / (4 * threads));
}

// Rows of every face of a level shared over the pool: work(face, y0, y1) for pieces of rows.
template <typename Work>
void ForRowPieces(QVector<FloatImage>& faces, const Work& work)
{
    struct Piece
    {
        int face, y0, y1;
    };
    QVector<Piece> pieces;
    const int size = faces[0].Width();
    const int rows = RowsPerPiece(size);
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < size; y += rows)
            pieces.append({face, y, std::min(size, y + rows)});
    // Each face made its own here, so the pieces write into it side by side without a copy.
    for (FloatImage& face : faces)
        face.Bits();
    QtConcurrent::blockingMap(pieces, [&work](const Piece& piece) { work(piece.face, piece.y0, piece.y1); });
}

} // namespace

void FilterCubeFaces(FilterParams& params, int firstFace, int lastFace, bool reportProgress,
                     const CancelObserver& observer)
{
    const int size = (*params.destinationFaces)[0].Width();
    for (int face = firstFace; face <= lastFace; ++face)
        FilterRows(params, face, 0, size, reportProgress, observer);
}

void FilterMipChain(const QVector<FloatImage>& sourceFaces, QVector<QVector<FloatImage>>& levels,
                    const MipChainSettings& settings, const CancelObserver& observer)
{
    const bool blinn = settings.lightingModel == 2 || settings.lightingModel == 3;
    double carriedPower = settings.cosinePower * (blinn ? 0.25 : 1.0);
    double mipAngle = settings.initialMipAngle;
    const int count = levels.size();
    // The source and its halvings, made as the lobes ask for them.
    QVector<QVector<FloatImage>> sourceChain{sourceFaces};
    for (int l = 0; l < count; ++l) {
        if (observer.IsCancelled())
            return;
        if (ProgressDialog* progress = Progress())
            progress->SetLabelText(PrefilterText("Creating level %1 of %2").arg(l + 1).arg(count));
        double power;
        if (settings.powerChainMode == 1) {
            const double t = count > 1 ? std::max(0.0, 1.0 - double(l) / (count - 1)) : 1.0;
            power = std::pow(2.0, settings.glossScale * t + settings.glossBias) * (blinn ? 0.25 : 1.0);
        } else {
            // The base level stays sharp; the carried power drops after every level, the base too.
            power = (l == 0 && settings.excludeBase) ? 100000.0 : carriedPower;
            carriedPower *= settings.cosinePowerDrop;
        }
        const bool cosinePower = settings.filterType == 4;
        double cone;
        if (cosinePower) {
            cone = 2.0 * std::acos(std::pow(0.000001, 1.0 / power)) * 180.0 / kPi;
        } else {
            cone = l == 0 ? settings.baseFilterAngle : mipAngle;
            if (l > 0)
                mipAngle *= settings.mipAngleScale;
        }
        const QVector<FloatImage>& source = cosinePower ? SourceForLobe(sourceChain, power, levels[l][0].Width())
                                            : l == 0 ? sourceFaces
                                                     : levels[l - 1];
        const QVector<float> weights = WeightTable(settings.filterType, float(cone));
        const QVector<FloatImage> table = TexelTable(source[0].Width(), settings.edgeFixupType);
        FilterParams params;
        params.sourceFaces = &source;
        params.destinationFaces = &levels[l];
        params.texelTable = &table;
        params.weightTable = &weights;
        params.coneAngle = float(cone);
        params.filterType = settings.filterType;
        params.useSolidAngle = settings.useSolidAngle;
        params.cosinePower = float(power);
        params.lightingModel = settings.lightingModel;
        params.edgeFixupType = settings.edgeFixupType;
        // Face 5's rows move the progress on, as many steps as the level has rows.
        ForRowPieces(levels[l], [&params, &observer](int face, int y0, int y1) {
            FilterRows(params, face, y0, y1, face == 5, observer);
        });
        if (!observer.IsCancelled())
            FixupEdges(levels[l], settings.edgeFixupType, settings.fixupWidth);
    }
}

QVector<QVector<QImage>> GenerateSpecularLightingMaps(const QVector<QImage>& faces, int size, int levels, bool alpha)
{
    return GenerateSpecularLightingMaps(faces, size, levels, alpha, CancelObserver());
}

QVector<QVector<QImage>> GenerateSpecularLightingMaps(const QVector<QImage>& faces, int size, int levels, bool alpha,
                                                      const CancelObserver& observer)
{
    if (FaceSizeOf(faces) <= 0 || size <= 0 || size > kMaxFaceSize)
        return {};
    QVector<FloatImage> source;
    for (const QImage& face : faces) {
        source.append(FloatImage(face, FloatImage::ConvertColour));
        if (source.last().IsNull())
            return {};
    }
    QVector<QVector<FloatImage>> chain;
    for (int l = 0; (size >> l) >= 1 && l < levels; ++l) {
        QVector<FloatImage> level;
        for (int face = 0; face < 6; ++face)
            level.append(FloatImage(size >> l, size >> l, alpha ? 4 : 3, FloatImage::Tags::Colour));
        chain.append(level);
    }
    FilterMipChain(source, chain, MipChainSettings(), observer);
    if (observer.IsCancelled())
        return {};
    QVector<QVector<QImage>> result;
    for (const QVector<FloatImage>& level : chain) {
        QVector<QImage> images;
        for (const FloatImage& face : level)
            images.append(face.ToQImage(1.0f));
        result.append(images);
    }
    return result;
}

QVector<QVector<QImage>> GenerateLightingMaps(const QVector<QImage>& faces, int diffuseSize, int specularSize,
                                              int levels, bool alpha)
{
    ProgressDialog* progress = Progress();
    int total = diffuseSize;
    for (int l = 0; l < levels && (specularSize >> l) >= 1; ++l)
        total += specularSize >> l;
    CancelObserver observer;
    if (progress) {
        progress->SetMaximum(total);
        progress->AddObserver(&observer);
        progress->SetLabelText(PrefilterText("Generating diffuse lighting map"));
    }
    const auto unregister = qScopeGuard([&] {
        if (progress)
            progress->RemoveObserver(&observer);
    });

    const QVector<QImage> diffuse = GenerateDiffuseLightingMap(faces, diffuseSize, true, 6, observer);
    if (progress)
        progress->SetPosition(progress->Position());
    if (observer.IsCancelled() || diffuse.isEmpty())
        return {};
    const QVector<QVector<QImage>> specular = GenerateSpecularLightingMaps(faces, specularSize, levels, alpha, observer);
    if (observer.IsCancelled() || specular.isEmpty())
        return {};
    QVector<QVector<QImage>> result{diffuse};
    result += specular;
    return result;
}

namespace {

// The views' maps as GPU task kind 4 makes them at quality 1: a mirror level of 512 and GGX lobes of
// these roughnesses on the levels below it, and irradiance faces of 32.
constexpr int kPbrFace = Environment::kLightingFace;
constexpr int kPbrIrradianceFace = Environment::kIrradianceFace;
constexpr float kPbrRoughness[4] = {0.0f, 0.1666f, 0.2f, 0.4f};
// Samples per texel of the rough levels. Each takes the environment level whose texels cover its
// share of the lobe, so the tails come from coarse levels and few samples meet the integral.
constexpr unsigned kPbrSamples = 64;

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A chain of cube levels (six faces each, each level half the one before) read as a seamless cube
// texture with linear filtering between texels and levels. A tap beyond a face's edge is taken from
// the texel of the neighbouring face that its direction falls on.
class CubeSampler
{
public:
    explicit CubeSampler(const QVector<QVector<FloatImage>>& chain) : m_chain(chain) {}

    void Sample(const Vec3& d, double lod, double out[3]) const
    {
        const int last = m_chain.size() - 1;
        lod = std::clamp(lod, 0.0, double(last));
        const int level = std::min(int(lod), last);
        const double t = lod - level;
        double u, v;
        const int face = FaceOf(d, u, v);
        Bilinear(level, face, u, v, out);
        if (t > 0.0 && level < last) {
            double next[3];
            Bilinear(level + 1, face, u, v, next);
            for (int ch = 0; ch < 3; ++ch)
                out[ch] += (next[ch] - out[ch]) * t;
        }
    }

private:
    void Bilinear(int level, int face, double u, double v, double out[3]) const
    {
        const QVector<FloatImage>& faces = m_chain[level];
        const int s = faces[0].Width();
        const double fx = (u + 1.0) * 0.5 * s - 0.5, fy = (v + 1.0) * 0.5 * s - 0.5;
        const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
        const double tx = fx - x0, ty = fy - y0;
        out[0] = out[1] = out[2] = 0.0;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const double w = (i ? tx : 1.0 - tx) * (j ? ty : 1.0 - ty);
                if (w <= 0.0)
                    continue;
                const float* p = Tap(faces, face, x0 + i, y0 + j);
                for (int ch = 0; ch < 3; ++ch)
                    out[ch] += w * p[ch];
            }
    }

    static const float* Tap(const QVector<FloatImage>& faces, int face, int x, int y)
    {
        const int s = faces[0].Width();
        if (x >= 0 && y >= 0 && x < s && y < s)
            return faces[face].ConstPixel(x, y);
        const Vec3* a = kFaceAxes[face];
        const double cu = TexelCoordinate(x, s, 0), cv = TexelCoordinate(y, s, 0);
        const Vec3 d{a[0].x * cu + a[1].x * cv + a[2].x, a[0].y * cu + a[1].y * cv + a[2].y,
                     a[0].z * cu + a[1].z * cv + a[2].z};
        double u, v;
        const int other = FaceOf(d, u, v);
        const int ox = std::clamp(int(std::floor((u + 1.0) * 0.5 * s)), 0, s - 1);
        const int oy = std::clamp(int(std::floor((v + 1.0) * 0.5 * s)), 0, s - 1);
        return faces[other].ConstPixel(ox, oy);
    }

    const QVector<QVector<FloatImage>>& m_chain;
};

// The source seen along a cube direction: the panorama a quarter turn about the vertical, as the
// views' cubes see it (cube direction (x, y, z) looks at the panorama's (-z, y, x); column 0 at
// longitude -pi, row 0 at the zenith), linear between texels, round the seam, raised to gamma.
void PanoramaSample(const FloatImage& source, const Vec3& d, float gamma, float out[3])
{
    const int w = source.Width(), h = source.Height(), channels = source.Channels();
    const double longitude = std::atan2(d.x, -d.z);
    const double latitude = std::asin(std::clamp(d.y, -1.0, 1.0));
    const double fx = (longitude + kPi) / (2.0 * kPi) * w - 0.5;
    const double fy = (0.5 * kPi - latitude) / kPi * h - 0.5;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const double tx = fx - x0, ty = fy - y0;
    double sum[3] = {0.0, 0.0, 0.0};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const double weight = (i ? tx : 1.0 - tx) * (j ? ty : 1.0 - ty);
            const float* p = source.ConstPixel(((x0 + i) % w + w) % w, std::clamp(y0 + j, 0, h - 1));
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += weight * p[ch < channels ? ch : 0];
        }
    for (int ch = 0; ch < 3; ++ch) {
        const double value = std::isfinite(sum[ch]) ? std::max(sum[ch], 0.0) : 0.0;
        out[ch] = float(gamma == 1.0f ? value : std::pow(value, double(gamma)));
    }
}

QVector<FloatImage> BlankFaces(int size)
{
    QVector<FloatImage> faces;
    for (int face = 0; face < 6; ++face)
        faces.append(FloatImage(size, size, 3, FloatImage::Tags::Colour));
    return faces;
}

double RadicalInverse(quint32 bits)
{
    bits = (bits << 16u) | (bits >> 16u);
    bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
    bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
    bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
    bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
    return double(bits) * 2.3283064365386963e-10;
}

// One sample of a GGX lobe seen along its normal: the light direction in the normal's frame
// (normal +Z), its cosine and the environment level it reads.
struct LobeSample
{
    Vec3 light;
    double cosine;
    double lod;
};

// The Hammersley samples of the GGX distribution of alpha = roughness^2 that light the side of the
// normal; the level of each from its solid angle against an environment texel of faces of size face.
QVector<LobeSample> GgxSamples(double roughness, unsigned count, int face)
{
    const double a = roughness * roughness, a2 = a * a;
    const double texelSolidAngle = 4.0 * kPi / (6.0 * face * face);
    QVector<LobeSample> samples;
    for (unsigned i = 0; i < count; ++i) {
        const double phi = 2.0 * kPi * i / count;
        const double xi = RadicalInverse(i);
        const double cosTheta = std::sqrt((1.0 - xi) / (1.0 + (a2 - 1.0) * xi));
        const double sinTheta = std::sqrt(std::max(0.0, 1.0 - cosTheta * cosTheta));
        const Vec3 half{std::cos(phi) * sinTheta, std::sin(phi) * sinTheta, cosTheta};
        // Reflected about the half vector, the view along the normal becomes the light.
        const Vec3 light{2.0 * cosTheta * half.x, 2.0 * cosTheta * half.y, 2.0 * cosTheta * half.z - 1.0};
        if (light.z <= 0.0)
            continue;
        const double denominator = cosTheta * cosTheta * (a2 - 1.0) + 1.0;
        const double distribution = a2 / (kPi * denominator * denominator);
        // The density of the light direction: D (n.h) / (4 h.v), and h.v = n.h here.
        const double density = distribution / 4.0 + 0.0001;
        const double sampleSolidAngle = 1.0 / (count * density + 0.0001);
        const double lod = roughness == 0.0 ? 0.0 : 0.5 * std::log2(sampleSolidAngle / texelSolidAngle);
        samples.append({light, light.z, lod});
    }
    return samples;
}

// Rows y0 to y1 (exclusive) of one face of a GGX level.
void GgxRows(const CubeSampler& environment, const QVector<LobeSample>& samples, FloatImage& out, int face, int y0,
             int y1, const CancelObserver& observer)
{
    const int size = out.Width();
    for (int y = y0; y < y1; ++y) {
        if (observer.IsCancelled())
            return;
        const double v = TexelCoordinate(y, size, 0);
        float* o = out.ScanLine(y);
        for (int x = 0; x < size; ++x, o += 3) {
            const Vec3 n = FaceDirection(face, TexelCoordinate(x, size, 0), v);
            const Vec3 up = std::abs(n.z) < 0.999 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
            const Vec3 tangent = Normalised(Cross(up, n));
            const Vec3 bitangent = Cross(n, tangent);
            double colour[3] = {0.0, 0.0, 0.0};
            double weight = 0.0;
            for (const LobeSample& s : samples) {
                const Vec3 l{tangent.x * s.light.x + bitangent.x * s.light.y + n.x * s.light.z,
                             tangent.y * s.light.x + bitangent.y * s.light.y + n.y * s.light.z,
                             tangent.z * s.light.x + bitangent.z * s.light.y + n.z * s.light.z};
                double radiance[3];
                environment.Sample(l, s.lod, radiance);
                for (int ch = 0; ch < 3; ++ch)
                    colour[ch] += radiance[ch] * s.cosine;
                weight += s.cosine;
            }
            for (int ch = 0; ch < 3; ++ch)
                o[ch] = weight > 0.0 ? float(colour[ch] / weight) : 0.0f;
        }
        Advance();
    }
}

// Six faces as a strip of 8-bit texels, as a read-back of a float cube texture gives them: held
// at 0 and 1, rounded.
QImage StripOf(const QVector<FloatImage>& faces)
{
    auto byte = [](float value) {
        if (!std::isfinite(value))
            return value > 0 ? 255 : 0;
        return int(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    QVector<QImage> images;
    for (const FloatImage& face : faces) {
        QImage image(face.Width(), face.Height(), QImage::Format_RGB32);
        for (int y = 0; y < face.Height(); ++y) {
            const float* p = face.ConstScanLine(y);
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < face.Width(); ++x, p += 3)
                row[x] = qRgb(byte(p[0]), byte(p[1]), byte(p[2]));
        }
        images.append(image);
    }
    return CubeFacesToCross(images, 2);
}

} // namespace

bool GeneratePBRLightingStrips(const FloatImage& source, float gamma, QImage& irradiance,
                               QVector<QImage>& specularLevels)
{
    if (source.IsNull() || source.Width() < 1 || source.Height() < 1)
        return false;
    ProgressDialog* progress = Progress();
    CancelObserver observer;
    const int levels = Environment::kLightingLevels;
    // A step per row of the rough levels and of the irradiance, and per 16 rows of the mirror
    // level, whose rows take one sample a texel: the steps keep pace with the work.
    constexpr int kMirrorRowsPerStep = 16;
    if (progress) {
        int steps = kPbrIrradianceFace + kPbrFace / kMirrorRowsPerStep;
        for (int l = 1; l < levels; ++l)
            steps += kPbrFace >> l;
        progress->SetMaximum(6 * steps);
        progress->AddObserver(&observer);
        progress->SetLabelText(PrefilterText("Creating level %1 of %2").arg(1).arg(levels));
    }
    const auto unregister = qScopeGuard([&] {
        if (progress)
            progress->RemoveObserver(&observer);
    });

    // The environment cube and its levels down to one texel; its level 0 is the mirror level.
    QVector<QVector<FloatImage>> chain{BlankFaces(kPbrFace)};
    ForRowPieces(chain[0], [&](int face, int y0, int y1) {
        FloatImage& out = chain[0][face];
        for (int y = y0; y < y1 && !observer.IsCancelled(); ++y) {
            const double v = TexelCoordinate(y, kPbrFace, 0);
            float* o = out.ScanLine(y);
            for (int x = 0; x < kPbrFace; ++x, o += 3)
                PanoramaSample(source, FaceDirection(face, TexelCoordinate(x, kPbrFace, 0), v), gamma, o);
            if ((y + 1) % kMirrorRowsPerStep == 0)
                Advance();
        }
    });
    while (!observer.IsCancelled() && chain.last()[0].Width() > 1)
        chain.append(HalvedFaces(chain.last()));
    if (observer.IsCancelled())
        return false;

    const CubeSampler environment(chain);
    QVector<QImage> specular{StripOf(chain[0])};
    for (int l = 1; l < levels; ++l) {
        if (progress)
            progress->SetLabelText(PrefilterText("Creating level %1 of %2").arg(l + 1).arg(levels));
        const QVector<LobeSample> samples = GgxSamples(kPbrRoughness[l], kPbrSamples, kPbrFace);
        QVector<FloatImage> level = BlankFaces(kPbrFace >> l);
        ForRowPieces(level, [&](int face, int y0, int y1) {
            GgxRows(environment, samples, level[face], face, y0, y1, observer);
        });
        if (observer.IsCancelled())
            return false;
        specular.append(StripOf(level));
    }

    // Irradiance: the cosine-weighted mean over the hemisphere, from the environment level of the
    // irradiance faces' own size.
    if (progress)
        progress->SetLabelText(PrefilterText("Generating diffuse lighting map"));
    int sourceLevel = 0;
    while (chain[sourceLevel][0].Width() > kPbrIrradianceFace)
        ++sourceLevel;
    const QVector<FloatImage> table = TexelTable(chain[sourceLevel][0].Width(), 0);
    QVector<FloatImage> diffuse = BlankFaces(kPbrIrradianceFace);
    FilterParams params;
    params.sourceFaces = &chain[sourceLevel];
    params.destinationFaces = &diffuse;
    params.texelTable = &table;
    params.coneAngle = 180.0f;
    params.filterType = 2;
    params.useSolidAngle = true;
    params.edgeFixupType = 0;
    ForRowPieces(diffuse, [&](int face, int y0, int y1) { FilterRows(params, face, y0, y1, true, observer); });
    if (observer.IsCancelled())
        return false;
    irradiance = StripOf(diffuse);
    specularLevels = specular;
    return true;
}

} // namespace ka
