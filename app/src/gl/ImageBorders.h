#pragma once

class QImage;

namespace ka {

/// Makes the outermost rows and columns of a 32-bit image fully transparent, so that a clamped
/// label texture fades to nothing at its edge on every mip level. Other formats are left alone.
void AddTransparentBorder(QImage& image);

/// Sets the outermost rows and columns of the image to opaque black (for opacity maps: the label
/// ends at its edge).
void AddBlackBorder(QImage& image);

} // namespace ka
