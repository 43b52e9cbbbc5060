/*
 * Renders an equirectangular light map on the processor: lights are laid over the background, then
 * a colour matrix, a dynamic range curve and a blur follow, each if switched on. The steps work
 * one after the other on a single float plane, and every value stored there is rounded to
 * half-float precision, so leaving out or reordering a step changes the result. Render drives them
 * and writes the plane out twice, as floats and as 8-bit colour. Both output images must already
 * have the map's size.
 */
#include "lighting/LightMapProcessor.h"

#include "lighting/image/FloatImage.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace ka {

namespace {

constexpr int kLmWidth = LightMapProcessor::kWidth;
constexpr int kLmHeight = LightMapProcessor::kHeight;
constexpr int kLmHalfWidth = kLmWidth / 2;
constexpr int kLmHalfHeight = kLmHeight / 2;
constexpr float kLmNormaliser = 1.0f / 255.0f;
constexpr float kLmTwoPi = 6.28318548f;
constexpr float kLmPi = 3.14159274f;
constexpr float kLmGamma = 0.454545438f;

// Rows are independent in every step; each runs on Qt's global pool, so the results do not depend
// on the number of threads.
template <typename F>
void LmForEachRow(int rows, const F& f)
{
    // blockingMap walks over elements, so the rows are handed out as a list of their numbers. It
    // returns when the last one is done, which keeps the locals captured by reference in f alive
    // long enough.
    QVector<int> indices(rows);
    std::iota(indices.begin(), indices.end(), 0);
    QtConcurrent::blockingMap(indices, [&f](int& y) { f(y); });
}

// Three floats per texel without padding between rows, which Render relies on when it copies the
// plane in one piece. At does not check its range; callers clamp or wrap first. With width 4,
// texel (1, 2) starts at float (2 * 4 + 1) * 3 = 27.
struct LmPlane
{
    int width;
    int height;
    std::vector<float> rgb;
    LmPlane(int w, int h) : width(w), height(h), rgb(size_t(w) * size_t(h) * 3, 0.0f) {}
    float* At(int x, int y) { return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
    const float* At(int x, int y) const { return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
};

// The one way values enter a plane after its creation, so each step starts from half-float values,
// as if read from a half-float texture.
void LmStore(float* target, float r, float g, float b)
{
    target[0] = LightMapProcessor::RoundToHalf(r);
    target[1] = LightMapProcessor::RoundToHalf(g);
    target[2] = LightMapProcessor::RoundToHalf(b);
}

// Follows the direction of each texel into every light's own frame, where the light faces along
// +x, and samples the light's picture there. The background must hold at least one pixel and be in
// a 32-bit format; where it is smaller than the map, its last row and column are repeated.
void LmApplyLights(const LightMapInputs& in, LmPlane& hdr)
{
    const QImage& background = in.background;
    const int bw = background.width(), bh = background.height();
    const std::vector<float> longitudes = LightMapProcessor::LongitudeTable();
    const std::vector<float> latitudes = LightMapProcessor::LatitudeTable();
    const bool lit = !in.backgroundOnly;
    const auto* pixels = reinterpret_cast<const unsigned char*>(in.lightPixels.constData());
    const qint64 pixelBytes = in.lightPixels.size();
    LmForEachRow(kLmHeight, [&](int y) {
        const float cosLat = latitudes[size_t(y) * 2], sinLat = latitudes[size_t(y) * 2 + 1];
        const auto* row = reinterpret_cast<const QRgb*>(background.constScanLine(std::clamp(y, 0, bh - 1)));
        for (int x = 0; x < kLmWidth; ++x) {
            const QRgb b = row[std::clamp(x, 0, bw - 1)];
            float r = float(qRed(b)) / 255.0f, g = float(qGreen(b)) / 255.0f, bl = float(qBlue(b)) / 255.0f;
            if (lit) {
                const float px = cosLat * longitudes[size_t(x) * 2], py = cosLat * longitudes[size_t(x) * 2 + 1];
                const float pz = sinLat;
                for (const LightData& light : in.lights) {
                    const float* m = light.lRotationMat;
                    const float qx = m[0] * px + m[1] * py + m[2] * pz;
                    // Directions beside or behind the light would be mirrored by the division
                    // below. The negated test drops NaN as well.
                    if (!(qx > 0.0f))
                        continue;
                    const float qy = m[3] * px + m[4] * py + m[5] * pz;
                    const float qz = m[6] * px + m[7] * py + m[8] * pz;
                    const float pixelSize = light.lPixelSize;
                    // Dividing by qx projects onto the plane at distance 1, and the half width
                    // moves the origin from the picture's centre to its corner. With qy / qx =
                    // 0.5, a pixel size of 0.02 and a width of 100, u is 25 + 50 = 75.
                    const float u = (qy / qx) / pixelSize + float(light.lWidth) * 0.5f;
                    const float v = (qz / qx) / pixelSize + float(light.lHeight) * 0.5f;
                    if (!(u >= 0.0f && u < float(light.lWidth) && v >= 0.0f && v < float(light.lHeight)))
                        continue;
                    // Counts pixels, not bytes, and takes the nearest one without filtering.
                    // Offset 100, width 10, u = 3.7 and v = 2.2 give 100 + 20 + 3 = 123, so bytes
                    // 492 to 495.
                    const qint64 index = qint64(light.lDataOffset) + qint64(int(v)) * light.lWidth + int(u);
                    // A light whose offset or size reaches beyond the pixel data adds nothing
                    // there.
                    if (index < 0 || index * 4 + 3 >= pixelBytes)
                        continue;
                    // The bytes lie in the order blue, green, red, alpha.
                    const unsigned char* l = pixels + index * 4;
                    const float power = float(light.lPower);
                    const float alpha = float(l[3]) * kLmNormaliser;
                    // Power scales the light but not its cover. A full channel with power 2 and
                    // alpha 0.5 over 0.2 gives 1 * 2 * 0.5 + 0.2 * 0.5 = 1.1, kept above 1. Later
                    // lights cover earlier ones, so the order of the list matters.
                    r = float(l[2]) * kLmNormaliser * power * alpha + r * (1.0f - alpha);
                    g = float(l[1]) * kLmNormaliser * power * alpha + g * (1.0f - alpha);
                    bl = float(l[0]) * kLmNormaliser * power * alpha + bl * (1.0f - alpha);
                }
            }
            LmStore(hdr.At(x, y), r, g, bl);
        }
    });
}

// Three rows of four: the weights of red, green and blue, then an offset to add.
void LmApplyColourMatrix(const LightMapInputs& in, LmPlane& hdr)
{
    const float* m = in.colourMatrix;
    LmForEachRow(kLmHeight, [&](int y) {
        for (int x = 0; x < kLmWidth; ++x) {
            float* c = hdr.At(x, y);
            // Copied first, because the result goes back to the same texel and each output needs
            // all three inputs.
            const float r = c[0], g = c[1], b = c[2];
            LmStore(c, m[0] * r + m[1] * g + m[2] * b + m[3], m[4] * r + m[5] * g + m[6] * b + m[7],
                  m[8] * r + m[9] * g + m[10] * b + m[11]);
        }
    });
}

float LmCurve(const float* table, float c)
{
    const float lower = std::clamp(std::floor(c * 255.0f), 0.0f, 255.0f);
    const float t = c * 255.0f - lower;
    const float upper = std::min(lower + 1.0f, 255.0f);
    const float a = table[int(lower)], b = table[int(upper)];
    return (a + (b - a) * t) * c;
}

void LmApplyDynamicRange(const LightMapInputs& in, LmPlane& hdr)
{
    const float* table = in.dynamicRangeTable.constData();
    LmForEachRow(kLmHeight, [&](int y) {
        for (int x = 0; x < kLmWidth; ++x) {
            float* c = hdr.At(x, y);
            LmStore(c, LmCurve(table, c[0]), LmCurve(table, c[1]), LmCurve(table, c[2]));
        }
    });
}

// Linear filtering at the target's pixel centres with the edges clamped, as the scaling sampler.
void LmScale(const LmPlane& source, LmPlane& target)
{
    LmForEachRow(target.height, [&](int y) {
        const float v = (float(y) + 0.5f) / float(target.height) * float(source.height) - 0.5f;
        const float fy = std::floor(v);
        const float b = v - fy;
        // The weights come from the unclamped position, so at the border both samples fall on the
        // same row and the blend gives back its value.
        const int y0 = std::clamp(int(fy), 0, source.height - 1), y1 = std::clamp(int(fy) + 1, 0, source.height - 1);
        for (int x = 0; x < target.width; ++x) {
            // Texel centres lie at halves. To half the width, target 0 falls on source position
            // 0.5 and averages texels 0 and 1; to double the width, it falls on -0.25 and takes
            // texel 0 twice.
            const float u = (float(x) + 0.5f) / float(target.width) * float(source.width) - 0.5f;
            const float fx = std::floor(u);
            const float a = u - fx;
            const int x0 = std::clamp(int(fx), 0, source.width - 1), x1 = std::clamp(int(fx) + 1, 0, source.width - 1);
            const float *p00 = source.At(x0, y0), *p10 = source.At(x1, y0), *p01 = source.At(x0, y1),
                        *p11 = source.At(x1, y1);
            float out[3];
            for (int k = 0; k < 3; ++k)
                out[k] = (1.0f - a) * (1.0f - b) * p00[k] + a * (1.0f - b) * p10[k] + (1.0f - a) * b * p01[k]
                         + a * b * p11[k];
            LmStore(target.At(x, y), out[0], out[1], out[2]);
        }
    });
}

// One pass of the separable Gaussian with the map repeated across its edges.
void LmGaussian(const QVector<float>& weights, bool horizontal, const LmPlane& source, LmPlane& target)
{
    // The number of weights has to be odd, with the centre in the middle. They are used as given,
    // so their sum sets the brightness. Source and target must be different planes, since
    // neighbours are read while rows are written.
    const int radius = (weights.size() - 1) / 2;
    LmForEachRow(target.height, [&](int y) {
        for (int x = 0; x < target.width; ++x) {
            float sum[3] = {0.0f, 0.0f, 0.0f};
            for (int i = -radius; i <= radius; ++i) {
                // The remainder of a negative number is negative in C++, hence the second step: x
                // = 0, i = -3 and width 8 give -3 + 8 = 5. This also holds for a radius beyond the
                // width.
                const int sx = horizontal ? ((x + i) % source.width + source.width) % source.width : x;
                const int sy = horizontal ? y : ((y + i) % source.height + source.height) % source.height;
                const float* p = source.At(sx, sy);
                const float w = weights[i + radius];
                for (int k = 0; k < 3; ++k)
                    sum[k] += p[k] * w;
            }
            LmStore(target.At(x, y), sum[0], sum[1], sum[2]);
        }
    });
}

// Works at half size, where there is a quarter of the texels and each weight reaches twice as far.
// The two passes go from a to b and back, so a holds the result that is scaled up over hdr.
void LmBlur(const LightMapInputs& in, LmPlane& hdr)
{
    LmPlane a(kLmHalfWidth, kLmHalfHeight), b(kLmHalfWidth, kLmHalfHeight);
    LmScale(hdr, a);
    LmGaussian(in.blurWeights, true, a, b);
    LmGaussian(in.blurWeights, false, b, a);
    LmScale(a, hdr);
}

// Linear without a curve; with one, the byte of the value's top bits (0 for a value that is not
// above 0), as the display kernel looks it up.
unsigned LmToByte(float c, const unsigned char* curve)
{
    if (!curve) {
        c = std::max(c, 0.0f);
        // lrint rounds to the nearest integer, so 0.5 gives 127.5 and then 128.
        return unsigned(std::lrint(std::clamp(c, 0.0f, 1.0f) * 255.0f));
    }
    if (!(c > 0.0f))
        return 0;
    std::uint32_t bits;
    std::memcpy(&bits, &c, sizeof(bits));
    // Keeps the exponent and the top ten mantissa bits. The values were rounded to half floats, so
    // the 13 dropped bits are zero and nothing is lost. 1.0 has the index 130048; anything past
    // the table's end, infinity included, is white.
    const std::uint32_t index = bits >> 13;
    return index < std::uint32_t(LightMapProcessor::kDisplayCurveSize) ? curve[index] : 255u;
}

} // namespace

// The matrix and the lights are compared byte by byte, so 0.0 and -0.0 count as different there.
// The count of lights has to be compared before their bytes, as memcmp reads that many entries
// from both lists.
bool LightMapInputs::operator==(const LightMapInputs& other) const
{
    return backgroundOnly == other.backgroundOnly && colourMatrixOn == other.colourMatrixOn
           && dynamicRangeOn == other.dynamicRangeOn && blurOn == other.blurOn
           && std::memcmp(colourMatrix, other.colourMatrix, sizeof(colourMatrix)) == 0
           && dynamicRangeTable == other.dynamicRangeTable && blurWeights == other.blurWeights
           && lights.size() == other.lights.size()
           && std::memcmp(lights.constData(), other.lights.constData(), sizeof(LightData) * size_t(lights.size())) == 0
           && lightPixels == other.lightPixels && background == other.background;
}

// Gives the nearest value a half float can hold, ties going to the even neighbour, but as a float.
// Infinity and NaN pass unchanged. The work is done on the magnitude, and the sign is put back at
// the end, so -0 survives.
float LightMapProcessor::RoundToHalf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const std::uint32_t sign = bits & 0x80000000u;
    std::uint32_t magnitude = bits & 0x7FFFFFFFu;
    if (magnitude >= 0x7F800000u)
        return value;
    float result;
    if (magnitude >= 0x477FF000u) {
        // 65520 and above round to infinity.
        magnitude = 0x7F800000u;
        std::memcpy(&result, &magnitude, sizeof(result));
    } else if (magnitude < 0x38800000u) {
        // Below 2^-14 a half float is subnormal, in steps of 2^-24.
        std::memcpy(&result, &magnitude, sizeof(result));
        // 16777216 is 2^24, so the product counts steps and rounding it picks the nearest step.
        result = std::nearbyint(result * 16777216.0f) / 16777216.0f;
    } else {
        // Carries into the kept bits when the 13 dropped ones are above one half. At exactly
        // 0x1000 the last kept bit decides: if 0, the sum is 0x1FFF and stays below the carry; if
        // 1, it is 0x2000 and rounds up. A carry out of the mantissa correctly raises the
        // exponent.
        magnitude += 0x0FFFu + ((magnitude >> 13) & 1u);
        magnitude &= ~0x1FFFu;
        std::memcpy(&result, &magnitude, sizeof(result));
    }
    return sign ? -result : result;
}

// Cosine and sine in turn for each column. The angle runs from 0 to 2 pi inclusive, so the first
// and last columns look the same way.
std::vector<float> LightMapProcessor::LongitudeTable()
{
    std::vector<float> table(size_t(kLmWidth) * 2);
    for (int x = 0; x < kLmWidth; ++x) {
        const float longitude = float(x) / float(kLmWidth - 1) * kLmTwoPi;
        table[size_t(x) * 2] = std::cos(longitude);
        table[size_t(x) * 2 + 1] = std::sin(longitude);
    }
    return table;
}

std::vector<float> LightMapProcessor::LatitudeTable()
{
    std::vector<float> table(size_t(kLmHeight) * 2);
    for (int y = 0; y < kLmHeight; ++y) {
        // From -pi / 2 in row 0 to pi / 2 in the last row, so the map's first row looks along -z
        // and its last along +z.
        const float latitude = (float(y) / float(kLmHeight - 1) - 0.5f) * kLmPi;
        table[size_t(y) * 2] = std::cos(latitude);
        table[size_t(y) * 2 + 1] = std::sin(latitude);
    }
    return table;
}

// The counterpart of the lookup in LmToByte: entry i belongs to the float whose bits are i shifted
// left by 13. Both shifts must stay equal. Entries for values above 1 are held at 255.
std::vector<unsigned char> LightMapProcessor::DisplayCurve()
{
    std::vector<unsigned char> curve(static_cast<size_t>(kDisplayCurveSize));
    for (int i = 0; i < kDisplayCurveSize; ++i) {
        const std::uint32_t bits = std::uint32_t(i) << 13;
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        const double corrected = std::pow(double(value), double(kLmGamma));
        curve[size_t(i)] = static_cast<unsigned char>(std::clamp(std::lrint(corrected * 255.0), 0L, 255L));
    }
    return curve;
}

void LightMapProcessor::Render(const LightMapInputs& inputs, QImage& display, FloatImage& hdrImage)
{
    LmPlane hdr(kLmWidth, kLmHeight);
    LmApplyLights(inputs, hdr);
    if (inputs.colourMatrixOn)
        LmApplyColourMatrix(inputs, hdr);
    // LmCurve reads up to entry 255, so a table of another length skips the step.
    if (inputs.dynamicRangeOn && inputs.dynamicRangeTable.size() == 256)
        LmApplyDynamicRange(inputs, hdr);
    // An even count has no centre weight, and an empty list counts as even, so both leave the map
    // unblurred.
    if (inputs.blurOn && inputs.blurWeights.size() % 2 == 1)
        LmBlur(inputs, hdr);

    // hdrImage needs three channels and rows without padding, as the whole plane is copied at
    // once.
    std::memcpy(hdrImage.Bits(), hdr.rgb.data(), hdr.rgb.size() * sizeof(float));
    const std::vector<unsigned char> table = DisplayCurve();
    // The gamma curve goes with the dynamic range switch; without it the bytes are linear.
    const unsigned char* curve = inputs.dynamicRangeOn ? table.data() : nullptr;
    // Fetched once before the rows are shared out, because the non-const bits() may detach the
    // image and move its pixels.
    uchar* bits = display.bits();
    const qsizetype stride = display.bytesPerLine();
    LmForEachRow(kLmHeight, [&](int y) {
        auto* row = reinterpret_cast<QRgb*>(bits + stride * y);
        for (int x = 0; x < kLmWidth; ++x) {
            const float* c = hdr.At(x, y);
            row[x] = 0xFF000000u | (LmToByte(c[0], curve) << 16) | (LmToByte(c[1], curve) << 8)
                     | LmToByte(c[2], curve);
        }
    });
}

} // namespace ka
