// The document's label operations: adding, inserting, editing and removing labels, their size,
// rotation, guides and bend, and a layer's artwork.

#include "document/Document.h"

#include "common/AppGlobals.h"
#include "common/NumberedName.h"
#include "formats/io/Compression.h"
#include "model/EditorArtworkRecord.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// How long the status bar shows why a label could not be bent.
constexpr int kLabelBendStatusMs = 5000;
// The raster type of a bend mask among a cut-out layer's artwork.
constexpr int kBendMaskArtType = 4;

// Looks the text up under the "QApplication" context. Qt hands back the source text itself when it
// finds no translation, so the bend messages still read in that case.
QString LabelText(const char* text)
{
    return QCoreApplication::translate("QApplication", text);
}

// The width of pictures made for labels: the texture-size preference, whose largest choice
// defers to the high-resolution size.
int LabelTextureSize()
{
    // Without settings the width is 1024. A stored 2048 is returned as it is, while a stored 4096
    // redirects to the second key, so the result may differ from 4096.
    const QSettings* settings = AppGlobals::Settings();
    const int size = settings ? settings->value(QStringLiteral("Preferences/textureSize"), 1024).toInt() : 1024;
    if (size != 4096)
        return size;
    return settings ? settings->value(QStringLiteral("Preferences/hiResTextureSize"), 4096).toInt() : 4096;
}

// The last cut-out layer of the label, which holds the bend mask; -1 when none.
int BendMaskLayerIndex(const Label& label)
{
    // Walking backwards makes the highest index win: with cut-outs at 0 and 2 the mask belongs to
    // 2. SetLabelBend uses this one search to check for, write and clear the mask.
    for (int i = label.layers.size() - 1; i >= 0; --i) {
        if (label.layers[i].type == Layer::CutoutLayer)
            return i;
    }
    return -1;
}

// Links every node of the model named in nodeIds to the label at labelIndex.
void LinkBaseArtwork(Model& model, const QVector<uint>& nodeIds, int labelIndex)
{
    // The index is a position in model.labels, so the label must already be in its place. A node's
    // earlier link is overwritten, and nodes not named keep theirs.
    for (Node& node : model.nodes) {
        if (nodeIds.contains(uint(node.Id())))
            node.baseArtworkIndex = labelIndex;
    }
}

// The outline of a label of width w and height h bent into a ring sector whose inner arc has the
// radius r (negative: the centre lies on the far side of the label's top edge).
QPainterPath BentLabelOutline(float w, float h, float r)
{
    // Distance from the centre to the line between the inner arc's ends: 50 for w 100 and r -70.7.
    // The clamp matters near the half circle, where the size of r equals w / 2 and rounding could
    // put a negative number under the root and give NaN.
    const float rise = std::sqrt(std::max(0.0f, r * r - (w / 2) * (w / 2)));
    // Unit vectors from the centre through the corners (0, 0) and (w, 0), so that the short sides
    // run along radii and are h long. w must be above zero, or a half circle would divide by a
    // zero length.
    const QPointF leftDirection = QPointF(-w / 2, -rise) / std::hypot(w / 2, rise);
    const QPointF rightDirection = QPointF(w / 2, -rise) / std::hypot(w / 2, rise);
    const QPointF leftFar = QPointF(0, 0) + leftDirection * h;
    const QPointF rightFar = QPointF(w, 0) + rightDirection * h;
    // Both arcs are made left to right so that a half circle (a sweep of exactly 180 degrees)
    // turns the way its neighbouring bends do; the inner one is then walked backwards.
    QPainterPath inner;
    Document::ArcPath(r, inner, false, QLineF(QPointF(0, 0), QPointF(w, 0)));
    QPainterPath outer;
    // With r negative, subtracting h enlarges the radius around the same centre: -70.7 and a
    // height of 40 give -110.7.
    Document::ArcPath(r - h, outer, false, QLineF(leftFar, rightFar));
    // The reversed inner arc ends at (0, 0), so the path can go on along the left side, the outer
    // arc and the right side as one closed loop.
    QPainterPath path = inner.toReversed();
    path.lineTo(leftFar);
    path.connectPath(outer);
    path.lineTo(QPointF(w, 0));
    path.closeSubpath();
    return path;
}

} // namespace

// Writes the same two fields as SetLabelArtDirections, on the one label LabelById finds. No signal
// is emitted.
void Document::SetLabelOrientation(uint labelId, int original, int current)
{
    Label* label = LabelById(labelId);
    if (!label)
        return;
    label->origArtDirection = original;
    label->newArtDirection = current;
}

