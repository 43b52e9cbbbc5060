// Interiors of ka::Document: an inner wall merged into a container mesh, a liquid or content fill
// as a mesh of its own, and the stretching of a shelf's mesh by the shelf dock.

#include "document/Document.h"

#include <algorithm>

namespace ka {

namespace {

const QString kPriceLabelName = QStringLiteral("Price Label");
const QString kPriceLabelShortName = QStringLiteral("PriceLabel");

void InteriorTransformMesh(Mesh& mesh, const QMatrix4x4& matrix, const QMatrix4x4& normalMatrix)
{
    for (QVector3D& v : mesh.vertices)
        v = matrix.map(v);
    for (QVector3D& n : mesh.normals)
        n = normalMatrix.mapVector(n).normalized();
}

} // namespace

void Document::ApplyInterior(int modelIndex, int meshIndex, const Mesh& interior, int previousIndex,
                             const Mesh& previousMesh)
{
    if (modelIndex < 0 || modelIndex >= models.size() || meshIndex < 0 ||
        meshIndex >= models[modelIndex].meshes.size())
        return;
    Model& model = models[modelIndex];
    if (previousIndex != -1 && previousIndex >= 0 && previousIndex < model.meshes.size())
        model.meshes[previousIndex] = previousMesh;
    int nodeIndex = -1;
    FindNodeOfMesh(modelIndex, meshIndex, &nodeIndex);
    if (nodeIndex >= 0) {
        Mesh& container = model.meshes[meshIndex];
        if (container.textureCoords.isEmpty()) {
            // The projection gives channel 0 its component count.
            model.GenerateUVs(nodeIndex, model.BoundingBox(), 0);
        }
        const Mesh& projected = model.meshes[meshIndex];
        if (projected.tangents.size() != projected.vertices.size() ||
            projected.bitangents.size() != projected.vertices.size())
            model.ComputeTangents(nodeIndex, 0);
    }
    Mesh merged = model.meshes[meshIndex];
    const quint32 before = quint32(merged.vertices.size());
    merged.Merge(interior, QMatrix4x4(), QMatrix4x4());
    model.meshes[meshIndex] = merged;
    model.interiorMeshOffset = before;
    model.interiorMeshIndex = meshIndex;
    if (nodeIndex >= 0)
        model.ComputeTangents(nodeIndex, 0);
    ModelGeometryChanged(model);
}

void Document::AddFill(int modelIndex, int meshIndex, const Mesh& fill, const Material& material)
{
    if (modelIndex < 0 || modelIndex >= models.size() || meshIndex < 0 ||
        meshIndex >= models[modelIndex].meshes.size())
        return;
    int nodeIndex = -1;
    FindNodeOfMesh(modelIndex, meshIndex, &nodeIndex);
    Model& model = models[modelIndex];
    if (nodeIndex < 0)
        return;
    const int parent = model.nodes[nodeIndex].parent;
    if (parent < 0 || parent >= model.nodes.size())
        return;
    Mesh mesh = fill;
    mesh.name = tr("Fill");
    model.materials.append(material);
    mesh.materialIndex = quint32(model.materials.size() - 1);
    model.meshes.append(mesh);
    Node node;
    node.name = tr("Fill");
    node.meshes = {quint32(model.meshes.size() - 1)};
    node.parent = parent;
    model.nodes[parent].children.append(quint32(model.nodes.size()));
    model.nodes.append(node);
    ModelGeometryChanged(model);
}

void Document::RestoreModel(int modelIndex, const Model& saved)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    models[modelIndex] = saved;
    // The views hold buffers of the geometry being replaced.
    ModelGeometryChanged(models[modelIndex]);
}

void Document::ScaleShelfMesh(int modelIndex, int nodeIndex, const QVector3D& scale)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    Model& model = models[modelIndex];
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size())
        return;
    int meshIndex = -1;
    if (!model.nodes[nodeIndex].meshes.isEmpty()) {
        meshIndex = int(model.nodes[nodeIndex].meshes.first());
    } else {
        // The shelf's own geometry below its first node, without what stands on the base.
        QVector<int> ids;
        CollectIdsOutsideShelfBase(modelIndex, model.nodes.size() > 1 ? 1 : model.rootNode, ids);
        QVector<int> nodeIndices;
        for (int id : qAsConst(ids)) {
            const int at = id == model.Id() ? model.rootNode : model.NodeIndexFromId(id);
            if (at >= 0 && at != nodeIndex && !nodeIndices.contains(at))
                nodeIndices.append(at);
        }
        std::sort(nodeIndices.begin(), nodeIndices.end());
        for (auto it = nodeIndices.crbegin(); it != nodeIndices.crend(); ++it) {
            if (!model.nodes[*it].meshes.isEmpty()) {
                meshIndex = int(model.nodes[*it].meshes.first());
                break;
            }
        }
    }
    if (meshIndex < 0 || meshIndex >= model.meshes.size())
        return;
    Mesh& mesh = model.meshes[meshIndex];
    const AABoundingBox box(mesh.vertices, 0, -1);
    const QVector3D centre = box.valid ? box.Centre() : QVector3D();
    QMatrix4x4 matrix;
    matrix.translate(centre);
    matrix.scale(scale);
    matrix.translate(-centre);
    const QMatrix4x4 normalMatrix(matrix.normalMatrix());
    InteriorTransformMesh(mesh, matrix, normalMatrix);
    if (scale.x() == 1.0f && scale.z() != 1.0f) {
        for (int m = 0; m < model.meshes.size(); ++m) {
            Mesh& other = model.meshes[m];
            if (m != meshIndex && (other.name == kPriceLabelName || other.name == kPriceLabelShortName))
                InteriorTransformMesh(other, matrix, normalMatrix);
        }
    }
    model.RebuildMeshTrees();
    const QVector<uint> ids{uint(model.Id())};
    Q_EMIT resetVBOs(ids);
    Q_EMIT resetIBOs(ids);
}

} // namespace ka
