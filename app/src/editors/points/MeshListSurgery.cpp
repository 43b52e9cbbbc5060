/*
 * Merges meshes across models, splits a selection off into a model of its own, and keeps the
 * editor's records pointing at the right mesh afterwards. Merge works on copies and returns a plan
 * of models before and after; Applied turns such a plan into a new model list, purging what Merge
 * flagged deleted and erasing emptied models. Relocate then finds the recorded meshes again by
 * identifier, since their indices may have shifted. The helpers at the top keep node, mesh and
 * parent indices consistent when an entry is taken out of a model's lists.
 */
#include "editors/points/MeshListSurgery.h"

#include "editors/points/PointEditorOps.h"
#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QHash>
#include <QMatrix4x4>

#include <algorithm>

namespace ka {

namespace {

// Free functions have no tr() of their own, so the context is spelled out; translations are looked
// up under exactly this name.
QString Tr(const char* text)
{
    return QCoreApplication::translate("ka::MeshListSurgery", text);
}

// The result -1 is an ordinary case that callers handle: TakeMeshOut then leaves the node list at
// its size, and Merge falls back to a default node for a source mesh or gives up on the plan for
// the target mesh.
int FirstNodeListing(const Model& model, int mesh)
{
    for (int n = 0; n < model.nodes.size(); ++n)
        if (model.nodes[n].meshes.contains(quint32(mesh)))
            return n;
    return -1;
}

/// Appends other to the accumulated mesh, which keeps its own material, flags and name.
void Accumulate(Mesh& into, const Mesh& other)
{
    // Saved before the merge and written back after it, so the result does not depend on what
    // Merge does to these fields.
    const quint32 material = into.materialIndex;
    const qint32 flags = into.flags;
    // A bitwise union, so the merged mesh reports the primitive kinds of both parts.
    const quint32 types = into.primitiveTypes | other.primitiveTypes;
    // Default-constructed QMatrix4x4 objects are identities, so no transformation is handed to the
    // merge.
    into.Merge(other, QMatrix4x4(), QMatrix4x4());
    into.materialIndex = material;
    into.flags = flags;
    into.primitiveTypes = types;
}

/// Erases node q of a model: indices of later nodes move down, q leaves its parent's children.
void EraseNode(Model& model, int q)
{
    // The entry q must leave the parent's children before the renumbering below, or it would come
    // to name the node that slides into place q. Erasing node 2 turns children {1, 2, 4} into {1,
    // 4} and then {1, 3}. Callers pass a node that is childless and not the root, because a parent
    // or rootNode equal to q is not adjusted here.
    const int parent = model.nodes[q].parent;
    if (parent >= 0 && parent < model.nodes.size())
        model.nodes[parent].children.removeAll(quint32(q));
    model.nodes.remove(q);
    for (Node& node : model.nodes) {
        for (quint32& child : node.children)
            if (child > quint32(q))
                --child;
        if (node.parent > q)
            --node.parent;
    }
    if (model.rootNode > q)
        --model.rootNode;
}

/// Takes mesh k out of a model that keeps other meshes.
void TakeMeshOut(Model& model, int k)
{
    const int q = FirstNodeListing(model, k);
    if (q >= 0) {
        model.nodes[q].meshes.removeAll(quint32(k));
        // A node that still has children keeps carrying their transformation.
        if (model.nodes[q].meshes.isEmpty() && model.nodes[q].children.isEmpty() && q != model.rootNode)
            EraseNode(model, q);
    }
    // meshTrees and animMeshes run parallel to meshes but may be shorter, hence the bounds checks
    // before the same slot is taken out of them.
    model.meshes.remove(k);
    if (k < model.meshTrees.size())
        model.meshTrees.remove(k);
    if (k < model.animMeshes.size())
        model.animMeshes.remove(k);
    // Other nodes may list the mesh too. Removing k first and then lowering the higher indices
    // matters: with k = 1, {0, 1, 3} becomes {0, 3} and then {0, 2}.
    for (Node& node : model.nodes) {
        node.meshes.removeAll(quint32(k));
        for (quint32& mesh : node.meshes)
            if (mesh > quint32(k))
                --mesh;
    }
}

// Run for each listed pair before the plan is built, so the rest of Merge can index models and
// meshes without further checks.
void CheckMesh(const QVector<Model>& models, int m, int k)
{
    if (m < 0 || m >= models.size())
        throw Exception(Tr("Trying to merge a mesh of a model %1 that doesn't exist").arg(m));
    if (k < 0 || k >= models[m].meshes.size())
        throw Exception(Tr("Trying to merge a mesh %1 that doesn't exist").arg(k));
}

} // namespace

MeshMergePlan MeshListSurgery::Merge(const QVector<Model>& models, const QVector<int>& modelIndices,
                                     const QVector<int>& meshIndices)
{
    if (modelIndices.isEmpty() || modelIndices.size() != meshIndices.size())
        throw Exception(Tr("There are no meshes to merge."));
    for (int i = 0; i < modelIndices.size(); ++i)
        CheckMesh(models, modelIndices[i], meshIndices[i]);
    MeshMergePlan plan;
    for (int m : modelIndices)
        if (!plan.involved.contains(m))
            plan.involved.append(m);
    std::sort(plan.involved.begin(), plan.involved.end());
    // The slots keep the document's model indices, so plan.before[m] matches models[m]; the models
    // that are not involved stay as default-constructed placeholders.
    plan.before.resize(models.size());
    for (int m : qAsConst(plan.involved))
        plan.before[m] = models[m];
    plan.after = plan.before;

    const int t = modelIndices.first();
    // plan.after is not resized from here on, so this reference and the source references taken in
    // the loop stay valid.
    Model& target = plan.after[t];
    // The sum is built in a separate copy, because target.meshes grows during the loop and a
    // reference into it could dangle. It is written back once everything has been added.
    Mesh accumulated = target.meshes[meshIndices.first()];
    QVector<int> targetMeshes{meshIndices.first()};
    // Meshes of a source model move down as earlier ones leave it: follow each by identifier.
    QVector<int> sourceIds;
    // Read from the untouched input models, where the given indices still hold. If meshes 1 and 3
    // of one source are listed, mesh 3 sits at index 2 by the time its turn comes.
    for (int i = 0; i < modelIndices.size(); ++i)
        sourceIds.append(models[modelIndices[i]].meshes[meshIndices[i]].Id());

    for (int i = 1; i < modelIndices.size(); ++i) {
        const int m = modelIndices[i];
        // The target's own meshes are not taken out during the loop, only appended to, so the
        // given index can be used directly.
        if (m == t) {
            Accumulate(accumulated, target.meshes[meshIndices[i]]);
            targetMeshes.append(meshIndices[i]);
            continue;
        }
        Model& source = plan.after[m];
        int k = -1;
        for (int j = 0; j < source.meshes.size() && k < 0; ++j)
            if (source.meshes[j].Id() == sourceIds[i])
                k = j;
        // No match means the mesh has already been taken out of its source, as when a pair is
        // listed again.
        if (k < 0)
            continue;
        Mesh moved = source.meshes[k];
        // The material index refers to the source's list, so the material is copied over and the
        // index set to its new place: with three materials in the target, the copy gets index 3.
        // An index outside the source's list is left as it is.
        if (int(moved.materialIndex) < source.materials.size()) {
            target.materials.append(source.materials[int(moved.materialIndex)]);
            moved.materialIndex = quint32(target.materials.size() - 1);
        }
        target.meshes.append(moved);
        const int c = target.meshes.size() - 1;
        const int q = FirstNodeListing(source, k);
        Node node = q >= 0 ? source.nodes[q] : Node();
        // The child indices belong to the source model and would name unrelated nodes in the
        // target. The mesh list is replaced for the same reason, and the parent becomes the
        // target's root.
        node.children.clear();
        node.meshes = {quint32(c)};
        node.parent = target.rootNode;
        // The label index is carried over like the material index; one that names no label of the
        // source becomes -1.
        if (node.baseArtworkIndex >= 0 && node.baseArtworkIndex < source.labels.size()) {
            target.labels.append(source.labels[node.baseArtworkIndex]);
            node.baseArtworkIndex = target.labels.size() - 1;
        } else {
            node.baseArtworkIndex = -1;
        }
        target.nodes.append(node);
        // Parent and child links are stored on both sides, so the root must list the new node as
        // well.
        if (target.rootNode >= 0 && target.rootNode < target.nodes.size())
            target.nodes[target.rootNode].children.append(quint32(target.nodes.size() - 1));
        Accumulate(accumulated, moved);
        // The last mesh of a source is not taken out: the whole model is listed for removal
        // instead. This looks at the current count, so a source whose meshes are all merged gets
        // here after the earlier ones have left.
        if (source.meshes.size() == 1) {
            if (!plan.removed.contains(m))
                plan.removed.append(m);
        } else {
            TakeMeshOut(source, k);
        }
        targetMeshes.append(c);
    }

    target.meshes[targetMeshes.first()] = accumulated;
    // Without a node there is nothing to compute tangents through. The plan is returned with valid
    // still false, so its contents must not be applied.
    const int holder = FirstNodeListing(target, targetMeshes.first());
    if (holder < 0)
        return plan;
    target.ComputeTangents(holder, 0);
    // Starts at 1 because entry 0 is the merged mesh itself. The others are flagged rather than
    // erased, which keeps the indices in targetMeshes and in the nodes correct; Applied purges
    // them later.
    for (int j = 1; j < targetMeshes.size(); ++j) {
        const int gone = targetMeshes[j];
        target.meshes[gone].flags |= Mesh::Deleted;
        for (Node& n : target.nodes) {
            const int at = n.meshes.indexOf(quint32(gone));
            if (at >= 0)
                n.meshes.remove(at);
        }
    }
    plan.valid = true;
    return plan;
}

QVector<Model> MeshListSurgery::Applied(const QVector<Model>& models, const QVector<Model>& changed,
                                        const QVector<int>& involved, const QVector<int>& removed)
{
    QVector<Model> result = models;
    for (int i : involved) {
        if (i < 0 || i >= result.size() || i >= changed.size())
            continue;
        // Replacement comes before any erasing, because involved and removed both count positions
        // in the original list.
        result[i] = changed[i];
        result[i].PurgeDeleted();
    }
    QVector<int> order = removed;
    // Erasing from the highest index down leaves the lower ones valid, and dropping duplicates
    // keeps a repeated index from erasing a neighbour: {1, 3, 1} becomes {3, 1}.
    std::sort(order.begin(), order.end(), std::greater<int>());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    for (int r : qAsConst(order))
        if (r >= 0 && r < result.size())
            result.remove(r);
    return result;
}

void MeshListSurgery::Relocate(QVector<PointEditorMeshState>& records, const QVector<Model>& modelsBefore,
                               const QVector<Model>& modelsAfter)
{
    // Maps a mesh identifier to its model and mesh index in the new list.
    QHash<int, QPair<int, int>> place;
    for (int m = 0; m < modelsAfter.size(); ++m)
        for (int k = 0; k < modelsAfter[m].meshes.size(); ++k)
            place.insert(modelsAfter[m].meshes[k].Id(), qMakePair(m, k));
    for (PointEditorMeshState& record : records) {
        // A record whose indices do not fit the old list has no identifier to look up and is left
        // alone.
        if (record.modelIndex < 0 || record.modelIndex >= modelsBefore.size()
            || record.meshIndex < 0 || record.meshIndex >= modelsBefore[record.modelIndex].meshes.size())
            continue;
        const auto found = place.constFind(modelsBefore[record.modelIndex].meshes[record.meshIndex].Id());
        if (found == place.constEnd())
            continue;
        record.modelIndex = found->first;
        record.meshIndex = found->second;
    }
}

Model MeshListSurgery::Detach(Mesh& mesh, const QVector<int>& selectedTriangles)
{
    // The vertices are copied out before the triangles are deleted, because selectedTriangles
    // refers to the mesh as it stands now.
    const int vertexCount = mesh.vertices.size();
    QVector<QVector3D> positions, normals, tangents, bitangents, coordinates;
    QHash<int, int> seen;
    QVector<uint> triangles;
    const bool hasCoordinates = !mesh.textureCoords.isEmpty() && mesh.textureCoords.first().size() == vertexCount;
    // An incomplete triple at the end is ignored, and a triangle with an index out of range is
    // skipped as a whole.
    for (int k = 0; k + 2 < selectedTriangles.size(); k += 3) {
        const int a = selectedTriangles[k], b = selectedTriangles[k + 1], c = selectedTriangles[k + 2];
        if (std::min({a, b, c}) < 0 || std::max({a, b, c}) >= vertexCount)
            continue;
        for (int v : {a, b, c}) {
            auto it = seen.constFind(v);
            if (it == seen.constEnd()) {
                // The new index is the number of vertices copied so far, so it must be taken
                // before the append. Triangles (7, 2, 9) and (9, 2, 4) map 7, 2, 9, 4 to 0, 1, 2,
                // 3 and become (0, 1, 2) and (2, 1, 3).
                it = seen.insert(v, positions.size());
                positions.append(mesh.vertices[v]);
                // An attribute is copied only if the mesh has one value per vertex, so each copied
                // list is either empty or as long as positions.
                if (mesh.normals.size() == vertexCount)
                    normals.append(mesh.normals[v]);
                if (mesh.tangents.size() == vertexCount)
                    tangents.append(mesh.tangents[v]);
                if (mesh.bitangents.size() == vertexCount)
                    bitangents.append(mesh.bitangents[v]);
                if (hasCoordinates)
                    coordinates.append(mesh.textureCoords.first()[v]);
            }
            triangles.append(uint(*it));
        }
    }
    PointEditorOps::DeleteSelectedTriangles(mesh, selectedTriangles);

    Mesh part(0);
    part.name = QStringLiteral("Detach Model");
    part.primitiveTypes = 4;
    part.materialIndex = 0;
    part.vertices = positions;
    part.normals = normals;
    part.tangents = tangents;
    part.bitangents = bitangents;
    part.textureCoords = {coordinates};
    part.numUVComponents = {2, 0};
    part.faces.SetTriangles(triangles.constData(), triangles.size() / 3);

    // The links are plain indices into model.nodes: the root is node 0 with child 1, the holder is
    // node 1 with mesh 0. The order in which the two are put into the list below must match.
    Node root;
    root.name = QStringLiteral("Root");
    root.parent = -1;
    root.children = {1};
    Node holder;
    holder.name = QStringLiteral("Detach Mesh");
    holder.parent = 0;
    holder.meshes = {0};

    Model model;
    model.metadata.filename = QString();
    model.metadata.name = QStringLiteral("Detached Model");
    model.meshes = {part};
    model.nodes = {root, holder};
    model.rootNode = 0;
    Material material(false, false);
    const QColor grey(200, 200, 200, 255);
    material.SetSource(0, Material::ColourSource(grey));
    material.SetSource(1, Material::ColourSource(grey));
    material.SetSource(3, Material::ColourSource(0.5f));
    model.materials = {material};
    // The 1 is the holder's node index. A selection without a usable triangle still yields a
    // model, with an empty mesh.
    if (!triangles.isEmpty())
        model.ComputeTangents(1, 0);
    model.RebuildMeshTrees();
    return model;
}

Model MeshListSurgery::RestoredModel(const Model& now, int nowIndex, const Model& atOpen,
                                    const QVector<PointEditorMeshState>& records)
{
    Model model = now;
    // With a different number of meshes, the mesh indices in the records no longer match, so
    // single meshes cannot be put back one by one.
    bool wholeModel = model.meshes.size() != atOpen.meshes.size();
    for (const PointEditorMeshState& record : records)
        wholeModel = wholeModel || (record.modelIndex == nowIndex && record.morphBaked);
    if (wholeModel) {
        model.meshes = atOpen.meshes;
        model.animMeshes = atOpen.animMeshes;
        model.nodes = atOpen.nodes;
        model.rootNode = atOpen.rootNode;
        model.metadata.modelType = atOpen.metadata.modelType;
        model.metadata.interpolation = atOpen.metadata.interpolation;
    } else {
        // Records of other models are passed over, and a mesh that no record names stays as it is
        // now.
        for (const PointEditorMeshState& record : records)
            if (record.modelIndex == nowIndex && record.meshIndex >= 0 && record.meshIndex < model.meshes.size())
                model.meshes[record.meshIndex] = record.openedMesh;
    }
    return model;
}

QVector<PointEditorMeshState> MeshListSurgery::AfterMeshDeleted(const QVector<PointEditorMeshState>& records, int index,
                                                                int removedModel)
{
    if (index < 0 || index >= records.size())
        return records;
    // Copied out, because its indices are needed after the record has left the list.
    const PointEditorMeshState target = records[index];
    QVector<PointEditorMeshState> remaining = records;
    remaining.remove(index);
    for (PointEditorMeshState& r : remaining) {
        // With removedModel 1, a record at model 2 moves to 1 and keeps its mesh index. With -1
        // and mesh 2 of model 1 deleted, (1, 4) becomes (1, 3) while (2, 4) stays.
        if (removedModel >= 0 && r.modelIndex > removedModel)
            --r.modelIndex;
        else if (removedModel < 0 && r.modelIndex == target.modelIndex && r.meshIndex > target.meshIndex)
            --r.meshIndex;
    }
    return remaining;
}

} // namespace ka
