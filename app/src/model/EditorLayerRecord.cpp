/*
 * Carries one label layer over the link: a description of fixed fields followed by two counted
 * raster lists, front before back. Read collects everything in a local record, using
 * GetLayerRaster for the entries of both lists, and replaces the object only at the end. Write
 * sends the same order with PutLayerRasters. The pixel blocks pass through as they are; nothing
 * here decompresses them or checks them against the raster's size.
 */
#include "model/EditorLayerRecord.h"

#include "model/ByteBuffer.h"

#include <QColor>

#include <utility>

namespace ka {

namespace {

// Empty block, numColors, width, height, four bounds, type and render type.
constexpr quint32 kRasterMinWireBytes = 4 + 3 * 4 + 4 * 4 + 2 * 4;

// A failure can leave the raster half filled, which does no harm because Read then drops the whole
// local layer.
bool GetLayerRaster(ByteBuffer& buffer, EditorArtworkRecord& raster)
{
    quint32 numColors = 0, type = 0, renderType = 0;
    if (!buffer.GetByteBlock(raster.artwork) || !buffer.GetUInt32(numColors) || !buffer.GetInt32(raster.rasterWidth)
        || !buffer.GetInt32(raster.rasterHeight) || !buffer.GetFloat(raster.x) || !buffer.GetFloat(raster.y)
        || !buffer.GetFloat(raster.width) || !buffer.GetFloat(raster.height) || !buffer.GetUInt32(type)
        || !buffer.GetUInt32(renderType))
        return false;
    // These three travel unsigned but are kept signed. The casts here and in PutLayerRasters undo
    // each other, so a value of 2^31 or more shows up as negative and still goes out with the same
    // bits.
    raster.numColors = qint32(numColors);
    raster.type = qint32(type);
    raster.renderType = qint32(renderType);
    return true;
}

// The field order has to stay that of GetLayerRaster. An empty list is just a count of 0, which is
// why a layer's minimum size includes 4 bytes for each side.
void PutLayerRasters(ByteBuffer& buffer, const std::vector<EditorArtworkRecord>& rasters)
{
    buffer.PutUInt32(quint32(rasters.size()));
    for (const EditorArtworkRecord& raster : rasters) {
        buffer.PutByteBlock(raster.artwork);
        buffer.PutUInt32(quint32(raster.numColors));
        buffer.PutInt32(raster.rasterWidth);
        buffer.PutInt32(raster.rasterHeight);
        buffer.PutFloat(raster.x);
        buffer.PutFloat(raster.y);
        buffer.PutFloat(raster.width);
        buffer.PutFloat(raster.height);
        buffer.PutUInt32(quint32(raster.type));
        buffer.PutUInt32(quint32(raster.renderType));
    }
}

} // namespace

// Dividing by 255 maps a colour of 255, 128, 0 to 1, about 0.502 and 0. The colour's alpha is not
// used; transparency comes from the separate flag.
EditorLayerRecord::EditorLayerRecord(const std::string& name, quint32 type, qint32 id, bool isBaseArtworkLayer,
                                     const std::string& spotMaskName, const QColor& colour, bool transparent)
    : name(name)
    , type(type)
    , id(id)
    , isBaseArtworkLayer(isBaseArtworkLayer)
    , spotMaskName(spotMaskName)
    , spotMaskColor{float(colour.red()) / 255.0f, float(colour.green()) / 255.0f, float(colour.blue()) / 255.0f}
    , transparent(transparent)
{
}

bool EditorLayerRecord::Read(ByteBuffer& buffer)
{
    EditorLayerRecord read;
    // The shortest layer is 15 bytes up to the base-artwork flag, 16 for the spot mask, 3 flags
    // and two 4-byte counts, together the 42 of kMinWireBytes. A field added here changes that
    // constant too.
    if (!buffer.GetString(read.name) || !buffer.GetUInt32(read.type) || !buffer.GetInt32(read.id)
        || !buffer.GetBool(read.reservedA) || !buffer.GetBool(read.reservedB) || !buffer.GetBool(read.isBaseArtworkLayer)
        || !buffer.GetString(read.spotMaskName) || !buffer.GetFloat(read.spotMaskColor[0])
        || !buffer.GetFloat(read.spotMaskColor[1]) || !buffer.GetFloat(read.spotMaskColor[2])
        || !buffer.GetBool(read.transparent) || !buffer.GetBool(read.clearFront) || !buffer.GetBool(read.clearBack)
        || !buffer.GetList(read.frontRasters, kRasterMinWireBytes, GetLayerRaster)
        || !buffer.GetList(read.backRasters, kRasterMinWireBytes, GetLayerRaster))
        return false;
    *this = std::move(read);
    return true;
}

bool EditorLayerRecord::Write(ByteBuffer& buffer) const
{
    buffer.PutString(name);
    buffer.PutUInt32(type);
    buffer.PutInt32(id);
    buffer.PutBool(reservedA);
    buffer.PutBool(reservedB);
    buffer.PutBool(isBaseArtworkLayer);
    buffer.PutString(spotMaskName);
    for (float component : spotMaskColor)
        buffer.PutFloat(component);
    buffer.PutBool(transparent);
    buffer.PutBool(clearFront);
    buffer.PutBool(clearBack);
    PutLayerRasters(buffer, frontRasters);
    PutLayerRasters(buffer, backRasters);
    return true;
}

// Two layers that differ only in pixels or transparency compare equal, so this cannot serve to
// detect changed artwork.
bool EditorLayerRecord::operator==(const EditorLayerRecord& other) const
{
    return name == other.name && type == other.type && id == other.id
        && isBaseArtworkLayer == other.isBaseArtworkLayer && spotMaskName == other.spotMaskName
        && spotMaskColor == other.spotMaskColor && clearFront == other.clearFront && clearBack == other.clearBack;
}

} // namespace ka
