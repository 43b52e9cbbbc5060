#pragma once

namespace ka {

/// \brief Brightness, contrast, saturation and hue changes composed into one 5 x 5 colour matrix.
///
/// A colour (r, g, b, a) is the column vector (r, g, b, a, 1); the adjusted colour is M times it.
/// Every adjustment T replaces M by T x M, so adjustments act in the order they are called. The
/// hue change rotates about the grey axis with a shear that keeps luminance (weights 0.3086,
/// 0.6094, 0.082). The environment lighting, texture baking and the HDR saver use it.
class ImageColourAdjust
{
public:
    ImageColourAdjust();

    void brightness(float b);
    void contrast(float c);
    void saturation(float s);
    /// Rotates hues by degrees; 0, negative or NaN angles leave the matrix unchanged.
    void hue(float degrees);

    /// Row i, column j of the matrix.
    float at(int i, int j) const { return m[i][j]; }

    /// 8-bit pixels stored blue, green, red (Qt's 32-bit pixels in memory); the fourth byte stays.
    void applyBGR8(unsigned char* pixels, int count, int stride) const;
    /// 8-bit pixels stored red, green, blue.
    void applyRGB8(unsigned char* pixels, int count, int stride) const;
    /// Float pixels of three or more floats; no limit on the results.
    void applyFloatRGB(float* pixels, int count, int stride) const;

    /// The matrix, row by row.
    float m[5][5];

private:
    void apply8(unsigned char* pixels, int count, int stride, int r, int g, int b) const;
    void Premultiply(const float t[5][5]);
};

} // namespace ka
