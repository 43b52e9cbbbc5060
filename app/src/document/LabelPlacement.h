#pragma once

#include "model/Label.h"

#include <QVector3D>

namespace ka {

/// Where a label sits: the face point of its mesh and its up direction in world space, as the
/// label moves record them.
struct LabelPlacement
{
    uint labelId = 0;
    Label::Origin origin;
    QVector3D worldUp;
};

} // namespace ka
