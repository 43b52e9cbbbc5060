/*
 * Creates, copies and compares labels and moves them to and from documents. Identifiers are
 * run-time values, so Write turns node and mesh identifiers into positions through the shared
 * SerialiseIdTable, and Read turns positions back into identifiers of the current model; the table
 * must know the model before either runs. Read also accepts older keys that Write does not produce
 * and folds them into the present fields, which makes the order of its steps matter. Copying goes
 * through CopyContent, with the identifier and the image cache handled apart.
 */
#include "model/Label.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/SerialiseIdTable.h"
#include "model/UniqueId.h"

#include <QVariant>

namespace ka {

namespace {

// Front and back material start from these same values and differ only in the name passed in.
void SetUpLabelMaterial(Material& material, const QString& name)
{
    material.SetName(name);
    const QColor white(255, 255, 255, 255);
    material.SetSource(Material::Diffuse, Material::ColourSource(white));
    material.SetSource(Material::Specular, Material::ColourSource(white));
    material.SetSource(Material::Roughness, Material::ColourSource(1.0f));
    material.SetTemplate(Material::Paper);
}

} // namespace

// ---- Origin

Label::Origin::Origin(uint node, uint mesh, int face, float b0, float b1, float b2)
    : valid(true), node(node), mesh(mesh), face(face), b0(b0), b1(b1), b2(b2)
{
}

// The barycentric values are compared exactly, without a tolerance, so an origin computed anew may
// differ from a stored one by rounding alone.
bool Label::Origin::operator==(const Origin& other) const
{
    return node == other.node && mesh == other.mesh && valid == other.valid && face == other.face && b0 == other.b0
        && b1 == other.b1 && b2 == other.b2;
}

// The identifiers are replaced by positions because a label read later belongs to a model whose
// nodes and meshes have other identifiers. If node 57 stands at position 2, the value stored is 2.
void Label::Origin::Write(DocumentWriter& writer) const
{
    const SerialiseIdTable& table = SerialiseIdTable::Instance();
    writer.WriteValue(QStringLiteral("face"), face);
    writer.WriteValue(QStringLiteral("b0"), b0);
    writer.WriteValue(QStringLiteral("b1"), b1);
    writer.WriteValue(QStringLiteral("b2"), b2);
    // Positions in the model; 0 also for none, -1 for an identifier the model does not hold.
    writer.WriteValue(QStringLiteral("node"), node == 0 ? qint32(0) : qint32(table.NodeIndex(int(node))));
    writer.WriteValue(QStringLiteral("mesh"), mesh == 0 ? qint32(0) : qint32(table.MeshIndex(int(mesh))));
    writer.WriteValue(QStringLiteral("valid"), valid);
}

// Reverses Write: a stored position 2 becomes the identifier that the node at position 2 has in
// the current model. Until the label has finished its own Read, a valid origin may still hold 0
// for node or mesh.
void Label::Origin::Read(DocumentReader& reader)
{
    const SerialiseIdTable& table = SerialiseIdTable::Instance();
    reader.ReadValue(QStringLiteral("face"), face);
    reader.ReadValue(QStringLiteral("b0"), b0);
    reader.ReadValue(QStringLiteral("b1"), b1);
    reader.ReadValue(QStringLiteral("b2"), b2);
    // A stored 0 is either no node or the first one; the label resolves it.
    if (reader.ReadValue(QStringLiteral("node"), node) && node != 0)
        node = quint32(table.CurrentModelNodeId(int(node)));
    // Translated only when the key was read; otherwise the member may hold an identifier already,
    // and taking that for a position would pick another mesh. A stored -1 passes through the
    // unsigned member and comes out of int() as -1 again.
    if (reader.ReadValue(QStringLiteral("mesh"), mesh) && mesh != 0)
        mesh = quint32(table.CurrentModelMeshId(int(mesh)));
    reader.ReadValue(QStringLiteral("valid"), valid);
}

// ---- PDF metadata

void Label::LabelPDFLayerInfo::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("name"), name);
    reader.ReadValue(QStringLiteral("isOn"), isOn);
}

void Label::LabelPDFLayerInfo::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("name"), name);
    writer.WriteValue(QStringLiteral("isOn"), isOn);
}

