#pragma once

#include <QImage>

namespace ka {

/// An ARGB32 copy whose outermost rows and columns are fully transparent (colour kept), so that a
/// clamped label texture fades to nothing at its edge on every mip level.
QImage AddTransparentBorder(const QImage& image);

/// A copy whose outermost rows and columns are opaque black (for opacity maps: the label ends at
/// its edge). Formats QPainter cannot address pixel by pixel become RGB32.
QImage AddBlackBorder(const QImage& image);

} // namespace ka
