#pragma once

#include "raytrace/MaterialTranslation.h"

#include <QVector>

class QImage;

namespace ka {

class FloatImage;
class Label;
class NodeModifier;

/// The ray-tracer material of one side of a label: 1 the front face, 2 the back face, 3 both faces
/// of a free label. The label's artwork and effect layers are stacked over the surface material
/// (front for side 1 and 3, back for side 2) into one weighted "multilayer", wrapped for
/// transparency and given the label's height and normal maps. The caller owns the reference.
lu::Material CreateLabelMaterial(const MaterialTarget& target, const Label& label,
                                 const QVector<NodeModifier>& modifiers, const Material& front,
                                 const Material& back, int side);

/// Label image helpers (one float per texel unless said otherwise).
///
/// The opacity a channel gives at size: a constant below 1 for a plain value, red x alpha of its
/// prepared texture when textured and enabled; null otherwise.
FloatImage ChannelOpacityImage(const Material::ColourSource& channel, const QSize& size);
/// red / 255 x alpha / 255 x factor of 32-bit RGB and ARGB images, red / 255 x factor of
/// premultiplied ones, 0 for other formats.
FloatImage GreyFloatImage(const QImage& image, float factor);
/// The grey image of source scaled to size, blurred along rows and columns with a normalised
/// Gaussian (r = round(|scale| 17 + 3), 2r - 1 taps, sigma (r + 1) / 3.3333, edges repeated) and
/// multiplied by scale; null for a scale of 0.
FloatImage HeightFloatImage(const QImage& source, const QSize& size, float scale);
/// Red, green and blue / 255 of source scaled to size (three floats per texel).
FloatImage NormalFloatImage(const QImage& source, const QSize& size);

} // namespace ka
