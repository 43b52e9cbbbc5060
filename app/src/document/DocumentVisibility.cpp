// Hiding and showing models, the small lookups of docks and presenters, and the label-to-mesh
// conversion with its restore.

#include "document/Document.h"

#include <QSet>
#include <QSize>

namespace ka {

namespace {

// Visibility is one bit in a model's flags, changed here and followed by signals for views and
// docks. Lookups accept model or node ids and mostly answer an unknown one with an empty or
// neutral result. Label conversion and mesh adding come in pairs with their reversal: the caller
// keeps the saved model or the mesh id and hands it back to undo the step.
constexpr qint32 kHiddenModelFlag = 0x01;
constexpr int kLabelMeshTextureSize = 4096;

} // namespace

void Document::HideModel(uint modelId)
{
    // An unknown id changes no model, yet both signals are still sent.
    if (Model* model = ModelById(modelId))
        model->flags |= kHiddenModelFlag;
    Q_EMIT updateView();
    Q_EMIT modelVisibilityChanged();
}

void Document::ShowModel(uint modelId)
{
    if (Model* model = ModelById(modelId))
        model->flags &= ~kHiddenModelFlag;
    Q_EMIT updateView();
    Q_EMIT modelVisibilityChanged();
}

void Document::ShowAllModels()
{
    for (Model& model : models)
        model.flags &= ~kHiddenModelFlag;
    Q_EMIT updateView();
    Q_EMIT modelVisibilityChanged();
}

// Reduces a selection to nodes that are not already covered by another picked one, and returns
// node ids in the order of picking. With a model 7 whose root is 8 and a child 12 of that root,
// the ids 7, 8 and 12 become just 8. Unknown ids are dropped.
void Document::PruneNodeSelection(QVector<uint>& ids) const
{
    // Every identifier as (model, node position); a model's identifier names its root.
    struct Picked
    {
        int model;
        int node;
    };
    QVector<Picked> picked;
    QSet<uint> pickedIds;
    for (uint id : qAsConst(ids)) {
        int modelIndex = -1;
        ModelIndexById(id, &modelIndex);
        int nodeIndex = -1;
        if (modelIndex >= 0) {
            nodeIndex = models[modelIndex].rootNode;
        } else {
            for (int m = 0; m < models.size() && nodeIndex < 0; ++m) {
                nodeIndex = models[m].NodeIndexFromId(int(id));
                modelIndex = nodeIndex >= 0 ? m : -1;
            }
        }
        if (modelIndex < 0 || nodeIndex < 0 || nodeIndex >= models[modelIndex].nodes.size())
            continue;
        const uint nodeId = uint(models[modelIndex].nodes[nodeIndex].Id());
        // A model's id and its root's id lead to the same node, which must be taken once only.
        if (pickedIds.contains(nodeId))
            continue;
        picked.append({modelIndex, nodeIndex});
        pickedIds.insert(nodeId);
    }
    QVector<uint> pruned;
    // This needs a second pass because a parent may come after its child in the selection. Nodes
    // that are themselves dropped still count as picked, so in a fully picked chain only the top
    // one stays.
    for (const Picked& p : qAsConst(picked)) {
        const Model& model = models[p.model];
        const Node& node = model.nodes[p.node];
        if (p.node != model.rootNode) {
            const int parent = node.parent;
            const bool parentPicked =
                parent >= 0 && parent < model.nodes.size() && pickedIds.contains(uint(model.nodes[parent].Id()));
            const bool rootPicked = model.rootNode >= 0 && model.rootNode < model.nodes.size() &&
                                    pickedIds.contains(uint(model.nodes[model.rootNode].Id()));
            if (parentPicked || rootPicked)
                continue;
        }
        pruned.append(uint(node.Id()));
    }
    ids = pruned;
}

int Document::CountModelsOf(const QVector<uint>& ids) const
{
    int count = 0;
    for (const Model& model : models) {
        for (uint id : ids) {
            if (uint(model.Id()) == id || model.NodeIndexFromId(int(id)) >= 0) {
                ++count;
                // One hit is enough: a model counts once, however many of its nodes are listed.
                break;
            }
        }
    }
    return count;
}

bool Document::IsModelOrRootNode(uint id) const
{
    for (const Model& model : models) {
        if (uint(model.Id()) == id)
            return true;
        if (model.rootNode >= 0 && model.rootNode < model.nodes.size() && uint(model.nodes[model.rootNode].Id()) == id)
            return true;
    }
    return false;
}

QStringList Document::LabelNamesLowerCase() const
{
    QStringList names;
    for (const Model& model : models) {
        for (const Label& label : model.labels)
            names.append(label.name.toLower());
    }
    return names;
}

int Document::LabelCount(uint modelId) const
{
    const Model* model = ModelById(modelId);
    return model ? model->labels.size() : 0;
}

// Matches are appended and the list is not cleared, so results of several calls can be gathered in
// one list.
void Document::MeshIdsUsingMaterial(int modelIndex, int materialIndex, QVector<uint>& ids) const
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    for (const Mesh& mesh : models[modelIndex].meshes) {
        if (int(mesh.materialIndex) == materialIndex)
            ids.append(uint(mesh.Id()));
    }
}

