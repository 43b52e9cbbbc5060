#pragma once

#include "model/Label.h"

#include <QImage>

namespace ka {

/// The label layout's signature (see ka::RearFlapLayoutImage of the materials library): label
/// width and height in millimetres, the artwork image and the label's layout details.
using LabelImageLayouter = QImage (*)(float labelWidth, float labelHeight, const QImage& image,
                                      const Label::LayoutDetails& details);

/// \brief The one way the renderers below the materials library lay out a label's artwork image
/// for the label's template (rear flap and lap).
///
/// The layout lives in the materials library, which registers it at start-up together with the
/// baker. Without a registered layout (programs that do not link the materials library) the image
/// comes back as it is.
QImage LayOutLabelImage(float labelWidth, float labelHeight, const QImage& image,
                        const Label::LayoutDetails& details);

/// Registers the layout (null unregisters it).
void SetLabelImageLayouter(LabelImageLayouter layouter);

} // namespace ka
