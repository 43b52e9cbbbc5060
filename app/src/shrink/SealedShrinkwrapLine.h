#pragma once

#include <QLineF>

namespace ka {

/// One segment of a sealed bag's outline and the seal along it (`ka::SealedShrinkwrap::Line`).
struct SealedShrinkwrapLine
{
    QLineF line;
    /// Index into the seal directions; -1 means no seal flange along this segment.
    int seam = -1;
};

} // namespace ka
