/*
 * Keeps a joint's picked flag and fill colour in step; writing picked directly leaves the old
 * colour.
 */
#include "carton/editor/CFEditPoint.h"

#include <QBrush>

namespace ka {

CFEditPoint::~CFEditPoint() = default;

void CFEditPoint::SetPicked(bool on)
{
    picked = on;
    setBrush(QBrush(on ? QColor(255, 0, 0) : QColor(0, 0, 255)));
}

} // namespace ka
