#pragma once

#include "lighting/GPUTask.h"

#include <QImage>
#include <QSharedPointer>
#include <QString>
#include <QVector>

namespace ka {

class Texture;

/// \brief GPU task kind 1: a cube map rendered from an equirectangular panorama.
///
/// Keeps nothing between runs. Faces are in the OpenGL order +X, -X, +Y, -Y, +Z, -Z; each face is
/// drawn as the view from the centre through a unit square turned by the face's angles, and the
/// panorama is sampled at (atan(z, x) / 2 pi, acos(y) / pi) with longitudes wrapping.
class GenerateCubemapFromEquirectangularProjectionTask : public GPUTask
{
public:
    static constexpr int Kind = 1;

    /// On the current context: a cube texture (type 3) of face size width x height (square, a power
    /// of two) with mipLevels extra levels; null when no context is current.
    static QSharedPointer<Texture> Generate(const QImage& map, int width, int height, int mipLevels);
    static QSharedPointer<Texture> Generate(const QString& fileName, int width, int height, int mipLevels);
    /// On the offscreen task context: the six faces in face order, rows in storage order.
    static QVector<QImage> GenerateImages(const QImage& map, int width, int height);
    static QVector<QImage> GenerateImages(const QString& fileName, int width, int height);

    QSharedPointer<Texture> Run(const QImage& map, int width, int height, int mipLevels);
};

} // namespace ka
