#pragma once

#include <QByteArray>
#include <QImage>
#include <QVector>

#include <cstdint>
#include <vector>

namespace ka {

class FloatImage;

/// One light of the light map as the kernels read it: 64 bytes, laid out as "litmap.cl" declares
/// it (no vector members, so host and device agree without padding).
struct LightData
{
    float lRotationMat[9];
    float lAperture;
    std::int32_t lPower;
    std::int32_t lWidth;
    std::int32_t lHeight;
    std::int32_t lNumColours;
    std::uint32_t lDataOffset;
    /// The side of one picture pixel on the plane at distance 1: 2 tan(aperture / 2) / width.
    float lPixelSize;
};
static_assert(sizeof(LightData) == 64, "LightData must match the kernel program's record");

/// Everything a light map is made from, as the lighting rig keeps it on the host: both render
/// paths read the same values.
struct LightMapInputs
{
    /// 32-bit pixels (ARGB32), any size; pixels outside it repeat its edge.
    QImage background;
    QVector<LightData> lights;
    /// All light pictures one after another, B, G, R, A bytes, at each record's lDataOffset.
    QByteArray lightPixels;
    /// Rows 0..2 of the colour matrix: (M[i][0], M[i][1], M[i][2], M[i][4]).
    float colourMatrix[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    QVector<float> dynamicRangeTable;
    QVector<float> blurWeights;
    bool backgroundOnly = true;
    bool colourMatrixOn = false;
    bool dynamicRangeOn = false;
    bool blurOn = false;

    /// Every value the same (the background and light pictures pixel for pixel).
    bool operator==(const LightMapInputs& other) const;
};

/// \brief The light map made on the processor, step for step as the OpenCL kernels make it.
///
/// The lighting rig runs it when the machine has no OpenCL device, so that the lighting editor
/// works everywhere with the same pixels. Intermediate values are rounded to half floats where
/// the device keeps them in half-float images.
class LightMapProcessor
{
public:
    static constexpr int kWidth = 2048;
    static constexpr int kHeight = 1024;

    /// Renders into display (2048 x 1024 ARGB32, bytes B, G, R, 255) and hdr (2048 x 1024, three
    /// floats R, G, B per pixel). Both must have that shape already.
    static void Render(const LightMapInputs& inputs, QImage& display, FloatImage& hdr);

    /// The nearest half-float value (round to nearest even), as a half-float image stores it.
    static float RoundToHalf(float value);

    /// Cosine and sine of each column's longitude (kWidth pairs) and of each row's latitude
    /// (kHeight pairs): both paths take the map's directions from these tables.
    static std::vector<float> LongitudeTable();
    static std::vector<float> LatitudeTable();

    /// The display's gamma-corrected bytes by value, for the values from 0 to 1 with ten bits of
    /// mantissa (every value a half float holds there): element i is the byte of the value whose
    /// bits are i << 13, the rounded 255 v^(1 / 2.2). Above the last element the byte is 255. Both
    /// paths look the bytes up instead of raising every value to a power.
    static constexpr int kDisplayCurveSize = (0x3F800000 >> 13) + 1;
    static std::vector<unsigned char> DisplayCurve();
};

} // namespace ka
