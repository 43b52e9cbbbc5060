/*
 * Turns colour numbers into opaque colours by scaling the reader's palette from 0..1 to 0..255,
 * with black for numbers outside it.
 */
#include "geometry/DxfEntity.h"

#include <dl_codes.h>

namespace ka {

QColor DxfEntity::ColourFromNumber(int number)
{
    if (number < 1 || number > 255)
        return QColor(0, 0, 0, 255);
    const double* rgb = dxfColors[number];
    return QColor(int(rgb[0] * 255.0), int(rgb[1] * 255.0), int(rgb[2] * 255.0), 255);
}

QColor DxfEntity::DrawingColour() const
{
    return colourNumber == 7 ? QColor(0, 0, 0, 255) : colour;
}

} // namespace ka
