/*
 * Creates layers, fills and searches their raster lists, compares layers and moves them to and
 * from a document. SetArtwork turns editor records into the LayerArtwork entries of one face, and
 * FindArtwork later picks from the same list by render type. Read and Write share twelve keys, so
 * a new stored member needs the same key in both.
 */
#include "model/Layer.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/UniqueId.h"

namespace ka {

// The identifier has no initialiser in the class, so both constructors must set it; it is cut to
// 32 bits.
Layer::Layer() : id(quint32(NewUniqueIdAfterIncrement())) {}

Layer::Layer(const QString& name, int type) : name(name), type(type), id(quint32(NewUniqueIdAfterIncrement())) {}

// Opacity is compared exactly, so 0.5 and 0.51 differ; the material goes through its own content
// comparison.
bool Layer::operator==(const Layer& other) const
{
    return name == other.name && type == other.type && isBaseArtworkLayer == other.isBaseArtworkLayer
        && spotMaskName == other.spotMaskName && spotMaskColor == other.spotMaskColor
        && effectMaterial == other.effectMaterial && flags == other.flags && effectOpacity == other.effectOpacity;
}

void Layer::SetArtwork(const QVector<EditorArtworkRecord>& rasters, int side)
{
    QVector<LayerArtwork>& list = side == 0 ? frontLayerArt : backLayerArt;
    // The old entries go first, so an empty input leaves the face without rasters and FindArtwork
    // returns null for it.
    list.clear();
    list.reserve(rasters.size());
    for (const EditorArtworkRecord& raster : rasters) {
        LayerArtwork art;
        art.artwork = QVector<char>(raster.artwork.cbegin(), raster.artwork.cend());
        art.numcolors = raster.numColors;
        art.rasterWidth = quint32(raster.rasterWidth);
        art.rasterHeight = quint32(raster.rasterHeight);
        // QRectF takes a corner and a size, not two corners: x 10 and width 40 end at 50.
        art.artBounds = QRectF(raster.x, raster.y, raster.width, raster.height);
        art.type = raster.type;
        art.renderType = raster.renderType;
        list.append(art);
    }
}

// Searches in list order, so the earlier of two equal render types wins. The pointer refers into
// the list and holds only until that list changes or the layer is gone.
const LayerArtwork* Layer::FindArtwork(int renderType, bool back) const
{
    const QVector<LayerArtwork>& list = back ? backLayerArt : frontLayerArt;
    for (const LayerArtwork& art : list) {
        if (art.renderType == renderType)
            return &art;
    }
    return nullptr;
}

void Layer::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("name"), name);
    reader.ReadValue(QStringLiteral("type"), type);
    reader.ReadValue(QStringLiteral("visible"), visible);
    reader.ReadValue(QStringLiteral("locked"), locked);
    reader.ReadValue(QStringLiteral("frontLayerArt"), frontLayerArt);
    reader.ReadValue(QStringLiteral("backLayerArt"), backLayerArt);
    reader.ReadValue(QStringLiteral("isBaseArtworkLayer"), isBaseArtworkLayer);
    reader.ReadValue(QStringLiteral("spotMaskName"), spotMaskName);
    reader.ReadValue(QStringLiteral("spotMaskColor"), spotMaskColor);
    reader.ReadValue(QStringLiteral("effectMaterial"), effectMaterial);
    reader.ReadValue(QStringLiteral("flags"), flags);
    reader.ReadValue(QStringLiteral("effectOpacity"), effectOpacity);
}

void Layer::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("name"), name);
    writer.WriteValue(QStringLiteral("type"), type);
    writer.WriteValue(QStringLiteral("visible"), visible);
    writer.WriteValue(QStringLiteral("locked"), locked);
    writer.WriteValue(QStringLiteral("frontLayerArt"), frontLayerArt);
    writer.WriteValue(QStringLiteral("backLayerArt"), backLayerArt);
    writer.WriteValue(QStringLiteral("isBaseArtworkLayer"), isBaseArtworkLayer);
    writer.WriteValue(QStringLiteral("spotMaskName"), spotMaskName);
    writer.WriteValue(QStringLiteral("spotMaskColor"), spotMaskColor);
    writer.WriteValue(QStringLiteral("effectMaterial"), effectMaterial);
    writer.WriteValue(QStringLiteral("flags"), flags);
    writer.WriteValue(QStringLiteral("effectOpacity"), effectOpacity);
}

} // namespace ka
