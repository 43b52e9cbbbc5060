#pragma once

#include "lighting/GPUTask.h"

#include <QImage>
#include <QSharedPointer>

namespace ka {

class FrameBuffer;
class Texture;
class VertexArray;

/// \brief GPU task kind 2: a tangent-space normal map from a height map.
///
/// The height of a texel is the weighted sum (8, 4, 2, 1) / 15 of red, green, blue and alpha. The
/// strength's size picks the derivative kernel (none, 3 x 3 up to 9 x 9, blending neighbouring
/// sizes) and its sign raised or sunk relief. A normal n is stored as the 8-bit colour (n + 1) / 2,
/// with x and y negated against the height gradient. Both paths (shaders, and the processor where
/// the shading language is too old) give the same bytes.
class GenerateNormalMapFromHeightmapTask : public GPUTask
{
public:
    static constexpr int Kind = 2;

    GenerateNormalMapFromHeightmapTask();

    /// On the current context: a 2D texture (type 9, nearest filtering) of the height map's size.
    static QSharedPointer<Texture> GenerateTexture(const QImage& heightMap, int repeat, float strength);
    /// On the offscreen task context: the normal map as an image, upright like the height map.
    static QImage Generate(const QImage& heightMap, int repeat, float strength);
    /// The processor computation of the same map, rows in texture order (bottom row first).
    static QImage ProcessorNormalMap(const QImage& heightMap, int repeat, float strength);

    QSharedPointer<Texture> Run(const QImage& heightMap, int repeat, float strength);
    QSharedPointer<Texture> Filter(const QSharedPointer<Texture>& source, int repeat, int kernelIndex, bool negative,
                                   const QSharedPointer<FrameBuffer>& frameBuffer,
                                   const QSharedPointer<VertexArray>& quad);

    bool ShadersUsable() const { return m_shadersUsable; }
    /// For tests: forces the processor path on this context's task.
    void SetShadersUsable(bool usable) { m_shadersUsable = usable; }
    static GenerateNormalMapFromHeightmapTask* Current();

private:
    bool m_shadersUsable = false;
};

} // namespace ka
