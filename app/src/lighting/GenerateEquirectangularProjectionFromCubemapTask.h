#pragma once

#include "lighting/GPUTask.h"

#include <QImage>
#include <QSharedPointer>

namespace ka {

class Texture;

/// \brief GPU task kind 3: an equirectangular picture rendered from a cube map given as a vertical
/// cross (three faces wide, four high). Keeps nothing between runs.
class GenerateEquirectangularProjectionFromCubemapTask : public GPUTask
{
public:
    static constexpr int Kind = 3;

    /// On the current context: a 2D texture (type 1) of width x height; null when no context is current.
    static QSharedPointer<Texture> Generate(const QImage& cross, int width, int height);
    /// On the offscreen task context: level 0 of the result as read back.
    static QImage GenerateImage(const QImage& cross, int width, int height);

    QSharedPointer<Texture> Run(const QImage& cross, int width, int height);
};

} // namespace ka
