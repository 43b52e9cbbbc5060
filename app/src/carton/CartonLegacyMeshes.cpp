/*
 * Appends the meshes of one flat face, and of the hinge along its folds, to a model, each mesh
 * under a node of its own. Nodes and meshes refer to each other by list position, so entries are
 * only ever added at the end. AddLegacyFaceMesh uses its points unchanged, whereas
 * AddLegacyConnectMeshes takes die-line edges and negates their y itself.
 */
#include "carton/CartonCreate.h"

#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"

#include <QMatrix4x4>

namespace ka {

namespace {

constexpr quint32 kTrianglePrimitives = 4;

int AppendLegacyNode(Model& model, int parent, const QString& name)
{
    Node node;
    node.name = name;
    node.parent = parent;
    model.nodes.append(node);
    const int index = model.nodes.size() - 1;
    // The new node is already in the list here, so the upper bound also keeps it from becoming its
    // own child. A parent of -1 leaves it in no child list.
    if (parent >= 0 && parent < index)
        model.nodes[parent].children.append(quint32(index));
    return index;
}

/// A new node under the parent carrying one new mesh; returns the mesh's position.
int AppendLegacyMeshNode(Model& model, int parent, const QString& nodeName, const QString& meshName,
                         quint32 materialIndex, qint32 flags)
{
    const int node = AppendLegacyNode(model, parent, nodeName);
    Mesh mesh(0);
    mesh.name = meshName;
    mesh.primitiveTypes = kTrianglePrimitives;
    mesh.materialIndex = materialIndex;
    mesh.flags = flags;
    // The one texture channel must exist before vertices are added, since they append to
    // textureCoords[0].
    mesh.textureCoords.append(QVector<QVector3D>());
    mesh.numUVComponents = {2, 0};
    model.meshes.append(mesh);
    const int index = model.meshes.size() - 1;
    model.nodes[node].meshes.append(quint32(index));
    return index;
}

/// Appends a vertex with the fixed tangent frame of the hinge meshes.
void AppendHingeVertex(Mesh& mesh, const QVector3D& p, const QVector3D& normal, float weight, const QVector3D& uv)
{
    // Each vertex adds one entry to every list, which keeps an index pointing at the same vertex
    // in all of them.
    mesh.vertices.append(p);
    mesh.normals.append(normal);
    mesh.tangents.append(QVector3D(1, 0, 0));
    mesh.bitangents.append(QVector3D(0, 1, 0));
    mesh.textureCoords[0].append(uv);
    mesh.weights.append(weight);
}

} // namespace

void AddLegacyFaceMesh(int parentNode, int faceIndex, const QVector<QVector2D>& points,
                       const QVector<int>& triangles, int materialIndex, const QVector3D& normal,
                       const QVector3D& tangent, const QVector3D& bitangent, int winding, const QString& suffix,
                       Model& model)
{
    const int index =
        AppendLegacyMeshNode(model, parentNode, QStringLiteral("Face%1-%2").arg(faceIndex).arg(suffix),
                             QStringLiteral("Mesh%1-%2").arg(faceIndex).arg(suffix), quint32(materialIndex),
                             materialIndex == 0 ? 0x4 : 0x8);
    // Fetched by position after the append, which may have moved the meshes in memory.
    Mesh& mesh = model.meshes[index];
    for (const QVector2D& p : points) {
        mesh.vertices.append(QVector3D(p, 0.0f));
        mesh.normals.append(normal);
        mesh.tangents.append(tangent);
        mesh.bitangents.append(bitangent);
        mesh.textureCoords[0].append(QVector3D());
        mesh.weights.append(1.0f);
    }
    const uint count = uint(points.size());
    // One or two indices left over at the end are ignored: seven indices give two triangles.
    for (int t = 0; t + 2 < triangles.size(); t += 3) {
        // As unsigned, -1 becomes 4294967295, so the single upper-bound test also rejects negative
        // indices.
        const uint a = uint(triangles[t]), b = uint(triangles[t + 1]), c = uint(triangles[t + 2]);
        // A triangle naming a point that is not there would make the mesh unreadable.
        if (a >= count || b >= count || c >= count)
            continue;
        // Any winding other than 1 reverses the triangle. The normal is not derived from this, so
        // the caller has to pass one that matches.
        if (winding == 1)
            mesh.faces.AddTriangle(a, b, c);
        else
            mesh.faces.AddTriangle(c, b, a);
    }
}

void AddLegacyConnectMeshes(int parentNode, int faceIndex, const QVector<const DielineEdge*>& edges,
                            const QVector<QPair<int, int>>& ends, const QVector3D& foldVector,
                            const QString& suffix, Model& model)
{
    // The segments whose ends exist, in die-line order, as (x, -y, 0).
    QVector<QPair<QVector3D, QVector3D>> segments;
    // Each pair holds two positions in the points of the edge at the same index. Points (0, 0),
    // (10, 0), (20, 5) with the pair (0, 2) give a segment to (20, -5, 0). Skipped edges leave no
    // gap, so later indices count segments, not edges.
    for (int i = 0; i < edges.size() && i < ends.size(); ++i) {
        const DielineEdge* edge = edges[i];
        const QPair<int, int>& e = ends[i];
        if (!edge || e.first < 0 || e.second < 0 || e.first >= edge->points.size() ||
            e.second >= edge->points.size())
            continue;
        const QVector2D a = edge->points[e.first];
        const QVector2D b = edge->points[e.second];
        segments.append({QVector3D(a.x(), -a.y(), 0.0f), QVector3D(b.x(), -b.y(), 0.0f)});
    }

    const QString base = QStringLiteral("Face%1-%2").arg(faceIndex).arg(suffix);
    const int connect = AppendLegacyNode(model, parentNode, base);
    for (int k = 0; k < 2; ++k) {
        const QString part = base + (k == 0 ? QStringLiteral("-Front") : QStringLiteral("-Back"));
        const int index = AppendLegacyMeshNode(model, connect, part,
                                               QStringLiteral("Mesh%1-%2-%3").arg(faceIndex).arg(suffix).arg(
                                                   k == 0 ? QStringLiteral("Front") : QStringLiteral("Back")),
                                               quint32(k), k == 0 ? 0x4 : 0x8);
        Mesh& strip = model.meshes[index];
        const QVector3D normal(0, 0, k == 0 ? 1 : -1);
        for (int i = 0; i < segments.size(); ++i) {
            // Four vertices per segment: both ends with weight 0, then both ends again with weight
            // 1. The second segment starts at 4. The rows coincide, so the strip has no area as
            // built and only the weights tell them apart.
            const uint q = uint(4 * i);
            for (int row = 0; row < 2; ++row) {
                AppendHingeVertex(strip, segments[i].first, normal, float(row), QVector3D());
                AppendHingeVertex(strip, segments[i].second, normal, float(row), QVector3D());
            }
            // The front triangles are the back ones in reverse order, matching the opposite
            // normals.
            if (k == 0) {
                strip.faces.AddTriangle(q + 2, q + 1, q);
                strip.faces.AddTriangle(q + 2, q + 3, q + 1);
            } else {
                strip.faces.AddTriangle(q, q + 1, q + 2);
                strip.faces.AddTriangle(q + 1, q + 3, q + 2);
            }
        }
    }

    // Added before the empty check, so a hinge without segments still gets its three child nodes
    // and meshes.
    const int sideIndex = AppendLegacyMeshNode(model, connect, base + QStringLiteral("-Side"),
                                               QStringLiteral("Mesh%1-%2-Side").arg(faceIndex).arg(suffix), 2, 0x10);
    if (segments.isEmpty())
        return;
    // The end walls face along the fold: the wall normal of the first end, turned about the fold
    // from a point below the board.
    const QVector3D p0 = segments.first().first;
    const QVector3D c(p0.x(), p0.y(), -5.0f);
    QMatrix4x4 m;
    m.translate(c);
    m.rotate(45.0f, foldVector);
    m.translate(-c);
    // Only the direction counts. For p0 at the origin and a fold vector of (1, 0, 0), p0 turns to
    // about (0, -3.54, -1.46) and the result is (-1, 0, 0), pointing back along the fold.
    const QVector3D n = QVector3D::crossProduct(c - p0, m.map(p0) - p0).normalized();
    Mesh& side = model.meshes[sideIndex];
    for (int i = 0; i < segments.size(); ++i) {
        const uint q = uint(8 * i);
        for (int end = 0; end < 2; ++end) {
            const QVector3D& p = end == 0 ? segments[i].first : segments[i].second;
            // The four vertices share one position and differ in weight and texture y: (0, 0), (0,
            // 1), (1, 0), (1, 1).
            for (int u = 0; u < 4; ++u)
                AppendHingeVertex(side, p, end == 0 ? n : -n, u < 2 ? 0.0f : 1.0f, QVector3D(0, u % 2, 0));
        }
        // Vertices q to q + 3 belong to the first end and q + 4 to q + 7 to the second, whose
        // triangles run in reverse because its normal is -n.
        side.faces.AddTriangle(q, q + 1, q + 2);
        side.faces.AddTriangle(q + 1, q + 3, q + 2);
        side.faces.AddTriangle(q + 6, q + 5, q + 4);
        side.faces.AddTriangle(q + 6, q + 7, q + 5);
    }
}

} // namespace ka