// Returns the new label's id, or 0 when the model index is out of range. The label is filled
// locally and handed to InsertLabel, which may rename it, so the stored name can differ from the
// one passed.
uint Document::AddLabel(int modelIndex, const QString& name, const int& flags, const QVector<uint>& validNodes,
                        bool overlapRight, float width, float height, float gapJumpingDistance, float rearFlapSize,
                        int rearFlapType, float rearFlapOffset, float artworkHeightOffset, float templateWidth,
                        float templateHeight, float templateDepth, float longLapSize,
                        const QVector<float>& horizGuides, const QVector<float>& vertGuides,
                        const QVector<float>& cartonGuides, const QVector<float>& shrinkGuides)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return 0;
    Label label(name, flags, width, height);
    label.SetValidNodes(validNodes);
    label.SetOverlapRight(overlapRight);
    label.gapJumpingDistance = gapJumpingDistance;
    Label::LayoutDetails& layout = label.artLayoutDetails;
    layout.rearFlapSize = rearFlapSize;
    layout.rearFlapType = rearFlapType;
    layout.rearFlapOffset = rearFlapOffset;
    layout.artworkHeightOffset = artworkHeightOffset;
    layout.templateWidth = templateWidth;
    layout.templateHeight = templateHeight;
    layout.templateDepth = templateDepth;
    layout.longLapSize = longLapSize;
    label.horizGuides = horizGuides;
    label.vertGuides = vertGuides;
    label.cartonGuides = cartonGuides;
    label.shrinkGuides = shrinkGuides;
    // From here on a new label is added as a record is: named, appended, linked, announced.
    return InsertLabel(modelIndex, label);
}

// Only a base-artwork label gets a fresh name and is linked to its valid nodes; another label is
// appended as it is. The new name also reaches the caller's label, which is passed by reference.
uint Document::InsertLabel(int modelIndex, Label& label)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return 0;
    const bool base = label.flags & Label::BaseArtwork;
    if (base)
        label.name = UniqueLabelName(label.name);
    Model& model = models[modelIndex];
    model.labels.append(label);
    // Linked after the append, when size() - 1 is the new label's position.
    if (base)
        LinkBaseArtwork(model, label.validNodes, model.labels.size() - 1);
    Q_EMIT labelAdded(label.id);
    return label.id;
}

// Unlike InsertLabel, this keeps the label's name. A linkedNodes list, when given, is used
// whatever the label's flags and in place of its valid nodes, so an empty list links nothing.
void Document::InsertLabelAt(const Label& label, int labelIndex, int modelIndex, const QVector<uint>* linkedNodes)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    Model& model = models[modelIndex];
    // An index past the end appends: 9 among three labels becomes 3. The shift and the links below
    // need this clamped value.
    const int index = std::clamp(labelIndex, 0, model.labels.size());
    model.labels.insert(index, label);
    // Nodes showing a label after the insertion point keep showing that label.
    for (Node& node : model.nodes) {
        // Inserting at 1 turns links 1 and 2 into 2 and 3 and leaves 0 alone. A negative link,
        // meaning no label, stays because index is at least 0. This has to run before
        // LinkBaseArtwork, or nodes just linked to the new label would be pushed past it.
        if (node.baseArtworkIndex >= index)
            ++node.baseArtworkIndex;
    }
    if (linkedNodes)
        LinkBaseArtwork(model, *linkedNodes, index);
    else if (label.flags & Label::BaseArtwork)
        LinkBaseArtwork(model, label.validNodes, index);
    Q_EMIT labelAdded(label.id);
}

// labelRemoved is emitted even when the model index is out of range and nothing was removed.
void Document::RemoveLabel(uint labelId, int modelIndex)
{
    if (modelIndex >= 0 && modelIndex < models.size())
        models[modelIndex].RemoveLabel(int(labelId));
    Q_EMIT labelRemoved(labelId);
}

// Gather this while the label is still in the document, since links are positions and not ids. The
// result has the form InsertLabelAt takes as linkedNodes; an unknown label gives an empty list.
QVector<uint> Document::NodesShowingLabel(uint labelId) const
{
    QVector<uint> ids;
    int labelIndex = -1;
    int modelIndex = -1;
    LabelIndexById(labelId, &labelIndex, &modelIndex);
    if (modelIndex < 0)
        return ids;
    for (const Node& node : models[modelIndex].nodes) {
        if (node.baseArtworkIndex == labelIndex)
            ids.append(uint(node.Id()));
    }
    return ids;
}

