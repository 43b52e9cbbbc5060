#pragma once

#include <QImage>

namespace ka {

class Material;

/// \brief The exporters' material baking: square colour and opacity pictures of a material, for
/// writers that carry one texture per material.
class ExporterUtils
{
public:
    /// Pictures of the material's constant colour (glass and liquid: their tint and opacity value).
    /// With opacityInAlpha the opacity goes into the colour picture's alpha and the opacity
    /// picture stays white.
    static void BakeFlatMaterialImages(int size, const Material& material, QImage& colour, QImage& opacity,
                                       bool opacityInAlpha);
    /// Pictures of the material's diffuse and opacity textures scaled to size x size (the diffuse
    /// colour where there is no texture).
    static void BakeTexturedMaterialImages(int size, const Material& material, QImage& colour, QImage& opacity,
                                           bool opacityInAlpha);
};

} // namespace ka
