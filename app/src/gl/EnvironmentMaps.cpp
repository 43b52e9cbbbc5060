/*
 * Turns an environment's stored cross images into cube map textures, with specular levels standing
 * in for absent diffuse or background images.
 */
#include "gl/EnvironmentMaps.h"

#include "gl/Texture.h"
#include "scene/Environment.h"

namespace ka {

EnvironmentMaps EnvironmentMaps::Make(const Environment& environment)
{
    EnvironmentMaps maps;
    const QVector<QImage> levels = environment.SpecularImages();
    if (levels.isEmpty() || levels.first().isNull())
        return maps;
    maps.specular = Texture::MakeCubeFromCrosses(levels, 2, 0);
    maps.specular->SetFilter(2);
    const QImage diffuse = environment.DiffuseImage();
    // Without a diffuse image the last specular level is used; a missing background takes the
    // first.
    maps.irradiance = Texture::MakeCubeFromCross(diffuse.isNull() ? levels.last() : diffuse, 2, 0);
    const QImage background = environment.BackgroundImage();
    maps.background = Texture::MakeCubeFromCross(background.isNull() ? levels.first() : background, 2, 0);
    return maps;
}

} // namespace ka
