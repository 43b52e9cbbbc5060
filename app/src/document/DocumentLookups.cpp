// Identifier lookups and the selection of ka::Document.

#include "document/Document.h"

#include "model/NodeWalk.h"

namespace ka {

namespace {

// The LookupId overloads give the templates below one way to ask a node, a mesh or a label for its
// id. Node and mesh ids are cast so that the comparison is made in uint, the type in which callers
// pass ids.
uint LookupId(const Node& node)
{
    return uint(node.Id());
}

uint LookupId(const Mesh& mesh)
{
    return uint(mesh.Id());
}

uint LookupId(const Label& label)
{
    return label.id;
}

// Linear search that returns the first position holding the id, or -1. A new record type can be
// searched once it has a LookupId overload declared above.
template <typename T>
int IndexOfId(const QVector<T>& list, uint id)
{
    for (int i = 0; i < list.size(); ++i) {
        if (LookupId(list[i]) == id)
            return i;
    }
    return -1;
}

// The first record with the id in that list of any model, in model order.
template <typename T>
const T* FirstById(const QVector<Model>& models, QVector<T> Model::*list, uint id)
{
    // The pointer returned points into the model's own list, so it holds only until that list is
    // resized or detached. With a duplicate id the earliest model wins, and within a model the
    // earliest record.
    for (const Model& model : models) {
        const int i = IndexOfId(model.*list, id);
        if (i >= 0)
            return &(model.*list)[i];
    }
    return nullptr;
}

// Its position and its model's, or -1 and -1.
template <typename T>
void PositionById(const QVector<Model>& models, QVector<T> Model::*list, uint id, int* index, int* modelIndex)
{
    *index = -1;
    *modelIndex = -1;
    // Both results are written together at the first hit, so a caller may test either one for -1.
    for (int m = 0; m < models.size(); ++m) {
        const int i = IndexOfId(models[m].*list, id);
        if (i >= 0) {
            *index = i;
            *modelIndex = m;
            return;
        }
    }
}

// As FirstById, for changing the record: reached through the non-const lists, so that a list
// shared with a copy (a command's saved model, say) is detached first and the copy stays as it was.
template <typename T>
T* FirstByIdToEdit(QVector<Model>& models, QVector<T> Model::*list, uint id)
{
    // The search goes through PositionById, which takes the models as const, so a miss detaches
    // nothing. The non-const indexing happens only after a hit, and only for the list that holds
    // the record.
    int index = -1;
    int modelIndex = -1;
    PositionById(models, list, id, &index, &modelIndex);
    return index < 0 ? nullptr : &(models[modelIndex].*list)[index];
}

} // namespace

// Searches through the const ModelIndexById first, so the model list is detached only when there
// is a model to hand out for editing.
Model* Document::ModelById(uint id)
{
    int index = -1;
    ModelIndexById(id, &index);
    return index < 0 ? nullptr : &models[index];
}

const Model* Document::ModelById(uint id) const
{
    for (const Model& model : models) {
        if (uint(model.Id()) == id)
            return &model;
    }
    return nullptr;
}

Node* Document::NodeById(uint id)
{
    return FirstByIdToEdit(models, &Model::nodes, id);
}

const Node* Document::NodeById(uint id) const
{
    return FirstById(models, &Model::nodes, id);
}

Mesh* Document::MeshById(uint id)
{
    return FirstByIdToEdit(models, &Model::meshes, id);
}

const Mesh* Document::MeshById(uint id) const
{
    return FirstById(models, &Model::meshes, id);
}

Label* Document::LabelById(uint id)
{
    return FirstByIdToEdit(models, &Model::labels, id);
}

const Label* Document::LabelById(uint id) const
{
    return FirstById(models, &Model::labels, id);
}

// Layers sit one level deeper than the other records, inside labels, so the shared templates don't
// reach them. The pointer allows changes to the layer and holds until the model, label or layer
// lists are next changed.
Layer* Document::LayerById(uint id)
{
    for (int m = 0; m < models.size(); ++m) {
        // Read through a const model so that looking for the layer doesn't detach the label list
        // of each model passed on the way. The second FindLayer call, after a hit, goes through
        // the non-const list and yields the editable layer.
        const QVector<Label>& labels = static_cast<const Model&>(models[m]).labels;
        for (int l = 0; l < labels.size(); ++l) {
            if (labels[l].FindLayer(id))
                return models[m].labels[l].FindLayer(id);
        }
    }
    return nullptr;
}

const Layer* Document::LayerById(uint id) const
{
    for (const Model& model : models) {
        for (const Label& label : model.labels) {
            if (const Layer* layer = label.FindLayer(id))
                return layer;
        }
    }
    return nullptr;
}

void Document::ModelIndexById(uint id, int* modelIndex) const
{
    *modelIndex = -1;
    for (int m = 0; m < models.size(); ++m) {
        if (uint(models[m].Id()) == id) {
            *modelIndex = m;
            return;
        }
    }
}

// Accepts a model's id as well as a node's: a model's id stands for its root node.
void Document::NodeIndexById(uint id, int* nodeIndex, int* modelIndex) const
{
    *nodeIndex = -1;
    *modelIndex = -1;
    for (int m = 0; m < models.size(); ++m) {
        const Model& model = models[m];
        // A model matched by its own id ends the search even when rootNode is -1. The caller then
        // gets a valid modelIndex with nodeIndex -1, so the two have to be checked separately.
        const int n = uint(model.Id()) == id ? model.rootNode : IndexOfId(model.nodes, id);
        if (uint(model.Id()) == id || n >= 0) {
            *nodeIndex = n;
            *modelIndex = m;
            return;
        }
    }
}

void Document::MeshIndexById(uint id, int* meshIndex, int* modelIndex) const
{
    PositionById(models, &Model::meshes, id, meshIndex, modelIndex);
}

// Finds the first node that lists the mesh. When the indices are out of range or no node uses the
// mesh, nodeIndex is not written, so the caller must set it to -1 beforehand.
void Document::FindMeshNode(int modelIndex, int meshIndex, int* nodeIndex) const
{
    if (modelIndex < 0 || modelIndex >= models.size() || meshIndex < 0)
        return;
    const QVector<Node>& nodes = models[modelIndex].nodes;
    for (int n = 0; n < nodes.size(); ++n) {
        if (nodes[n].meshes.contains(quint32(meshIndex))) {
            *nodeIndex = n;
            return;
        }
    }
}

void Document::LabelIndexById(uint id, int* labelIndex, int* modelIndex) const
{
    PositionById(models, &Model::labels, id, labelIndex, modelIndex);
}

// The first match wins, in the order model, nodes, meshes, labels. FindObject keeps the last match
// instead, so the two can differ if an id occurs twice. Layers are not looked at: a layer's id
// gives NoObject.
int Document::ObjectType(uint id) const
{
    for (const Model& model : models) {
        if (uint(model.Id()) == id)
            return ModelObject;
        if (IndexOfId(model.nodes, id) >= 0)
            return NodeObject;
        if (IndexOfId(model.meshes, id) >= 0)
            return MeshObject;
        if (IndexOfId(model.labels, id) >= 0)
            return LabelObject;
    }
    return NoObject;
}

// The outputs are written only on a match. Callers set them to NoObject and -1 first, as IdsBelow
// does, to recognise an unknown id.
void Document::FindObject(uint id, int* kind, int* modelIndex, int* subIndex) const
{
    for (int m = 0; m < models.size(); ++m) {
        const Model& model = models[m];
        // For a model there is no list below it to index, so subIndex repeats the model's own
        // position.
        if (uint(model.Id()) == id) {
            *kind = ModelObject;
            *modelIndex = m;
            *subIndex = m;
            return;
        }
        // Later matches overwrite earlier ones, within a model and across models.
        const struct
        {
            int kind;
            int index;
        } matches[] = {{NodeObject, IndexOfId(model.nodes, id)},
                       {MeshObject, IndexOfId(model.meshes, id)},
                       {LabelObject, IndexOfId(model.labels, id)}};
        for (const auto& match : matches) {
            if (match.index >= 0) {
                *kind = match.kind;
                *modelIndex = m;
                *subIndex = match.index;
            }
        }
    }
}

// Only the model's own id and those of its nodes and meshes are tried. A label's id therefore
// gives -1 and 0, the same as an unknown id.
void Document::FindOwningModel(uint id, int* modelIndex, uint* modelId) const
{
    *modelIndex = -1;
    *modelId = 0;
    for (int m = 0; m < models.size(); ++m) {
        const Model& model = models[m];
        if (uint(model.Id()) == id || IndexOfId(model.nodes, id) >= 0 || IndexOfId(model.meshes, id) >= 0) {
            *modelIndex = m;
            *modelId = uint(model.Id());
            return;
        }
    }
}

void Document::CollectNodeIds(int modelIndex, int nodeIndex, QVector<uint>& ids) const
{
    AppendSubtreeIds(modelIndex, nodeIndex, QString(), ids);
}

// Appends the ids of the node, its meshes and everything below it. The ids already in the list are
// kept, so results of several calls can be gathered in one list.
void Document::AppendSubtreeIds(int modelIndex, int nodeIndex, const QString& skippedName, QVector<uint>& ids) const
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    const Model& model = models[modelIndex];
    NodeWalk walk(model.nodes, nodeIndex, QMatrix4x4());
    NodeWalk::Visit visit;
    while (walk.Next(visit)) {
        const Node& node = model.nodes[visit.node];
        // Leaving before PushChildren drops the whole subtree under a node of that name, not just
        // the node. An empty skippedName, which CollectNodeIds passes, skips nothing, so unnamed
        // nodes are still collected.
        if (!skippedName.isEmpty() && node.name == skippedName)
            continue;
        ids.append(uint(node.Id()));
        for (quint32 mesh : node.meshes) {
            // A node may refer to a mesh the model doesn't hold; such a reference adds no id.
            if (int(mesh) < model.meshes.size())
                ids.append(uint(model.meshes[int(mesh)].Id()));
        }
        walk.PushChildren(node.children, visit.parent);
    }
}

