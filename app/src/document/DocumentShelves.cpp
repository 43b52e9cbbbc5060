// Shelves of ka::Document: packs merged into a shelf model as items, items removed again, the
// duplication grids of items, the shelf queries, and the upgrade of shelves stored in the older
// layout. A shelf is a model with flag bit 1 or 3 and a node "ShelfBaseZ14G"; item k is the node
// "Item<k>" below it.

#include "document/Document.h"

#include "model/Progress.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ka {

namespace {

// Insertion prepares the incoming model, saves the target and the shelf records for a later
// restore, copies the node tree and then rewrites clones, labels and membranes through one map
// from old to new ids. Node links and mesh lists are positions in vectors, while labels and shelf
// records hold ids, so ids are kept across steps that add or remove nodes and positions are looked
// up again. A grid hangs below its item as one DupeNode with a DupeSubNode per extra copy, and is
// rebuilt rather than edited. The upgrade creates item nodes first, because its final grid step
// works on their ids.
const QString kShelfBaseName = QStringLiteral("ShelfBaseZ14G");
const QString kDupeNodeName = QStringLiteral("DupeNode");
const QString kDupeSubNodeName = QStringLiteral("DupeSubNode");

QString ShelfItemName(int index)
{
    return QStringLiteral("Item") + QString::number(index);
}

int ShelfNodeIndexByName(const Model& model, const QString& name)
{
    for (int n = 0; n < model.nodes.size(); ++n) {
        if (model.nodes[n].name == name)
            return n;
    }
    return -1;
}

// Model and node index of an id: a model's own id gives its root node.
bool LocateShelfNode(const QVector<Model>& models, int id, int* modelIndex, int* nodeIndex)
{
    for (int m = 0; m < models.size(); ++m) {
        if (models[m].Id() == id) {
            *modelIndex = m;
            *nodeIndex = models[m].rootNode;
            // A model without a root counts as not found, even though both outputs have been
            // written by then; callers must go by the return value.
            return *nodeIndex >= 0;
        }
    }
    for (int m = 0; m < models.size(); ++m) {
        const int n = models[m].NodeIndexFromId(id);
        if (n >= 0) {
            *modelIndex = m;
            *nodeIndex = n;
            return true;
        }
    }
    return false;
}

// Gives ids rather than positions, since callers remove the nodes one after another and each
// removal can shift the positions of the rest.
QVector<int> ShelfNodeIdsNamed(const Model& model, const QString& name)
{
    QVector<int> ids;
    for (const Node& node : model.nodes) {
        if (node.name == name)
            ids.append(node.Id());
    }
    return ids;
}

} // namespace

// Evaluates the frame lazily: a full evaluation also settles a pending camera change, while a
// camera change alone evaluates just the camera group. The result is a reference to the one shared
// frame, so a caller that needs the matrices beyond the next evaluation has to copy them.
TimeLineFrame& Document::CurrentFrame()
{
    if (m_frameDirty & FrameDirtyAll) {
        m_frame.Evaluate(*this, timeLine.Time(), TimeLineFrame::AllGroups);
        m_frameDirty &= ~(FrameDirtyAll | FrameDirtyCamera);
    } else if (m_frameDirty & FrameDirtyCamera) {
        m_frame.Evaluate(*this, timeLine.Time(), TimeLineFrame::CameraGroup);
        m_frameDirty &= ~FrameDirtyCamera;
    }
    return m_frame;
}

// Inserting and removing items.

int Document::ShelfItemNode(Model& model, int itemIndex)
{
    // Finds the item by name among the direct children of the base and creates it when there is
    // none, so asking twice for the same index gives the same node. The result is a position in
    // the node list, or -1 if the model has no shelf base.
    const int base = ShelfNodeIndexByName(model, kShelfBaseName);
    if (base < 0)
        return -1;
    const QString name = ShelfItemName(itemIndex);
    for (quint32 child : model.nodes[base].children) {
        if (int(child) < model.nodes.size() && model.nodes[int(child)].name == name)
            return int(child);
    }
    const int id = model.AddChildNode(model.nodes[base].Id(), name);
    return model.NodeIndexFromId(id);
}

