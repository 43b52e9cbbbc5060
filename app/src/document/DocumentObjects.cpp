// Rename, removal, restore and duplication of models, nodes and meshes by identifier: the document
// side of the delete, rename and duplicate commands, which keep what a removal hands back until
// their undo gives it to the matching restore.

#include "document/Document.h"
#include "document/DocumentHelpers.h"

#include <algorithm>

namespace ka {

namespace {

// The id of the node of copy at the position the node with id has in source; id itself when the
// source has no such node.
int CopiedNodeId(const Model& source, const Model& copy, int id)
{
    // Relies on copy holding its nodes in the order of source: an id found at position 3 there
    // becomes the id of copy.nodes[3].
    const int index = source.NodeIndexFromId(id);
    return index >= 0 && index < copy.nodes.size() ? copy.nodes[index].Id() : id;
}

} // namespace

// Tries the identifier on the model, then on its nodes, then on its meshes. A model that matches
// ends the search, while a match on a node or mesh lets it go on to the next model.
void Document::RenameObject(uint id, const QString& name)
{
    for (Model& model : models) {
        if (uint(model.Id()) == id) {
            model.metadata.name = name;
            break;
        }
        // The identifier the mesh loop looks for. It stays id unless a node with a single mesh
        // matches, which redirects it to that mesh so both get the name. A node with two meshes is
        // renamed alone.
        uint target = id;
        for (Node& node : model.nodes) {
            if (uint(node.Id()) != target)
                continue;
            node.name = name;
            // A node showing one mesh and that mesh are one object to the user.
            if (node.meshes.size() == 1 && int(node.meshes.first()) < model.meshes.size())
                target = uint(model.meshes[int(node.meshes.first())].Id());
            break;
        }
        for (Mesh& mesh : model.meshes) {
            if (uint(mesh.Id()) == target) {
                mesh.name = name;
                break;
            }
        }
    }
    Q_EMIT timeLineNameChanged();
}

// Searches in the same order as RenameObject and returns the first match, or a null string for an
// unknown identifier.
QString Document::ObjectName(uint id) const
{
    for (const Model& model : models) {
        if (uint(model.Id()) == id)
            return model.metadata.name;
        for (const Node& node : model.nodes) {
            if (uint(node.Id()) == id)
                return node.name;
        }
        for (const Mesh& mesh : model.meshes) {
            if (uint(mesh.Id()) == id)
                return mesh.name;
        }
    }
    return QString();
}

void Document::NotifyModelChanged()
{
    Q_EMIT modelChanged();
}

// Removes a model together with its key frames and shelf records, handing each back for
// ReinsertModel. When no model has the id, removed, *index and *keyFrames keep their values, so
// the caller should set them beforehand.
void Document::TakeModel(uint modelId, Model& removed, int* index, QVector<TimeLineElement>* keyFrames,
                         QVector<ShelfData>* shelves)
{
    int position = -1;
    ModelIndexById(modelId, &position);
    if (position >= 0) {
        // The copy is also what the label, shelf and carton checks below read, as the model has
        // left the list by then.
        removed = models[position];
        *keyFrames = timeLine.ElementsForModel(int(modelId));
        *index = position;
        models.removeAt(position);
        Q_EMIT modelRemove(position);
        if (!removed.labels.isEmpty())
            Q_EMIT rebuildLabels();
        if (removed.flags & kShelfFlags) {
            // The whole list, so that a restore keeps the records' order.
            if (shelves)
                *shelves = shelfData;
            // remove_if moves the records to keep to the front in their old order, and erase cuts
            // off the rest.
            shelfData.erase(std::remove_if(shelfData.begin(), shelfData.end(),
                                           [modelId](const ShelfData& s) { return uint(s.modelID) == modelId; }),
                            shelfData.end());
            Q_EMIT shelfRemoved();
        }
        if (IsDocumentCarton(removed))
            Q_EMIT cartonRemoved();
    }
    // Id 0 names the camera in the time line; no model has it.
    if (modelId != 0)
        timeLine.RemoveModel(int(modelId));
}

void Document::ReinsertModel(Model& model, int* index, const QVector<TimeLineElement>& keyFrames,
                             const QVector<ShelfData>* shelves)
{
    // A negative index appends, and one past the end is limited to the end: 5 in a list of 3
    // inserts at 3.
    const int position = *index < 0 ? models.size() : std::min(*index, int(models.size()));
    // Membranes are rebuilt from the labels when next needed.
    model.shrinkMembranes.clear();
    models.insert(position, model);
    // The key frames follow once the model they belong to is back in the list.
    RestoreKeyFrames(keyFrames);
    const bool shelfBack = shelves && (model.flags & kShelfFlags);
    // Replaces the whole list, matching the whole list that TakeModel hands out before it erases
    // records.
    if (shelfBack)
        shelfData = *shelves;
    Q_EMIT updateView();
    if (shelfBack)
        Q_EMIT updateShelfData();
}

// Hides a node without erasing it: it stays in the node list, flagged and with its parent
// position, so no other position has to be renumbered as in EraseModelNode. The values written
// here are what ReattachNode needs.
void Document::DetachNode(uint nodeId, int* childPosition, bool* wasRoot, QVector<TimeLineElement>* keyFrames)
{
    *childPosition = -1;
    *wasRoot = false;
    for (Model& model : models) {
        for (int n = 0; n < model.nodes.size(); ++n) {
            Node& node = model.nodes[n];
            if (uint(node.Id()) != nodeId)
                continue;
            // The root has no place in a child list, so the model just loses its root position.
            // The node is not flagged as deleted; *wasRoot tells the restore to set the position
            // again.
            if (n == model.rootNode) {
                *childPosition = -1;
                *wasRoot = true;
                model.rootNode = -1;
                continue;
            }
            *wasRoot = false;
            *childPosition = -1;
            if (node.parent >= 0 && node.parent < model.nodes.size()) {
                // The place among the siblings is kept for the restore: taking node 7 out of {4,
                // 7, 9} gives 1, and ReattachNode inserts it at 1 again.
                QVector<quint32>& siblings = model.nodes[node.parent].children;
                *childPosition = siblings.indexOf(quint32(n));
                if (*childPosition >= 0)
                    siblings.removeAt(*childPosition);
            }
            node.deleted = true;
        }
    }
    keyFrames->clear();
    // Id 0 names the camera in the time line, so its key frames must not be taken along with a
    // node.
    if (nodeId != 0) {
        *keyFrames = timeLine.ElementsForModel(int(nodeId));
        timeLine.RemoveModel(int(nodeId));
    }
    Q_EMIT updateView();
}

// Reverses DetachNode with the values it handed out. The node is found by identifier, and its
// position n is what goes back into the root or the child list.
void Document::ReattachNode(uint nodeId, const int* childPosition, bool wasRoot,
                            const QVector<TimeLineElement>& keyFrames)
{
    for (Model& model : models) {
        for (int n = 0; n < model.nodes.size(); ++n) {
            Node& node = model.nodes[n];
            if (uint(node.Id()) != nodeId)
                continue;
            if (wasRoot) {
                model.rootNode = n;
                continue;
            }
            if (*childPosition >= 0 && node.parent >= 0 && node.parent < model.nodes.size()) {
                QVector<quint32>& siblings = model.nodes[node.parent].children;
                // Other siblings may have gone in the meantime, so the old place is limited to the
                // end of the present list.
                siblings.insert(std::min(*childPosition, int(siblings.size())), quint32(n));
            }
            node.deleted = false;
        }
    }
    RestoreKeyFrames(keyFrames);
    Q_EMIT updateView();
}

// Takes the mesh out of the nodes showing it, noting node identifier and position in two parallel
// lists. The mesh itself stays in the model's list, flagged as deleted, so the other mesh
// positions remain valid.
void Document::TakeMesh(uint meshId, QVector<uint>* nodeIds, QVector<int>* positions)
{
    // The lists describe this removal only, also when a command redoes it again.
    nodeIds->clear();
    positions->clear();
    int meshIndex = -1;
    int modelIndex = -1;
    MeshIndexById(meshId, &meshIndex, &modelIndex);
    if (modelIndex < 0) {
        Q_EMIT updateView();
        return;
    }
    Model& model = models[modelIndex];
    for (Node& node : model.nodes) {
        for (int position = node.meshes.indexOf(quint32(meshIndex)); position >= 0;
             position = node.meshes.indexOf(quint32(meshIndex))) {
            nodeIds->append(uint(node.Id()));
            positions->append(position);
            node.meshes.removeAt(position);
        }
    }
    model.meshes[meshIndex].flags |= Mesh::Deleted;
    const QVector<uint> changed{uint(model.Id())};
    Q_EMIT resetVBOs(changed);
    Q_EMIT resetIBOs(changed);
}

// Puts the mesh back into the nodes named by TakeMesh and clears its flag. Nodes are found by
// identifier, so one that is gone is passed over.
void Document::ReattachMesh(uint meshId, const QVector<uint>& nodeIds, const QVector<int>& positions)
{
    int meshIndex = -1;
    int modelIndex = -1;
    MeshIndexById(meshId, &meshIndex, &modelIndex);
    if (modelIndex >= 0) {
        Model& model = models[modelIndex];
        // Entries pair up by position, so a longer list is read only as far as the shorter one.
        const int count = std::min(nodeIds.size(), positions.size());
        for (int j = 0; j < count; ++j) {
            for (Node& node : model.nodes) {
                if (uint(node.Id()) != nodeIds[j])
                    continue;
                const int position = std::clamp(positions[j], 0, int(node.meshes.size()));
                node.meshes.insert(position, quint32(meshIndex));
            }
        }
        model.meshes[meshIndex].flags &= ~qint32(Mesh::Deleted);
    }
    Q_EMIT updateView();
}

// Appends a shifted copy of the model whose own identifier or root identifier is id. Nothing
// happens, and *newIndex keeps its value, when there is no such model.
void Document::DuplicateModel(const QVector3D& offset, uint id, int* newIndex)
{
    Model* source = nullptr;
    bool byModelId = false;
    for (Model& model : models) {
        // Declared outside the loop because the root handling below needs to know which of the two
        // identifiers matched.
        byModelId = uint(model.Id()) == id;
        const bool byRoot = model.rootNode >= 0 && model.rootNode < model.nodes.size() &&
                            uint(model.nodes[model.rootNode].Id()) == id;
        if (byModelId || byRoot) {
            source = &model;
            break;
        }
    }
    if (!source)
        return;
    // The offset goes onto an identity root, so the copy's own placement survives under it.
    if (byModelId && source->rootNode >= 0 && source->rootNode < source->nodes.size() &&
        !source->nodes[source->rootNode].transformation.isIdentity())
        source->InsertNewRootNode();

    Model copy;
    copy.CopyFrom(*source);
    if (copy.rootNode >= 0 && copy.rootNode < copy.nodes.size()) {
        Node& root = copy.nodes[copy.rootNode];
        // translate multiplies on the right, so the offset is measured in the root's own axes. On
        // an identity root this is a plain shift by offset.
        root.transformation.translate(offset);
        root.m_translation = offset;
    }
    copy.metadata.name = source->metadata.name + tr(" - Copy");

    if (source->flags & kShelfFlags) {
        // Gathered apart, because appending to shelfData inside the loop over it could invalidate
        // the iteration.
        QVector<ShelfData> copied;
        for (const ShelfData& record : shelfData) {
            if (record.modelID != source->Id())
                continue;
            ShelfData shelf = record;
            shelf.modelID = copy.Id();
            // Shelf and item nodes are redirected to their counterparts in the copy. A record
            // whose shelf node is not in the source keeps its node identifiers and changes just
            // its model.
            if (source->NodeIndexFromId(record.shelfNodeID) >= 0) {
                shelf.shelfNodeID = CopiedNodeId(*source, copy, record.shelfNodeID);
                for (ShelfItemData& item : shelf.shelfItems)
                    item.nodeID = CopiedNodeId(*source, copy, item.nodeID);
            }
            copied.append(shelf);
        }
        shelfData += copied;
    }

    // Appending may move the models and leave source dangling, so everything needed from it has
    // been read by now.
    models.append(copy);
    *newIndex = models.size() - 1;
    Q_EMIT modelAdd(*newIndex);
}

} // namespace ka