// Takes over the editor's record: the plain fields in the initialiser list, the layers one by one
// in the body, since their names change from UTF-8 bytes to QString. Label::PdfMetaDataForEditor
// is the way back, so a field added to one belongs in the other.
Label::LabelPDFMetaData::LabelPDFMetaData(const EditorPdfRecord& record)
    : xPos(record.xPos),
      yPos(record.yPos),
      xBackPos(record.xBackPos),
      yBackPos(record.yBackPos),
      overprintIsActive(record.overprintIsActive),
      mirrorOutput(record.mirrorOutput),
      hasPdfMetaData(record.hasPdfMetaData),
      cutLayerIndex(record.cutLayerIndex)
{
    pdflayers.reserve(int(record.pdfLayers.size()));
    for (const EditorPdfRecord::Layer& layer : record.pdfLayers) {
        LabelPDFLayerInfo info;
        // The length is passed along, so the name does not need a terminating zero and is not cut
        // at one inside it.
        info.name = QString::fromUtf8(layer.name.data(), int(layer.name.size()));
        info.isOn = layer.isOn;
        pdflayers.append(info);
    }
}

bool Label::LabelPDFMetaData::operator==(const LabelPDFMetaData& other) const
{
    return pdflayers == other.pdflayers && xPos == other.xPos && yPos == other.yPos && xBackPos == other.xBackPos
        && yBackPos == other.yBackPos && overprintIsActive == other.overprintIsActive
        && mirrorOutput == other.mirrorOutput && hasPdfMetaData == other.hasPdfMetaData
        && cutLayerIndex == other.cutLayerIndex;
}

// Values are found by key name, so each key must be spelled as in Write below; the order of the
// reads carries no meaning here, as no two keys fill the same member.
void Label::LabelPDFMetaData::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("pdflayers"), pdflayers);
    reader.ReadValue(QStringLiteral("overprintIsActive"), overprintIsActive);
    reader.ReadValue(QStringLiteral("mirrorOutput"), mirrorOutput);
    reader.ReadValue(QStringLiteral("hasPdfMetaData"), hasPdfMetaData);
    reader.ReadValue(QStringLiteral("xPos"), xPos);
    reader.ReadValue(QStringLiteral("yPos"), yPos);
    reader.ReadValue(QStringLiteral("xBackPos"), xBackPos);
    reader.ReadValue(QStringLiteral("yBackPos"), yBackPos);
    reader.ReadValue(QStringLiteral("cutLayerIndex"), cutLayerIndex);
}

void Label::LabelPDFMetaData::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("pdflayers"), pdflayers);
    writer.WriteValue(QStringLiteral("overprintIsActive"), overprintIsActive);
    writer.WriteValue(QStringLiteral("mirrorOutput"), mirrorOutput);
    writer.WriteValue(QStringLiteral("hasPdfMetaData"), hasPdfMetaData);
    writer.WriteValue(QStringLiteral("xPos"), xPos);
    writer.WriteValue(QStringLiteral("yPos"), yPos);
    writer.WriteValue(QStringLiteral("xBackPos"), xBackPos);
    writer.WriteValue(QStringLiteral("yBackPos"), yBackPos);
    writer.WriteValue(QStringLiteral("cutLayerIndex"), cutLayerIndex);
}

// ---- Layout details

bool Label::LayoutDetails::operator==(const LayoutDetails& other) const
{
    return rearFlapSize == other.rearFlapSize && rearFlapType == other.rearFlapType
        && rearFlapOffset == other.rearFlapOffset && artworkHeightOffset == other.artworkHeightOffset
        && templateWidth == other.templateWidth && templateHeight == other.templateHeight
        && templateDepth == other.templateDepth && longLapSize == other.longLapSize;
}

// Four of these keys (rearFlapSize, rearFlapType, rearFlapOffset and artworkHeightOffset) also
// occur directly in older labels, where Label::Read puts them into this same record before this
// method runs.
void Label::LayoutDetails::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("rearFlapSize"), rearFlapSize);
    reader.ReadValue(QStringLiteral("rearFlapType"), rearFlapType);
    reader.ReadValue(QStringLiteral("rearFlapOffset"), rearFlapOffset);
    reader.ReadValue(QStringLiteral("artworkHeightOffset"), artworkHeightOffset);
    reader.ReadValue(QStringLiteral("templateWidth"), templateWidth);
    reader.ReadValue(QStringLiteral("templateHeight"), templateHeight);
    reader.ReadValue(QStringLiteral("templateDepth"), templateDepth);
    reader.ReadValue(QStringLiteral("longLapSize"), longLapSize);
}

