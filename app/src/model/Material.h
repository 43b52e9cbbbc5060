#pragma once

#include "lighting/image/FloatImage.h"
#include "model/MaterialMetaData.h"
#include "model/core/Serialise.h"

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QMatrix4x4>
#include <QString>
#include <QVector>

namespace ka {

class Mesh;

/// \brief The surface description read by the real-time renderer, the ray tracer, the texture
/// baker and the exporters: fourteen colour channels and a few surface flags.
///
/// Materials are plain values (channels and images are shared between copies until one changes).
/// The renderer tells materials apart by Hash, built from the channels' shader keys and cached in
/// the record; equality compares content only, so a stale cache never hides a duplicate. The
/// accessors are virtual so that an editing wrapper can forward them and report each change.
class Material : public Serialise
{
public:
    /// Positions of the channels in sources.
    enum Channel : int {
        Diffuse = 0,
        Specular = 1,
        Bump = 2,
        Shininess = 3,
        Opacity = 4,
        Refraction = 5,
        Roughness = 6,
        BaseMetal = 7,
        Thickness = 8,
        Reflective = 9,
        Transmissive = 10,
        Density = 11,
        Holographic = 12,
        Lenticular = 13,
    };
    static constexpr int kChannelCount = 14;
    /// The specular exponent that a shininess of 1 stands for: the shininess runs from 0 to 1,
    /// files of other programs give the exponent.
    static constexpr float kLargestShininessExponent = 128.0f;

    /// Ray-tracing templates (any other int is stored as it is).
    enum TemplateKind : int {
        Metal = 1,
        Glass = 2,
        Paper = 3,
        Plastic = 4,
        Liquid = 5,
        Varnish = 6,
        Mirror = 7,
    };

    /// The layout version this program writes.
    static constexpr int kCurrentVersion = 4;

    /// \brief One channel of a material: a constant colour, a scalar value and a list of textures
    /// with their placement, plus whether the channel is set at all.
    ///
    /// All members are public: code elsewhere reads them directly and edits copies. Textures are
    /// compared through their stored hashes (one per texture: the texture-parameter hash in the
    /// high 32 bits, the content hash in the low 32), never pixel by pixel.
    class ColourSource : public Serialise
    {
    public:
        ColourSource() = default;
        /// That colour, valid.
        explicit ColourSource(const QColor& colour);
        explicit ColourSource(Qt::GlobalColor colour);
        /// That value, valid.
        explicit ColourSource(float value);
        /// The texture or textures set (see SetTexture and the others) and enabled.
        ColourSource(const QImage& image, int textureType);
        ColourSource(const QVector<QImage>& images, int textureType);
        ColourSource(const FloatImage& image, int textureType);
        ColourSource(const QVector<FloatImage>& images, int textureType);
        ColourSource(const ColourSource& other) = default;
        ColourSource& operator=(const ColourSource& other) = default;

        /// Reads the channel, honouring the older single "texture" and "hash" keys; indexed
        /// textures become 32-bit RGB and older normal maps are mirrored vertically once.
        void Read(DocumentReader& reader) override;
        void Write(DocumentWriter& writer) const override;

        /// The placement members and the texture hashes; the images themselves are not compared.
        bool operator==(const ColourSource& other) const;
        bool operator!=(const ColourSource& other) const { return !(*this == other); }

        void SetColour(const QColor& colour);
        void SetColour(Qt::GlobalColor colour);
        void SetValue(float value);

        /// One 8-bit texture (indexed images are kept as 32-bit RGB; the hash is taken from the
        /// image given). Marks the channel valid; textureenabled and the float list stay.
        void SetTexture(const QImage& image, int textureType);
        /// Several 8-bit textures, each hashed as it is kept.
        void SetTextures(const QVector<QImage>& images, int textureType);
        /// Float textures; the 8-bit list is emptied. Marks the channel valid.
        void SetHdrTexture(const FloatImage& image, int textureType);
        void SetHdrTextures(const QVector<FloatImage>& images, int textureType);

        /// Back to a default channel that keeps its colour.
        void Reset();

        void SetUScale(float scale);
        void SetVScale(float scale);
        void SetUOffset(float offset);
        void SetVOffset(float offset);
        void SetRotation(float angle);
        /// textureMatrix from uscale and vscale.
        void UpdateTextureMatrix();

        /// Stores the scale and rewrites the parameter halves of the texture hashes; the same
        /// scale changes nothing.
        void SetHeightmapScale(float scale);

