/*
 * Builds up one 5 x 5 matrix from successive colour changes and then runs pixels through it in
 * place. Each change fills a temporary ColourMatrix5 and hands it to Premultiply, which folds it
 * into m, so the cost per pixel stays the same however many changes were made. The apply methods
 * only read m, so changes must come before them. Colours are worked on in a 0 to 1 scale, with
 * offsets in column 4.
 */
#include "lighting/image/ImageColourAdjust.h"

#include <cmath>
#include <cstring>

namespace ka {

namespace {

constexpr float kLumR = 0.3086f;
constexpr float kLumG = 0.6094f;
constexpr float kLumB = 0.082f;
constexpr float kDegToRad = 0.017453292f;

struct ColourMatrix5
{
    float v[5][5];

    ColourMatrix5()
    {
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                v[i][j] = i == j ? 1.0f : 0.0f;
    }

    ColourMatrix5 operator*(const ColourMatrix5& o) const
    {
        ColourMatrix5 r;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) {
                float s = 0.0f;
                for (int k = 0; k < 5; ++k)
                    s += v[i][k] * o.v[k][j];
                r.v[i][j] = s;
            }
        return r;
    }
};

ColourMatrix5 HueRotation(int a, int b, float degrees)
{
    ColourMatrix5 r;
    const float rad = degrees * kDegToRad;
    r.v[a][a] = r.v[b][b] = std::cos(rad);
    r.v[a][b] = std::sin(rad);
    r.v[b][a] = -std::sin(rad);
    return r;
}

ColourMatrix5 HueShear(float x, float y)
{
    ColourMatrix5 r;
    r.v[2][0] = x;
    r.v[2][1] = y;
    return r;
}

// The hue turn's fixed surroundings: pre tips the grey axis onto channel 2, and post undoes pre
// step by step in reverse order.
struct HueFrame
{
    ColourMatrix5 pre;
    ColourMatrix5 post;

    HueFrame()
    {
        pre = HueRotation(0, 2, -35.0f) * HueRotation(2, 1, 45.0f);
        // The trailing 1 adds nothing, as column 4 of the rotations is 0 in the first three rows.
        const float lum[5] = {kLumR, kLumG, kLumB, 0.0f, 1.0f};
        float l[3];
        for (int i = 0; i < 3; ++i) {
            l[i] = 0.0f;
            for (int k = 0; k < 5; ++k)
                l[i] += pre.v[i][k] * lum[k];
        }
        // After this shear channel 2 holds luminance divided by l[2] (about 0.577), which a turn
        // of channels 0 and 1 cannot alter. l must come from pre before the shear.
        pre = HueShear(l[0] / l[2], l[1] / l[2]) * pre;
        post = HueRotation(2, 1, -45.0f) * HueRotation(0, 2, 35.0f) * HueShear(-l[0] / l[2], -l[1] / l[2]);
    }
};

// Built once, on the first hue change; C++ guarantees a single, complete initialisation.
const HueFrame& SharedHueFrame()
{
    static const HueFrame frame;
    return frame;
}

unsigned char ColourByte(float v)
{
    v *= 255.0f;
    // Written as a negation so that NaN also gives 0; converting NaN to an integer would be
    // undefined.
    if (!(v > 0.0f))
        return 0;
    if (v > 255.0f)
        return 255;
    // The fraction is dropped, not rounded: 0.5 becomes 127.5, then 127.
    return static_cast<unsigned char>(v);
}

} // namespace

ImageColourAdjust::ImageColourAdjust()
{
    std::memcpy(m, ColourMatrix5().v, sizeof(m));
}

void ImageColourAdjust::Premultiply(const float t[5][5])
{
    ColourMatrix5 a, b;
    // t is a pointer here, so the byte count has to come from m.
    std::memcpy(a.v, t, sizeof(m));
    std::memcpy(b.v, m, sizeof(m));
    std::memcpy(m, (a * b).v, sizeof(m));
}

void ImageColourAdjust::brightness(float b)
{
    ColourMatrix5 t;
    t.v[0][4] = t.v[1][4] = t.v[2][4] = b;
    Premultiply(t.v);
}

void ImageColourAdjust::contrast(float c)
{
    ColourMatrix5 t;
    for (int i = 0; i < 3; ++i) {
        t.v[i][i] = c;
        // Keeps 0.5 fixed: with c = 2 the offset is -0.5, so 0.75 goes to 1 and 0.25 to 0.
        t.v[i][4] = (1.0f - c) * 0.5f;
    }
    Premultiply(t.v);
}

void ImageColourAdjust::saturation(float s)
{
    const float w[3] = {kLumR, kLumG, kLumB};
    ColourMatrix5 t;
    // The weights add up to 1, so each row does too and greys stay put; s = 0 gives all three
    // channels the luminance, s = 1 the identity.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t.v[i][j] = (1.0f - s) * w[j] + (i == j ? s : 0.0f);
    Premultiply(t.v);
}

void ImageColourAdjust::hue(float degrees)
{
    if (!(degrees > 0.0f))
        return;
    const HueFrame& frame = SharedHueFrame();
    // The rightmost factor acts first: into the frame, turn, and back out.
    const ColourMatrix5 t = frame.post * HueRotation(1, 0, degrees) * frame.pre;
    Premultiply(t.v);
}

void ImageColourAdjust::apply8(unsigned char* pixels, int count, int stride, int r, int g, int b) const
{
    constexpr float kByte = 0.003921569f;
    for (int n = 0; n < count; ++n, pixels += stride) {
        // All three inputs are copied first, since every output needs them and the pixel is
        // overwritten. Column 3 is skipped, so alpha has no influence.
        const float in[3] = {pixels[r] * kByte, pixels[g] * kByte, pixels[b] * kByte};
        float out[3];
        for (int i = 0; i < 3; ++i)
            out[i] = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2] + m[i][4];
        pixels[r] = ColourByte(out[0]);
        pixels[g] = ColourByte(out[1]);
        pixels[b] = ColourByte(out[2]);
    }
}

void ImageColourAdjust::applyBGR8(unsigned char* pixels, int count, int stride) const
{
    apply8(pixels, count, stride, 2, 1, 0);
}

void ImageColourAdjust::applyRGB8(unsigned char* pixels, int count, int stride) const
{
    apply8(pixels, count, stride, 0, 1, 2);
}

// Here stride counts floats, not bytes.
void ImageColourAdjust::applyFloatRGB(float* pixels, int count, int stride) const
{
    for (int n = 0; n < count; ++n, pixels += stride) {
        const float in[3] = {pixels[0], pixels[1], pixels[2]};
        for (int i = 0; i < 3; ++i)
            pixels[i] = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2] + m[i][4];
    }
}

} // namespace ka
