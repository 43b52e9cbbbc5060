// Adding, removing and replacing whole models, taking single meshes out, and the baking edits of
// the model list (transform reset, centring, flexible blends).

#include "document/Document.h"
#include "document/DocumentHelpers.h"
#include "model/core/Exception.h"

#include <QCoreApplication>

#include <algorithm>

namespace ka {

namespace {

// Looks the text up in the ka::Document context, as a free function has no tr() of its own.
// Callers fill %1 afterwards, so the lookup key stays the literal.
QString ModelListText(const char* text)
{
    return QCoreApplication::translate("ka::Document", text);
}

// Erases the node at position index and renumbers every node position above it. The node's own
// children must have gone (or moved) already.
void EraseModelNode(Model& model, int index)
{
    // Read before removeAt, after which index names the next node. The parent's entry also goes
    // while positions are still the old ones. Example: erasing node 2 under a parent with children
    // {1, 2, 4} leaves {1, 4}, and the renumbering below makes that {1, 3}.
    const int parent = model.nodes[index].parent;
    if (parent >= 0 && parent < model.nodes.size())
        model.nodes[parent].children.removeAll(quint32(index));
    model.nodes.removeAt(index);
    for (Node& node : model.nodes) {
        if (node.parent > index)
            --node.parent;
        for (quint32& child : node.children) {
            if (child > quint32(index))
                --child;
        }
    }
    // The root itself must not be the erased node: both callers check for that first, and nothing
    // here would pick a new root.
    if (model.rootNode > index)
        --model.rootNode;
}

// Erases the mesh and renumbers the mesh positions above it. Only the mesh goes: its holder
// keeps its other meshes and its children, and goes itself only when nothing is left below it.
void TakeMeshOutOfModel(Model& model, int meshIndex, int holderIndex)
{
    // The alternative meshes pair with the meshes by position only when both lists have the same
    // length. This has to be measured before the removal changes one of them.
    const bool alternatives = model.animMeshes.size() == model.meshes.size();
    model.meshes.removeAt(meshIndex);
    if (alternatives)
        model.animMeshes.removeAt(meshIndex);
    for (Node& node : model.nodes) {
        // The removed position must go before the higher ones move down. Taking mesh 1 out of {1,
        // 2} gives {2} and then {1}; renumbering first would give {1, 1} and lose both.
        node.meshes.removeAll(quint32(meshIndex));
        for (quint32& mesh : node.meshes) {
            if (mesh > quint32(meshIndex))
                --mesh;
        }
    }
    // A holder of -1 means that no node shows the mesh; the mesh lists and node references are
    // already adjusted by then.
    if (holderIndex < 0 || holderIndex >= model.nodes.size())
        return;
    const Node& holder = model.nodes[holderIndex];
    if (holder.meshes.isEmpty() && holder.children.isEmpty() && holderIndex != model.rootNode)
        EraseModelNode(model, holderIndex);
}

} // namespace

// Appends a copy and hands back its position. The model is in the list before the first signal
// goes out, so a receiver can look it up by that index.
void Document::AddModel(const Model& model, int* index)
{
    models.append(model);
    *index = models.size() - 1;
    const Model& added = models.last();
    Q_EMIT modelAdd(*index);
    Q_EMIT modified(true);
    if (added.flags & kShelfFlags) {
        // A shelf of one node names its root instead of a second node it does not have.
        const int node = added.nodes.size() > 1 ? 1 : added.rootNode;
        Q_EMIT shelfAdded(uint(added.Id()),
                          node >= 0 && node < added.nodes.size() ? uint(added.nodes[node].Id()) : 0u);
    }
    if (IsDocumentCarton(models[*index]))
        Q_EMIT cartonAdded(uint(models[*index].Id()));
}

void Document::RemoveModel(uint index)
{
    // The unsigned comparison also catches a negative position passed through a cast, since
    // uint(-1) is larger than any list size.
    if (index >= uint(models.size()))
        throw Exception(ModelListText("Trying to remove model %1 that doesn't exist").arg(index), 0);
    // Both facts are read while the model still exists, because the signals that depend on them go
    // out after the removal.
    const bool hadLabels = !models[int(index)].labels.isEmpty();
    const bool carton = IsDocumentCarton(models[int(index)]);
    models.removeAt(int(index));
    Q_EMIT modelRemove(int(index));
    if (hadLabels)
        Q_EMIT rebuildLabels();
    if (carton)
        Q_EMIT cartonRemoved();
    Q_EMIT updateView();
}

// The sign of insertIndex picks the mode: negative overwrites the model at modelIndex, and does
// nothing when that is out of range; zero or more inserts a further model and overwrites none.
void Document::ReplaceModel(const Model& model, int modelIndex, int insertIndex)
{
    if (insertIndex < 0) {
        if (modelIndex < 0 || modelIndex >= models.size())
            return;
        models[modelIndex] = model;
    } else {
        // A position past the end is pulled back to an append: 9 in a list of 3 inserts at 3.
        models.insert(std::clamp(insertIndex, 0, int(models.size())), model);
    }
    const QVector<uint> ids{modelIndex >= 0 && modelIndex < models.size() ? uint(models[modelIndex].Id()) : 0u};
    Q_EMIT resetVBOs(ids);
    Q_EMIT resetIBOs(ids);
    Q_EMIT modelChanged();
    Q_EMIT updateView();
}

// Reports the first node that shows the mesh. When the model or such a node does not exist,
// *nodeIndex keeps its value, so callers set it to -1 beforehand and test for that.
void Document::FindNodeOfMesh(int modelIndex, int meshIndex, int* nodeIndex) const
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    const QVector<Node>& nodes = models[modelIndex].nodes;
    for (int n = 0; n < nodes.size(); ++n) {
        if (nodes[n].meshes.contains(quint32(meshIndex))) {
            *nodeIndex = n;
            return;
        }
    }
}