// Turns a flexible model into a standard one by fixing its first mesh at the current blend between
// it and the first alternative mesh. Models of another type, with a blend of 0 or without either
// mesh are left as they are.
void Document::BakeFlexibleInterpolation(Model& model)
{
    const float t = model.metadata.interpolation;
    if (model.metadata.modelType != ModelMetaData::Flexible || model.animMeshes.isEmpty() || t == 0.0f ||
        model.meshes.isEmpty())
        return;
    Mesh& mesh = model.meshes.first();
    const Mesh& alternative = model.animMeshes.first();
    const int count = std::min(mesh.vertices.size(), alternative.vertices.size());
    // Linear blend per vertex: with t = 0.25, a coordinate of 0 whose alternative is 4 ends at 0 +
    // (4 - 0) * 0.25 = 1. Vertices beyond the shorter of the two lists keep their place.
    for (int v = 0; v < count; ++v)
        mesh.vertices[v] += (alternative.vertices[v] - mesh.vertices[v]) * t;
    for (auto channel : {&Mesh::normals, &Mesh::tangents, &Mesh::bitangents}) {
        QVector<QVector3D>& own = mesh.*channel;
        const QVector<QVector3D>& other = alternative.*channel;
        // A channel that does not cover the vertices, for instance a mesh without tangents, is
        // skipped, as the loop below would index past its end.
        if (own.size() < mesh.vertices.size() || other.size() < count)
            continue;
        for (int v = 0; v < count; ++v)
            own[v] = (own[v].normalized() + (other[v] - own[v]) * t).normalized();
    }
    // Type, blend and alternatives are reset together, so a second call finds nothing to do and
    // the blend is not applied twice.
    model.metadata.modelType = ModelMetaData::Standard;
    model.metadata.interpolation = 0.0f;
    model.animMeshes.clear();
}

// Leaves the node its first mesh and moves each further one to a new sibling: a node with meshes
// 4, 7 and 9 keeps 4, and two new nodes under the same parent get 7 and 9. Labels need this,
// because RemapLabelReferences can move a label's origin only to a node with exactly one mesh.
void Document::SplitNodeMeshes(Model& model, int nodeIndex)
{
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size() || model.nodes[nodeIndex].meshes.size() < 2)
        return;
    const int parent = model.nodes[nodeIndex].parent;
    // A root has no parent to hang the split meshes on: it keeps them.
    if (parent < 0 || parent >= model.nodes.size())
        return;
    // The list is copied because appending nodes below can move the node storage, and the node
    // itself is cut down to one mesh only at the end.
    const QVector<quint32> meshes = model.nodes[nodeIndex].meshes;
    for (int i = 1; i < meshes.size(); ++i) {
        Node split;
        split.AssignAsNew(model.nodes[nodeIndex]);
        split.name = QStringLiteral("LabelMesh");
        split.meshes = {meshes[i]};
        split.children.clear();
        split.parent = parent;
        model.nodes.append(split);
        model.nodes[parent].children.append(quint32(model.nodes.size() - 1));
    }
    model.nodes[nodeIndex].meshes = {meshes.first()};
}

// Reuses an equal material so that repeated inserts do not pile up copies. The search runs
// backwards, so among several equal materials the last one is taken.
int Document::FindOrAddMaterial(Model& model, const Material& material)
{
    for (int i = model.materials.size() - 1; i >= 0; --i) {
        if (model.materials[i] == material)
            return i;
    }
    model.materials.append(material);
    return model.materials.size() - 1;
}

