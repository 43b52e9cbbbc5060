#pragma once

#include "model/Material.h"

#include <QImage>
#include <QSizeF>

namespace ka {

/// The colour of a flat normal (pointing straight out of the surface) in a normal-map picture.
QColor FlatNormalColour();

/// Turns a height picture (white high, black pressed in) into the channel's normal map (texture
/// type 1, enabled). The picture is worked on at 300 pixels per inch of sizeMm, at most 4096
/// pixels on its longer side, so the relief's slopes do not depend on the picture's own
/// resolution; the result comes back at the height picture's size. A null picture or an empty
/// size leaves the channel as it was.
void NormalMapFromHeight(float strength, Material::ColourSource& channel, const QImage& heightImage,
                         const QSizeF& sizeMm);

/// Merges the relief of other into target. Both become normal maps (type 1) of one size; a channel
/// without an enabled texture counts as flat, at the size of sizeReference.
void CombineNormalMaps(Material::ColourSource& target, const Material::ColourSource& other,
                       const QImage& sizeReference);

} // namespace ka