// Returns 0 for an unknown node, a negative link or a link past the end of the model's labels.
uint Document::LabelShownByNode(uint nodeId) const
{
    int nodeIndex = -1;
    int modelIndex = -1;
    NodeIndexById(nodeId, &nodeIndex, &modelIndex);
    if (nodeIndex < 0 || modelIndex < 0)
        return 0;
    const Model& model = models[modelIndex];
    const int labelIndex = model.nodes[nodeIndex].baseArtworkIndex;
    return labelIndex >= 0 && labelIndex < model.labels.size() ? model.labels[labelIndex].id : 0;
}

// Only nodes of the label's own model can be linked; ids from other models are passed over. No
// signal is emitted.
void Document::ShowLabelOnNodes(uint labelId, const QVector<uint>& nodeIds)
{
    int labelIndex = -1;
    int modelIndex = -1;
    LabelIndexById(labelId, &labelIndex, &modelIndex);
    if (labelIndex >= 0)
        LinkBaseArtwork(models[modelIndex], nodeIds, labelIndex);
}

QString Document::UniqueLabelName(const QString& name) const
{
    const QStringList taken = LabelNamesLowerCase();
    return NumberedName(name, QSet<QString>(taken.cbegin(), taken.cend()));
}

QString Document::UniqueModelName(const QString& name) const
{
    // Names are folded to lower case, so models called "Box" and "BOX" leave one entry, "box".
    QSet<QString> taken;
    for (const Model& model : models)
        taken.insert(model.metadata.name.toLower());
    return NumberedName(name, taken);
}

void Document::ChangeLabel(uint labelId, const QString& name, float width, float height,
                           const QVector<uint>& validNodes, bool doubleSided, bool flag32, float gapJumpingDistance,
                           bool overlapRight)
{
    Label* label = LabelById(labelId);
    if (!label)
        return;
    // Read before the flags change, because it decides below whether back artwork is dropped and
    // which signal goes out.
    const bool wasDoubleSided = label->flags & Label::DoubleSided;
    label->name = name;
    label->SetWidth(width);
    label->SetHeight(height);
    if (label->bendAmount != 0.0f) {
        // The last argument forces the bend: the values passed are the label's own, so
        // SetLabelBend would otherwise stop at its check for an unchanged bend and leave the mask
        // as it was.
        SetLabelBend(labelId, int(label->bendAmount), int(label->bendNudge), true, true, true);
        // The bend's signals may have let the model list be copied and detached.
        label = LabelById(labelId);
    }
    label->SetValidNodes(validNodes);
    label->flags = doubleSided ? label->flags | Label::DoubleSided : label->flags & ~Label::DoubleSided;
    label->flags = flag32 ? label->flags | Label::ShrinkSleeve : label->flags & ~Label::ShrinkSleeve;
    label->gapJumpingDistance = gapJumpingDistance;
    label->SetOverlapRight(overlapRight);
    // Back artwork and its file go only when the label stops being double-sided.
    if (wasDoubleSided && !doubleSided) {
        label->backAIFile.clear();
        label->ClearBackArtwork();
    }
    // One of the two signals goes out, not both: a change of sides is announced by
    // doubleSidedChanged in place of labelChanged.
    if (wasDoubleSided != doubleSided)
        Q_EMIT doubleSidedChanged(labelId);
    else
        Q_EMIT labelChanged(labelId);
}

void Document::SetLabelDimensions(uint labelId, float width, float height, float* oldWidth, float* oldHeight)
{
    // The old size is read before the setters run and is written only when the label exists. Both
    // pointers must be valid, whereas SetLabelRotation accepts a null one.
    if (Label* label = LabelById(labelId)) {
        *oldWidth = label->GetWidth();
        *oldHeight = label->GetHeight();
        label->SetWidth(width);
        label->SetHeight(height);
        if (label->bendAmount != 0.0f)
            SetLabelBend(labelId, int(label->bendAmount), int(label->bendNudge), true, true, true);
    }
    Q_EMIT updateView();
}