// Copies a subtree depth first, giving nodes and meshes new ids and recording old to new in idMap
// for the caller. A negative parentNodeIndex hangs the copy below the target's root. The source
// must not be the target itself, since references into the source stay in use while the target's
// lists grow.
void Document::AppendNodeTree(Model& target, const Model& source, int sourceNodeIndex, int parentNodeIndex,
                              int labelOffset, QHash<int, int>& idMap)
{
    if (sourceNodeIndex < 0 || sourceNodeIndex >= source.nodes.size())
        return;
    const Node& original = source.nodes[sourceNodeIndex];
    Node node;
    node.AssignAsNew(original);
    node.cloneSource = original.cloneSource;
    idMap[original.Id()] = node.Id();
    // The source root is given the model's own name, so the inserted part can be recognised in the
    // target's tree.
    if (sourceNodeIndex == source.rootNode)
        node.name = source.metadata.name;
    // The copied links are positions in the source's lists and mean nothing in the target; meshes
    // are refilled here, and children are refilled as each recursive call links itself to its
    // parent.
    node.children.clear();
    node.meshes.clear();
    for (quint32 meshIndex : original.meshes) {
        if (int(meshIndex) >= source.meshes.size())
            continue;
        const Mesh& sourceMesh = source.meshes[int(meshIndex)];
        Mesh mesh;
        mesh.AssignAsNew(sourceMesh);
        idMap[sourceMesh.Id()] = mesh.Id();
        if (int(sourceMesh.materialIndex) < source.materials.size())
            mesh.materialIndex = quint32(FindOrAddMaterial(target, source.materials[int(sourceMesh.materialIndex)]));
        // Every item owns its meshes, so that editing or removing one item leaves the others.
        target.meshes.append(mesh);
        node.meshes.append(quint32(target.meshes.size() - 1));
    }
    // Base artwork is a position in the label list. The source's labels were appended after the
    // target's, so with 3 labels already there, source label 1 becomes 1 + 3 = 4.
    if (node.baseArtworkIndex != -1)
        node.baseArtworkIndex += labelOffset;
    const int parent = parentNodeIndex < 0 ? target.rootNode : parentNodeIndex;
    node.parent = parent;
    // The node goes in before its children, because they need its position as their parent.
    target.nodes.append(node);
    const int index = target.nodes.size() - 1;
    for (quint32 child : original.children)
        AppendNodeTree(target, source, int(child), index, labelOffset, idMap);
    if (parent >= 0 && parent < target.nodes.size())
        target.nodes[parent].children.append(quint32(index));
}

// Moves a label from the source's ids to those of the copied nodes; ids that are not in the map
// stay as they are. An origin outside the map counts as success. The result is false when the
// copied origin node is not found with exactly one existing mesh, and the origin then keeps its
// old node and mesh.
bool Document::RemapLabelReferences(const QHash<int, int>& idMap, Label& label, const Model& model)
{
    QVector<uint> valid;
    for (quint32 id : label.validNodes)
        valid.append(uint(idMap.value(int(id), int(id))));
    label.SetValidNodes(valid);
    const auto mapped = idMap.constFind(int(label.origin.node));
    if (mapped == idMap.constEnd())
        return true;
    for (const Node& node : model.nodes) {
        if (node.Id() == mapped.value() && node.meshes.size() == 1 && int(node.meshes.first()) < model.meshes.size()) {
            label.origin.node = quint32(node.Id());
            label.origin.mesh = quint32(model.meshes[int(node.meshes.first())].Id());
            // The origin now names another node and mesh, so a hash of the earlier placement must
            // not be taken as current.
            label.placementHashValid = false;
            return true;
        }
    }
    return false;
}