// Takes one mesh out for good, renumbering what follows, unlike TakeMesh, which only flags it.
// backup receives the whole model as it was; *removedModelIndex stays -1 unless the model went
// along with its last mesh. Bad positions throw before anything is changed.
void Document::RemoveMesh(int modelIndex, int meshIndex, Model& backup, int* removedModelIndex)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        throw Exception(ModelListText("Trying to remove a mesh from a model %1 that doesn't exist").arg(modelIndex), 0);
    Model& model = models[modelIndex];
    if (meshIndex < 0 || meshIndex >= model.meshes.size())
        throw Exception(ModelListText("Trying to remove a mesh %1 that doesn't exist").arg(meshIndex), 0);
    backup = model;
    *removedModelIndex = -1;
    // A model is not kept without meshes. RemoveModel sends its own signals, and the reference
    // model no longer names this model afterwards, hence the return.
    if (model.meshes.size() == 1) {
        *removedModelIndex = modelIndex;
        RemoveModel(uint(modelIndex));
        return;
    }
    int nodeIndex = -1;
    FindNodeOfMesh(modelIndex, meshIndex, &nodeIndex);
    // A mesh that no node shows stays where it is; the backup is filled all the same.
    if (nodeIndex < 0) {
        Q_EMIT updateView();
        return;
    }
    TakeMeshOutOfModel(model, meshIndex, nodeIndex);
    model.RebuildMeshTrees();
    const QVector<uint> ids{uint(model.Id())};
    Q_EMIT resetVBOs(ids);
    Q_EMIT resetIBOs(ids);
    Q_EMIT modelChanged();
    Q_EMIT updateView();
}

