// A folded carton frozen into a plain model: panel meshes merged per label, face side and
// material, fold nodes removed, base artwork split into front and back labels.

#include "model/Model.h"
#include "model/NodeWalk.h"

#include <QSet>

namespace ka {

namespace {

constexpr qint32 kCartonFrontFace = 0x04;
constexpr qint32 kCartonBackFace = 0x08;
constexpr qint32 kCartonSide = 0x10;
constexpr qint32 kCartonDropped = 0x20;

// The flags are tested in a fixed order and the first match wins, so a mesh with both the front
// and back flags counts as 1, front. The result becomes part of the merge key and later picks the
// node's name suffix.
int CartonFaceKind(const Mesh& mesh)
{
    if (mesh.flags & kCartonFrontFace)
        return 1;
    if (mesh.flags & kCartonBackFace)
        return 2;
    if (mesh.flags & kCartonSide)
        return 3;
    return 0;
}

// Packs the label into the upper 32 bits, the face kind into the next 8 and the material into the
// low 24. Label 2, kind 1 and material 5 give 0x0000000201000005. Label -1 becomes 0xFFFFFFFF, so
// meshes without a label sort after all others. Only the low 24 bits of the material index take
// part.
quint64 CartonMergeKey(int labelIndex, int faceKind, quint32 materialIndex)
{
    return quint64(quint32(labelIndex)) << 32 | quint64(quint32(faceKind) & 0xFFu) << 24
           | quint64(materialIndex & 0xFFFFFFu);
}

// A node without an override gets the identity, which leaves its own transformation unchanged.
QMatrix4x4 CartonOverride(const Model::Overrides& nodeTransforms, int nodeId)
{
    return nodeTransforms.value(nodeId, QMatrix4x4());
}

// The first node of the root's subtree, in pre-order, whose mesh list names the mesh; -1 none.
int CartonFirstNodeUsingMesh(const Model& model, int meshIndex)
{
    // Only the visiting order matters here; the matrices are handed on unchanged because the walk
    // carries one with each node.
    NodeWalk walk(model.nodes, model.rootNode, QMatrix4x4());
    NodeWalk::Visit visit;
    while (walk.Next(visit)) {
        const Node& node = model.nodes[visit.node];
        if (node.meshes.contains(quint32(meshIndex)))
            return visit.node;
        walk.PushChildren(node.children, visit.parent);
    }
    return -1;
}

// Front and back of a double-sided base-artwork label become two labels; returns the back's position.
int CartonSplitLabel(Model& model, int labelIndex)
{
    // This reference points into the label list, so every edit through it must come before the
    // append below, which may reallocate the list.
    Label& front = model.labels[labelIndex];
    front.flags &= ~Label::DoubleSided;
    front.validNodes.clear();
    front.name = QStringLiteral("Front Artwork");

    Label back;
    // The copy is taken while the front label still holds the back artwork; clearing those fields
    // first would leave the new label nothing to move to its front.
    back.CopyAsNew(front);
    back.name = QStringLiteral("Back Artwork");
    back.flags &= ~Label::DoubleSided;
    back.validNodes.clear();
    back.frontAIFile = back.backAIFile;
    back.backAIFile.clear();
    for (Layer& layer : back.layers) {
        layer.frontLayerArt = layer.backLayerArt;
        layer.backLayerArt.clear();
    }

    front.backAIFile.clear();
    for (Layer& layer : front.layers)
        layer.backLayerArt.clear();

    model.labels.append(back);
    return model.labels.size() - 1;
}

} // namespace

// Works in stages: merge the transformed panels into the table, mark the old nodes and meshes, add
// one node and mesh per table entry under the root, then purge. Marking instead of erasing keeps
// the collected indexes valid until the end.
void Model::ConvertCartonToModel(const Overrides& nodeTransforms)
{
    CartonMergeTable table;
    QVector<int> nodesToDelete;
    QVector<int> meshesToDelete;
    if (rootNode >= 0 && rootNode < nodes.size()) {
        const QVector<quint32> children = nodes[rootNode].children;
        // Each child starts from the identity, so the root's own transformation is not baked into
        // the vertices. The new nodes hang under the root, where it still applies.
        for (quint32 child : children)
            ConvertCartonNode(int(child), QMatrix4x4(), nodeTransforms, table, nodesToDelete, meshesToDelete);
    }

    for (int index : nodesToDelete)
        nodes[index].deleted = true;
    for (int index : meshesToDelete)
        meshes[index].flags |= Mesh::Deleted;
    // Panels keep no list of merged meshes, so that those left without children are empty
    // leaves for the purge.
    for (Node& node : nodes) {
        // Runs backwards, since removing an entry shifts only those after it. Indexes beyond the
        // mesh list are left alone.
        for (int j = node.meshes.size() - 1; j >= 0; --j) {
            if (node.meshes[j] < quint32(meshes.size()) && (meshes[int(node.meshes[j])].flags & Mesh::Deleted))
                node.meshes.removeAt(j);
        }
    }

    int backLabel = -1;
    if (rootNode >= 0 && rootNode < nodes.size()) {
        // The table is ordered by its key: per label, front, back and side in turn.
        for (auto it = table.begin(); it != table.end(); ++it) {
            // Undoes the packing of the merge key: 0xFFFFFFFF in the upper half turns back into
            // -1, no label.
            int labelIndex = int(qint32(quint32(it.key() >> 32)));
            const int kind = int((it.key() >> 24) & 0xFFu);
            if (labelIndex < -1 || labelIndex >= labels.size())
                labelIndex = -1;

            Mesh mesh = it.value();
            mesh.flags = 0;
            meshes.append(mesh);
            Node node;
            node.name = QStringLiteral("Carton Converted Node");
            node.parent = rootNode;
            node.baseArtworkIndex = labelIndex;
            // The split happens once, at the first entry that has a label. It must precede the
            // node registration below because it clears the label's valid nodes.
            if (labelIndex != -1 && backLabel < 0)
                backLabel = CartonSplitLabel(*this, labelIndex);
            if (kind == 1)
                node.name += QStringLiteral("-Front");
            else if (kind == 2)
                node.name += QStringLiteral("-Back");
            else if (kind == 3)
                node.name += QStringLiteral("-Side");
            node.meshes = {quint32(meshes.size() - 1)};
            nodes.append(node);
            const int position = nodes.size() - 1;
            nodes[rootNode].children.append(quint32(position));

            // Fetched by position after the append, which may have moved the nodes in memory.
            Node& added = nodes[position];
            if (added.baseArtworkIndex != -1) {
                // With a single label 0, the split puts the back label at 1: front and side nodes
                // stay on 0 and the back node moves to 1.
                if (kind == 2 && added.baseArtworkIndex != backLabel)
                    added.baseArtworkIndex = backLabel;
                Label& label = labels[added.baseArtworkIndex];
                QVector<uint> valid = label.validNodes;
                valid.append(uint(added.Id()));
                label.SetValidNodes(valid);
            }
        }
    }

    metadata.modelType = ModelMetaData::Standard;
    PurgeDeleted();
    RebuildMeshTrees();
}

// Walks one subtree and adds its meshes to the table. It leaves nodes and meshes untouched and
// only collects indexes, so the references held during the walk stay valid.
void Model::ConvertCartonNode(int nodeIndex, const QMatrix4x4& parentMatrix, const Overrides& nodeTransforms,
                              CartonMergeTable& table, QVector<int>& nodesToDelete, QVector<int>& meshesToDelete)
{
    // Iterative, so that a damaged tree with a cycle cannot recurse for ever.
    NodeWalk walk(nodes, nodeIndex, parentMatrix);
    NodeWalk::Visit visit;
    while (walk.Next(visit)) {
        const Node& node = nodes[visit.node];
        // Reading from the right, a vertex first takes the override, then the node's
        // transformation, then those of its ancestors. Children receive this matrix, so they
        // follow an overridden parent.
        const QMatrix4x4 m = visit.parent * node.transformation * CartonOverride(nodeTransforms, node.Id());

        for (quint32 meshIndex : node.meshes) {
            if (meshIndex >= quint32(meshes.size()))
                continue;
            // Listed before the test below, so a dropped mesh is deleted as well, just without
            // being merged. A mesh used by two nodes is listed twice, which only sets its flag
            // twice.
            meshesToDelete.append(int(meshIndex));
            const Mesh& mesh = meshes[meshIndex];
            if (mesh.flags & kCartonDropped)
                continue;
            const quint64 key = CartonMergeKey(node.baseArtworkIndex, CartonFaceKind(mesh), mesh.materialIndex);
            auto entry = table.find(key);
            if (entry == table.end()) {
                Mesh fresh;
                fresh.name = QStringLiteral("Carton Node Mesh");
                entry = table.insert(key, fresh);
            }
            // Without weights, all vertices move rigidly with the panel, so both matrices are the
            // same.
            if (mesh.weights.isEmpty()) {
                entry->Merge(mesh, m, m);
                continue;
            }
            // Vertices of weight 0 are kept relative to the fold that carries the panel.
            QMatrix4x4 second = m;
            int at = CartonFirstNodeUsingMesh(*this, int(meshIndex));
            // Remembers the nodes climbed through, so that a loop in the parent links ends the
            // search. If no fold is found, second stays equal to m.
            QSet<int> walked;
            while (at >= 0 && at < nodes.size() && !walked.contains(at)) {
                walked.insert(at);
                if (nodes[at].FindModifier(NodeModifier::Fold)) {
                    const QMatrix4x4 g = nodes[at].transformation * CartonOverride(nodeTransforms, nodes[at].Id());
                    // Takes the fold's own transformation off again: when this node is the fold
                    // and m is P * g, second becomes P, the placement before folding.
                    second = m * g.inverted();
                    break;
                }
                at = nodes[at].parent;
            }
            entry->Merge(mesh, second, m);
        }

        // A direct child of a fold node goes too, even without a fold of its own; deeper
        // descendants are judged by their own parent.
        const bool parentFolds = node.parent >= 0 && node.parent < nodes.size()
                                 && nodes[node.parent].FindModifier(NodeModifier::Fold);
        if (node.FindModifier(NodeModifier::Fold) || parentFolds)
            nodesToDelete.append(visit.node);

        walk.PushChildren(node.children, m);
    }
}

} // namespace ka