// Works from the saved flat size: it builds a ring-sector outline, paints it as a mask for the
// last cut-out layer and resizes the label to the outline's box plus a margin. The size of bend
// sets the curvature and its sign the direction; the absolute value of nudge is the margin. A bend
// of 0 restores the flat label.
void Document::SetLabelBend(uint labelId, int bend, int nudge, bool select, bool bendSignal, bool force)
{
    int kind = NoObject;
    int modelIndex = -1;
    int labelIndex = -1;
    FindObject(labelId, &kind, &modelIndex, &labelIndex);
    if (kind != LabelObject)
        return;
    Label& label = models[modelIndex].labels[labelIndex];
    // Original sizes of 0 mean that no bend is in place, so there is nothing to undo and no signal
    // is sent.
    if (label.originalWidth == 0.0f && label.originalHeight == 0.0f && bend == 0)
        return;
    if (label.bendAmount == float(bend) && label.bendNudge == float(nudge) && !force)
        return;
    if (bend != 0) {
        // Checked before anything changes: a label that cannot carry a mask keeps its shape.
        const float w = label.originalWidth != 0.0f && label.originalHeight != 0.0f ? label.originalWidth : label.width;
        QString problem;
        // The negated comparison also refuses a NaN width. A zero width would give a zero radius
        // and leave the outline's directions undefined.
        if (!(w > 0.0f))
            problem = LabelText("The label \"%1\" has no width and cannot be bent.");
        else if (BendMaskLayerIndex(label) < 0)
            problem = LabelText("The label \"%1\" has no cut-out layer to hold its bend and cannot be bent.");
        if (!problem.isEmpty()) {
            Q_EMIT updateStatus(problem.arg(label.name), kLabelBendStatusMs);
            return;
        }
    }
    // Saved on the first bend only. Afterwards width and height hold the bent box, and saving
    // those would make the next bend start from the enlarged shape.
    if (label.originalWidth == 0.0f || label.originalHeight == 0.0f) {
        label.originalWidth = label.width;
        label.originalHeight = label.height;
    }
    if (bend == 0) {
        label.bendAmount = 0.0f;
        label.bendNudge = 0.0f;
        if (label.originalWidth != 0.0f && label.originalHeight != 0.0f) {
            label.SetSize(label.originalWidth, label.originalHeight);
            // Back to 0, so that the next bend saves the flat size anew.
            label.originalWidth = 0.0f;
            label.originalHeight = 0.0f;
            const int maskLayer = BendMaskLayerIndex(label);
            if (maskLayer >= 0)
                label.ClearLayerArtwork(label.layers[maskLayer].id, true);
        }
    } else {
        const float w = label.originalWidth;
        const float h = label.originalHeight;
        const float margin = float(std::abs(nudge));
        // Maps the bend to an angle whose cosine gives a negative radius. For w 100, a bend of 50
        // gives 225 degrees and a radius of about -70.7; 100 gives 180 degrees and -50, a half
        // circle; 1 gives 269.1 degrees and about -3183, almost flat. Bends beyond 100 stay at 180
        // degrees.
        const float degrees = std::max(180.0f, (1.0f - float(std::abs(bend)) / 100.0f) * 90.0f + 180.0f);
        const float radians = degrees > 270.0f ? 4.71238899230957f : degrees * 0.017453292f;
        const float radius = (w / 2) / std::cos(radians);
        const QPainterPath outline = BentLabelOutline(w, h, radius);
        const QRectF box = outline.boundingRect();
        const int textureSize = LabelTextureSize();
        // One scale serves both directions, so pixels are square. A 100 by 40 label at bend 50
        // without margin has a box of about 156.6 by 60.7: at 1024 pixels the scale is about 6.54
        // and the picture is 397 high.
        const double scale = textureSize / (box.width() + 2 * margin);
        const int pictureHeight = std::max(1, int((box.height() + 2 * margin) * scale));
        QImage mask(textureSize, pictureHeight, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, and those outside the outline must be transparent.
        mask.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is mirrored and its bytes are
            // read.
            QPainter painter(&mask);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(scale, scale);
            // In label units, because the scale is already set. The outline extends left of 0 and
            // rises above y 0; this brings its left edge to the margin and its foot to the margin
            // plus the box height.
            painter.translate(std::abs(box.left()) + margin, margin + box.height());
            painter.fillPath(outline, Qt::white);
        }
        // The radius ignores the sign of the bend, so the opposite direction is the same picture
        // turned upside down.
        if (bend < 0)
            mask = mask.mirrored(false, true);
        const float labelWidth = float(box.width()) + 2 * margin;
        const float labelHeight = float(box.height()) + 2 * margin;
        label.SetSize(labelWidth, labelHeight);
        label.bendAmount = float(bend);
        label.bendNudge = float(nudge);

        QVector<unsigned char> packed;
        // ARGB32 rows are four bytes per pixel without padding, so width, height and four colours
        // describe the buffer completely.
        CompressBuffer(mask.constBits(), int(mask.sizeInBytes()), packed, 0);
        EditorArtworkRecord record;
        record.artwork.assign(packed.cbegin(), packed.cend());
        record.numColors = 4;
        record.rasterWidth = mask.width();
        record.rasterHeight = mask.height();
        // The picture spans the whole label; the margins are transparent in it.
        record.width = labelWidth;
        record.height = labelHeight;
        record.type = kBendMaskArtType;
        // The check at the start ensures that a cut-out layer exists here. Side 0 is the front,
        // the side a bend of 0 clears.
        label.SetLayerArtwork({record}, BendMaskLayerIndex(label), 0);
    }
    // From here on only labelId is used, not the label reference, which listeners could leave
    // stale by copying the model list.
    if (select)
        SetSelection({labelId}, IdsBelow(labelId));
    // bendSignal governs bendChanged alone; the two signals below go out for every bend carried
    // out.
    if (bendSignal)
        Q_EMIT bendChanged();
    Q_EMIT labelMaterialChanged(labelId);
    Q_EMIT updateView();
}