// Changes the source as well as the target: it is shifted, its labels may become meshes, and it
// gains a new root. With an unknown target it returns before touching anything, including the
// outputs. previousModel and previousShelves hold the state that RestoreModelAndShelfData puts
// back.
void Document::InsertModelIntoModel(uint targetId, Model& source, Model& previousModel,
                                    QVector<ShelfData>& previousShelves, uint* itemNodeId, int itemIndex,
                                    bool convertLabels, bool placeOnShelf)
{
    Model* target = ModelById(targetId);
    if (!target)
        return;
    const AABoundingBox box = source.BoundingBox();
    const QVector3D centre = box.valid ? (box.minima + box.maxima) * 0.5f : QVector3D();
    if (source.rootNode >= 0 && source.rootNode < source.nodes.size())
        source.nodes[source.rootNode].transformation.translate(-centre);
    if (convertLabels) {
        source.ConvertLabelsToMeshes(QSize(4096, 4096), DefaultProgress());
        for (Node& node : source.nodes)
            node.baseArtworkIndex = -1;
        // The count is taken before the loop because splitting appends nodes, and those already
        // hold a single mesh each.
        for (int n = 0, count = source.nodes.size(); n < count; ++n)
            SplitNodeMeshes(source, n);
    }
    // A fresh root is put above the old one. Its position is the node count before the append, so
    // the old root's parent is set first and the wrapper is appended afterwards.
    Node wrapper;
    wrapper.parent = -1;
    if (source.rootNode >= 0 && source.rootNode < source.nodes.size()) {
        wrapper.children = {quint32(source.rootNode)};
        source.nodes[source.rootNode].parent = source.nodes.size();
    }
    source.nodes.append(wrapper);
    source.rootNode = source.nodes.size() - 1;

    // The snapshots must be taken before the first change to the target, which is the appending of
    // labels below.
    previousModel = *target;
    previousShelves = shelfData;

    // Baking works on a copy, so the source keeps its flexible mesh and its alternatives.
    Model working = source;
    BakeFlexibleInterpolation(working);
    const int labelOffset = target->labels.size();
    for (const Label& label : working.labels)
        target->labels.append(label);
    // On a target that is no shelf, or has no base node, this stays -1 and the tree is hung below
    // the target's root instead.
    const int itemNode = (target->flags & kShelfFlags) ? ShelfItemNode(*target, itemIndex) : -1;
    QHash<int, int> idMap;
    AppendNodeTree(*target, working, working.rootNode, itemNode, labelOffset, idMap);

    if (itemNode >= 0 && placeOnShelf) {
        // Measured on the working copy, so other items do not enter the box. Evaluating the frame
        // involves the whole document, and the target is looked up again afterwards.
        const AABoundingBox placed = working.BoundingBox(CurrentFrame().nodeMatrices);
        target = ModelById(targetId);
        // Puts the item's lowest point at y = 0 and its foremost point at z = 0. A box with y from
        // -2 to 6 and z from -3 to 3 is moved by +2 and -3, and then spans y 0 to 8 and z -6 to 0.
        QMatrix4x4 onShelf;
        if (placed.valid)
            onShelf.translate(0.0f, -placed.minima.y(), -placed.maxima.z());
        target->nodes[itemNode].transformation = onShelf;
        target->nodes[itemNode].origTransformation = onShelf;
    }
    target->RebuildMeshTrees();
    // Clone links could not be translated during the copy, since a clone may be copied before its
    // source. Now the map is complete and they can point to the new ids.
    for (Node& node : target->nodes) {
        if (node.cloneSource != 0 && idMap.contains(node.cloneSource))
            node.cloneSource = idMap.value(node.cloneSource);
    }
    for (int i = 0; i < working.labels.size(); ++i) {
        Label& label = target->labels[labelOffset + i];
        RemapLabelReferences(idMap, label, *target);
        if (label.flags & 0x20) {
            // The membrane is looked up under the hash of the untouched source label but stored
            // under that of the remapped one. Remapping must therefore come first, and the node
            // ids inside the membrane follow the same map.
            MeshTopology membrane = working.shrinkMembranes.value(working.labels[i].ContentHash());
            membrane.RemapNodeIds(idMap);
            target->shrinkMembranes.insert(label.ContentHash(), membrane);
        }
    }
    *itemNodeId = itemNode >= 0 ? uint(target->nodes[itemNode].Id()) : 0;
    Q_EMIT modelChanged();
    Q_EMIT updateView();
}

void Document::RestoreModelAndShelfData(uint modelId, const Model& model, const QVector<ShelfData>& shelves)
{
    Model* target = ModelById(modelId);
    if (!target)
        return;
    *target = model;
    // Both parts are put back before the first signal, so listeners do not see a restored model
    // with the newer shelf records.
    shelfData = shelves;
    Q_EMIT modelChanged();
    Q_EMIT updateView();
    Q_EMIT updateShelfData();
}