// A node gives its own id and those of its subtree. A model gives the ids under its root node
// followed by its labels, without its own id.
QVector<uint> Document::IdsBelow(uint id) const
{
    int kind = NoObject;
    int modelIndex = -1;
    int subIndex = -1;
    FindObject(id, &kind, &modelIndex, &subIndex);
    QVector<uint> ids;
    if (kind == NoObject || modelIndex < 0 || subIndex < 0)
        return ids;
    if (kind == NodeObject) {
        CollectNodeIds(modelIndex, subIndex, ids);
    } else if (kind == ModelObject) {
        const Model& model = models[modelIndex];
        if (model.rootNode >= 0)
            CollectNodeIds(modelIndex, model.rootNode, ids);
        for (const Label& label : model.labels)
            ids.append(label.id);
    }
    // Meshes and labels have nothing below them and stand for themselves, as does a model without
    // root node and labels. An empty result thus means that the id was not found.
    if (ids.isEmpty())
        ids.append(id);
    return ids;
}

void Document::SetSelection(const QVector<uint>& first, const QVector<uint>& second)
{
    // An unchanged selection sends no signal, so a slot that sets the same selection again doesn't
    // start an endless round of signals.
    if (first == selection && second == selectionBelow)
        return;
    // Both lists are stored before the signal goes out, so a slot that reads the document sees the
    // new selection.
    selection = first;
    selectionBelow = second;
    Q_EMIT selectionChanged(selection, selectionBelow);
}

} // namespace ka