void Label::LayoutDetails::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("rearFlapSize"), rearFlapSize);
    writer.WriteValue(QStringLiteral("rearFlapType"), rearFlapType);
    writer.WriteValue(QStringLiteral("rearFlapOffset"), rearFlapOffset);
    writer.WriteValue(QStringLiteral("artworkHeightOffset"), artworkHeightOffset);
    writer.WriteValue(QStringLiteral("templateWidth"), templateWidth);
    writer.WriteValue(QStringLiteral("templateHeight"), templateHeight);
    writer.WriteValue(QStringLiteral("templateDepth"), templateDepth);
    writer.WriteValue(QStringLiteral("longLapSize"), longLapSize);
}

// ---- Label

Label::Label() : id(quint32(NewUniqueIdAfterIncrement())) {}

// Builds a label ready for use. With BaseArtwork in flags it gets the single layer "Artwork",
// marked as base artwork; without it, "Artwork" is unmarked and a "Cutout" layer follows.
Label::Label(const QString& name, const int& flags, float width, float height)
    : id(quint32(NewUniqueIdAfterIncrement())), name(name), flags(flags), width(width), height(height)
{
    Layer artworkLayer(QStringLiteral("Artwork"), Layer::ArtworkLayer);
    artworkLayer.isBaseArtworkLayer = (flags & BaseArtwork) != 0;
    layers.append(artworkLayer);
    if (!(flags & BaseArtwork))
        layers.append(Layer(QStringLiteral("Cutout"), Layer::CutoutLayer));
    SetUpLabelMaterial(labelFrontMaterial, name + QStringLiteral(" Front Material"));
    SetUpLabelMaterial(labelBackMaterial, name + QStringLiteral(" Back Material"));
}

// A copy keeps the identifier of its source, so both stand for the same label; CopyAsNew is the
// way to get a separate one. The image cache is not carried over.
Label::Label(const Label& other) : Serialise(other), id(other.id)
{
    CopyContent(other);
}

Label& Label::operator=(const Label& other)
{
    // Without this test, assigning a label to itself would empty its image cache although nothing
    // changed.
    if (this == &other)
        return *this;
    id = other.id;
    CopyContent(other);
    // Images derived from the artwork this label held until now would outlive it.
    imageCache.clear();
    return *this;
}

// Makes this label a duplicate of other that counts as a label of its own. Given itself it changes
// nothing and keeps its identifier.
void Label::CopyAsNew(const Label& other)
{
    if (this == &other)
        return;
    *this = other;
    // Must follow the assignment, which has just set id to that of other. The layers came over
    // with their old identifiers too, so each draws a new one; otherwise two labels would hold
    // layers with equal identifiers.
    id = quint32(NewUniqueIdAfterIncrement());
    for (Layer& layer : layers)
        layer.id = quint32(NewUniqueIdAfterIncrement());
}

// The one list of fields that the copy constructor and the assignment share: a field added to the
// class and meant to be copied has to be added here, or copies silently keep their own value. The
// identifier and the image cache are left out on purpose for the callers to deal with.
void Label::CopyContent(const Label& other)
{
    name = other.name;
    flags = other.flags;
    shrinkOffset = other.shrinkOffset;
    horizGuides = other.horizGuides;
    vertGuides = other.vertGuides;
    cartonGuides = other.cartonGuides;
    shrinkGuides = other.shrinkGuides;
    labelFrontMaterial = other.labelFrontMaterial;
    labelBackMaterial = other.labelBackMaterial;
    spotList = other.spotList;
    // The hash and its valid mark travel together, so a copy does not vouch for a hash it does not
    // hold.
    placementHash = other.placementHash;
    placementHashValid = other.placementHashValid;
    frontAIFile = other.frontAIFile;
    backAIFile = other.backAIFile;
    aiFileVersion = other.aiFileVersion;
    artSource = other.artSource;
    gapJumpingDistance = other.gapJumpingDistance;
    bendAmount = other.bendAmount;
    bendNudge = other.bendNudge;
    originalWidth = other.originalWidth;
    originalHeight = other.originalHeight;
    origArtDirection = other.origArtDirection;
    newArtDirection = other.newArtDirection;
    artLayoutDetails = other.artLayoutDetails;
    pdfMetaData = other.pdfMetaData;
    width = other.width;
    height = other.height;
    rotation = other.rotation;
    clipregion = other.clipregion;
    origin = other.origin;
    up = other.up;
    overlapRight = other.overlapRight;
    validNodes = other.validNodes;
    layers = other.layers;
    visibility = other.visibility;
    brightness = other.brightness;
    contrast = other.contrast;
    saturation = other.saturation;
    hue = other.hue;
}