void Document::RemoveShelfItem(int nodeId, int modelIndex, int itemIndex, int itemCount)
{
    // Only a real model loses anything, and only labels really removed are announced.
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    // The ids below the item have to be gathered before the node is removed, as the tree no longer
    // leads to them afterwards. The meshes and labels to drop are found through this set.
    const QVector<uint> below = IdsBelow(uint(nodeId));
    const QSet<uint> removed(below.cbegin(), below.cend());
    models[modelIndex].RemoveNode(nodeId, false);
    // Ids are collected first, because TakeMesh changes the mesh list that this loop walks.
    QVector<uint> meshIds;
    for (const Mesh& mesh : models[modelIndex].meshes) {
        if (removed.contains(uint(mesh.Id())))
            meshIds.append(uint(mesh.Id()));
    }
    for (uint meshId : meshIds) {
        QVector<uint> nodeIds;
        QVector<int> positions;
        TakeMesh(meshId, &nodeIds, &positions);
    }
    Model& model = models[modelIndex];
    QVector<quint32> doomed;
    for (int l = 0; l < model.labels.size(); ++l) {
        const Label& label = model.labels[l];
        const bool baseArtwork = label.flags & 0x1;
        // An ordinary label goes as soon as one of its valid nodes was removed. Base artwork goes
        // only when no remaining node refers to its position in the label list.
        if (!baseArtwork) {
            if (std::any_of(label.validNodes.cbegin(), label.validNodes.cend(),
                            [&removed](quint32 id) { return removed.contains(id); }))
                doomed.append(label.id);
        } else if (std::none_of(model.nodes.cbegin(), model.nodes.cend(),
                                [l](const Node& node) { return node.baseArtworkIndex == l; })) {
            doomed.append(label.id);
        }
    }
    // Removal is a separate pass because it shifts label positions, and the test above compares
    // those positions with the nodes' base artwork.
    for (quint32 labelId : doomed) {
        if (model.RemoveLabel(int(labelId)))
            Q_EMIT labelRemoved(labelId);
    }
    // Labels that stay must not name nodes that are gone. This mainly concerns base artwork, which
    // survives as long as some node still uses it.
    for (Label& label : model.labels) {
        QVector<uint> kept;
        for (quint32 id : label.validNodes) {
            if (!removed.contains(id))
                kept.append(id);
        }
        if (kept.size() != label.validNodes.size())
            label.SetValidNodes(kept);
    }
    // Closes the gap in the numbering; itemCount is the count before the removal. Removing item 1
    // of 4 renames Item2 to Item1 and then Item3 to Item2. The order must be ascending: going
    // down, the former Item3 would be renamed twice.
    for (int k = itemIndex; k <= itemCount - 2; ++k) {
        for (Node& node : model.nodes) {
            if (node.name == ShelfItemName(k + 1))
                node.name = ShelfItemName(k);
        }
    }
    Q_EMIT modelChanged();
}

// Duplication grids.

