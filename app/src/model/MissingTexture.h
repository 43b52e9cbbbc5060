#pragma once

#include <QString>

namespace ka {

/// One texture that a 3D import could not load, kept with the model for the caller to offer to
/// the user (locate or ignore); never stored.
struct MissingTexture
{
    /// Index the material gets in the model's materials.
    qint32 materialIndex = 0;
    /// Channel index of the material.
    qint32 channel = 0;
    /// The texture type the channel would have received (0 image, 1 normal map, 2 height map).
    qint32 textureType = 0;
    /// The path exactly as the 3D file stores it.
    QString path;
};

} // namespace ka