// If no node holds the mesh, nodeId keeps the value the caller gave it, which should therefore be
// set beforehand.
void Document::FindNodeIdOfMesh(int modelIndex, int meshIndex, uint& nodeId) const
{
    int nodeIndex = -1;
    FindNodeOfMesh(modelIndex, meshIndex, &nodeIndex);
    if (nodeIndex >= 0)
        nodeId = uint(models[modelIndex].nodes[nodeIndex].Id());
}

void Document::ConvertLabelsToMeshes(int modelIndex, Model& saved)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    Model& model = models[modelIndex];
    // The copy must be taken before the conversion, as RestoreConvertedModel relies on it to bring
    // the labels back. With an invalid index, saved stays untouched.
    saved = model;
    model.ConvertLabelsToMeshes(QSize(kLabelMeshTextureSize, kLabelMeshTextureSize), DefaultProgress());
    // Base artwork is cleared so that no node refers to a label position any longer.
    for (Node& node : model.nodes)
        node.baseArtworkIndex = -1;
    // Splitting appends nodes; the ones added are single-mesh already.
    for (int n = 0, count = model.nodes.size(); n < count; ++n) {
        if (model.nodes[n].meshes.size() > 1)
            SplitNodeMeshes(model, n);
    }
    model.RebuildMeshTrees();
    Q_EMIT allLabelMaterialsChanged();
    Q_EMIT rebuildLabels();
    Q_EMIT modelChanged();
}

// Replaces whatever model is at this position, so the index must still mean the model that was
// converted.
void Document::RestoreConvertedModel(int modelIndex, const Model& saved)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    models[modelIndex] = saved;
    models[modelIndex].RebuildMeshTrees();
    Q_EMIT allLabelMaterialsChanged();
    Q_EMIT rebuildLabels();
    Q_EMIT modelChanged();
}

void Document::ModifyLabelFlags(int modelIndex, int labelIndex, uint mask, bool set)
{
    if (modelIndex < 0 || modelIndex >= models.size() || labelIndex < 0 ||
        labelIndex >= models[modelIndex].labels.size())
        return;
    // The bits are changed as unsigned values and the others are kept: clearing mask 0x20 in 0x21
    // leaves 0x01. No signal is sent, so the caller has to announce the change.
    qint32& flags = models[modelIndex].labels[labelIndex].flags;
    flags = set ? qint32(uint(flags) | mask) : qint32(uint(flags) & ~mask);
}

void Document::AddMeshToModel(uint modelId, const Mesh& mesh)
{
    // A mesh whose id the model already has is not added again. The new mesh goes to the end,
    // where existing mesh positions are unaffected and RemoveAddedMesh expects it.
    Model* model = ModelById(modelId);
    if (model == nullptr || model->MeshIndexFromId(mesh.Id()) >= 0)
        return;
    model->meshes.append(mesh);
    model->RebuildMeshTrees();
}

void Document::RemoveAddedMesh(uint modelId, uint meshId)
{
    Model* model = ModelById(modelId);
    if (model == nullptr || model->meshes.isEmpty() || uint(model->meshes.last().Id()) != meshId)
        return;
    // Only the last mesh may go, and only while no node uses it. Nodes refer to meshes by
    // position, so taking one from the middle would make later references point to the wrong mesh.
    const quint32 last = quint32(model->meshes.size() - 1);
    for (const Node& node : qAsConst(model->nodes)) {
        if (node.meshes.contains(last))
            return;
    }
    model->meshes.removeLast();
    model->RebuildMeshTrees();
}

void Document::PurgeDeletedNodes(int modelIndex)
{
    if (modelIndex >= 0 && modelIndex < models.size())
        models[modelIndex].PurgeDeleted();
}

} // namespace ka