void Document::DuplicateNodeGrid(float altRowXOffset, float altRowZOffset, float interItemSpacingX,
                                 float interItemSpacingZ, uint id, int numAcross, int numDeep, int numHigh,
                                 int altRowRotation)
{
    int modelIndex = -1;
    int nodeIndex = -1;
    const qint64 total = qint64(numAcross) * numDeep * numHigh;
    if (!LocateShelfNode(models, int(id), &modelIndex, &nodeIndex) || numAcross <= 0 || numDeep <= 0 ||
        numHigh <= 0)
        return;
    {
        Model& model = models[modelIndex];
        const int nodeId = model.nodes[nodeIndex].Id();
        // The name search can also hit a grid further down, so the parent is compared before
        // anything is removed. Doing this before measuring keeps old copies out of the item's box,
        // and the position is looked up anew because removal may shift it.
        const int dupe = model.FindNodeIdByName(kDupeNodeName, nodeId);
        const int dupeIndex = model.NodeIndexFromId(dupe);
        if (dupeIndex >= 0 && model.nodes[dupeIndex].parent == nodeIndex)
            model.RemoveNode(dupe, false);
        nodeIndex = model.NodeIndexFromId(nodeId);
    }
    if (total < 2)
        return;

    const Model::Overrides overrides = CurrentFrame().nodeMatrices;
    Model& model = models[modelIndex];
    const AABoundingBox box = model.NodeBoundingBox(nodeIndex, QMatrix4x4(), overrides, {});
    const float W = box.valid ? box.maxima.x() - box.minima.x() : 0.0f;
    const float H = box.valid ? box.maxima.y() - box.minima.y() : 0.0f;
    const float D = box.valid ? box.maxima.z() - box.minima.z() : 0.0f;
    // A flat or empty item has no footprint to turn: its layers stay unrotated.
    const bool canTurn = W > 0.0f && D > 0.0f && std::isfinite(W / D) && std::isfinite(D / W);
    const bool quarterTurns = (altRowRotation == 1 || altRowRotation == 3) && numHigh >= 2 && canTurn;

    struct Place
    {
        QMatrix4x4 matrix;
    };
    QVector<Place> places;
    for (int k = 0; k < numHigh; ++k) {
        const bool rotated = quarterTurns && (k % 2 == 1);
        // A turned layer fills about the same area with swapped sides, rounded to the nearest
        // whole count and at least 1. With W = 30, D = 20 and a layer of 4 by 3, across is 4 * 30
        // / 20 = 6 and deep is 3 * 20 / 30 = 2, covering 120 by 60 both ways.
        const int across = rotated ? std::max(1, int(numAcross * W / D + 0.5f)) : numAcross;
        const int deep = rotated ? std::max(1, int(numDeep * D / W + 0.5f)) : numDeep;
        for (int r = 0; r < deep; ++r) {
            for (int c = 0; c < across; ++c) {
                float x = 0.0f;
                float z = 0.0f;
                if (rotated) {
                    const float axTurned = altRowXOffset / W * D;
                    const float azTurned = altRowZOffset / D * W;
                    // Lines up the edges of turned and unturned layers for an item centred on its
                    // origin. With W = 30 and D = 20, h is 5: the first turned item has its centre
                    // at x = -5 and reaches from -15 to 5, so its left edge is again at -W / 2.
                    const float h = (W - D) * 0.5f;
                    if (r % 2 == 0) {
                        x = c * D - h;
                        z = -(r * (W + interItemSpacingX + azTurned) + h);
                    } else {
                        x = c * D - azTurned - h;
                        z = -(r * (W + interItemSpacingX - axTurned) + h);
                    }
                } else {
                    // Rows run towards negative z. With W = 30, D = 20, spacing X 2 and Z 3, row
                    // offsets X 15 and Z 1, the item at row 1, column 1 gets x = 32 + 15 = 47 and
                    // z = -21, which the odd column below moves to -24.
                    x = c * (W + interItemSpacingX) + (r % 2 == 1 ? altRowXOffset : 0.0f);
                    z = -(r * (D + altRowZOffset));
                }
                if (c % 2 == 1)
                    z -= interItemSpacingZ;
                Place place;
                // The translation comes first in the matrix, so a rotation added afterwards turns
                // the copy about its own origin instead of swinging it around the grid.
                place.matrix.translate(x, k * H, z);
                if (rotated)
                    place.matrix.rotate(altRowRotation * 90.0f, 0.0f, 1.0f, 0.0f);
                else if (altRowRotation == 2 && k % 2 == 1)
                    place.matrix.rotate(180.0f, 0.0f, 1.0f, 0.0f);
                places.append(place);
            }
        }
    }

    const int nodeId = model.nodes[nodeIndex].Id();
    // The children are listed before DupeNode is added; otherwise the grid would be copied into
    // its own copies.
    QVector<int> originals;
    for (quint32 child : model.nodes[nodeIndex].children) {
        if (int(child) < model.nodes.size())
            originals.append(model.nodes[int(child)].Id());
    }
    const int dupeId = model.AddChildNode(nodeId, kDupeNodeName);
    // Place 0 is the node itself, unmoved and unturned, and therefore needs no copy.
    for (int p = 1; p < places.size(); ++p) {
        const int subId = model.AddChildNode(dupeId, kDupeSubNodeName);
        for (int child : originals)
            model.DuplicateNode(child, subId);
        // The reference is taken only after the duplicates are in, since adding nodes can move the
        // storage.
        Node& sub = model.nodes[model.NodeIndexFromId(subId)];
        sub.transformation = places[p].matrix;
        sub.origTransformation = places[p].matrix;
    }
    Q_EMIT updateView();
}

// Shelf queries and selection.