void Document::SetLabelRotation(uint labelId, float rotation, float* oldRotation)
{
    if (Label* label = LabelById(labelId)) {
        if (oldRotation)
            *oldRotation = label->rotation;
        label->SetRotation(rotation);
    }
    Q_EMIT updateView();
}

// Replaces the whole list without a signal and ignores an unknown id; the two setters below work
// the same way.
void Document::SetLabelHorizGuides(uint labelId, const QVector<float>& guides)
{
    if (Label* label = LabelById(labelId))
        label->horizGuides = guides;
}

void Document::SetLabelCartonGuides(uint labelId, const QVector<float>& guides)
{
    if (Label* label = LabelById(labelId))
        label->cartonGuides = guides;
}

void Document::SetLabelShrinkGuides(uint labelId, const QVector<float>& guides)
{
    if (Label* label = LabelById(labelId))
        label->shrinkGuides = guides;
}

// Overwrites the whole label, layers included, with the record of the same id. Its position and
// the nodes' links stay, and a label no longer in the document is not created again.
void Document::RestoreLabel(const Label& record)
{
    Label* label = LabelById(record.id);
    if (!label)
        return;
    *label = record;
    Q_EMIT labelMaterialChanged(record.id);
    Q_EMIT layerUpdate();
    Q_EMIT allLabelMaterialsChanged();
    Q_EMIT aISaveDataUpdated();
}

void Document::AddLayer(uint labelId, const Layer& layer)
{
    Label* label = LabelById(labelId);
    if (!label)
        return;
    label->AddLayer(layer);
    Q_EMIT layerChanged(labelId, layer.id);
    Q_EMIT layerUpdate();
}

void Document::SetLayerArtwork(uint labelId, uint layerId, const QVector<EditorArtworkRecord>& artwork, bool front)
{
    Label* label = LabelById(labelId);
    if (!label)
        return;
    // An unknown layer id changes nothing and sends no signal.
    for (int i = 0; i < label->layers.size(); ++i) {
        if (label->layers[i].id != layerId)
            continue;
        // Through the label, so that it drops the images made from the old artwork and a cut-out
        // takes its clip region from the new one.
        label->SetLayerArtwork(artwork, i, front ? 0 : 1);
        Q_EMIT artworkChanged(labelId, layerId);
    }
}

void Document::SetLayerArtwork(uint labelId, uint layerId, const QVector<LayerArtwork>& artwork, bool front)
{
    // Converts each piece to the record type and leaves the rest to the other overload, so both
    // take the same route through the label.
    QVector<EditorArtworkRecord> rasters;
    for (const LayerArtwork& art : artwork) {
        EditorArtworkRecord record;
        record.artwork.assign(art.artwork.cbegin(), art.artwork.cend());
        record.numColors = art.numcolors;
        record.rasterWidth = qint32(art.rasterWidth);
        record.rasterHeight = qint32(art.rasterHeight);
        record.x = float(art.artBounds.x());
        record.y = float(art.artBounds.y());
        record.width = float(art.artBounds.width());
        record.height = float(art.artBounds.height());
        record.type = art.type;
        record.renderType = art.renderType;
        rasters.append(record);
    }
    SetLayerArtwork(labelId, layerId, rasters, front);
}

void Document::ClearLayerArtwork(uint layerId, bool front)
{
    for (Model& model : models) {
        for (Label& label : model.labels) {
            Layer* layer = label.FindLayer(layerId);
            if (!layer)
                continue;
            // A side that is already empty ends the search without a signal.
            if ((front ? layer->frontLayerArt : layer->backLayerArt).isEmpty())
                return;
            label.ClearLayerArtwork(layerId, front);
            Q_EMIT artworkChanged(label.id, layerId);
            // Leaves at once, since a listener may have changed the lists being walked.
            return;
        }
    }
}

int Document::LabelCount() const
{
    int count = 0;
    for (const Model& model : models)
        count += model.labels.size();
    return count;
}

} // namespace ka
