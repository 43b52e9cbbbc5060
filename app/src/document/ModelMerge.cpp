// The merge of several models into one, used by the scene exports and the merge command.

#include "document/Document.h"

#include <QCoreApplication>

namespace ka {

// Joins the sources under a new root at node 0 with an identity transformation. Nodes, meshes,
// materials and labels are copied source by source: list indices are shifted by what was already
// there, and identifiers are translated through a map kept for each source.
Model::Model(const QVector<Model>& sources, const QString& name, const QIcon& icon, QHash<int, int>* identifierMap)
    : Model()
{
    metadata.name = name;
    metadata.icon = icon;
    metadata.interpolation = 0.0f;
    Node root;
    root.name = QCoreApplication::translate("ka::Document", "Merge model Root");
    root.transformation.setToIdentity();
    root.origTransformation.setToIdentity();
    root.parent = -1;
    nodes.append(root);
    rootNode = 0;

    for (const Model& source : sources) {
        // Taken before anything of this source is appended. With the root and a first source of 3
        // nodes in place, nodeOffset is 4, so child index 2 of the second source becomes 6.
        const int nodeOffset = nodes.size();
        const int meshOffset = meshes.size();
        const int materialOffset = materials.size();
        const int labelOffset = labels.size();
        QHash<int, int> map;
        for (int i = 0; i < source.nodes.size(); ++i) {
            const Node& original = source.nodes[i];
            Node node;
            node.AssignAsNew(original);
            node.cloneSource = 0;
            map.insert(original.Id(), node.Id());
            for (quint32& child : node.children)
                child += quint32(nodeOffset);
            for (quint32& mesh : node.meshes)
                mesh += quint32(meshOffset);
            if (node.baseArtworkIndex != -1)
                node.baseArtworkIndex += labelOffset;
            // The source's root goes under the merged root; nodes.size() is the index it gets from
            // the append below. Other parents are shifted, and a negative parent stays as it is.
            if (i == source.rootNode) {
                node.parent = 0;
                nodes[0].children.append(quint32(nodes.size()));
            } else if (node.parent >= 0) {
                node.parent += nodeOffset;
            }
            nodes.append(node);
        }
        // A second pass, because a clone may stand before its source in the list and the new
        // identifiers are complete only now. A clone source not found among these nodes becomes 0,
        // which means no clone.
        for (int i = 0; i < source.nodes.size(); ++i) {
            const qint32 clone = source.nodes[i].cloneSource;
            if (clone == 0)
                continue;
            const auto mapped = map.constFind(source.nodes[i].Id());
            if (mapped == map.constEnd())
                continue;
            for (Node& node : nodes)
                if (node.Id() == mapped.value())
                    node.cloneSource = map.value(clone, 0);
        }
        const float t = source.metadata.interpolation;
        for (int i = 0; i < source.meshes.size(); ++i) {
            const Mesh& original = source.meshes[i];
            Mesh mesh;
            mesh.AssignAsNew(original);
            // A flexible model is merged at its current blend.
            if (i < source.animMeshes.size() && t > 0.0f && !mesh.vertices.isEmpty()) {
                // Linear blend up to the shorter of the two lists: a coordinate of 2 with
                // alternative 6 at t = 0.25 becomes 3. Normals are normalized again because a
                // blend of two unit vectors is usually shorter than 1.
                const Mesh& alternative = source.animMeshes[i];
                for (int v = 0; v < mesh.vertices.size() && v < alternative.vertices.size(); ++v)
                    mesh.vertices[v] += (alternative.vertices[v] - mesh.vertices[v]) * t;
                for (int v = 0; v < mesh.normals.size() && v < alternative.normals.size(); ++v)
                    mesh.normals[v] = (mesh.normals[v] + (alternative.normals[v] - mesh.normals[v]) * t).normalized();
            }
            // Mesh identifiers join the node identifiers in the map before the labels below are
            // remapped with it.
            map.insert(original.Id(), mesh.Id());
            mesh.materialIndex += quint32(materialOffset);
            meshes.append(mesh);
        }
        materials += source.materials;
        for (const Label& original : source.labels) {
            Label label(original);
            Document::RemapLabelReferences(map, label, *this);
            labels.append(label);
            // Found by the original label's hash but stored under the remapped label's hash, since
            // lookups in the merged model start from the new label.
            const auto membrane = source.shrinkMembranes.constFind(original.ContentHash());
            if (membrane != source.shrinkMembranes.constEnd()) {
                MeshTopology copy = membrane.value();
                copy.RemapNodeIds(map);
                shrinkMembranes.insert(label.ContentHash(), copy);
            }
        }
        // An identifier present in two sources ends up with the later source's mapping.
        if (identifierMap)
            identifierMap->insert(map);
    }
    RebuildMeshTrees();
}

} // namespace ka