bool Document::IsDuplicateNode(int modelIndex, int nodeIndex) const
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return false;
    const Model& model = models[modelIndex];
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size())
        return false;
    // The walk starts at the parent, so DupeNode itself does not count as a duplicate, while a
    // DupeSubNode and what lies below it do. The step limit ends the walk even if damaged parent
    // links form a loop.
    for (int index = model.nodes[nodeIndex].parent, steps = 0; index >= 0 && index < model.nodes.size() &&
                                                                steps <= model.nodes.size();
         index = model.nodes[index].parent, ++steps) {
        if (model.nodes[index].name == kDupeNodeName || model.nodes[index].name == kDupeSubNodeName)
            return true;
    }
    return false;
}

int Document::ShelfBaseNodeIndex(int modelIndex) const
{
    return modelIndex >= 0 && modelIndex < models.size() ? ShelfNodeIndexByName(models[modelIndex], kShelfBaseName) : -1;
}

void Document::CollectIdsOutsideShelfBase(int modelIndex, int nodeIndex, QVector<int>& ids) const
{
    QVector<uint> collected;
    AppendSubtreeIds(modelIndex, nodeIndex, kShelfBaseName, collected);
    for (uint id : collected)
        ids.append(int(id));
}

// Measures the shelf without the items standing on it. A model that has no base node is measured
// as a whole.
AABoundingBox Document::ShelfBounds(int modelIndex) const
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return AABoundingBox();
    const Model& model = models[modelIndex];
    if (ShelfBaseNodeIndex(modelIndex) < 0)
        return model.BoundingBox();
    QVector<int> ids;
    CollectIdsOutsideShelfBase(modelIndex, 0, ids);
    return model.BoundingBox(ids);
}

// Despite its general name this tests the shelf flag bits only; a model that carries just other
// flags does not count.
bool Document::AnyModelHasFlags() const
{
    return std::any_of(models.cbegin(), models.cend(), [](const Model& m) { return m.flags & kShelfFlags; });
}

// Accepts the id of a model or of a node in it, and selects the whole model together with the ids
// below it. Returns false for an unknown id and for a model that is not a shelf.
bool Document::SelectShelfModel(uint id)
{
    for (const Model& model : models) {
        if (uint(model.Id()) != id && model.NodeIndexFromId(int(id)) < 0)
            continue;
        if (!(model.flags & kShelfFlags))
            return false;
        const uint modelId = uint(model.Id());
        SetSelection({modelId}, IdsBelow(modelId));
        return true;
    }
    return false;
}

void Document::SelectShelfModels()
{
    // The ids are copied out first, so that the selection calls do not run while the model list is
    // being walked.
    QVector<uint> shelves;
    for (const Model& model : models) {
        if (model.flags & kShelfFlags)
            shelves.append(uint(model.Id()));
    }
    for (uint id : shelves)
        SelectShelfModel(id);
}

void Document::AnnounceFirstShelf()
{
    for (const Model& model : models) {
        if (!(model.flags & kShelfFlags))
            continue;
        // A shelf of one node names its root instead of a second node it does not have.
        const int node = model.nodes.size() > 1 ? 1 : model.rootNode;
        const uint modelId = uint(model.Id());
        Q_EMIT shelfAdded(modelId, node >= 0 && node < model.nodes.size() ? uint(model.nodes[node].Id()) : 0u);
        SelectShelfModel(modelId);
        return;
    }
}

void Document::RequestAddModelToShelf(const QString& path)
{
    Q_EMIT addModelToShelf(path);
}

// The older shelf layout.

QVector<uint> Document::NodeAncestorIds(int modelIndex, int nodeIndex) const
{
    QVector<uint> ids;
    if (modelIndex < 0 || modelIndex >= models.size())
        return ids;
    const Model& model = models[modelIndex];
    for (int index = nodeIndex, steps = 0; index >= 0 && index < model.nodes.size() && steps <= model.nodes.size();
         index = model.nodes[index].parent, ++steps)
        ids.append(uint(model.nodes[index].Id()));
    return ids;
}