// Compares content, not identity: id is left out, so two labels with different identifiers can be
// equal. The placement hash and the image cache, which are derived, do not count either.
// Floating-point fields are compared exactly.
bool Label::operator==(const Label& other) const
{
    return name == other.name && width == other.width && height == other.height && layers == other.layers
        && flags == other.flags && horizGuides == other.horizGuides && vertGuides == other.vertGuides
        && labelFrontMaterial == other.labelFrontMaterial && labelBackMaterial == other.labelBackMaterial
        && validNodes == other.validNodes && spotList == other.spotList && up == other.up
        && gapJumpingDistance == other.gapJumpingDistance && rotation == other.rotation && origin == other.origin
        && clipregion == other.clipregion && overlapRight == other.overlapRight && bendAmount == other.bendAmount
        && originalWidth == other.originalWidth && originalHeight == other.originalHeight
        && bendNudge == other.bendNudge && origArtDirection == other.origArtDirection
        && newArtDirection == other.newArtDirection && cartonGuides == other.cartonGuides
        && artLayoutDetails == other.artLayoutDetails && shrinkGuides == other.shrinkGuides
        && artSource == other.artSource;
}

// Replaces the whole record, so layers from an earlier edit do not remain.
void Label::SetPdfMetaDataFromEditor(const EditorPdfRecord& record)
{
    pdfMetaData = LabelPDFMetaData(record);
}

EditorPdfRecord Label::PdfMetaDataForEditor() const
{
    EditorPdfRecord record;
    record.pdfLayers.reserve(size_t(pdfMetaData.pdflayers.size()));
    for (const LabelPDFLayerInfo& info : pdfMetaData.pdflayers) {
        // The byte array is kept in a variable so that its data lives while the string copies it.
        // The length is that of the bytes, not of the characters: "é" is one character but two
        // bytes.
        const QByteArray utf8 = info.name.toUtf8();
        record.pdfLayers.push_back({std::string(utf8.constData(), size_t(utf8.size())), info.isOn});
    }
    record.overprintIsActive = pdfMetaData.overprintIsActive;
    record.mirrorOutput = pdfMetaData.mirrorOutput;
    record.xPos = pdfMetaData.xPos;
    record.yPos = pdfMetaData.yPos;
    record.xBackPos = pdfMetaData.xBackPos;
    record.yBackPos = pdfMetaData.yBackPos;
    record.cutLayerIndex = pdfMetaData.cutLayerIndex;
    record.hasPdfMetaData = pdfMetaData.hasPdfMetaData;
    return record;
}

