#pragma once

#include "lighting/CancelObserver.h"
#include "lighting/image/FloatImage.h"

#include <QImage>
#include <QVector>

namespace ka {

/// \brief The environment prefilter on the processor: the diffuse lighting map (irradiance from
/// spherical harmonics of bands 0 to 4) and the specular levels (cosine-power lobes) of six cube
/// faces, for the lighting rig the background editor makes from a photograph.
///
/// Faces are numbered +X, -X, +Y, -Y, +Z, -Z and held as the cube texture holds them: face f at
/// column x and row y looks along normalize(U_f u + V_f v + N_f) with u and v running from -1 at
/// the first column and row to 1 at the last (warped towards the edges, as every caller asks).
/// Work runs on the calling thread and on Qt's global pool; progress goes to the program's
/// progress driver, whose cancel stops a run at its next look at the CancelObserver.

/// The parameter block of one specular level.
struct FilterParams
{
    const QVector<FloatImage>* sourceFaces = nullptr;
    QVector<FloatImage>* destinationFaces = nullptr;
    /// Direction (x, y, z) and solid angle of every source texel.
    const QVector<FloatImage>* texelTable = nullptr;
    /// 4096 weights by cosine (cone and angular-Gaussian filters only).
    const QVector<float>* weightTable = nullptr;
    float coneAngle = 0.0f;
    int filterType = 4;
    bool useSolidAngle = true;
    float cosinePower = 1.0f;
    int lightingModel = 0;
    int edgeFixupType = 6;
};

/// The settings of a chain of specular levels; the defaults are those of the specular maps.
struct MipChainSettings
{
    float baseFilterAngle = 0.0f;
    float initialMipAngle = 1.0f;
    float mipAngleScale = 2.0f;
    float cosinePower = 2048.0f;
    float cosinePowerDrop = 0.25f;
    /// 0 disc, 1 cone, 2 cosine, 3 angular Gaussian, 4 cosine power.
    int filterType = 4;
    int edgeFixupType = 6;
    int fixupWidth = 1;
    bool useSolidAngle = true;
    /// 0 Phong, 1 Phong BRDF, 2 Blinn, 3 Blinn BRDF.
    int lightingModel = 0;
    /// 0 drops the power per level, 1 derives it from the gloss scale and bias.
    int powerChainMode = 0;
    bool excludeBase = true;
    float glossScale = 10.0f;
    float glossBias = 1.0f;
};

/// Element 0: the diffuse map (six RGB32 faces of diffuseSize); then the specular levels from
/// specularSize down, at most levels of them. Empty when cancelled or when faces are not six
/// square images of one size.
QVector<QVector<QImage>> GenerateLightingMaps(const QVector<QImage>& faces, int diffuseSize, int specularSize,
                                              int levels, bool alpha);

QVector<QImage> GenerateDiffuseLightingMap(const QVector<QImage>& faces, int size, bool weighted, int fixupType,
                                           const CancelObserver& observer);
QVector<QImage> GenerateDiffuseLightingMap(const QVector<QImage>& faces, int size, bool weighted, int fixupType);

QVector<QVector<QImage>> GenerateSpecularLightingMaps(const QVector<QImage>& faces, int size, int levels, bool alpha,
                                                      const CancelObserver& observer);
QVector<QVector<QImage>> GenerateSpecularLightingMaps(const QVector<QImage>& faces, int size, int levels, bool alpha);

/// Filters the levels (six faces each, made by the caller, largest first) from the source faces.
void FilterMipChain(const QVector<FloatImage>& sourceFaces, QVector<QVector<FloatImage>>& levels,
                    const MipChainSettings& settings, const CancelObserver& observer);

/// Filters the destination faces firstFace to lastFace of one level; reportProgress advances the
/// progress position once per destination row.
void FilterCubeFaces(FilterParams& params, int firstFace, int lastFace, bool reportProgress,
                     const CancelObserver& observer);

/// The lighting maps of the views made on the processor as GPU task kind 4 makes them at quality 1
/// (its sizes, roughnesses and GGX sampling), for the lighting editor's Save: the source is an
/// equirectangular float panorama (row 0 at the zenith) raised to gamma, and radiance above 1 is
/// filtered as it is, held at 1 only in the 8-bit strips. irradiance becomes a strip of six faces
/// of 32, specularLevels four strips from faces of 512 (the mirror) to 64, laid out as a read-back
/// of the task's cubes (Texture::GetImage, layout 2). Rows run on the calling thread and on Qt's
/// global pool and are reported to the progress driver, whose cancel stops the run. False, with
/// neither output set, when cancelled or for a null source.
bool GeneratePBRLightingStrips(const FloatImage& source, float gamma, QImage& irradiance,
                               QVector<QImage>& specularLevels);

/// The six faces of a cross read back from a cube texture (Texture::GetImage): horizontal when
/// wider than high (faces of width / 4), otherwise vertical (faces of width / 3).
QVector<QImage> CrossToCubeFaces(const QImage& cross);

/// Six faces drawn into a black RGB32 cross as a cube texture read-back lays them out: layout 1
/// vertical (3 w x 4 h), 0 horizontal (4 w x 3 h), 2 a strip (6 w x h); a null image for others.
QImage CubeFacesToCross(const QVector<QImage>& faces, int layout);

} // namespace ka
