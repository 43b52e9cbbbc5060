#pragma once

#include <QSharedPointer>

namespace ka {

class Environment;
class Texture;

/// \brief The three cube maps a frame lights and refracts with, made from an environment.
///
/// Interim: the maps are the environment's stored pictures (specular levels, diffuse and
/// background crosses in layout 2) uploaded as they are, in place of prefiltering the
/// environment's source image on the GPU.
struct EnvironmentMaps
{
    QSharedPointer<Texture> specular;
    QSharedPointer<Texture> irradiance;
    QSharedPointer<Texture> background;

    /// Needs a current context. An environment without specular levels gives null maps.
    static EnvironmentMaps Make(const Environment& environment);
};

} // namespace ka
