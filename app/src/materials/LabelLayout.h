#pragma once

#include "model/Label.h"

#include <QImage>
#include <QSizeF>

namespace ka {

/// The label picture as the label's rear-flap layout shows it on the pack, at the picture's own
/// size: unchanged without a rear flap (type 0 or no flap size). With one, the strip of the flap's
/// width at the seal end moves round to the other end (the right-hand strip to the left for the
/// types 1, 3, 5 and 8, the left-hand strip to the right for their mirrored types 7, 4, 6 and 2);
/// other types are left as they are. A null picture stays null.
QImage ApplyLabelLayout(const QSizeF& labelSize, const QImage& image, const Label::LayoutDetails& layout);

} // namespace ka
