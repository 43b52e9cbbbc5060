#pragma once

#include "lighting/GPUTask.h"

#include <QByteArray>
#include <QImage>
#include <QMatrix4x4>
#include <QSharedPointer>
#include <QVector>

namespace ka {

class FloatImage;
class RenderBuffer;
class ShaderProgram;
class Texture;
class VertexArray;

/// \brief GPU task kind 4: image-based lighting from an equirectangular panorama.
///
/// Renders an environment cube with a full mip chain, then an irradiance cube (cosine-weighted
/// hemisphere convolution) and a specular cube whose four levels are GGX-prefiltered at fixed
/// roughnesses. Quality 1: environment 512, irradiance 32, specular 512 to 64, 1024 samples;
/// quality 0: half the sizes and 64 samples. The sharpest level (roughness 0) takes one sample at
/// either quality. Radiance above 1 is filtered as it is (no clipping). The programs, cube, view tables and depth buffers are
/// made once per context; the source texture and the environment cube are kept between runs.
class GeneratePBRIrradianceAndSpecularCubemapTask : public GPUTask
{
public:
    static constexpr int Kind = 4;

    GeneratePBRIrradianceAndSpecularCubemapTask();
    ~GeneratePBRIrradianceAndSpecularCubemapTask() override;

    /// On the current context; nothing happens without one. Both outputs become new textures
    /// (cube type 14 from a float source).
    static void Generate(const FloatImage& source, int quality, float gamma, QSharedPointer<Texture>& irradiance,
                         QSharedPointer<Texture>& specular);
    /// The bytes of an HDR file (hdr non-zero) or an EXR file, with gamma 1.
    static void Generate(const QByteArray& bytes, int hdr, int quality, QSharedPointer<Texture>& irradiance,
                         QSharedPointer<Texture>& specular);
    /// An 8-bit source (cube type 3) on a temporary texture, with gamma 1.
    static void Generate(const QImage& image, int quality, QSharedPointer<Texture>& irradiance,
                         QSharedPointer<Texture>& specular);
    /// On the offscreen task context, read back six faces wide (layout 2): the irradiance and the
    /// four specular levels.
    static void GenerateImages(const FloatImage& source, int quality, float gamma, QImage& irradiance,
                               QVector<QImage>& specularLevels);
    static void GenerateImages(const QImage& source, int quality, QImage& irradiance, QVector<QImage>& specularLevels);

    void Run(const QSharedPointer<Texture>& source, int cubeType, int quality, QSharedPointer<Texture>& irradiance,
             QSharedPointer<Texture>& specular);

    /// For tests: the kept source texture and environment cube (to see them reused).
    const QSharedPointer<Texture>& SourceTexture() const { return m_source; }
    const QSharedPointer<Texture>& EnvironmentCube() const { return m_environment; }
    /// Replaces the prefilter's sample count of the rough levels at both qualities (0: the
    /// quality's own), so tests can run the full sizes on a software renderer.
    static void SetSampleCountForTesting(unsigned count);
    /// The task of the current context, null when it has none yet.
    static GeneratePBRIrradianceAndSpecularCubemapTask* Current();

private:
    void KeepSource(const FloatImage& source);

    QSharedPointer<ShaderProgram> m_environmentProgram;
    QSharedPointer<ShaderProgram> m_irradianceProgram;
    QSharedPointer<ShaderProgram> m_prefilterProgram;
    QSharedPointer<VertexArray> m_cube;
    QMatrix4x4 m_viewsA[6];
    QMatrix4x4 m_viewsB[6];
    QSharedPointer<RenderBuffer> m_depth[6];
    QSharedPointer<Texture> m_source;
    int m_sourceChannels = 0;
    int m_sourceTag = -1;
    QSharedPointer<Texture> m_environment;
};

} // namespace ka