// Writes the present form only. Older spellings that Read understands, such as isBaseArtwork or
// nodeIdx, are not written; the kind bits go out inside flags and the layout numbers inside
// artLayoutDetails. A new field needs its key here and in Read.
void Label::Write(DocumentWriter& writer) const
{
    SerialiseIdTable& table = SerialiseIdTable::Instance();
    table.AddLabel(int(id));
    writer.WriteValue(QStringLiteral("name"), name);
    writer.WriteValue(QStringLiteral("width"), width);
    writer.WriteValue(QStringLiteral("height"), height);
    writer.WriteValue(QStringLiteral("layers"), layers);
    writer.WriteValue(QStringLiteral("flags"), flags);
    writer.WriteValue(QStringLiteral("horizGuides"), horizGuides);
    writer.WriteValue(QStringLiteral("vertGuides"), vertGuides);
    writer.WriteValue(QStringLiteral("labelFrontMaterial"), labelFrontMaterial);
    writer.WriteValue(QStringLiteral("labelBackMaterial"), labelBackMaterial);

    // Nodes that are not part of the model being written are left out.
    QVector<qint32> nodePositions;
    nodePositions.reserve(validNodes.size());
    for (quint32 nodeId : validNodes) {
        // With nodes 12 and 15 at positions 0 and 3 and node 99 not in the model, the list 12, 15,
        // 99 is stored as 0, 3. The order of the remaining nodes is kept.
        const int position = table.NodeIndex(int(nodeId));
        if (position >= 0)
            nodePositions.append(position);
    }
    writer.WriteValue(QStringLiteral("validNodes"), nodePositions);

    writer.WriteValue(QStringLiteral("spotList"), spotList);
    writer.WriteValue(QStringLiteral("up"), up);
    // With the option "noartwork" set to true the two artwork files are left out, while
    // aiFileVersion and artSource are still written. Without the option the default false applies
    // and the files are included.
    if (writer.Option(QStringLiteral("noartwork"), false) != QVariant(true)) {
        writer.WriteRawBytes(QStringLiteral("frontAIFile"), frontAIFile);
        writer.WriteRawBytes(QStringLiteral("backAIFile"), backAIFile);
    }
    writer.WriteValue(QStringLiteral("aiFileVersion"), aiFileVersion);
    writer.WriteValue(QStringLiteral("gapJumpingDistance"), gapJumpingDistance);
    writer.WriteValue(QStringLiteral("rotation"), rotation);
    writer.WriteValue(QStringLiteral("origin"), origin);
    writer.WriteValue(QStringLiteral("clipregion"), clipregion);
    writer.WriteValue(QStringLiteral("overlapRight"), overlapRight);
    writer.WriteValue(QStringLiteral("shrinkOffset"), shrinkOffset);
    writer.WriteValue(QStringLiteral("bendAmount"), bendAmount);
    writer.WriteValue(QStringLiteral("originalWidth"), originalWidth);
    writer.WriteValue(QStringLiteral("originalHeight"), originalHeight);
    writer.WriteValue(QStringLiteral("bendNudge"), bendNudge);
    writer.WriteValue(QStringLiteral("origArtDirection"), origArtDirection);
    writer.WriteValue(QStringLiteral("newArtDirection"), newArtDirection);
    writer.WriteValue(QStringLiteral("cartonGuides"), cartonGuides);
    writer.WriteValue(QStringLiteral("artLayoutDetails"), artLayoutDetails);
    writer.WriteValue(QStringLiteral("shrinkGuides"), shrinkGuides);
    writer.WriteValue(QStringLiteral("artSource"), artSource);
    writer.WriteValue(QStringLiteral("pdfMetaData"), pdfMetaData);
    writer.WriteValue(QStringLiteral("visibility"), visibility);
    writer.WriteValue(QStringLiteral("brightness"), brightness);
    writer.WriteValue(QStringLiteral("contrast"), contrast);
    writer.WriteValue(QStringLiteral("saturation"), saturation);
    writer.WriteValue(QStringLiteral("hue"), hue);
}

