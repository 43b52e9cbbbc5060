#pragma once

#include "lighting/FloatImage.h"
#include "model/Serialise.h"

#include <QColor>
#include <QImage>
#include <QMatrix4x4>
#include <QVector>

namespace ka {

/// \brief The surface description read by the real-time renderer, the ray tracer, the texture
/// baker and the exporters: fourteen colour channels and a few surface flags.
class Material
{
public:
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
        ColourSource(const ColourSource& other) = default;
        ColourSource& operator=(const ColourSource& other) = default;

        /// Reads the channel, honouring the older single "texture" and "hash" keys; indexed
        /// textures become 32-bit RGB and older normal maps are mirrored vertically once.
        void Read(DocumentReader& reader) override;
        void Write(DocumentWriter& writer) const override;

        /// The placement members and the texture hashes; the images themselves are not compared.
        bool operator==(const ColourSource& other) const;
        bool operator!=(const ColourSource& other) const { return !(*this == other); }

        /// textureMatrix from uscale and vscale.
        void UpdateTextureMatrix();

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
};

} // namespace ka