// Gives each shelf model without a base node the current layout. Models that already have one are
// skipped, so running it again changes nothing for them.
void Document::UpgradeLegacyShelves()
{
    for (int mIndex = 0; mIndex < models.size(); ++mIndex) {
        if (!(models[mIndex].flags & kShelfFlags) || ShelfNodeIndexByName(models[mIndex], kShelfBaseName) >= 0)
            continue;
        const int shelfModelId = models[mIndex].Id();
        for (ShelfData& shelf : shelfData) {
            // Each model converts its own records only, and only items of its own nodes.
            if (shelf.modelID != shelfModelId)
                continue;
            int m = -1;
            int n = -1;
            const bool found = LocateShelfNode(models, shelf.shelfNodeID, &m, &n) && m == mIndex;
            if (shelf.shelfWidth == 0.0f && found) {
                const AABoundingBox box = models[m].BoundingBox(CurrentFrame().nodeMatrices);
                if (box.valid)
                    shelf.shelfWidth = box.maxima.x() - box.minima.x();
            }
            if (found) {
                Model& model = models[m];
                Node base;
                base.name = kShelfBaseName;
                base.parent = n;
                model.nodes.append(base);
                const int baseIndex = model.nodes.size() - 1;
                model.nodes[n].children.append(quint32(baseIndex));
                for (int j = 0; j < shelf.shelfItems.size(); ++j) {
                    ShelfItemData& item = shelf.shelfItems[j];
                    Node itemNode;
                    itemNode.name = ShelfItemName(j);
                    itemNode.parent = baseIndex;
                    model.nodes.append(itemNode);
                    const int itemIndex = model.nodes.size() - 1;
                    model.nodes[baseIndex].children.append(quint32(itemIndex));
                    // Moves the old item node below its new Item node and out of the root's
                    // children, so that it does not hang in two places.
                    const int q = model.NodeIndexFromId(item.nodeID);
                    if (q >= 0 && q != itemIndex) {
                        if (model.rootNode >= 0 && model.rootNode < model.nodes.size())
                            model.nodes[model.rootNode].children.removeOne(quint32(q));
                        model.nodes[q].parent = itemIndex;
                        model.nodes[itemIndex].children.append(quint32(q));
                        for (quint32 child : model.nodes[q].children) {
                            if (int(child) < model.nodes.size() && model.nodes[int(child)].name == kDupeNodeName) {
                                model.nodes[int(child)].parent = itemIndex;
                                model.nodes[q].children.removeOne(child);
                                // Leaving the loop here is required: the child list it walks has
                                // just been changed.
                                break;
                            }
                        }
                    }
                    // From now on the record names the Item node, so a grid is built below that
                    // node and not below the old one.
                    item.nodeID = model.nodes[itemIndex].Id();
                }
            }
            Model& shelfModel = models[mIndex];
            // Old grids are dropped, not converted, as the record holds the counts and spacings to
            // build them again. The second name is searched only after the first is dealt with, so
            // sub nodes that went with their DupeNode are not listed.
            for (const QString& name : {kDupeNodeName, kDupeSubNodeName}) {
                for (int id : ShelfNodeIdsNamed(shelfModel, name))
                    shelfModel.RemoveNode(id, false);
            }
            QVector<int> deleted;
            for (const Node& node : shelfModel.nodes) {
                if (node.deleted)
                    deleted.append(node.Id());
            }
            for (int id : deleted)
                shelfModel.RemoveNode(id, false);

            // The removals above may have shifted positions, so the shelf node is looked up again
            // by id.
            const int shelfNode = found ? models[m].NodeIndexFromId(shelf.shelfNodeID) : -1;
            const QVector<uint> ancestors = found ? NodeAncestorIds(m, shelfNode) : QVector<uint>();
            for (Label& label : models[mIndex].labels) {
                QVector<uint> kept;
                for (quint32 id : label.validNodes) {
                    // Drops repeated ids, ids without a node, and the shelf node with its
                    // ancestors. For a shelf node 5 below root 2, the list 5, 9, 9, 2 becomes just
                    // 9.
                    if (!kept.contains(id) && NodeById(id) && !ancestors.contains(id))
                        kept.append(id);
                }
                label.SetValidNodes(kept);
            }
            // Grids come last, after the old copies are gone and the records carry their new node
            // ids.
            for (const ShelfItemData& item : shelf.shelfItems)
                DuplicateNodeGrid(item.altRowXOffset, item.altRowZOffset, item.interItemSpacingX,
                                  item.interItemSpacingZ, uint(item.nodeID), item.numAcross, item.numDeep,
                                  item.numHigh, item.altRowRotation);
        }
    }
}

} // namespace ka