// Moves a mesh out of its holder into a new node beside it, or back again with undo. *nodeIndex,
// *meshPosition and *splitNodeId are written by the forward run and read by the undo, so the
// caller must keep them between the two. kept, when given, carries the erased node from an undo to
// the next redo.
void Document::MakeMeshUnique(uint meshId, int* nodeIndex, int* meshPosition, uint* splitNodeId, bool undo,
                              Node* kept)
{
    int meshIndex = -1;
    int modelIndex = -1;
    MeshIndexById(meshId, &meshIndex, &modelIndex);
    if (modelIndex < 0 || meshIndex < 0)
        return;
    Model& model = models[modelIndex];
    if (!undo) {
        int holder = -1;
        // Searches from the end, so of several nodes showing the mesh the last one gives it up:
        // with holders 2 and 5, node 5 is split.
        for (int n = model.nodes.size() - 1; n >= 0 && holder < 0; --n) {
            if (model.nodes[n].meshes.contains(quint32(meshIndex)))
                holder = n;
        }
        if (holder < 0)
            return;
        *nodeIndex = holder;
        // A node of its own: a plain copy would share the holder's identifier.
        Node split;
        split.AssignAsNew(model.nodes[holder]);
        split.meshes = {quint32(meshIndex)};
        split.children.clear();
        // A redo after an undo brings back the node the undo took, with its identifier, which
        // later edits on the undo stack name.
        if (kept && *splitNodeId != 0 && uint(kept->Id()) == *splitNodeId)
            split = *kept;
        *meshPosition = model.nodes[holder].meshes.indexOf(quint32(meshIndex));
        // The holder stays even when this empties it, so the undo has a node to give the mesh back
        // to.
        model.nodes[holder].meshes.removeAt(*meshPosition);
        // Appending keeps the positions of the existing nodes, so no child, parent or root
        // position needs renumbering.
        model.nodes.append(split);
        *splitNodeId = uint(model.nodes.last().Id());
        // A split from a node without a parent, such as a root, gets no entry in a child list.
        const int parent = model.nodes.last().parent;
        if (parent >= 0 && parent < model.nodes.size())
            model.nodes[parent].children.append(quint32(model.nodes.size() - 1));
    } else {
        // By identifier: other edits may have appended nodes since the split.
        const int split = model.NodeIndexFromId(int(*splitNodeId));
        if (split < 0 || split == model.rootNode)
            return;
        // Copied before the erase, identifier included, so that a redo can recognise it by
        // *splitNodeId.
        if (kept)
            *kept = model.nodes[split];
        EraseModelNode(model, split);
        // The erase moved later nodes down by one: a holder at 6 with the split at 4 is now at 5.
        if (*nodeIndex > split)
            --*nodeIndex;
        if (*nodeIndex >= 0 && *nodeIndex < model.nodes.size()) {
            QVector<quint32>& meshes = model.nodes[*nodeIndex].meshes;
            // The holder may have lost meshes since the split, so the old position is limited to
            // its present list: 3 in a list of 1 becomes 1.
            meshes.insert(std::clamp(*meshPosition, 0, int(meshes.size())), quint32(meshIndex));
        }
    }
    Q_EMIT modelChanged();
}

// Returns the first modifier, the one SetNodeModifier works on, or null when the model, the node
// or a modifier is missing. The pointer reaches into the document's own list, so it must not be
// held across edits of the models.
const NodeModifier* Document::NodeModifierOf(uint modelId, uint nodeId) const
{
    const Model* model = ModelById(modelId);
    if (model == nullptr)
        return nullptr;
    const int nodeIndex = model->NodeIndexFromId(int(nodeId));
    if (nodeIndex < 0 || model->nodes[nodeIndex].modifiers.isEmpty())
        return nullptr;
    return &model->nodes[nodeIndex].modifiers.first();
}

void Document::ResetModelTransform(uint modelId)
{
    if (Model* model = ModelById(modelId)) {
        // This is the model's own method, not Document::BakeNodeTransforms: no records are kept
        // here for an undo.
        model->BakeNodeTransforms(QMatrix4x4());
        model->RebuildMeshTrees();
    }
    const QVector<uint> ids{modelId};
    Q_EMIT resetVBOs(ids);
    Q_EMIT resetIBOs(ids);
    Q_EMIT updateView();
}

void Document::CentreModel(uint modelId)
{
    if (Model* model = ModelById(modelId)) {
        // Baking comes first so that the box and the vertices shifted below are in the same
        // coordinates, with no node transform left between them.
        model->BakeNodeTransforms(QMatrix4x4());
        const AABoundingBox box = model->BoundingBox(Model::Overrides());
        // The midpoint of the box: x from 2 to 10 gives 6, and the vertices end up from -4 to 4.
        // An invalid box gives a zero vector, which leaves the vertices in place.
        const QVector3D centre = box.valid ? (box.minima + box.maxima) / 2.0f : QVector3D();
        for (Mesh& mesh : model->meshes) {
            for (QVector3D& v : mesh.vertices)
                v -= centre;
        }
        model->RebuildMeshTrees();
    }
    Q_EMIT resetVBOs(QVector<uint>{modelId});
    Q_EMIT updateFitToScreen();
}

void Document::FitToScreen()
{
    Q_EMIT updateFitToScreen();
}

