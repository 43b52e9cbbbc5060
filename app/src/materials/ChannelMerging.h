#pragma once

#include "model/Material.h"

#include <QColor>
#include <QImage>
#include <QSize>

namespace ka {

/// \brief How one material is laid over another through a grey mask, channel by channel, and
/// the image operations the label baking needs (textures from channels, tiling, relief from a
/// mask, knock-out). Masks carry their level in the red byte; a pixel's weight is red / 255.
///
/// Every function takes its inputs by value or constant reference and returns a new value, apart
/// from the few pixel helpers that say they write into an argument.

/// A channel with an enabled texture whose first 8-bit or float image holds pixels.
bool ChannelHasTexture(const Material::ColourSource& channel);

/// The layer material merged over the base through the mask at opacity (0 to 1). The result is a
/// new material: the channels that are not merged (7 to 11) are those of a new material.
Material MergeLayerMaterial(float opacity, const Material& base, const Material& layer, const QImage& mask);
/// The base channel turned into a texture of the mask's size with the layer's colour, value or
/// tiled texture blended in by mask red / 255 x opacity.
Material::ColourSource MergeChannel(float opacity, const Material::ColourSource& base,
                                    const Material::ColourSource& layer, const QImage& mask, const QColor& fallback);
/// The normal channel with the overlay's relief wherever the channel itself is flat; both are
/// turned into normal maps first (on the offscreen GPU context). The reference gives the size.
Material::ColourSource MergeNormalMaps(const Material::ColourSource& normal, const Material::ColourSource& overlay,
                                       const QImage& reference);
/// Under the mask: the diffuse towards white, specular, shininess and refraction towards black,
/// the opacity the mask's own grey.
Material KnockOutMaterial(const Material& material, const QImage& mask);
/// The opacity channel as a texture of the modifier's size, with every modifier pixel whose red is
/// not 255 put in its place.
Material::ColourSource ApplyOpacityModifier(const Material::ColourSource& opacity,
                                            const Material::ColourSource& modifier);

/// The channel as a texture of that size: its own enabled texture, else an image of its colour,
/// of its value's grey (inverted on request) or, when the channel is not set, of the fallback.
Material::ColourSource ChannelToTexture(const Material::ColourSource& channel, const QSize& size, bool invertValue,
                                        const QColor& fallback);
/// The image with its UV scale baked in: tiles of the target divided by the scale, repeated over
/// the whole target when uWrap is not 0, else one tile (cropped for scales below 1).
QImage TileTexture(const QImage& image, double uScale, double vScale, int uWrap, const QSize& target,
                   QImage::Format format);
/// The size a height mask is worked on to make its normal map: 300 pixels per inch of its
/// resolution (pixels per inch across and down), at most 4096 on the longer side.
QSize HeightMaskWorkingSize(const QSize& mask, double pixelsPerInchX, double pixelsPerInchY);
/// A normal-map channel (type 1, enabled) of the mask's size from the mask as heights, generated
/// on the offscreen GPU context at HeightMaskWorkingSize; scale is the relief's strength.
Material::ColourSource HeightMaskToNormalMap(float scale, const QImage& mask, double pixelsPerInchX,
                                             double pixelsPerInchY);
/// RGB32 for an opaque colour, else ARGB32, filled with it.
QImage SolidColourImage(int width, int height, const QColor& colour);
/// A normal-map pixel that points straight out of the surface (within a level of rounding).
bool IsFlatNormal(QRgb pixel);

/// Each target pixel becomes the per-channel maximum of both; a target of another size is scaled
/// to the source's first. Returns a copy of the target.
QImage MaxBlendImages(const QImage& source, QImage& target);
/// Each opacity pixel becomes the opaque grey of the smallest of mask red, mask alpha, opacity red
/// and opacity alpha; nothing happens unless both have one size.
void LimitOpacityByMask(const QImage& mask, QImage& opacity);
/// The first image of the holographic channel as the renderer reads it: red kept, blue 255, alpha 128.
QImage HolographicMapImage(const QImage& image);
/// The colour channel's first image (ARGB32) with the red of the opacity channel's first image,
/// scaled to its size, as alpha.
QImage DiffuseWithOpacityAlpha(const Material::ColourSource& colour, const Material::ColourSource& opacity);
/// The target takes the source's alpha; only for ARGB32 images of one size.
void CopyAlpha(const QImage& source, QImage& target);
/// b becomes b x f + a x (1 - f) with f = mask red / 255; only for images of one size and format.
void BlendImagesByMask(const QImage& a, QImage& b, const QImage& mask);
/// b becomes the opaque grey of the larger red of a and b; only for images of one size and format.
void MaxRedToGrey(const QImage& a, QImage& b);

} // namespace ka
