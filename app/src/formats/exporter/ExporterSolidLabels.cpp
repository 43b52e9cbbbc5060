// Labels turned into solid slabs for 3D printing: the front label mesh, its back moved one label
// thickness behind it, and walls closing the border between the two. A base artwork (the board's
// print) is baked into the material under it instead.

#include "formats/exporter/ExporterUtils.h"

#include "geometry/primitives/Intersection.h"
#include "model/FaceArray.h"
#include "model/Label.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/Progress.h"

namespace ka {

namespace {

// The matrices from the root (not included) down to the node of that key; the identity for the
// root itself or a key no node has.
QMatrix4x4 PlacementBelowRoot(const Model& model, int nodeKey)
{
    QMatrix4x4 placement;
    int at = -1;
    for (int n = 0; n < model.nodes.size() && at < 0; ++n)
        at = model.nodes[n].Key() == nodeKey ? n : -1;
    // The count guards against a parent chain that loops.
    for (int steps = 0; at >= 0 && at < model.nodes.size() && at != model.rootNode && steps <= model.nodes.size();
         ++steps) {
        placement = model.nodes[at].transformation * placement;
        at = model.nodes[at].parent;
    }
    return placement;
}

} // namespace

Mesh ExporterUtils::BuildEdgeWalls(const Mesh& front, const Mesh& back)
{
    QVector<QVector3D> unique;
    QVector<int> welded;
    for (int f = 0; f < front.faces.FaceCount(); ++f) {
        if (front.faces.FaceVertexCount(f) != 3)
            continue;
        const uint* face = front.faces.Face(f);
        for (int k = 0; k < 3; ++k) {
            if (face[k] >= uint(front.vertices.size()))
                continue;
            const QVector3D& p = front.vertices[int(face[k])];
            int at = unique.indexOf(p);
            if (at < 0) {
                at = unique.size();
                unique.append(p);
            }
            welded.append(at);
        }
    }
    const bool hasTex = !front.textureCoords.isEmpty() && front.textureCoords[0].size() == front.vertices.size();
    const auto attribute = [](const QVector<QVector3D>& values, int i, const QVector3D& fallback) {
        return i < values.size() ? values[i] : fallback;
    };
    QVector<QVector3D> P, N, T, Tg, Bt;
    QVector<uint> triangles;
    for (const auto& edge : BorderEdges(welded)) {
        const int i = front.vertices.indexOf(unique[edge.first]);
        const int j = front.vertices.indexOf(unique[edge.second]);
        if (i < 0 || j < 0 || i >= back.vertices.size() || j >= back.vertices.size())
            continue;
        const uint n = uint(P.size());
        const QVector3D normal = TriangleNormal(back.vertices[i], front.vertices[j], front.vertices[i]);
        P << front.vertices[i] << front.vertices[j] << back.vertices[i] << back.vertices[j];
        for (int k : {i, j, i, j}) {
            N << normal;
            T << (hasTex ? front.textureCoords[0][k] : QVector3D());
            Tg << attribute(front.tangents, k, QVector3D(1, 0, 0));
            Bt << attribute(front.bitangents, k, QVector3D(0, 1, 0));
        }
        triangles << n + 3 << n + 1 << n + 2 << n + 2 << n + 1 << n;
    }
    Mesh walls(0);
    walls.vertices = P;
    walls.normals = N;
    walls.tangents = Tg;
    walls.bitangents = Bt;
    walls.textureCoords = {T};
    walls.numUVComponents = {2u, 0u};
    walls.primitiveTypes = 4;
    walls.faces.SetTriangles(triangles.constData(), triangles.size() / 3);
    return walls;
}

void ExporterUtils::CropLabelTexture(Material& material)
{
    Material::ColourSource diffuse = material.Source(0);
    const bool textured = (!diffuse.texturevector.isEmpty() && !diffuse.texturevector.first().isNull()) ||
                          !diffuse.texturevectorhdr.isEmpty();
    if (!textured || diffuse.texturevector.isEmpty())
        return;
    // A picture of two pixels or less has nothing inside its border to keep.
    const QImage image = diffuse.texturevector.first();
    if (image.width() <= 2 || image.height() <= 2)
        return;
    diffuse.SetTexture(image.copy(1, 1, image.width() - 2, image.height() - 2), 0);
    material.SetSource(0, diffuse);
}

void ExporterUtils::MakeSolidLabels(float thickness, Model& model, int textureSize)
{
    LabelMeshTable table;
    QVector<Material> materials;
    Progress silent;
    const QSize size = textureSize > 0 ? QSize(textureSize, textureSize) : QSize(-1, -1);
    BuildLabelMeshes(thickness, 0.1f, model, {}, table, materials, nullptr, true, silent, size);
    // A base artwork is the board's own print, not a label standing on it (the label meshes leave
    // it out): it is baked into the material of the meshes under it, as the view shows it. The
    // other labels go, their slabs standing for them.
    QVector<int> keptIndex(model.labels.size(), -1);
    QVector<Label> prints;
    for (int i = 0; i < model.labels.size(); ++i) {
        if (model.labels[i].flags & Label::BaseArtwork) {
            keptIndex[i] = prints.size();
            prints.append(model.labels[i]);
        }
    }
    model.labels = prints;
    for (Node& node : model.nodes)
        node.baseArtworkIndex = node.baseArtworkIndex >= 0 && node.baseArtworkIndex < keptIndex.size()
                                    ? keptIndex[node.baseArtworkIndex]
                                    : -1;
    // With only base artworks left this bakes each into the material under it, then drops every
    // label and base artwork index.
    model.ConvertLabelsToMeshes(size, silent);
    const QMatrix4x4 identity;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        // Front and back, mesh by mesh.
        const QVector<Mesh>& group = it.value();
        for (int g = 0; g < group.size(); g += 2) {
            const Mesh& front = group[g];
            Mesh slab = front;
            Material material = front.materialIndex < uint(materials.size()) ? materials[int(front.materialIndex)]
                                                                             : Material();
            CropLabelTexture(material);
            if (g + 1 < group.size()) {
                Mesh moved = group[g + 1];
                for (int v = 0; v < moved.vertices.size(); ++v)
                    moved.vertices[v] += (v < moved.normals.size() ? moved.normals[v] : QVector3D()) * thickness;
                slab.Merge(moved, identity, identity);
                if (front.vertices.size() == moved.vertices.size())
                    slab.Merge(BuildEdgeWalls(front, moved), identity, identity);
            }
            model.materials.append(material);
            slab.materialIndex = quint32(model.materials.size() - 1);
            model.meshes.append(slab);
            Node node;
            node.meshes = {quint32(model.meshes.size() - 1)};
            node.baseArtworkIndex = -1;
            node.parent = model.rootNode;
            // The label meshes lie in the space of the node they cover; the slab's node sits
            // under the root, so it takes that node's placement below the root.
            node.transformation = PlacementBelowRoot(model, it.key());
            node.origTransformation = node.transformation;
            model.nodes.append(node);
            if (model.rootNode >= 0 && model.rootNode < model.nodes.size() - 1)
                model.nodes[model.rootNode].children.append(quint32(model.nodes.size() - 1));
        }
    }
    model.RebuildMeshTrees();
}

} // namespace ka