// The old value is read before the new one is set; callers that do not need it may pass null.
void Document::SetFlexiInterpolation(uint modelId, float value, float* oldValue)
{
    Model* model = ModelById(modelId);
    if (model == nullptr)
        return;
    if (oldValue)
        *oldValue = model->metadata.interpolation;
    model->SetInterpolation(value);
    Q_EMIT flexibilityChanged();
    Q_EMIT updateView();
}

// Freezes the current blend into the meshes and makes the model a standard one. saved is written
// only for a flexible model, so a second call on the same model does not overwrite the state from
// the first.
void Document::FlexiModelToStandardModel(int modelIndex, FlexibleState* saved)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    Model& model = models[modelIndex];
    if (model.metadata.modelType != ModelMetaData::Flexible)
        return;
    // Taken before the metadata is reset to 0, as the blend below still needs it.
    const float t = model.metadata.interpolation;
    saved->modelId = uint(model.Id());
    saved->interpolation = t;
    saved->meshes = model.meshes;
    saved->animMeshes = model.animMeshes;
    model.metadata.modelType = ModelMetaData::Standard;
    model.metadata.interpolation = 0.0f;
    for (int i = 0; i < model.meshes.size() && i < model.animMeshes.size(); ++i) {
        Mesh& mesh = model.meshes[i];
        const Mesh& alternative = model.animMeshes[i];
        // The two meshes may differ in length; vertices without a partner keep their base
        // position.
        const int vertices = std::min(mesh.vertices.size(), alternative.vertices.size());
        // Linear blend: with t = 0.25, a coordinate of 10 and an alternative of 18 give 10 + 0.25
        // * 8 = 12.
        for (int v = 0; v < vertices; ++v)
            mesh.vertices[v] += t * (alternative.vertices[v] - mesh.vertices[v]);
        const int normals = std::min(mesh.normals.size(), alternative.normals.size());
        // Blending shortens normals that point different ways: halfway between (1, 0, 0) and (0,
        // 1, 0) the length is about 0.71, so the result is brought back to unit length.
        for (int n = 0; n < normals; ++n)
            mesh.normals[n] = (mesh.normals[n] + t * (alternative.normals[n] - mesh.normals[n])).normalized();
    }
    model.RebuildMeshTrees();
    Q_EMIT flexibilityChanged();
}

// Finds the model by identifier, since its position may have changed since the state was saved.
// Meshes go back position by position, up to the shorter of the two lists.
void Document::RestoreFlexiModel(const FlexibleState& saved)
{
    Model* model = ModelById(saved.modelId);
    if (model == nullptr)
        return;
    model->metadata.modelType = ModelMetaData::Flexible;
    model->metadata.interpolation = saved.interpolation;
    for (int i = 0; i < model->meshes.size() && i < saved.meshes.size(); ++i)
        model->meshes[i] = saved.meshes[i];
    for (int i = 0; i < model->animMeshes.size() && i < saved.animMeshes.size(); ++i)
        model->animMeshes[i] = saved.animMeshes[i];
    model->RebuildMeshTrees();
    Q_EMIT flexibilityChanged();
}

