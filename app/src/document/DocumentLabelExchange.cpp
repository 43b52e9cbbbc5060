// The labels the document sends the artwork editors, the artwork they send back, the labels they
// create and the distortion grids they ask for.

#include "document/Document.h"

#include "common/AppGlobals.h"
#include "geometry/DistortionGrid.h"
#include "model/ByteBuffer.h"
#include "model/EditorLabelPacket.h"

#include <QCoreApplication>
#include <QSettings>
#include <QVector2D>

namespace ka {

namespace {

QString ExchangeText(const char* text)
{
    return QCoreApplication::translate("ka::Document", text);
}

std::string ExchangeUtf8(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

QString ExchangeString(const std::string& text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

std::vector<float> ExchangeFloats(const QVector<float>& values)
{
    return std::vector<float>(values.begin(), values.end());
}

std::vector<char> ExchangeBytes(const QVector<unsigned char>& bytes)
{
    return std::vector<char>(bytes.begin(), bytes.end());
}

QVector<unsigned char> ExchangeFileBytes(const std::vector<char>& bytes)
{
    return QVector<unsigned char>(bytes.begin(), bytes.end());
}

int ExchangeSetting(const QString& key, int fallback)
{
    QSettings* settings = AppGlobals::Settings();
    return settings ? settings->value(key, fallback).toInt() : fallback;
}

// Spot colours go out as 0 to 255 and come back as 0 to 1; an editor that echoes what it got is
// held to the colour range rather than multiplied out of it.
int SpotComponentFromEditor(float value)
{
    const float scaled = value * 255.0f;
    return scaled >= 255.0f ? 255 : scaled > 0.0f ? int(scaled) : 0;
}

QMap<QString, QColor> SpotListFromEditor(const EditorLabelRecord& record)
{
    QMap<QString, QColor> spots;
    for (const auto& entry : record.spotColours)
        spots.insert(ExchangeString(entry.first),
                     QColor(SpotComponentFromEditor(entry.second.red), SpotComponentFromEditor(entry.second.green),
                            SpotComponentFromEditor(entry.second.blue)));
    return spots;
}

bool SemiTransparentEffect(const Layer& layer)
{
    return layer.type == Layer::EffectLayer && layer.effectMaterial.Source(Material::Opacity).value < 1.0f;
}

EditorLabelRecord RecordOfLabel(const Label& label, const QMap<QString, QColor>& spots)
{
    EditorLabelRecord record;
    record.name = ExchangeUtf8(label.name);
    record.width = label.width;
    record.height = label.height;
    record.labelId = qint32(label.id);
    record.doubleSided = (label.flags & Label::DoubleSided) != 0;
    record.baseArtwork = (label.flags & Label::BaseArtwork) != 0;
    for (const Layer& layer : label.layers)
        record.layers.emplace_back(ExchangeUtf8(layer.name), quint32(layer.type), qint32(layer.id),
                                   layer.isBaseArtworkLayer, ExchangeUtf8(layer.spotMaskName), layer.spotMaskColor,
                                   SemiTransparentEffect(layer));
    record.horizGuides = ExchangeFloats(label.horizGuides);
    record.vertGuides = ExchangeFloats(label.vertGuides);
    record.cartonGuides = ExchangeFloats(label.cartonGuides);
    record.shrinkGuides = ExchangeFloats(label.shrinkGuides);
    for (auto it = spots.constBegin(); it != spots.constEnd(); ++it)
        record.spotColours.emplace(ExchangeUtf8(it.key()), EditorLabelRecord::SpotColour{float(it.value().red()),
                                                                                       float(it.value().green()),
                                                                                       float(it.value().blue())});
    record.frontArtFile = ExchangeBytes(label.frontAIFile);
    record.backArtFile = ExchangeBytes(label.backAIFile);
    record.artFileVersion = label.aiFileVersion;
    record.isBack = false;
    record.bendAmount = label.bendAmount;
    record.bendNudge = label.bendNudge;
    record.originalWidth = label.originalWidth;
    record.originalHeight = label.originalHeight;
    record.visibilityCode = label.visibility == 2 ? 1 : label.visibility == 3 ? 2 : 0;
    if (label.pdfMetaData.hasPdfMetaData)
        record.pdf = label.PdfMetaDataForEditor();
    return record;
}

} // namespace

void Document::FillLabelDataSet(EditorLabelPacket& packet, bool flag) const
{
    for (const Model& model : models)
        for (const Label& label : model.labels)
            if (label.visibility != 0)
                packet.records.push_back(RecordOfLabel(label, LabelSpotList(label.id)));
    packet.textureSize = quint32(ExchangeSetting(QStringLiteral("Preferences/textureSize"), 1024));
    packet.afterNewLabel = flag;
    packet.systemUnits = quint32(ExchangeSetting(QStringLiteral("Preferences/systemUnits"), 0));
    packet.handleCMYK0WhiteAsTransparent = handleCMYK0WhiteAsTransparent;
}

bool Document::WriteLabelDataSet(ByteBuffer& buffer, bool flag) const
{
    EditorLabelPacket packet{int(editorVersionMajor), int(editorVersionMinor)};
    FillLabelDataSet(packet, flag);
    return packet.Write(buffer);
}

EditorLabelPacket Document::ReadEditorPacket(ByteBuffer& buffer) const
{
    buffer.Rewind();
    EditorLabelPacket packet{int(editorVersionMajor), int(editorVersionMinor)};
    // A packet cut short or lying about its counts is applied not at all, rather than leaving
    // some labels updated and others not.
    if (!packet.Read(buffer))
        packet.records.clear();
    return packet;
}

void Document::UpdateArtworkFromEditor(ByteBuffer& buffer, const QString& editorName, int artSource, bool silent)
{
    ApplyArtworkUpdate(ReadEditorPacket(buffer), editorName, artSource, silent);
}

void Document::ApplyArtworkUpdate(const EditorLabelPacket& packet, const QString& editorName, int artSource,
                                  bool silent)
{
    bool artworkArrived = false;
    for (const EditorLabelRecord& record : packet.records) {
        const uint labelId = uint(record.labelId);
        for (const EditorLayerRecord& layer : record.layers) {
            uint layerId = uint(layer.id);
            if (layerId == 0 && (!layer.frontRasters.empty() || !layer.backRasters.empty())) {
                const Label* label = LabelById(labelId);
                const QString name = ExchangeString(layer.name);
                for (int i = 0; label && layerId == 0 && i < label->layers.size(); ++i)
                    if (label->layers[i].name == name && quint32(label->layers[i].type) == layer.type)
                        layerId = label->layers[i].id;
            }
            for (const bool front : {true, false}) {
                const std::vector<EditorArtworkRecord>& rasters = front ? layer.frontRasters : layer.backRasters;
                if (rasters.empty()) {
                    if (front ? layer.clearFront : layer.clearBack)
                        ClearLayerArtwork(uint(layer.id), front);
                    continue;
                }
                SetLayerArtwork(labelId, layerId, QVector<EditorArtworkRecord>(rasters.begin(), rasters.end()), front);
                artworkArrived = true;
            }
        }
        if (!record.frontArtFile.empty())
            SetLabelArtworkFile(record.artFileVersion, labelId, ExchangeFileBytes(record.frontArtFile), 0, artSource);
        if (!record.backArtFile.empty())
            SetLabelArtworkFile(record.artFileVersion, labelId, ExchangeFileBytes(record.backArtFile), 1, artSource);
        // The flag after the reserved byte tells whether the editor's colours join the label's own.
        SetLabelSpotList(labelId, SpotListFromEditor(record), record.isBack);
        if (record.bendAmount != 0.0f)
            SetLabelBend(labelId, int(record.bendAmount), int(record.bendNudge), false, false, true);
        if (record.pdf.hasPdfMetaData && !record.isBack)
            SetLabelPdfMetaData(labelId, record.pdf);
    }
    if (!silent)
        Q_EMIT updateStatus(artworkArrived ? ExchangeText("Artwork updated successfully")
                                           : ExchangeText("No Artwork sent from %1").arg(editorName),
                            3000);
    Q_EMIT allLabelMaterialsChanged();
    Q_EMIT aISaveDataUpdated();
}

int Document::AddLabelsFromEditor(ByteBuffer& buffer, uint* newLabelId, int artSource)
{
    Q_UNUSED(artSource);
    if (newLabelId)
        *newLabelId = 0;
    EditorLabelPacket packet{int(editorVersionMajor), int(editorVersionMinor)};
    if (!packet.Read(buffer))
        return 0;
    return AddLabelFromEditor(packet, newLabelId);
}

int Document::AddLabelFromEditor(const EditorLabelPacket& packet, uint* newLabelId)
{
    Label label;
    int modelIndex = -1;
    if (!LabelFromEditor(packet, &label, &modelIndex, nullptr))
        return 0;
    const uint labelId = InsertLabel(modelIndex, label);
    if (newLabelId)
        *newLabelId = labelId;
    return labelId != 0 ? 1 : 0;
}

QString Document::EditorLabelTarget(int* modelIndex, QVector<uint>* validNodes) const
{
    *modelIndex = -1;
    validNodes->clear();
    if (selection.isEmpty())
        return ExchangeText("Nothing is selected: select a pack, or a face of it in the view or the object list, "
                            "to carry the label.");
    bool otherModel = false;
    const auto take = [&](int owner, uint nodeId) {
        if (modelIndex && *modelIndex >= 0 && owner != *modelIndex) {
            otherModel = true;
            return;
        }
        if (!models[owner].NodeHasTriangles(int(nodeId)) || validNodes->contains(nodeId))
            return;
        *modelIndex = owner;
        validNodes->append(nodeId);
    };
    // Faces chosen one by one win; a selected pack or group gives its faces only without them.
    for (const bool whole : {false, true}) {
        for (uint id : qAsConst(selection)) {
            int kind = NoObject;
            int owner = -1;
            int subIndex = -1;
            FindObject(id, &kind, &owner, &subIndex);
            if (owner < 0 || owner >= models.size())
                continue;
            const Model& model = models[owner];
            if (kind == NodeObject && !whole) {
                take(owner, id);
            } else if (kind == MeshObject && !whole) {
                // A mesh row: the face that carries the mesh.
                int nodeIndex = -1;
                FindMeshNode(owner, subIndex, &nodeIndex);
                if (nodeIndex >= 0 && nodeIndex < model.nodes.size())
                    take(owner, uint(model.nodes[nodeIndex].Id()));
            } else if (kind == ModelObject && whole) {
                for (const Node& node : model.nodes)
                    take(owner, uint(node.Id()));
            } else if (kind == NodeObject && !model.NodeHasTriangles(int(id))) {
                int nodeIndex = -1;
                int nodeModel = -1;
                NodeIndexById(id, &nodeIndex, &nodeModel);
                QVector<int> below;
                if (nodeIndex >= 0)
                    model.CollectDescendantIds(nodeIndex, below);
                for (int child : qAsConst(below))
                    take(owner, uint(child));
            }
        }
        if (!validNodes->isEmpty())
            break;
    }
    if (!validNodes->isEmpty())
        return QString();
    if (otherModel)
        return ExchangeText("The selection spans several models: select faces of one model to carry the label.");
    return ExchangeText("The selection has no faces to carry a label: select a pack, or a face of it in the view or "
                        "the object list.");
}

bool Document::LabelFromEditor(const EditorLabelPacket& packet, Label* label, int* modelIndex, QString* why) const
{
    QVector<uint> validNodes;
    QString reason = packet.records.empty() ? ExchangeText("The artwork holds no label.")
                                            : EditorLabelTarget(modelIndex, &validNodes);
    if (why)
        *why = reason;
    if (!reason.isEmpty())
        return false;
    const EditorLabelRecord& record = packet.records.front();
    *label = Label(ExchangeString(record.name), 0, record.width, record.height);
    label->SetValidNodes(validNodes);
    label->SetOverlapRight(true);
    label->gapJumpingDistance = 10.0f;
    if (!record.frontArtFile.empty())
        label->frontAIFile = ExchangeFileBytes(record.frontArtFile);
    label->spotList = SpotListFromEditor(record);
    return true;
}

void Document::SetLabelPdfMetaData(uint labelId, const EditorPdfRecord& pdf)
{
    if (Label* label = LabelById(labelId))
        label->SetPdfMetaDataFromEditor(pdf);
}

void Document::LabelDistortionGrid(uint labelId, uint first, uint second, const QRectF& area, int style,
                                   const float& scale, QVector<QPointF>& points)
{
    points.clear();
    int labelIndex = -1;
    int modelIndex = -1;
    LabelIndexById(labelId, &labelIndex, &modelIndex);
    if (labelIndex < 0 || modelIndex < 0 || (style != 0 && style != 3))
        return;
    Model& model = models[modelIndex];
    const Label& label = model.labels[labelIndex];
    QVector<int> nodeIds;
    int mode = 0;
    constexpr qint32 kHorizontalBandMeshFlag = 0x40;
    for (const Node& node : model.nodes) {
        if (node.baseArtworkIndex != labelIndex)
            continue;
        if (nodeIds.isEmpty() && !node.meshes.isEmpty() && int(node.meshes[0]) < model.meshes.size() &&
            (model.meshes[int(node.meshes[0])].flags & kHorizontalBandMeshFlag))
            mode = label.horizGuides.isEmpty() ? 1 : 2;
        nodeIds.append(node.Id());
    }
    QVector<QVector2D> grid;
    const int result = style == 0 ? ProjectedDistortionGrid(area, model, nodeIds, mode, first, second, label.width,
                                                            label.height, scale, grid)
                                  : WrappedDistortionGrid(area, model, nodeIds, mode, first, second, label.width,
                                                          label.height, scale, grid);
    if (result != 0)
        return;
    points.reserve(grid.size());
    for (const QVector2D& p : qAsConst(grid))
        points.append(QPointF(double(p.x()), double(p.y())));
}

void Document::SetLabelVisibility(int modelIndex, int labelIndex, bool visible, bool bySide)
{
    if (modelIndex < 0 || modelIndex >= models.size() || labelIndex < 0 || labelIndex >= models[modelIndex].labels.size())
        return;
    qint32& visibility = models[modelIndex].labels[labelIndex].visibility;
    if (!bySide)
        visibility = visible ? 1 : 0;
    else if (visibility == 1 || visibility == 2)
        visibility = visible ? 1 : 2;
    else if (visibility == 0)
        visibility = visible ? 3 : 0;
    else
        visibility = visible ? 1 : 0;
}

int Document::VisibleLabelCount() const
{
    int count = 0;
    for (const Model& model : models)
        for (const Label& label : model.labels)
            count += label.visibility != 0 ? 1 : 0;
    return count;
}

} // namespace ka