// Fills the label from a document and keeps its own identifier, which is registered in the table
// as in Write. Where an older and a present key lead to the same field, their order decides which
// one counts.
void Label::Read(DocumentReader& reader)
{
    SerialiseIdTable& table = SerialiseIdTable::Instance();
    table.AddLabel(int(id));
    reader.ReadValue(QStringLiteral("name"), name);
    reader.ReadValue(QStringLiteral("width"), width);
    reader.ReadValue(QStringLiteral("height"), height);
    reader.ReadValue(QStringLiteral("layers"), layers);
    // Has to come before the older flag keys below: they add their bits with |=, and reading flags
    // after them would overwrite those bits.
    reader.ReadValue(QStringLiteral("flags"), flags);

    // Older files kept the kind bits as separate flags.
    bool legacyFlag = false;
    if (reader.ReadValue(QStringLiteral("isBaseArtwork"), legacyFlag) && legacyFlag)
        flags |= BaseArtwork;

    reader.ReadValue(QStringLiteral("horizGuides"), horizGuides);
    reader.ReadValue(QStringLiteral("vertGuides"), vertGuides);
    reader.ReadValue(QStringLiteral("labelFrontMaterial"), labelFrontMaterial);
    reader.ReadValue(QStringLiteral("labelBackMaterial"), labelBackMaterial);

    QVector<qint32> nodePositions;
    // The list is replaced only when the key is present. Each position is checked before it is
    // translated, so one the current model lacks is dropped. Stored positions 0 and 3 become the
    // identifiers those two nodes have now, which need not be the ones they were written with.
    if (reader.ReadValue(QStringLiteral("validNodes"), nodePositions)) {
        validNodes.clear();
        for (qint32 position : nodePositions) {
            if (table.CurrentModelHasNodeIndex(position))
                validNodes.append(quint32(table.CurrentModelNodeId(position)));
        }
    }

    reader.ReadValue(QStringLiteral("spotList"), spotList);
    reader.ReadValue(QStringLiteral("up"), up);
    reader.ReadRawBytes(QStringLiteral("frontAIFile"), frontAIFile);
    reader.ReadRawBytes(QStringLiteral("backAIFile"), backAIFile);
    reader.ReadValue(QStringLiteral("aiFileVersion"), aiFileVersion);

    // Back to false, so the value of the flag read before cannot count for this one.
    legacyFlag = false;
    if (reader.ReadValue(QStringLiteral("isDoubleSided"), legacyFlag) && legacyFlag)
        flags |= DoubleSided;

    reader.ReadValue(QStringLiteral("gapJumpingDistance"), gapJumpingDistance);
    reader.ReadValue(QStringLiteral("rotation"), rotation);
    reader.ReadValue(QStringLiteral("origin"), origin);

    // A valid origin stored on position 0, or from before the origin knew its node and mesh,
    // takes them from the label's own position keys (the first node or mesh when absent).
    if (origin.valid) {
        // 0 cannot be an identifier here, since Origin::Read leaves it in place for position 0.
        // With nodeIdx 2 the node at position 2 is taken; with no such key nodePosition stays 0
        // and the first node is taken, which also covers an origin written by Write on position 0.
        if (origin.node == 0) {
            quint32 nodePosition = 0;
            reader.ReadValue(QStringLiteral("nodeIdx"), nodePosition);
            origin.node = quint32(table.CurrentModelNodeId(int(nodePosition)));
        }
        // Tested apart from the node, because an origin can have its node settled and still lack
        // its mesh, for instance with the node at position 4 and the mesh at position 0.
        if (origin.mesh == 0) {
            quint32 meshPosition = 0;
            reader.ReadValue(QStringLiteral("meshIdx"), meshPosition);
            origin.mesh = quint32(table.CurrentModelMeshId(int(meshPosition)));
        }
    } else {
        // Without a valid origin the place of the label is read as a point and a normal instead.
        // Write stores neither key.
        reader.ReadValue(QStringLiteral("centre"), centre);
        reader.ReadValue(QStringLiteral("centrenormal"), centrenormal);
    }

    reader.ReadValue(QStringLiteral("clipregion"), clipregion);
    reader.ReadValue(QStringLiteral("overlapRight"), overlapRight);

    // The single older flag stands for both shrink bits, so both are set.
    legacyFlag = false;
    if (reader.ReadValue(QStringLiteral("isShrink"), legacyFlag) && legacyFlag)
        flags |= ShrinkA | ShrinkB;

    reader.ReadValue(QStringLiteral("shrinkOffset"), shrinkOffset);
    // Older files kept part of the layout numbers in the label itself.
    reader.ReadValue(QStringLiteral("rearFlapSize"), artLayoutDetails.rearFlapSize);
    reader.ReadValue(QStringLiteral("rearFlapType"), artLayoutDetails.rearFlapType);
    reader.ReadValue(QStringLiteral("bendAmount"), bendAmount);
    reader.ReadValue(QStringLiteral("originalWidth"), originalWidth);
    reader.ReadValue(QStringLiteral("originalHeight"), originalHeight);
    reader.ReadValue(QStringLiteral("bendNudge"), bendNudge);
    reader.ReadValue(QStringLiteral("origArtDirection"), origArtDirection);
    reader.ReadValue(QStringLiteral("newArtDirection"), newArtDirection);
    reader.ReadValue(QStringLiteral("cartonGuides"), cartonGuides);
    reader.ReadValue(QStringLiteral("rearFlapOffset"), artLayoutDetails.rearFlapOffset);
    reader.ReadValue(QStringLiteral("artworkHeightOffset"), artLayoutDetails.artworkHeightOffset);
    // Read after the separate keys above, so that in a file holding both forms the values of the
    // full record replace the older ones. The other way round, older numbers would win.
    reader.ReadValue(QStringLiteral("artLayoutDetails"), artLayoutDetails);
    reader.ReadValue(QStringLiteral("shrinkGuides"), shrinkGuides);
    reader.ReadValue(QStringLiteral("artSource"), artSource);
    reader.ReadValue(QStringLiteral("pdfMetaData"), pdfMetaData);
    reader.ReadValue(QStringLiteral("visibility"), visibility);
    reader.ReadValue(QStringLiteral("brightness"), brightness);
    reader.ReadValue(QStringLiteral("contrast"), contrast);
    reader.ReadValue(QStringLiteral("saturation"), saturation);
    reader.ReadValue(QStringLiteral("hue"), hue);
    // The hash is not part of the document, and one held from before the read belongs to the old
    // content. It therefore counts as not valid from here on.
    placementHashValid = false;
}

} // namespace ka