// Works out a merge without touching the document. before and after are as long as the model list
// and filled only at the positions named in changed; removed names the models whose meshes all
// went into the target. The first valid entry is the target and the others are merged into it in
// order.
void Document::MergeMeshSelection(const QVector<int>& modelIndices, const QVector<int>& meshIndices,
                                  QVector<Model>& after, QVector<Model>& before, QVector<int>& changed,
                                  QVector<int>& removed) const
{
    // Only entries naming a mesh that exists take part.
    QVector<std::pair<int, int>> entries;
    for (int i = 0; i < modelIndices.size() && i < meshIndices.size(); ++i) {
        const int m = modelIndices[i];
        if (m >= 0 && m < models.size() && meshIndices[i] >= 0 && meshIndices[i] < models[m].meshes.size())
            entries.append({m, meshIndices[i]});
    }
    changed.clear();
    removed.clear();
    for (const auto& entry : qAsConst(entries)) {
        // Keeps the order of first appearance, so changed starts with the target's model.
        if (!changed.contains(entry.first))
            changed.append(entry.first);
    }
    before = QVector<Model>(models.size());
    for (int m : qAsConst(changed))
        before[m] = models[m];
    after = before;
    // Fewer than two meshes leave nothing to merge, and after stays equal to before.
    if (entries.size() < 2)
        return;

    const int m0 = entries[0].first;
    const int target = entries[0].second;
    Model& into = after[m0];
    // Built up apart from the list, because appending to into.meshes below may move its elements;
    // it is written back after the loop.
    Mesh merged = into.meshes[target];
    QVector<int> mergedAway;
    for (int i = 1; i < entries.size(); ++i) {
        const auto [m, k] = entries[i];
        if (m == m0) {
            // Skips the target and repeated entries: a selection of 1, 3, 3, 1 in one model merges
            // mesh 3 once.
            if (k != target && !mergedAway.contains(k)) {
                merged.Merge(into.meshes[k], QMatrix4x4(), QMatrix4x4());
                mergedAway.append(k);
            }
            continue;
        }
        // Read from the document: the copies in after lose meshes as the loop goes on.
        const Model& source = models[m];
        Mesh mesh = source.meshes[k];
        // The mesh brings its material along, since its index counts in the source's list. With 2
        // materials in the target model, the copy becomes number 2 and the mesh points there.
        if (int(mesh.materialIndex) < source.materials.size()) {
            into.materials.append(source.materials[int(mesh.materialIndex)]);
            mesh.materialIndex = quint32(into.materials.size() - 1);
        }
        into.meshes.append(mesh);
        const int appended = into.meshes.size() - 1;
        int holder = -1;
        // Searches the document's models, so the position matches source and not the shrinking
        // copy in after.
        FindNodeOfMesh(m, k, &holder);
        if (holder >= 0 && into.rootNode >= 0 && into.rootNode < into.nodes.size()) {
            Node node;
            node.AssignAsNew(source.nodes[holder]);
            // The source's node positions mean nothing in this model, so the new node hangs
            // directly below the root, without children.
            node.parent = into.rootNode;
            node.children.clear();
            node.meshes = {quint32(appended)};
            // A label is copied as well and the node redirected to the copy, because the old index
            // counts in the source's label list.
            const int label = node.baseArtworkIndex;
            if (label >= 0 && label < source.labels.size()) {
                Label copy;
                copy.CopyAsNew(source.labels[label]);
                into.labels.append(copy);
                node.baseArtworkIndex = into.labels.size() - 1;
            }
            into.nodes.append(node);
            into.nodes[into.rootNode].children.append(quint32(into.nodes.size() - 1));
        }
        merged.Merge(into.meshes[appended], QMatrix4x4(), QMatrix4x4());
        mergedAway.append(appended);
        // The model goes as a whole, so its copy in after needs no change.
        if (source.meshes.size() == 1) {
            if (!removed.contains(m))
                removed.append(m);
        } else {
            Model& left = after[m];
            // Found by identifier because earlier entries shift positions: once mesh 1 has been
            // taken from this copy, the former mesh 3 sits at 2.
            const int now = left.MeshIndexFromId(mesh.Id());
            int leftHolder = -1;
            for (int n = 0; now >= 0 && n < left.nodes.size() && leftHolder < 0; ++n) {
                if (left.nodes[n].meshes.contains(quint32(now)))
                    leftHolder = n;
            }
            if (now >= 0)
                TakeMeshOutOfModel(left, now, leftHolder);
            // Every mesh of the model went into the target: the model goes as well.
            if (left.meshes.isEmpty() && !removed.contains(m))
                removed.append(m);
        }
    }
    into.meshes[target] = merged;
    int targetNode = -1;
    for (int n = 0; n < into.nodes.size() && targetNode < 0; ++n) {
        if (into.nodes[n].meshes.contains(quint32(target)))
            targetNode = n;
    }
    if (targetNode >= 0)
        into.ComputeTangents(targetNode, 0);
    // Merged meshes lose their references from nodes but stay in the mesh list. Erasing them would
    // shift the target and the positions gathered in mergedAway.
    for (Node& node : into.nodes) {
        for (int k : qAsConst(mergedAway))
            node.meshes.removeAll(quint32(k));
    }
}

QStringList Document::SaveFilters()
{
    return {ModelListText("Project Files (*.%1)").arg(DocumentProjectExtension())};
}

} // namespace ka
