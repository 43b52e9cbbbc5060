// Label placement in world space and labels turned into ordinary geometry: for every mesh a
// label covers, a mesh of the covered surface lifted slightly off it, with label coordinates and
// a material carrying the artwork. Exporters use it so that other programs show the artwork.

#include "model/Model.h"
#include "model/NodeWalk.h"

#include "model/LabelMembrane.h"
#include "model/ExportMaterial.h"
#include "model/Progress.h"

#include <QSet>

#include <cmath>

namespace ka {

namespace {

// Signed distance inside edge e of the unit square: u = 0, v = 1, u = 1, v = 0 in turn.
float LabelEdgeDistance(const QVector2D& p, int edge)
{
    switch (edge) {
    case 0: return p.x();
    case 1: return 1.0f - p.y();
    case 2: return 1.0f - p.x();
    default: return p.y();
    }
}

// Tangent or bitangent of one vertex: the face direction with each component c less c times the
// square of the normal's component, normalised (the same rule as the model's tangent rebuild).
QVector3D LabelVertexTangent(const QVector3D& direction, const QVector3D& normal)
{
    return (direction - normal * normal * direction).normalized();
}

/// The base artwork the node bakes over the material of its first mesh, or -1.
int BaseArtworkOf(const Model& model, const Node& node)
{
    if (node.deleted || node.baseArtworkIndex < 0 || node.baseArtworkIndex >= model.labels.size()
        || node.meshes.isEmpty() || node.meshes[0] >= quint32(model.meshes.size())
        || model.meshes[node.meshes[0]].materialIndex >= quint32(model.materials.size()))
        return -1;
    return node.baseArtworkIndex;
}

/// Per material, the base artworks (-1: none) its meshes are to show, over the meshes each node
/// had before label meshes were added.
QHash<quint32, QSet<int>> BaseArtworkOnMaterials(const Model& model, const QHash<int, int>& meshCounts)
{
    QHash<quint32, QSet<int>> on;
    for (const Node& node : model.nodes) {
        if (node.deleted)
            continue;
        const int artwork = BaseArtworkOf(model, node);
        const quint32 baked = artwork >= 0 ? model.meshes[node.meshes[0]].materialIndex : 0;
        const int count = std::min(meshCounts.value(node.Id(), 0), node.meshes.size());
        for (int k = 0; k < count; ++k) {
            if (node.meshes[k] >= quint32(model.meshes.size()))
                continue;
            const quint32 m = model.meshes[node.meshes[k]].materialIndex;
            on[m].insert(artwork >= 0 && m == baked ? artwork : -1);
        }
    }
    return on;
}

} // namespace

float InverseScale(const QMatrix4x4& m)
{
    // A direction: the node's translation says nothing about its scale.
    const float k = float(1.0 / std::sqrt(3.0));
    return m.inverted().mapVector(QVector3D(k, k, k)).length();
}

QVector<QVector2D> FaceLabelCoordinates(const QHash<int, LabelCoordinateEntry>& vertices, uint a, uint b, uint c,
                                        bool* firstIsA)
{
    QVector<QVector2D> result;
    const auto ea = vertices.constFind(int(a));
    const auto eb = vertices.constFind(int(b));
    const auto ec = vertices.constFind(int(c));
    if (firstIsA)
        *firstIsA = false;
    if (ea == vertices.constEnd() || eb == vertices.constEnd() || ec == vertices.constEnd())
        return result;
    if (ea->setA && eb->setA && ec->setA) {
        result = {ea->a, eb->a, ec->a};
        if (firstIsA)
            *firstIsA = true;
    }
    if (ea->setB && eb->setB && ec->setB)
        result += QVector<QVector2D>{ea->b, eb->b, ec->b};
    return result;
}

bool ClipToUnitSquare(const QVector2D& a, const QVector2D& b, const QVector2D& c, QVector<QVector2D>& out)
{
    out.clear();
    QVector<QVector2D> polygon{a, b, c};
    bool cut = false;
    for (int edge = 0; edge < 4; ++edge) {
        QVector<float> d(polygon.size());
        bool anyInside = false;
        bool anyOutside = false;
        bool allOn = true;
        for (int i = 0; i < polygon.size(); ++i) {
            d[i] = LabelEdgeDistance(polygon[i], edge);
            anyInside = anyInside || d[i] > 0.0f;
            anyOutside = anyOutside || d[i] < 0.0f;
            allOn = allOn && d[i] == 0.0f;
        }
        // Wholly outside this edge (touching it at most): nothing of the triangle is on the label.
        if (!anyInside && !allOn)
            return false;
        if (!anyOutside)
            continue;
        QVector<QVector2D> clipped;
        for (int i = 0; i < polygon.size(); ++i) {
            const int next = (i + 1) % polygon.size();
            if (d[i] >= 0.0f)
                clipped.append(polygon[i]);
            if (d[i] != 0.0f && ((d[i] > 0.0f && d[next] < 0.0f) || (d[i] < 0.0f && d[next] > 0.0f))) {
                QVector2D crossing = polygon[i] + (polygon[next] - polygon[i]) * (d[i] / (d[i] - d[next]));
                // Exactly on the edge: rounding must not leave a cut corner outside the label.
                if (edge % 2 == 0)
                    crossing.setX(edge == 0 ? 0.0f : 1.0f);
                else
                    crossing.setY(edge == 1 ? 1.0f : 0.0f);
                clipped.append(crossing);
            }
        }
        polygon = clipped;
        cut = true;
    }
    if (polygon.size() < 3)
        return cut;
    if (polygon.size() == 3) {
        out = polygon;
        return cut;
    }
    for (int i = 1; i + 1 < polygon.size(); ++i)
        out += QVector<QVector2D>{polygon[0], polygon[i], polygon[i + 1]};
    return cut;
}

QVector<QVector3D> BarycentricCoordinates2D(const QVector2D& a, const QVector2D& b, const QVector2D& c,
                                            const QVector<QVector2D>& points)
{
    // In double: corners cut close to a vertex of a thin triangle would otherwise lose their place.
    const double e1x = double(b.x()) - a.x(), e1y = double(b.y()) - a.y();
    const double e2x = double(c.x()) - a.x(), e2y = double(c.y()) - a.y();
    const double d00 = e1x * e1x + e1y * e1y;
    const double d01 = e1x * e2x + e1y * e2y;
    const double d11 = e2x * e2x + e2y * e2y;
    const double denominator = d00 * d11 - d01 * d01;
    QVector<QVector3D> result;
    result.reserve(points.size());
    for (const QVector2D& p : points) {
        if (denominator == 0.0) {
            result.append(QVector3D(1, 0, 0));
            continue;
        }
        const double px = double(p.x()) - a.x(), py = double(p.y()) - a.y();
        const double d20 = px * e1x + py * e1y;
        const double d21 = px * e2x + py * e2y;
        const double v = (d11 * d20 - d01 * d21) / denominator;
        const double w = (d00 * d21 - d01 * d20) / denominator;
        result.append(QVector3D(float(1.0 - v - w), float(v), float(w)));
    }
    return result;
}

void AppendLiftedLabelFace(const Model& model, int meshIndex, const uint* corner, const QVector<QVector2D>& label2D,
                           bool firstIsA, const float lifts[2], QVector<QVector3D>& positions,
                           QVector<QVector3D>& normals, QVector<QVector3D>& uvs)
{
    const auto facePositions = model.CurrentFaceVertices(meshIndex, corner[0], corner[1], corner[2]);
    const auto faceNormals = model.CurrentFaceNormals(meshIndex, corner[0], corner[1], corner[2]);
    for (int g = 0; g + 2 < label2D.size(); g += 3) {
        const float lift = lifts[(g == 0 && firstIsA) ? 0 : 1];
        QVector<QVector2D> clipped;
        const bool cut = ClipToUnitSquare(label2D[g], label2D[g + 1], label2D[g + 2], clipped);
        if (clipped.isEmpty())
            continue;
        QVector<QVector3D> weights;
        if (cut)
            weights = BarycentricCoordinates2D(label2D[g], label2D[g + 1], label2D[g + 2], clipped);
        for (int p = 0; p < clipped.size(); ++p) {
            QVector3D position = facePositions[p % 3];
            QVector3D normal = faceNormals[p % 3];
            if (cut) {
                const QVector3D& w = weights[p];
                position = w.x() * facePositions[0] + w.y() * facePositions[1] + w.z() * facePositions[2];
                normal = w.x() * faceNormals[0] + w.y() * faceNormals[1] + w.z() * faceNormals[2];
            }
            normal.normalize();
            normals.append(normal);
            positions.append(position + normal * lift);
            uvs.append(QVector3D(clipped[p].x(), clipped[p].y(), 0.0f));
        }
    }
}

void LabelTriangleTangents(const QVector<QVector3D>& positions, const QVector<QVector3D>& normals,
                           const QVector<QVector3D>& uvs, QVector<QVector3D>& tangents,
                           QVector<QVector3D>& bitangents)
{
    tangents = QVector<QVector3D>(positions.size());
    bitangents = QVector<QVector3D>(positions.size());
    for (int t = 0; t + 2 < positions.size(); t += 3) {
        const QVector3D e1 = positions[t + 1] - positions[t];
        const QVector3D e2 = positions[t + 2] - positions[t];
        const QVector2D d1 = (uvs[t + 1] - uvs[t]).toVector2D();
        const QVector2D d2 = (uvs[t + 2] - uvs[t]).toVector2D();
        const float sigma = d1.y() * d2.x() - d1.x() * d2.y() < 0.0f ? -1.0f : 1.0f;
        const QVector3D tangent = sigma * (d1.y() * e2 - d2.y() * e1);
        const QVector3D bitangent = sigma * (d1.x() * e2 - d2.x() * e1);
        for (int v = t; v < t + 3; ++v) {
            tangents[v] = LabelVertexTangent(tangent, normals[v]);
            bitangents[v] = LabelVertexTangent(bitangent, normals[v]);
        }
    }
}

int LabelLayoutSlot(int side, bool overlapRight)
{
    return side == (overlapRight ? 1 : 0) ? 0 : 1;
}

void AddLabelLayout(const QVector<QVector<LabelLayoutPoint>>& sides, float width, float height, bool overlapRight,
                    LabelCoordinateTable& table)
{
    if (width <= 0.0f || height <= 0.0f)
        return;
    for (int s = 0; s < sides.size() && s < 2; ++s) {
        const bool slotA = LabelLayoutSlot(s, overlapRight) == 0;
        for (const LabelLayoutPoint& point : sides[s]) {
            if (point.nodeIds.isEmpty())
                continue;
            const QVector2D uv(0.5f + point.position.x() / width, 0.5f + point.position.y() / height);
            for (int i = 0; i < point.vertexIndices.size(); ++i) {
                const int node = point.nodeIds[std::min(i, point.nodeIds.size() - 1)];
                LabelCoordinateEntry& entry = table[node][point.vertexIndices[i]];
                if (slotA) {
                    entry.a = uv;
                    entry.setA = true;
                } else {
                    entry.b = uv;
                    entry.setB = true;
                }
            }
        }
    }
}

bool Model::FaceCornersInWorld(float interpolation, int startNode, int nodeId, int meshId, int face,
                               const QMatrix4x4& parentMatrix, QVector<QVector3D>& positions,
                               QVector<QVector3D>* normals) const
{
    if (startNode < 0 || startNode >= nodes.size())
        return false;
    // Depth first in child order, each node once.
    NodeWalk walk(nodes, startNode, parentMatrix);
    NodeWalk::Visit visit;
    while (walk.Next(visit)) {
        const Node& node = nodes[visit.node];
        const QMatrix4x4 world = visit.parent * node.transformation;
        if (node.Id() == nodeId) {
            for (quint32 meshIndex : node.meshes) {
                if (meshIndex >= quint32(meshes.size()) || meshes[meshIndex].Id() != meshId)
                    continue;
                const Mesh& mesh = meshes[meshIndex];
                const uint* corners = mesh.faces.Face(face);
                if (!corners)
                    return false;
                const int count = mesh.faces.FaceVertexCount(face);
                const bool blend = interpolation != 0.0f && meshIndex < quint32(animMeshes.size());
                const QMatrix4x4 normalMatrix(world.normalMatrix());
                for (int k = 0; k < count; ++k) {
                    const int v = int(corners[k]);
                    if (v >= mesh.vertices.size())
                        return false;
                    positions.append(world.map(BlendedPosition(mesh, int(meshIndex), v, interpolation)));
                    if (!normals)
                        continue;
                    QVector3D n = v < mesh.normals.size() ? mesh.normals[v] : QVector3D();
                    if (blend && v < animMeshes[meshIndex].normals.size())
                        n += (animMeshes[meshIndex].normals[v] - n) * interpolation;
                    normals->append(normalMatrix.mapVector(n).normalized());
                }
                return true;
            }
        }
        walk.PushChildren(node.children, world);
    }
    return false;
}

SurfacePointInfo Model::SurfacePoint(int nodeId, int meshId, int face, float b0, float b1, float b2,
                                     float interpolation) const
{
    SurfacePointInfo info;
    if (interpolation < 0.0f)
        interpolation = metadata.modelType == ModelMetaData::Flexible ? metadata.interpolation : 0.0f;
    QVector<QVector3D> corners;
    QVector<QVector3D> normals;
    if (!FaceCornersInWorld(interpolation, rootNode, nodeId, meshId, face, QMatrix4x4(), corners, &normals)
        || corners.size() < 3)
        return info;
    info.position = b0 * corners[0] + b1 * corners[1] + b2 * corners[2];
    info.normal = (b0 * normals[0] + b1 * normals[1] + b2 * normals[2]).normalized();
    const uint* indices = meshes[MeshIndexFromId(meshId)].faces.Face(face);
    info.faceVertexIndices = {indices[0], indices[1], indices[2]};
    return info;
}

QVector3D Model::LabelWorldUp(const Label& label) const
{
    const int index = NodeIndexFromId(int(label.origin.node));
    const QMatrix4x4 world = index >= 0 ? NodeWorldMatrix(index) : QMatrix4x4();
    return QMatrix4x4(world.normalMatrix()).mapVector(label.up).normalized();
}

void Model::SetLabelWorldUp(Label& label, const QVector3D& worldUp) const
{
    const int index = NodeIndexFromId(int(label.origin.node));
    const QMatrix4x4 world = index >= 0 ? NodeWorldMatrix(index) : QMatrix4x4();
    label.up = QMatrix4x4(world.inverted().normalMatrix()).mapVector(worldUp).normalized();
}

void Model::ConvertLabelsToMeshes(const QSize& textureSize, Progress& progress)
{
    if (labels.isEmpty())
        return;
    progress.BeginSection(2, QString(), __FILE__, __LINE__);
    QHash<int, int> meshCounts;
    for (const Node& node : nodes)
        meshCounts.insert(node.Id(), node.meshes.size());

    progress.BeginSection(labels.size(), QString(), __FILE__, __LINE__);
    for (int i = 0; i < labels.size(); ++i) {
        const Label label = labels[i];
        if (label.flags & Label::BaseArtwork) {
            progress.Step();
            continue;
        }
        const Label::Origin& origin = label.origin;
        const SurfacePointInfo point =
            SurfacePoint(int(origin.node), int(origin.mesh), origin.face, origin.b0, origin.b1, origin.b2, -1.0f);
        if (point.faceVertexIndices.isEmpty()) {
            progress.Step();
            continue;
        }
        MeshTopology& membrane = UpdateShrinkMembrane(label, NoOverrides());
        // A capsule made just now for a shrink sleeve counts with the meshes it has.
        for (const Node& node : nodes) {
            if (!meshCounts.contains(node.Id()))
                meshCounts.insert(node.Id(), node.meshes.size());
        }
        const QVector3D up = LabelWorldUp(label);
        LabelCoordinateTable coordinates;
        AddLabelLayout(LabelSurfaceMapping(membrane, label.width, label.height, point.position, point.normal, up,
                                           int(label.origin.node), label.origin.face, label.clipregion,
                                           label.overlapRight),
                       label.width, label.height, label.overlapRight, coordinates);
        BuildLabelMeshes(rootNode, label, textureSize, coordinates, QMatrix4x4(), meshCounts);
        progress.Step();
    }
    progress.EndSection();
    progress.Step();

    progress.BeginSection(nodes.size(), QString(), __FILE__, __LINE__);
    // Sections of one product often share its material while each carries artwork of its own, or
    // none: such a material is baked once per artwork into a copy of its own, and the unlabelled
    // sections keep the product's material as it is.
    const QHash<quint32, QSet<int>> artworkOn = BaseArtworkOnMaterials(*this, meshCounts);
    QHash<QPair<quint32, int>, quint32> baked;
    QHash<quint32, Material> products;
    QSet<quint32> bakedInPlace;
    QSet<quint32> claimed;
    for (int n = 0; n < nodes.size(); ++n) {
        const Node& node = nodes[n];
        const int artwork = BaseArtworkOf(*this, node);
        if (artwork >= 0) {
            const Mesh& first = meshes[node.meshes[0]];
            const quint32 m = first.materialIndex;
            const QPair<quint32, int> key(m, artwork);
            if (!baked.contains(key)) {
                const Label& label = labels[artwork];
                // As the view bakes a base artwork over the product's own material: a carton's
                // board (a fold mesh) other than its printed side (flag 0x4), its inside and its
                // edges, takes the label's back, plain board unless the back was printed.
                const bool inside = (first.flags & 0x3c) && !(first.flags & 0x4);
                if (!products.contains(m))
                    products.insert(m, materials[m]);
                Material bake = BakeExportMaterial(products.value(m), label, label.flags & 2, inside,
                                                   (label.flags & 4) ? 1u : 0u, node.modifiers, textureSize);
                // The first artwork takes the material's own place unless an unlabelled section
                // still shows it.
                if (!artworkOn.value(m).contains(-1) && !bakedInPlace.contains(m)) {
                    materials[m] = std::move(bake);
                    baked.insert(key, m);
                    bakedInPlace.insert(m);
                } else {
                    baked.insert(key, quint32(materials.size()));
                    materials.append(std::move(bake));
                }
            }
            // A mesh that nodes share has one material: the first node's artwork stays on it.
            const quint32 target = baked.value(key);
            const int count = std::min(meshCounts.value(node.Id(), 0), node.meshes.size());
            for (int k = 0; k < count; ++k) {
                const quint32 mi = node.meshes[k];
                if (mi < quint32(meshes.size()) && meshes[mi].materialIndex == m && !claimed.contains(mi)) {
                    meshes[mi].materialIndex = target;
                    claimed.insert(mi);
                }
            }
        }
        progress.Step();
    }
    progress.EndSection();
    labels.clear();
    // Nodes no longer name labels that are gone.
    for (Node& node : nodes)
        node.baseArtworkIndex = -1;
    progress.EndSection();
}

void Model::BuildLabelMeshes(int startNode, const Label& label, const QSize& textureSize,
                             const LabelCoordinateTable& coordinates, const QMatrix4x4& parentMatrix,
                             const QHash<int, int>& nodeMeshCounts)
{
    if (startNode < 0 || startNode >= nodes.size())
        return;
    NodeWalk walk(nodes, startNode, parentMatrix);
    NodeWalk::Visit visit;
    while (walk.Next(visit)) {
        const QMatrix4x4 world = visit.parent * nodes[visit.node].transformation;
        walk.PushChildren(nodes[visit.node].children, world);

        const int nodeId = nodes[visit.node].Id();
        const auto vertexTable = coordinates.constFind(nodeId);
        const int meshCount = std::min(nodeMeshCounts.value(nodeId, 0), nodes[visit.node].meshes.size());
        if (nodes[visit.node].deleted || vertexTable == coordinates.constEnd() || meshCount == 0)
            continue;

        const float scale = InverseScale(world);
        const float lifts[2] = {0.001f * scale, 0.002f * scale};
        for (int k = 0; k < meshCount; ++k) {
            const quint32 meshIndex = nodes[visit.node].meshes[k];
            if (meshIndex >= quint32(meshes.size()))
                continue;
            if ((meshes[meshIndex].flags & Mesh::Deleted) || meshes[meshIndex].primitiveTypes != 4)
                continue;
            QVector<QVector3D> positions, normals, uvs;
            const FaceArray& faces = meshes[meshIndex].faces;
            for (int f = 0; f < faces.FaceCount(); ++f) {
                if (faces.FaceVertexCount(f) != 3)
                    continue;
                const uint* corner = faces.Face(f);
                bool firstIsA = false;
                const QVector<QVector2D> label2D =
                    FaceLabelCoordinates(*vertexTable, corner[0], corner[1], corner[2], &firstIsA);
                if (label2D.isEmpty())
                    continue;
                AppendLiftedLabelFace(*this, int(meshIndex), corner, label2D, firstIsA, lifts, positions, normals, uvs);
            }
            if (positions.isEmpty())
                continue;

            QVector<QVector3D> tangents, bitangents;
            LabelTriangleTangents(positions, normals, uvs, tangents, bitangents);

            Mesh mesh;
            mesh.primitiveTypes = 4;
            mesh.vertices = positions;
            mesh.normals = normals;
            mesh.tangents = tangents;
            mesh.bitangents = bitangents;
            const int channels = std::max(1, meshes.isEmpty() ? 1 : meshes[0].numUVComponents.size());
            mesh.numUVComponents = QVector<quint32>(channels, 0u);
            mesh.numUVComponents[0] = 2u;
            mesh.textureCoords = {uvs};
            QVector<uint> triangles(positions.size());
            for (int v = 0; v < triangles.size(); ++v)
                triangles[v] = uint(v);
            mesh.faces.SetTriangles(triangles.constData(), triangles.size() / 3);

            materials.append(BakeExportMaterial(label.labelFrontMaterial, label, 1, false, 0, {}, textureSize));
            mesh.materialIndex = quint32(materials.size() - 1);
            meshes.append(mesh);
            if (metadata.modelType == ModelMetaData::Flexible)
                animMeshes.append(mesh);
            nodes[visit.node].meshes.append(quint32(meshes.size() - 1));
            flags |= TreesOutOfDate;
        }
    }
}

} // namespace ka
