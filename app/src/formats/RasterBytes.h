#pragma once

#include <QByteArray>

class QImage;

namespace ka {

/// Fills an image whose width, height and 32-bit format the caller has set from raw raster bytes,
/// inflated first (a CompressBuffer stream) when compressed is set. An ARGB32 image takes 4-byte
/// alpha, red, green, blue pixels; any other format 3-byte red, green, blue pixels with full alpha.
/// Returns false and leaves the image as it was when the bytes do not inflate or hold fewer than
/// width x height pixels.
bool FillImageFromBytes(const QByteArray& bytes, QImage& image, bool compressed);

/// An ARGB32 image of 4-byte alpha, red, green, blue pixels; transparent black when the bytes do
/// not inflate or are too few, a null image for a size QImage cannot hold.
QImage ImageFromArgbBytes(const QByteArray& bytes, int width, int height, bool compressed);

/// An ARGB32 image of 2-byte alpha, grey pixels (red = green = blue = grey); transparent black
/// when the bytes do not inflate or are too few.
QImage ImageFromGreyAlphaBytes(const QByteArray& bytes, int width, int height, bool compressed);

} // namespace ka
