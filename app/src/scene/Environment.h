#pragma once

#include "lighting/image/FloatImage.h"
#include "scene/LightMapProject.h"
#include "model/core/Serialise.h"
#include "scene/CachedJPGData.h"
#include "scene/EnvironmentMetaData.h"

#include <QGenericMatrix>
#include <QImage>
#include <QString>
#include <QVector>

namespace ka {

/// \brief The environment map of a scene: the image-based lighting of the real-time view, the
/// material previews and the ray tracer, and the picture that can be shown behind the models.
///
/// Holds three groups of prefiltered cube-map strips (six square faces in one row): a sharp
/// background, specular levels (level 0 sharpest) and a diffuse strip, each JPEG-compressed in a
/// shared temporary file with a content hash, so environments stay small and copy cheaply (a copy
/// that stores a new image detaches first). Beside them: the rotation (yaw, pitch), five colour
/// settings, the float equirectangular source of the lighting, the lighting project it was painted
/// from, a revision that renderers watch and a preview. The document holds one by value; dynamic
/// backgrounds embed one; ".env" files of the shared data folder's "Maps" hold one each.
class Environment : public Serialise
{
public:
    Environment() = default;
    /// The preview is previewSource scaled to 220 × 110 (aspect ignored, unfiltered); the strips
    /// are cached and hashed; specularHash is the hash of level 0. Throws ka::Exception when a
    /// cache file cannot be written.
    Environment(const QImage& previewSource, const QImage& background, const QImage& diffuse,
                const QVector<QImage>& specularLevels);
    Environment(const Environment& other) = default;
    Environment& operator=(const Environment& other) = default;

    /// Reads either layout (strips from version 3 on, cube crosses before); the revision becomes the
    /// background hash. A source image that is absent or cannot be restored is rebuilt from
    /// specular level 0.
    void Read(DocumentReader& reader) override;
    /// Writes the cube-cross keys for archive versions 2 and lower and the strip keys otherwise.
    void Write(DocumentWriter& writer) const override;

    /// Any whole turn is taken off: the result lies in [0, 359], or just below 0 for values
    /// between 359 and 360. Non-finite values give 0.
    void SetYaw(float degrees);
    /// Clamped to [-180, 180]; a NaN gives 0.
    void SetPitch(float degrees);
    /// Rx(pitch) · Ry(yaw), upper-left 3 × 3.
    QMatrix3x3 RotationMatrix() const;
    /// The lighting project is used and its dynamic range is not exactly 1.
    bool UsesDynamicRange() const;
    /// Raises the revision by one (wrapping).
    void MarkChanged() { ++floatBackgroundHash; }
    /// A new source leaves the stored strips behind it unless they were prefiltered from it.
    void SetSourceImage(const FloatImage& image, bool mapsMadeFromIt = false)
    {
        sourceImage = image;
        mapsFromSource = mapsMadeFromIt;
    }
    const FloatImage& SourceImage() const { return sourceImage; }

    /// Stores a new strip into a cache (detaching it first), with its hash.
    void SetBackground(const QImage& strip);
    void SetDiffuse(const QImage& strip);
    void SetSpecularImages(const QVector<QImage>& levels);

    QImage BackgroundImage() const { return background.Get(); }
    QImage DiffuseImage() const { return diffuse.Get(); }
    /// One decoded image per specular level, level 0 first.
    QVector<QImage> SpecularImages() const;
    int SpecularLevelCount() const { return specular.size(); }
    /// At least two specular levels.
    bool IsValid() const { return specular.size() >= 2; }
    /// The stored diffuse strip and specular levels are the prefiltered lighting of this
    /// environment as it stands: the views light from them rather than filtering the source again.
    bool HoldsPrefilteredMaps() const { return mapsFromSource && IsValid(); }

    /// The lighting maps of the views as the lighting editor's Save and the map tool store them:
    /// specular levels from faces of kLightingFace (the mirror) halving down kLightingLevels
    /// levels, and a diffuse strip of faces of kIrradianceFace (the photo rig's are larger).
    static constexpr int kLightingFace = 512;
    static constexpr int kLightingLevels = 4;
    static constexpr int kIrradianceFace = 32;

    /// Whether both hold the same cache files (copies that nothing was stored into since).
    bool SharesImagesWith(const Environment& other) const;

    /// An equirectangular float image (three channels, width × height) seen from the centre of a
    /// cube whose six faces form the strip; null unless the strip is six faces wide.
    FloatImage CubeStripToFloatEquirectangular(const QImage& strip, int width, int height) const;

    /// The setting Lighting/DefaultMapName when it names a map file in the Maps folder of the shared
    /// data folder (a plain base name), otherwise "default".
    static QString DefaultMapName();
    /// The default map read from its file; the compiled-in map when that file is missing or cannot
    /// be read, and a plain grey environment built here when neither can. Whatever was mended is
    /// posted as a status text (PostStatusMessage); nothing is thrown.
    static Environment DefaultEnvironment();
    /// A neutral grey studio light built in code, valid, with a source image.
    static Environment PlainEnvironment();
    /// Copies the compiled-in default map to Maps/default.env of the shared data folder when that
    /// file is missing. False (and a message) when it could not be written.
    static bool InstallDefaultMap();
    /// Maps folder of the shared data folder, with a trailing "/".
    static QString MapsFolder();

    EnvironmentMetaData metadata;
    CachedJPGData background;
    quint32 backgroundhash = 0;
    QVector<CachedJPGData> specular;
    quint32 specularHash = 0;
    CachedJPGData diffuse;
    quint32 diffuseHash = 0;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float brightness = 0.0f;
    float contrast = 1.0f;
    float saturation = 1.0f;
    float hue = 0.0f;
    float diffusebrightness = 0.5f;
    FloatImage sourceImage;
    /// The diffuse and specular strips were prefiltered from the source image held now, or the
    /// environment has no source of its own (a lighting rig made from a photograph, or a file whose
    /// source is rebuilt from its strips). Cleared when the lighting editor gives the environment a
    /// new source. Stored under "mapsFromSource" (with a stored revision of 0 beside it); a read
    /// takes it back when that key says so and the strips have the sizes of the views' maps (files
    /// without the key, or with other strips, are filtered again from their source).
    bool mapsFromSource = true;
    bool hasProject = false;
    LightMapProject project;
    /// The revision: the background hash after a read, raised by MarkChanged. The revision stored
    /// is never read as one: it is 0 for a record whose strips are its source's prefiltered maps.
    quint32 floatBackgroundHash = 0;
    /// Runtime only: the background cache holds an equirectangular picture rather than a six-face
    /// strip (an environment just built from an equirectangular map).
    bool backgroundIsEquirectangular = false;
    /// Runtime only: set by the lighting editor while a light is dragged on its light map.
    bool lightEditing = false;
    /// Made by the lighting editor and not yet saved as a map file; stored with projects.
    bool isNewAndUnsaved = false;

private:
    /// The revision as it is written (see mapsFromSource).
    quint32 StoredRevision() const;
    /// The strips are the views' maps at the sizes the writers make them (levels decoded as read).
    bool HoldsViewSizedMaps(const QVector<QImage>& levels) const;
    void ReadSourceImage(DocumentReader& reader);
    void RebuildSourceImage();
};

} // namespace ka
