// The connectors that close the board of a curved carton where folds and bridges open it, and the
// small crease helpers the builder shares with the face layout.

#include "carton/engine/CurvedFold.h"

#include "carton/engine/CartonCommon.h"
#include "carton/engine/CartonFold.h"
#include "carton/records/PFaceData.h"
#include "carton/records/PFoldData.h"
#include "geometry/primitives/AABoundingBox.h"
#include "geometry/primitives/Intersection.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"

#include <QLineF>
#include <QMatrix4x4>

#include <cmath>
#include <limits>

namespace ka {

namespace {

constexpr quint32 kConnectorTriangles = 4;
constexpr int kConnectorSideFlags = 16;
constexpr quint32 kConnectorSideMaterial = 2;

/// The meshes of the two faces the connectors need; false when a face or a mesh is missing.
struct ConnectorFaces
{
    const PFaceData* f0 = nullptr;
    const PFaceData* f1 = nullptr;
};

bool MeshAt(const Model& model, int index)
{
    return index >= 0 && index < model.meshes.size();
}

bool ConnectorFacesOf(const Model& model, const QVector<int>& faces, ConnectorFaces& out)
{
    const QVector<PFaceData>& records = model.physicalFoldData.faces;
    if (faces.size() < 2 || faces[0] < 0 || faces[0] >= records.size() || faces[1] < 0 || faces[1] >= records.size())
        return false;
    out.f0 = &records[faces[0]];
    out.f1 = &records[faces[1]];
    return MeshAt(model, out.f0->frontMeshIndex) && MeshAt(model, out.f0->backMeshIndex) &&
           MeshAt(model, out.f1->frontMeshIndex) && MeshAt(model, out.f1->backMeshIndex);
}

/// Whether every pair names a vertex of both meshes.
bool PairsInside(const CreaseVertexPairs& pairs, const Mesh& m0, const Mesh& m1)
{
    for (const QPair<int, int>& pair : pairs) {
        if (pair.first < 0 || pair.first >= m0.vertices.size() || pair.second < 0 || pair.second >= m1.vertices.size())
            return false;
    }
    return true;
}

QVector3D AttributeAt(const QVector<QVector3D>& list, int index)
{
    return index >= 0 && index < list.size() ? list[index] : QVector3D();
}

QVector3D TexCoordAt(const Mesh& mesh, int index)
{
    return mesh.textureCoords.isEmpty() ? QVector3D() : AttributeAt(mesh.textureCoords[0], index);
}

/// Appends one vertex with every per-vertex list the connectors keep in step.
void AppendConnectorVertex(Mesh& mesh, const QVector3D& position, const QVector3D& normal, const QVector3D& uv,
                           const QVector3D& tangent, const QVector3D& bitangent)
{
    mesh.vertices.append(position);
    mesh.normals.append(normal);
    if (mesh.textureCoords.isEmpty())
        mesh.textureCoords.append(QVector<QVector3D>(mesh.vertices.size() - 1));
    mesh.textureCoords[0].append(uv);
    mesh.tangents.append(tangent);
    mesh.bitangents.append(bitangent);
    mesh.weights.append(1.0f);
}

/// The strip between the two meshes' creases, appended to the first; returns its positions
/// (vertex 2i the first mesh's crease point i, 2i + 1 the second's).
QVector<QVector3D> AppendCreaseStrip(const CreaseVertexPairs& pairs, int firstMesh, int secondMesh, bool front,
                                     Model& model)
{
    const Mesh source1 = model.meshes[secondMesh];
    Mesh& m0 = model.meshes[firstMesh];
    const Mesh source0 = m0;
    const uint base = uint(m0.vertices.size());
    QVector<QVector3D> positions;
    for (const QPair<int, int>& pair : pairs) {
        for (int side = 0; side < 2; ++side) {
            const Mesh& m = side == 0 ? source0 : source1;
            const int v = side == 0 ? pair.first : pair.second;
            positions.append(m.vertices[v]);
            AppendConnectorVertex(m0, m.vertices[v], AttributeAt(m.normals, v), TexCoordAt(m, v),
                                  AttributeAt(m.tangents, v), AttributeAt(m.bitangents, v));
        }
    }
    const int n = pairs.size();
    for (int j = 3; j < 2 * n; j += 2) {
        const uint a = base + uint(j - 3), b = base + uint(j - 2), c = base + uint(j - 1), d = base + uint(j);
        if (front) {
            m0.faces.AddTriangle(a, b, c);
            m0.faces.AddTriangle(b, d, c);
        } else {
            m0.faces.AddTriangle(c, b, a);
            m0.faces.AddTriangle(c, d, b);
        }
    }
    return positions;
}

/// The side mesh that takes a face's end pieces: its own side mesh, or a new connector mesh with
/// its node beside the node holding holderMesh.
Mesh& ConnectorSideMesh(const PFaceData& face, int faceIndex, int holderMesh, const QString& kind, Model& model)
{
    if (MeshAt(model, face.sideMeshIndex))
        return model.meshes[face.sideMeshIndex];
    int parent = 0;
    for (int n = model.nodes.size() - 1; n >= 0; --n) {
        if (model.nodes[n].meshes.contains(quint32(holderMesh))) {
            parent = model.nodes[n].parent;
            break;
        }
    }
    if (parent < 0 || parent >= model.nodes.size())
        parent = 0;
    const int node = AppendCartonNode(model, parent, QStringLiteral("Face%1-%2").arg(faceIndex).arg(kind));
    model.nodes[node].baseArtworkIndex = -1;
    model.nodes[node].meshes.append(quint32(model.meshes.size()));
    Mesh mesh(0);
    mesh.name = QStringLiteral("Mesh%1-%2").arg(faceIndex).arg(kind);
    mesh.primitiveTypes = kConnectorTriangles;
    mesh.materialIndex = kConnectorSideMaterial;
    mesh.flags = kConnectorSideFlags;
    mesh.textureCoords.append(QVector<QVector3D>());
    mesh.numUVComponents = {2, 0};
    model.meshes.append(mesh);
    return model.meshes.last();
}

void AddSideConnector(const CreaseVertexPairs& pairs, const QVector<int>& faces, int foldIndex, bool front,
                      Model& model)
{
    ConnectorFaces f;
    // No end pieces without a pair: they read the strip's first and last points.
    if (pairs.isEmpty() || foldIndex < 0 || foldIndex >= model.physicalFoldData.folds.size() ||
        !ConnectorFacesOf(model, faces, f))
        return;
    const PFaceData face0 = *f.f0;
    const PFaceData face1 = *f.f1;
    const int strip0 = front ? face0.frontMeshIndex : face0.backMeshIndex;
    const int strip1 = front ? face1.frontMeshIndex : face1.backMeshIndex;
    const int other0 = front ? face0.backMeshIndex : face0.frontMeshIndex;
    if (!PairsInside(pairs, model.meshes[strip0], model.meshes[strip1]) ||
        pairs.first().first >= model.meshes[other0].vertices.size() ||
        pairs.last().first >= model.meshes[other0].vertices.size())
        return;
    // Below two pairs the strip has no triangle; its points still place the end pieces.
    const QVector<QVector3D> s = AppendCreaseStrip(pairs, strip0, strip1, front, model);
    const int n = pairs.size();
    const QVector3D c0 = model.meshes[other0].vertices[pairs.first().first];
    const QVector3D c1 = model.meshes[other0].vertices[pairs.last().first];
    const QVector3D ends[2][3] = {{s[1], s[0], c0}, {s[2 * n - 2], s[2 * n - 1], c1}};
    const QVector3D uvs[3] = {front ? QVector3D(0, 0, 0) : QVector3D(0, 1, 0),
                              front ? QVector3D(0, 0, 0) : QVector3D(0, 1, 0),
                              front ? QVector3D(0, 1, 0) : QVector3D(0, 0, 0)};

    Mesh& side = ConnectorSideMesh(face0, faces[0], strip0, QStringLiteral("Side-Connector"), model);
    const uint k = uint(side.vertices.size());
    for (const auto& triangle : ends) {
        const QVector3D normal = TriangleNormal(triangle[0], triangle[1], triangle[2]);
        for (int v = 0; v < 3; ++v)
            AppendConnectorVertex(side, triangle[v], normal, uvs[v], QVector3D(1, 0, 0), QVector3D(0, 1, 0));
    }
    if (front) {
        side.faces.AddTriangle(k, k + 1, k + 2);
        side.faces.AddTriangle(k + 3, k + 4, k + 5);
    } else {
        side.faces.AddTriangle(k + 1, k, k + 2);
        side.faces.AddTriangle(k + 4, k + 3, k + 5);
    }

    if (model.physicalFoldData.folds[foldIndex].isCurveFold)
        WeldCreaseVertices(pairs, front ? face0.backMeshIndex : face0.frontMeshIndex,
                           front ? face1.backMeshIndex : face1.frontMeshIndex, model);
}

QVector3D FlatPoint(const Model& model, int index)
{
    const QVector<QVector3D>& flat = model.physicsCartonMesh.vertices;
    return index >= 0 && index < flat.size() ? flat[index] : QVector3D();
}

} // namespace

void AddFrontSideConnector(const CreaseVertexPairs& pairs, const QVector<int>& faces, int foldIndex, Model& model)
{
    AddSideConnector(pairs, faces, foldIndex, true, model);
}

void AddBackSideConnector(const CreaseVertexPairs& pairs, const QVector<int>& faces, int foldIndex, Model& model)
{
    AddSideConnector(pairs, faces, foldIndex, false, model);
}

void AddSideBridgeConnector(const CreaseVertexPairs& pairs, const QVector<int>& faces, Model& model)
{
    ConnectorFaces f;
    if (pairs.isEmpty() || !ConnectorFacesOf(model, faces, f))
        return;
    const PFaceData face0 = *f.f0;
    const PFaceData face1 = *f.f1;
    if (!PairsInside(pairs, model.meshes[face0.frontMeshIndex], model.meshes[face1.frontMeshIndex]) ||
        !PairsInside(pairs, model.meshes[face0.backMeshIndex], model.meshes[face1.backMeshIndex]))
        return;
    const QVector<QVector3D> F = AppendCreaseStrip(pairs, face0.frontMeshIndex, face1.frontMeshIndex, true, model);
    const QVector<QVector3D> B = AppendCreaseStrip(pairs, face0.backMeshIndex, face1.backMeshIndex, false, model);
    const int n = pairs.size();
    const QVector3D quads[2][4] = {{F[1], F[0], B[0], B[1]}, {F[2 * n - 2], F[2 * n - 1], B[2 * n - 1], B[2 * n - 2]}};
    const QVector3D uvs[4] = {QVector3D(0, 0, 0), QVector3D(0, 0, 0), QVector3D(0, 1, 0), QVector3D(0, 1, 0)};
    Mesh& side =
        ConnectorSideMesh(face0, faces[0], face0.frontMeshIndex, QStringLiteral("SideBridge-Connector"), model);
    const uint k = uint(side.vertices.size());
    for (const auto& quad : quads) {
        const QVector3D normal = TriangleNormal(quad[0], quad[1], quad[2]);
        for (int v = 0; v < 4; ++v)
            AppendConnectorVertex(side, quad[v], normal, uvs[v], QVector3D(1, 0, 0), QVector3D(0, 1, 0));
    }
    for (uint q = 0; q < 2; ++q) {
        const uint b = k + 4 * q;
        side.faces.AddTriangle(b, b + 1, b + 2);
        side.faces.AddTriangle(b, b + 2, b + 3);
    }
}

void SeparateOverfoldedCrease(const CreaseVertexPairs& pairs, const QVector<int>& faces, int foldIndex,
                              float totalAngle, Model& model)
{
    ConnectorFaces f;
    // The count first: the first pair's points are read only when there are inner points to move.
    if (pairs.size() < 3 || foldIndex < 0 || foldIndex >= model.physicalFoldData.folds.size() ||
        !ConnectorFacesOf(model, faces, f))
        return;
    const PFoldData& fold = model.physicalFoldData.folds[foldIndex];
    const bool t0 = FoldCurvesIntoFace(model, *f.f0, fold);
    const bool t1 = FoldCurvesIntoFace(model, *f.f1, fold);
    // By the angle the fold is built at: an offset can turn it to the other surface.
    const bool frontSurface = totalAngle >= -90.0f;
    const int mesh0 = frontSurface ? f.f0->frontMeshIndex : f.f0->backMeshIndex;
    const int mesh1 = frontSurface ? f.f1->frontMeshIndex : f.f1->backMeshIndex;
    Mesh& m0 = model.meshes[mesh0];
    Mesh& m1 = model.meshes[mesh1];
    if (!PairsInside(pairs, m0, m1))
        return;
    const int n = pairs.size();
    QVector<QVector3D> p, q;
    for (const QPair<int, int>& pair : pairs) {
        p.append(m0.vertices[pair.first]);
        q.append(m1.vertices[pair.second]);
    }
    const float d = model.physicalFoldData.thickness + 0.05f;
    if (t0) {
        const QVector3D u = (p[0] - q[0]).normalized();
        for (int i = 1; i < n - 1; ++i)
            m0.vertices[pairs[i].first] = q[i] + d * u;
    } else if (t1) {
        const QVector3D u = (q[0] - p[0]).normalized();
        for (int i = 1; i < n - 1; ++i)
            m1.vertices[pairs[i].second] = p[i] + d * u;
    }
}

void WeldCreaseVertices(const CreaseVertexPairs& pairs, int firstMesh, int secondMesh, Model& model)
{
    if (!MeshAt(model, firstMesh) || !MeshAt(model, secondMesh))
        return;
    Mesh& m0 = model.meshes[firstMesh];
    Mesh& m1 = model.meshes[secondMesh];
    if (!PairsInside(pairs, m0, m1))
        return;
    for (const QPair<int, int>& pair : pairs) {
        const QVector3D p = m0.vertices[pair.first];
        const QVector3D q = m1.vertices[pair.second];
        const QVector3D mid = p + (q - p) * 0.5f;
        m0.vertices[pair.first] = mid;
        m1.vertices[pair.second] = mid;
    }
}

bool FoldCurvesIntoFace(const Model& model, const PFaceData& face, const PFoldData& fold)
{
    QVector<int> c;
    MatchFoldVerticesToFace(model, face.faceIndexes, fold.foldIndexes, c);
    // Without crease points on the face there is no side to tell: treated as straight.
    if (c.isEmpty() || c.contains(-1))
        return true;
    const QVector3D a3 = FlatPoint(model, c.first());
    const QVector3D b3 = FlatPoint(model, c.last());
    const QVector3D mid = FlatPoint(model, c[c.size() / 2]);
    float a = float(QLineF(a3.toPointF(), QPointF(a3.x(), b3.y())).angleTo(QLineF(a3.toPointF(), b3.toPointF())));
    if (a > 180.0f)
        a -= 360.0f;
    QMatrix4x4 r;
    if (a < -5.0f || a > 5.0f) {
        r.translate(a3);
        r.rotate(a, 0.0f, 0.0f, 1.0f);
        r.translate(-a3);
    }
    AABoundingBox box1;
    box1.AddPoint(r.map(a3));
    box1.AddPoint(r.map(b3));
    for (int index : face.faceIndexes) {
        if (!c.contains(index))
            box1.AddPoint(r.map(FlatPoint(model, index)));
    }
    AABoundingBox box2 = box1;
    box2.AddPoint(r.map(mid));
    const auto area = [](const AABoundingBox& b) {
        return (b.maxima.x() - b.minima.x()) * (b.maxima.y() - b.minima.y());
    };
    const float a1 = area(box1), a2 = area(box2);
    return std::fabs(a2 - a1) * 100000.0f <= std::min(std::fabs(a1), std::fabs(a2));
}

void MatchFoldVerticesToFace(const Model& model, const QVector<int>& faceIndexes, const QVector<int>& foldIndexes,
                             QVector<int>& matches)
{
    matches.resize(foldIndexes.size());
    for (int k = 0; k < foldIndexes.size(); ++k) {
        const QVector3D p = FlatPoint(model, foldIndexes[k]);
        int found = -1;
        float best = 100000.0f;
        int nearest = -1;
        for (int index : faceIndexes) {
            const float d = (FlatPoint(model, index) - p).length();
            if (d <= 0.001f) {
                found = index;
                break;
            }
            if (d < best) {
                best = d;
                nearest = index;
            }
        }
        matches[k] = found >= 0 ? found : nearest;
    }
}

void AddFaceMeshNode(int parentNode, int faceIndex, const QVector<QVector3D>& vertices, const QVector<int>& triangles,
                     int materialIndex, const QVector3D& normal, const QVector3D& tangent,
                     const QVector3D& bitangent, int keepWinding, const QString& suffix, Model& model)
{
    const int node = AppendCartonNode(model, parentNode, QStringLiteral("Face%1-%2").arg(faceIndex).arg(suffix));
    model.nodes[node].meshes.append(quint32(model.meshes.size()));

    Mesh mesh(0);
    mesh.name = QStringLiteral("Mesh%1-%2").arg(faceIndex).arg(suffix);
    mesh.primitiveTypes = kConnectorTriangles;
    mesh.materialIndex = quint32(materialIndex);
    mesh.flags = materialIndex != 0 ? 8 : 4;
    mesh.vertices = vertices;
    mesh.normals = QVector<QVector3D>(vertices.size(), normal);
    mesh.tangents = QVector<QVector3D>(vertices.size(), tangent);
    mesh.bitangents = QVector<QVector3D>(vertices.size(), bitangent);
    mesh.textureCoords.append(QVector<QVector3D>(vertices.size()));
    mesh.numUVComponents = {2, 0};
    mesh.weights = QVector<float>(vertices.size(), 1.0f);
    const uint count = uint(vertices.size());
    for (int t = 0; t + 2 < triangles.size(); t += 3) {
        const uint a = uint(triangles[t]), b = uint(triangles[t + 1]), c = uint(triangles[t + 2]);
        if (a >= count || b >= count || c >= count)
            continue;
        if (keepWinding == 1)
            mesh.faces.AddTriangle(a, b, c);
        else
            mesh.faces.AddTriangle(c, b, a);
    }
    model.meshes.append(mesh);
}

float FoldAngleForEdge(const Model& model, int edgeID)
{
    for (const PFoldData& fold : model.physicalFoldData.folds) {
        if (fold.edgeID == edgeID)
            return fold.angle;
    }
    return 0.0f;
}

} // namespace ka
