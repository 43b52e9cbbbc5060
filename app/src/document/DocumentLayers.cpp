// The document's layer operations (insert, remove, exchange, order, effect material, spot
// colours) and the label appearance and placement setters the layer and label commands call.

#include "document/Document.h"

#include "dialogs/prompt/Prompt.h"

#include <QCoreApplication>

namespace ka {

namespace {

// Calls visit(label) for every label with the identifier, models and labels in order.
template <typename Visit>
void ForEachLabelWithId(QVector<Model>& models, uint labelId, const Visit& visit)
{
    // Does not stop at the first match, so labels that share an id in several models are all
    // visited.
    for (Model& model : models) {
        for (Label& label : model.labels) {
            if (label.id == labelId)
                visit(label);
        }
    }
}

int LayerIndexInLabel(const Label& label, uint layerId)
{
    // Returns the first position with this id, or -1, which callers test before they index.
    for (int i = 0; i < label.layers.size(); ++i) {
        if (label.layers[i].id == layerId)
            return i;
    }
    return -1;
}

QString LayerText(const char* text)
{
    return QCoreApplication::translate("QApplication", text);
}

// Rear seal types and their mirrored types.
constexpr int kRearSealMirror[][2] = {{1, 7}, {3, 4}, {5, 6}, {8, 2}};

} // namespace

// Signals go out only if the label accepts the layer. An effect layer also changes how the label's
// material is made up, hence the extra signal.
void Document::InsertLayer(uint labelId, const Layer& layer, int index)
{
    Label* label = LabelById(labelId);
    if (!label || !label->InsertLayer(index, layer))
        return;
    Q_EMIT layerAdded(labelId, layer.id);
    Q_EMIT layerUpdate();
    if (layer.type == Layer::EffectLayer)
        Q_EMIT labelMaterialChanged(labelId);
}

// Puts back what RemoveLayer or RemoveLayerById recorded, and announces it just as InsertLayer
// does.
void Document::RestoreLayer(uint labelId, const RemovedLayer& removed)
{
    Label* label = LabelById(labelId);
    if (!label || !label->RestoreLayer(removed))
        return;
    Q_EMIT layerAdded(labelId, removed.layer.id);
    Q_EMIT layerUpdate();
    if (removed.layer.type == Layer::EffectLayer)
        Q_EMIT labelMaterialChanged(labelId);
}

// Removes every layer that matches both name and type. Records are appended to removed in the
// order of removal, and entries already in it are kept.
void Document::RemoveLayer(uint labelId, const QString& name, int type, QVector<RemovedLayer>& removed)
{
    ForEachLabelWithId(models, labelId, [&](Label& label) {
        // The index advances only past layers that stay: after a removal the next layer slides
        // into the same position, so two matches in a row at 1 and 2 are both taken at 1.
        for (int i = 0; i < label.layers.size();) {
            const Layer& layer = label.layers[i];
            if (layer.name != name || layer.type != type) {
                ++i;
                continue;
            }
            // Copied first, because the layer reference is no longer valid once the label has
            // removed the layer.
            const uint layerId = layer.id;
            RemovedLayer taken;
            label.RemoveLayer(layerId, &taken);
            removed.append(taken);
            Q_EMIT layerChanged(labelId, layerId);
            Q_EMIT layerUpdate();
        }
    });
}

bool Document::RemoveLayerById(uint labelId, uint layerId, RemovedLayer* removed)
{
    Label* label = LabelById(labelId);
    // The position serves only to tell whether the layer exists; the removal itself goes by id.
    // When it is missing, removed is left untouched.
    const int index = label ? LayerIndexInLabel(*label, layerId) : -1;
    if (index < 0)
        return false;
    label->RemoveLayer(layerId, removed);
    Q_EMIT layerChanged(labelId, layerId);
    Q_EMIT layerUpdate();
    return true;
}

// Exchanges rather than assigns: afterwards the arguments hold the layer's former values, so a
// second call with the same variables restores it. An unknown layer leaves the arguments as they
// were.
void Document::ExchangeLayerData(uint layerId, QString& name, QString& spotMaskName, QColor& spotMaskColor,
                                 Material& effectMaterial, uint& flags, float& effectOpacity)
{
    uint labelId = 0;
    LabelIdOfLayer(layerId, &labelId);
    Layer* layer = LayerById(layerId);
    if (!layer)
        return;
    std::swap(layer->name, name);
    std::swap(layer->spotMaskName, spotMaskName);
    std::swap(layer->spotMaskColor, spotMaskColor);
    std::swap(layer->effectMaterial, effectMaterial);
    quint32 layerFlags = layer->flags;
    layer->flags = flags;
    flags = layerFlags;
    std::swap(layer->effectOpacity, effectOpacity);
    Q_EMIT layerChanged(labelId, layerId);
}

// Sets the material without a signal, unlike ExchangeLayerData.
void Document::SetLayerEffectMaterial(uint layerId, const Material& material)
{
    if (Layer* layer = LayerById(layerId))
        layer->effectMaterial = material;
}

Material Document::LayerEffectMaterial(uint layerId) const
{
    const Layer* layer = LayerById(layerId);
    // An unknown layer yields a default material, so the result alone does not tell whether the
    // layer exists.
    return layer ? layer->effectMaterial : Material(false, false);
}

// Gives the first label that holds the layer, or 0 when none does. The pointer is written in
// either case and must be valid.
void Document::LabelIdOfLayer(uint layerId, uint* labelId) const
{
    *labelId = 0;
    for (const Model& model : models) {
        for (const Label& label : model.labels) {
            if (label.FindLayer(layerId)) {
                *labelId = label.id;
                return;
            }
        }
    }
}

bool Document::MoveLayer(uint layerId, bool towardsStart)
{
    for (Model& model : models) {
        for (Label& label : model.labels) {
            const int index = LayerIndexInLabel(label, layerId);
            if (index < 0)
                continue;
            // The first layer cannot move towards the start (target -1) nor the last towards the
            // end (target equal to the size); both return false. No signal is emitted.
            const int target = towardsStart ? index - 1 : index + 1;
            // The label exchanges the two layers with their cached images.
            return target >= 0 && target < label.layers.size() && label.SwapLayers(index, target);
        }
    }
    return false;
}

// Works in two passes: the first updates the spot colours and notes the effect layers left without
// theirs, the second removes those layers. Removing them in the first pass would alter the layer
// list while it is being walked.
void Document::SetLabelSpotList(uint labelId, const QMap<QString, QColor>& spots, bool merge)
{
    struct Gone
    {
        int model;
        int label;
        uint layerId;
        QString name;
    };
    QVector<Gone> gone;
    for (int m = 0; m < models.size(); ++m) {
        for (int l = 0; l < models[m].labels.size(); ++l) {
            Label& label = models[m].labels[l];
            if (label.id != labelId)
                continue;
            if (!merge) {
                label.spotList = spots;
            } else {
                // A merge adds new names only: a spot the label already has keeps its colour, and
                // none is dropped.
                for (auto it = spots.constBegin(); it != spots.constEnd(); ++it) {
                    if (!label.spotList.contains(it.key()))
                        label.spotList.insert(it.key(), it.value());
                }
            }
            for (const Layer& layer : label.layers) {
                if (layer.type == Layer::EffectLayer && !label.spotList.contains(layer.spotMaskName))
                    gone.append({m, l, layer.id, layer.name});
            }
        }
    }
    // With no layer to remove, the new spot list is stored without a signal.
    if (gone.isEmpty())
        return;
    // By identifier: a layer of the same name whose spot colour still exists stays. Positions,
    // not pointers: a listener may copy the model list between two removals.
    QStringList texts;
    for (const Gone& layer : gone) {
        // The noted positions stay right because removing a layer does not move models or labels.
        models[layer.model].labels[layer.label].RemoveLayer(layer.layerId);
        Q_EMIT layerChanged(labelId, layer.layerId);
        Q_EMIT layerUpdate();
        texts.append(LayerText("The Effect Layer: ") + layer.name
                     + LayerText("contains a spot color that no longer exists.\n\nThis layer will now be removed."));
    }
    Q_EMIT labelMaterialChanged(labelId);
    Q_EMIT layerUpdate();
    // Told once, with the labels whole again: the box's own event loop may run other edits.
    Prompt::Critical(nullptr, LayerText("Effect Layer Error"), texts.join(QStringLiteral("\n\n")));
}

QMap<QString, QColor> Document::LabelSpotList(uint labelId) const
{
    // The search runs to the end, so the last label with the id supplies the list; an unknown id
    // gives an empty one.
    QMap<QString, QColor> spots;
    for (const Model& model : models) {
        for (const Label& label : model.labels) {
            if (label.id == labelId)
                spots = label.spotList;
        }
    }
    return spots;
}

void Document::SetLabelMaterial(uint labelId, const Material& material, Material& previous, bool front)
{
    ForEachLabelWithId(models, labelId, [&](Label& label) {
        Material& slot = front ? label.labelFrontMaterial : label.labelBackMaterial;
        // The old material is written out before the new one is read, so material and previous
        // must be different objects.
        previous = slot;
        slot = material;
        Q_EMIT labelMaterialChanged(labelId);
        Q_EMIT labelChanged(labelId);
    });
}

void Document::SetLabelOrigin(uint labelId, const Label::Origin& origin, const QVector3D& worldUp,
                              const QVector3D* localUp)
{
    int labelIndex = -1;
    int modelIndex = -1;
    LabelIndexById(labelId, &labelIndex, &modelIndex);
    if (labelIndex < 0)
        return;
    Label& label = models[modelIndex].labels[labelIndex];
    label.origin = origin;
    // The hash belongs to the former placement and must not be taken as current after the origin
    // changes.
    label.placementHashValid = false;
    // A given localUp is stored directly and worldUp is then ignored; otherwise the model sets the
    // label's up from worldUp.
    if (localUp)
        label.up = *localUp;
    else
        models[modelIndex].SetLabelWorldUp(label, worldUp);
    Q_EMIT labelMoved(labelId);
    Q_EMIT updateView();
}

void Document::SetLabelArtworkFile(float version, uint labelId, const QVector<unsigned char>& bytes, int side,
                                   int artSource)
{
    // Any side other than 0 is passed on as true. No signal is emitted, and an unknown id is
    // ignored.
    if (Label* label = LabelById(labelId))
        label->SetArtworkFile(bytes, side != 0, version, artSource);
}

void Document::FlipRearSealDirection(uint labelId, bool flip)
{
    Label* label = LabelById(labelId);
    // Without a flap size above zero and a type other than 0 there is no seal to turn.
    if (!label || !(label->artLayoutDetails.rearFlapSize > 0.0f) || label->artLayoutDetails.rearFlapType == 0)
        return;
    qint32& type = label->artLayoutDetails.rearFlapType;
    // With flip, a type in the left column becomes its partner on the right, so 1 turns into 7;
    // without it, 7 turns back into 1. A type already on the wanted side stays, so repeating a
    // call changes nothing more.
    for (const auto& pair : kRearSealMirror) {
        if (type == pair[flip ? 0 : 1]) {
            type = pair[flip ? 1 : 0];
            break;
        }
    }
    Q_EMIT labelMaterialChanged(labelId);
}

void Document::SetLabelArtDirections(uint labelId, int origArtDirection, int newArtDirection)
{
    // Reaches every label with the id, where SetLabelOrientation sets just one.
    ForEachLabelWithId(models, labelId, [&](Label& label) {
        label.origArtDirection = origArtDirection;
        label.newArtDirection = newArtDirection;
    });
}

void Document::ClearNodeModifier(uint modelId, uint nodeId)
{
    Model* model = ModelById(modelId);
    // An unknown model gives -1, as a missing node does, so one test covers both.
    const int nodeIndex = model ? model->NodeIndexFromId(int(nodeId)) : -1;
    if (nodeIndex < 0 || model->nodes[nodeIndex].modifiers.isEmpty())
        return;
    // Takes off the first modifier only; later ones move up and stay in force.
    model->nodes[nodeIndex].modifiers.removeFirst();
    Q_EMIT modifierChanged(modelId, nodeId);
}

} // namespace ka
