#pragma once

#include "lighting/image/FloatImage.h"

#include <QSize>
#include <QString>

namespace ka {

class FresnelPattern;

/// \brief The relief of a whole print page of Fresnel lenses: one two-channel normal map (x and y
/// of the normal, tag 1) at 300 dots per inch, row 0 at the page's top edge, composed from the
/// lenses of a pattern in stacking order.
namespace fresnel {

/// Pixels a page side of that many millimetres covers at 300 dots per inch, computed in single
/// precision and truncated, held in 64 bits so that no page size can overflow; 0 for a length
/// that is not a positive number.
qint64 PagePixels(float millimetres);

/// Why no map can be made for a page of that size (no area, or a side longer than the program's
/// largest image); empty when it can. Nothing is allocated to find out.
QString PageMapProblem(float pageWidth, float pageHeight);

/// The map's size for an acceptable page; check PageMapProblem first.
QSize PageMapSize(float pageWidth, float pageHeight);

/// Composes the page map of the pattern: every lens that has a position, lowest first, copies
/// its material image's two floats wherever its mask's red is not 0, so a higher lens wins where
/// lenses overlap; pixels no lens covers hold (0, 0). Lenses partly off the page contribute the
/// part on it; a lens without mask or material image leaves no trace. Throws ka::Exception with
/// the PageMapProblem text, before allocating anything, for a page that cannot have a map.
FloatImage ComposePageMap(const FresnelPattern& pattern);

} // namespace fresnel
} // namespace ka
