/*
 * Reads and writes one label of the link as a fixed run of fields, to which the version adds a
 * visibility code and a PDF block. Read fills a local record, with small helpers for the parts
 * that are not plain values, and moves it into place once every field has arrived. Write repeats
 * that order by hand, and MinWireBytes adds up the same fields at their smallest, so a new field
 * has to be entered in all three.
 */
#include "model/EditorLabelRecord.h"

#include "model/ByteBuffer.h"

#include <utility>

namespace ka {

namespace {

// An empty string and the three components.
constexpr quint32 kSpotColourMinWireBytes = 4 + 3 * 4;
// An empty name and the switch.
constexpr quint32 kPdfLayerMinWireBytes = 4 + 1;

// Wraps the layer's own Read as a plain function that GetList can call per entry.
bool GetLabelLayer(ByteBuffer& buffer, EditorLayerRecord& layer)
{
    return layer.Read(buffer);
}

// An entry cut short leaves the earlier colours in the map; Read discards them together with its
// local record.
bool GetLabelSpotColours(ByteBuffer& buffer, std::map<std::string, EditorLabelRecord::SpotColour>& spots)
{
    quint32 count = 0;
    if (!buffer.GetCount(count, kSpotColourMinWireBytes))
        return false;
    spots.clear();
    for (quint32 i = 0; i < count; ++i) {
        std::string name;
        EditorLabelRecord::SpotColour colour;
        if (!buffer.GetString(name) || !buffer.GetFloat(colour.red) || !buffer.GetFloat(colour.green)
            || !buffer.GetFloat(colour.blue))
            return false;
        // emplace leaves an existing key alone, where an assignment through operator[] would let
        // the last colour win.
        spots.emplace(std::move(name), colour);
    }
    return true;
}

bool GetLabelPdfLayer(ByteBuffer& buffer, EditorPdfRecord::Layer& layer)
{
    return buffer.GetString(layer.name) && buffer.GetBool(layer.isOn);
}

// Travels as a uint32, 0xFFFFFFFF for none (-1).
bool GetLabelCutLayer(ByteBuffer& buffer, qint32& index)
{
    // The conversion keeps the bit pattern: 0xFFFFFFFF becomes -1, while 3 stays 3.
    quint32 value = 0;
    if (!buffer.GetUInt32(value))
        return false;
    index = qint32(value);
    return true;
}

} // namespace

// Gives 72 bytes for version 1, 76 for version 2 and 103 from version 3 on. Strings, lists and
// blocks count as their 4-byte length alone, a flag as one byte. The packet checks its label count
// against this figure, so a sum that is too large would turn away valid messages.
quint32 EditorLabelRecord::MinWireBytes(int version)
{
    // Name, size, id, two flags; layer count, four guide counts, spot count; two empty blocks;
    // the art file version, two flags and the four bend fields.
    quint32 bytes = 4 + 2 * 4 + 4 + 2 + 6 * 4 + 2 * 4 + 4 + 2 + 4 * 4;
    if (version > 1)
        bytes += 4;
    if (version > 2)
        bytes += 4 + 2 + 4 * 4 + 4 + 1;
    return bytes;
}

bool EditorLabelRecord::Read(ByteBuffer& buffer, int version)
{
    // Starting from defaults also resets what this version does not carry: after a read at version
    // 2, an earlier PDF block is gone and its cut layer index is -1.
    EditorLabelRecord r;
    // Takes up the reserved byte so that the fields behind it are read from the right place.
    bool reserved = false;
    if (!buffer.GetString(r.name) || !buffer.GetFloat(r.width) || !buffer.GetFloat(r.height)
        || !buffer.GetInt32(r.labelId) || !buffer.GetBool(r.doubleSided) || !buffer.GetBool(r.baseArtwork)
        || !buffer.GetList(r.layers, EditorLayerRecord::kMinWireBytes, GetLabelLayer) || !buffer.GetFloatList(r.horizGuides)
        || !buffer.GetFloatList(r.vertGuides) || !buffer.GetFloatList(r.cartonGuides)
        || !buffer.GetFloatList(r.shrinkGuides) || !GetLabelSpotColours(buffer, r.spotColours)
        || !buffer.GetByteBlock(r.frontArtFile) || !buffer.GetByteBlock(r.backArtFile)
        || !buffer.GetFloat(r.artFileVersion) || !buffer.GetBool(reserved) || !buffer.GetBool(r.isBack)
        || !buffer.GetFloat(r.bendAmount) || !buffer.GetFloat(r.bendNudge) || !buffer.GetFloat(r.originalWidth)
        || !buffer.GetFloat(r.originalHeight))
        return false;
    if (version > 1 && !buffer.GetUInt32(r.visibilityCode))
        return false;
    if (version > 2
        && (!buffer.GetList(r.pdf.pdfLayers, kPdfLayerMinWireBytes, GetLabelPdfLayer)
            || !buffer.GetBool(r.pdf.overprintIsActive) || !buffer.GetBool(r.pdf.mirrorOutput)
            || !buffer.GetFloat(r.pdf.xPos) || !buffer.GetFloat(r.pdf.yPos) || !buffer.GetFloat(r.pdf.xBackPos)
            || !buffer.GetFloat(r.pdf.yBackPos) || !GetLabelCutLayer(buffer, r.pdf.cutLayerIndex)
            || !buffer.GetBool(r.pdf.hasPdfMetaData)))
        return false;
    *this = std::move(r);
    return true;
}

bool EditorLabelRecord::Write(ByteBuffer& buffer, int version) const
{
    buffer.PutString(name);
    buffer.PutFloat(width);
    buffer.PutFloat(height);
    buffer.PutInt32(labelId);
    buffer.PutBool(doubleSided);
    buffer.PutBool(baseArtwork);
    buffer.PutUInt32(quint32(layers.size()));
    for (const EditorLayerRecord& layer : layers)
        layer.Write(buffer);
    buffer.PutFloatList(horizGuides);
    buffer.PutFloatList(vertGuides);
    buffer.PutFloatList(cartonGuides);
    buffer.PutFloatList(shrinkGuides);
    buffer.PutUInt32(quint32(spotColours.size()));
    // The map yields its names in sorted order, so colours can leave in a different order than
    // they arrived.
    for (const auto& spot : spotColours) {
        buffer.PutString(spot.first);
        buffer.PutFloat(spot.second.red);
        buffer.PutFloat(spot.second.green);
        buffer.PutFloat(spot.second.blue);
    }
    buffer.PutByteBlock(frontArtFile);
    buffer.PutByteBlock(backArtFile);
    buffer.PutFloat(artFileVersion);
    // Fills the place of the reserved byte; without it isBack and the bend fields would be read
    // one byte off.
    buffer.PutBool(false);
    buffer.PutBool(isBack);
    buffer.PutFloat(bendAmount);
    buffer.PutFloat(bendNudge);
    buffer.PutFloat(originalWidth);
    buffer.PutFloat(originalHeight);
    if (version > 1)
        buffer.PutUInt32(visibilityCode);
    if (version > 2) {
        buffer.PutUInt32(quint32(pdf.pdfLayers.size()));
        for (const EditorPdfRecord::Layer& layer : pdf.pdfLayers) {
            buffer.PutString(layer.name);
            buffer.PutBool(layer.isOn);
        }
        buffer.PutBool(pdf.overprintIsActive);
        buffer.PutBool(pdf.mirrorOutput);
        buffer.PutFloat(pdf.xPos);
        buffer.PutFloat(pdf.yPos);
        buffer.PutFloat(pdf.xBackPos);
        buffer.PutFloat(pdf.yBackPos);
        buffer.PutUInt32(quint32(pdf.cutLayerIndex));
        buffer.PutBool(pdf.hasPdfMetaData);
    }
    return true;
}

// Guides, spot colours, art files and their version, the visibility code and the PDF block do not
// count, so records that differ only there are equal. Layers use their own comparison, which
// ignores rasters: new pixels alone do not make two labels differ. Sizes and bend values are
// compared exactly, without a tolerance.
bool EditorLabelRecord::operator==(const EditorLabelRecord& other) const
{
    return name == other.name && width == other.width && height == other.height && labelId == other.labelId
        && layers == other.layers && baseArtwork == other.baseArtwork
        && doubleSided == other.doubleSided && isBack == other.isBack && bendAmount == other.bendAmount
        && bendNudge == other.bendNudge && originalWidth == other.originalWidth
        && originalHeight == other.originalHeight;
}

} // namespace ka
