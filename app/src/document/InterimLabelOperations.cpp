/*
 * Edits label data directly in the document's models. The functions look a label up by identifier,
 * or walk the labels of every model, and then pass the change to Label or write its fields. An
 * identifier that matches nothing leaves the document as it was, and AddLabel is the one function
 * here that emits a signal itself.
 */
#include "document/InterimLabelOperations.h"

#include "document/Document.h"

namespace ka {

namespace interim {

uint AddLabel(Document& document, int modelIndex, const QString& name, int flags, const QVector<uint>& validNodes,
              float width, float height, float gapJumpingDistance, float templateWidth, float templateHeight,
              const QVector<float>& cartonGuides)
{
    if (modelIndex < 0 || modelIndex >= document.models.size())
        return 0;
    Label label(name, flags, width, height);
    label.SetValidNodes(validNodes);
    label.gapJumpingDistance = gapJumpingDistance;
    label.artLayoutDetails.templateWidth = templateWidth;
    label.artLayoutDetails.templateHeight = templateHeight;
    label.cartonGuides = cartonGuides;
    // The list stores a copy, so every field must be set before this append; a later change to the
    // local label would not reach the document.
    document.models[modelIndex].labels.append(label);
    Q_EMIT document.labelAdded(label.id);
    return label.id;
}

void SetLayerArtwork(Document& document, uint labelId, uint layerId, const QVector<EditorArtworkRecord>& artwork,
                     bool front)
{
    Label* label = document.LabelById(labelId);
    if (!label)
        return;
    // The loop goes on after a match, so layers that share the identifier all get the rasters.
    // Side index 0 is the front, 1 the other side.
    for (int i = 0; i < label->layers.size(); ++i)
        if (label->layers[i].id == layerId)
            label->SetLayerArtwork(artwork, i, front ? 0 : 1);
}

void ClearLayerArtwork(Document& document, uint layerId, bool front)
{
    for (Model& model : document.models)
        for (Label& label : model.labels)
            label.ClearLayerArtwork(layerId, front);
}

void SetLabelArtworkFile(Document& document, float version, uint labelId, const QVector<unsigned char>& bytes,
                         int side, int artSource)
{
    if (Label* label = document.LabelById(labelId))
        label->SetArtworkFile(bytes, side != 0, version, artSource);
}

void SetLabelSpotList(Document& document, uint labelId, const QMap<QString, QColor>& spots, bool merge)
{
    Label* label = document.LabelById(labelId);
    if (!label)
        return;
    if (!merge) {
        label->spotList = spots;
        return;
    }
    // A name already in the list keeps its colour. Merging A blue and B green into a list with A
    // red gives A red and B green.
    for (auto it = spots.constBegin(); it != spots.constEnd(); ++it)
        if (!label->spotList.contains(it.key()))
            label->spotList.insert(it.key(), it.value());
}

QMap<QString, QColor> LabelSpotList(const Document& document, uint labelId)
{
    const Label* label = document.LabelById(labelId);
    return label ? label->spotList : QMap<QString, QColor>();
}

} // namespace interim

} // namespace ka