        /// Hash of texturetype and heightmapScale, the high half of every texture hash.
        uint TextureParamHash() const;

        /// What the shaders need to know of the channel: "x" unset, "c" a colour, "t" with the
        /// texture-coordinate set and texture count for enabled textures, "v" a value alone;
        /// padded with '0' to two bytes at least.
        QByteArray ShaderKey() const;

        /// Whether the first 8-bit texture, or else the first float texture, holds pixels.
        bool HasTexture() const;

        QColor colour;
        bool textureenabled = false;
        /// 0 a plain image, 1 a normal map, 2 a height map.
        qint32 texturetype = 0;
        QVector<QImage> texturevector;
        QVector<FloatImage> texturevectorhdr;
        /// The texture-coordinate set of the mesh the textures use.
        qint32 uvindex = 0;
        QVector<qint64> hashvector;
        qint32 uwrap = 1;
        qint32 vwrap = 1;
        float uscale = 1.0f;
        float vscale = 1.0f;
        float uoffset = 0.0f;
        float voffset = 0.0f;
        float rotation = 0.0f;
        /// Derived from the scales, never stored.
        QMatrix4x4 textureMatrix;
        /// Depth of a height map; the holographic channel keeps its grating spacing here.
        float heightmapScale = 0.0f;
        float value = 1.0f;
        bool valid = false;
    };

    /// Fourteen default channels, the library metadata of a new material, template Paper.
    explicit Material(bool transparent = false, bool twoSided = false);
    Material(const Material& other) = default;
    Material& operator=(const Material& other) = default;

    /// Reads the material. Older layouts are upgraded: nine-channel files get their holographic
    /// and lenticular channels moved to 12 and 13, a zero roughness without texture or colour is
    /// dropped, liquids get their reflective, transmissive and density channels, template 0
    /// becomes Paper.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;
    ~Material() override = default;

    virtual const QString& Name() const;
    virtual void SetName(const QString& name);
    virtual const QString& Category() const;
    virtual void SetCategory(const QString& category);
    virtual const QIcon& Icon() const;
    virtual void SetIcon(const QIcon& icon);
    virtual int Type() const;
    virtual void SetType(int type);
    /// Stores a channel. For the opacity channel the transparent flag follows the new channel
    /// (an enabled texture, a colour whose red is not 255, a value other than 1), and a
    /// transparent material becomes two-sided.
    virtual void SetSource(int channel, const ColourSource& source);
    /// The channel at that position (0 to 13, not checked).
    virtual const ColourSource& Source(int channel) const;
    virtual int Template() const;
    virtual void SetTemplate(int templateNumber);
    virtual bool UseDiffuseMapAlpha() const;
    /// Transparency from the diffuse map's alpha; switching it on makes the material two-sided.
    virtual void SetUseDiffuseMapAlpha(bool on);
    virtual bool TwoSided() const;
    virtual void SetTwoSided(bool on);
    virtual bool SeamlessU() const;
    virtual void SetSeamlessU(bool on);
    virtual bool Transparent() const;
    /// Content hash over the channels' shader keys and the drawing flags, cached until a setter
    /// or Read changes what it covers.
    virtual uint Hash() const;

    /// The four-letter channel tag that names the shader uniforms ("diff", "spec", ...).
    static const char* ChannelTag(int channel);

    /// Content equality: metadata name, category and type, the channels and the flags. The
    /// cached hash is not compared, so equal materials are found equal whatever their caches say.
    bool operator==(const Material& other) const;
    bool operator!=(const Material& other) const { return !(*this == other); }

    MaterialMetaData meta;
    QVector<ColourSource> sources;
    bool transparent = false;
    /// The ray-tracing template (TemplateKind).
    qint32 templateNumber = Paper;
    bool useDiffuseMapAlpha = false;
    bool twosided = false;
    bool seamlessu = false;
    /// The hash cache, kept up to date by Hash.
    mutable bool hashValid = false;
    mutable uint cachedHash = 0;
    /// Marked for removal; stored and compared, not acted on here.
    bool deleted = false;
    qint32 matVersion = kCurrentVersion;
};

/// The key under which renderers keep what they build for one mesh drawn with one material: the
/// hash of the mesh's vertex layout (texture-coordinate channels, weights, draw mode) in the high 32
/// bits, the material's Hash in the low 32. The draw mode (0 plain, 1 first transparent layer,
/// 2 peel layer, 4 opaque with normals) is hashed whole: each mode has a program of its own.
quint64 MeshMaterialKey(const Material& material, const Mesh& mesh, int drawMode);

} // namespace ka
