/*
 * Builds carton geometry as meshes hung on nodes of a Model: flat faces, the strips and end walls
 * along folds, the walls around outlines, and cutout fills. Apart from flat faces, which are
 * lifted to z = 0 and handed to AddFaceMeshNode, each mesh starts empty in AppendLegacyMeshNode
 * and is then filled through its index. Front, back and side meshes use material indices 0, 1 and
 * 2, and a back mesh repeats its front with reversed winding and normal. Per-vertex arrays run in
 * parallel, so whatever adds a vertex must keep positions, normals, tangents, UVs and weights the
 * same length.
 */
#include "carton/engine/CartonCommon.h"
#include "carton/engine/CartonCreate.h"
#include "carton/engine/CurvedFold.h"

#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"

#include <QMatrix4x4>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

constexpr quint32 kTrianglePrimitives = 4;

/// A new node under the parent carrying one new mesh; returns the mesh's position.
int AppendLegacyMeshNode(Model& model, int parent, const QString& nodeName, const QString& meshName,
                         quint32 materialIndex, qint32 flags)
{
    const int node = AppendCartonNode(model, parent, nodeName);
    Mesh mesh(0);
    mesh.name = meshName;
    mesh.primitiveTypes = kTrianglePrimitives;
    mesh.materialIndex = materialIndex;
    mesh.flags = flags;
    // One empty UV channel is created up front because the fill code writes to textureCoords[0]
    // without checking that it exists. Two components are declared for it, so the z of each stored
    // UV carries nothing.
    mesh.textureCoords.append(QVector<QVector3D>());
    mesh.numUVComponents = {2, 0};
    model.meshes.append(mesh);
    // An index is handed back rather than a reference, since a later append to model.meshes may
    // reallocate the array. Callers take their reference only after this call and drop it before
    // the next one.
    const int index = model.meshes.size() - 1;
    model.nodes[node].meshes.append(quint32(index));
    return index;
}

/// Appends a vertex with the fixed tangent frame of the hinge meshes.
void AppendHingeVertex(Mesh& mesh, const QVector3D& p, const QVector3D& normal, float weight, const QVector3D& uv)
{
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
    QVector<QVector3D> vertices;
    vertices.reserve(points.size());
    for (const QVector2D& p : points)
        vertices.append(QVector3D(p, 0.0f));
    AddFaceMeshNode(parentNode, faceIndex, vertices, triangles, materialIndex, normal, tangent, bitangent, winding,
                    suffix, model);
}

// Each usable segment gives one quad in the front strip, one in the back strip and two end walls
// in the side mesh. Unlike the other methods here, which take their points as given, this one
// reads raw edge points and flips y itself, so (10, 4) becomes (10, -4, 0).
void AddLegacyConnectMeshes(int parentNode, int faceIndex, const QVector<const DielineEdge*>& edges,
                            const QVector<QPair<int, int>>& ends, const QVector3D& foldVector,
                            const QString& suffix, Model& model)
{
    // The segments whose ends exist, in die-line order, as (x, -y, 0).
    QVector<QPair<QVector3D, QVector3D>> segments;
    // Edges and ends are matched by position, and the shorter list sets the limit. A null edge or
    // an end index outside its points drops just that segment, so segment numbers below need not
    // match edge numbers.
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
    const int connect = AppendCartonNode(model, parentNode, base);
    for (int k = 0; k < 2; ++k) {
        const QString part = base + (k == 0 ? QStringLiteral("-Front") : QStringLiteral("-Back"));
        const int index = AppendLegacyMeshNode(model, connect, part,
                                               QStringLiteral("Mesh%1-%2-%3").arg(faceIndex).arg(suffix).arg(
                                                   k == 0 ? QStringLiteral("Front") : QStringLiteral("Back")),
                                               quint32(k), k == 0 ? 0x4 : 0x8);
        // Taken after the append above and used only within this pass, because the next pass
        // appends another mesh.
        Mesh& strip = model.meshes[index];
        const QVector3D normal(0, 0, k == 0 ? 1 : -1);
        for (int i = 0; i < segments.size(); ++i) {
            const uint q = uint(4 * i);
            for (int row = 0; row < 2; ++row) {
                // Both rows lie at the same two positions and differ only in weight, 0 then 1, so
                // the quad has no area as stored. The weight is what tells the two long sides of
                // the strip apart; merging equal positions would destroy it.
                AppendHingeVertex(strip, segments[i].first, normal, float(row), QVector3D());
                AppendHingeVertex(strip, segments[i].second, normal, float(row), QVector3D());
            }
            if (k == 0) {
                strip.faces.AddTriangle(q + 2, q + 1, q);
                strip.faces.AddTriangle(q + 2, q + 3, q + 1);
            } else {
                strip.faces.AddTriangle(q, q + 1, q + 2);
                strip.faces.AddTriangle(q + 1, q + 3, q + 2);
            }
        }
    }

    const int sideIndex = AppendLegacyMeshNode(model, connect, base + QStringLiteral("-Side"),
                                               QStringLiteral("Mesh%1-%2-Side").arg(faceIndex).arg(suffix), 2, 0x10);
    // The nodes and their three meshes already exist here, so a fold without usable segments still
    // yields the same node layout with empty meshes. The return also guards the first() below.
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
    // With foldVector (1, 0, 0), p0 lies 5 above c and turns to an offset of about (0, -3.54,
    // -1.46) from where it was; crossing (0, 0, -5) with that gives (-1, 0, 0). The one normal,
    // taken from the first segment, serves all segments, negated at their second ends.
    const QVector3D n = QVector3D::crossProduct(c - p0, m.map(p0) - p0).normalized();
    Mesh& side = model.meshes[sideIndex];
    for (int i = 0; i < segments.size(); ++i) {
        const uint q = uint(8 * i);
        for (int end = 0; end < 2; ++end) {
            const QVector3D& p = end == 0 ? segments[i].first : segments[i].second;
            // The four corners of a wall share one position: weight separates the first pair from
            // the second, and the UV's y separates the two corners within a pair.
            for (int u = 0; u < 4; ++u)
                AppendHingeVertex(side, p, end == 0 ? n : -n, u < 2 ? 0.0f : 1.0f, QVector3D(0, u % 2, 0));
        }
        side.faces.AddTriangle(q, q + 1, q + 2);
        side.faces.AddTriangle(q + 1, q + 3, q + 2);
        // The second end's wall is wound the other way round to agree with its negated normal.
        side.faces.AddTriangle(q + 6, q + 5, q + 4);
        side.faces.AddTriangle(q + 6, q + 7, q + 5);
    }
}

namespace {

/// The cosine of 45 degrees: quads meeting at a sharper corner get vertices of their own.
constexpr float kHardCornerCosine = 0.70710677f;

// Takes the corners in winding order. For a wall running from (0, 0) to (10, 0), the corners (0,
// 0, 5), (10, 0, 5), (0, 0, -5) give (0, 1, 0), which is to the left of the direction of travel.
// Corners without area give a zero vector.
QVector3D QuadNormal(const QVector<QVector3D>& p, uint i0, uint i1, uint i2)
{
    return QVector3D::crossProduct(p[int(i2)] - p[int(i1)], p[int(i0)] - p[int(i1)]).normalized();
}

bool SideLineClosed(const QVector<QVector2D>& line)
{
    // The tolerance is relative to the smaller magnitude: 100 and 100.0005 match, while a
    // coordinate of 0 matches only another 0.
    const auto same = [](float a, float b) { return std::fabs(a - b) * 100000.0f <= std::min(std::fabs(a), std::fabs(b)); };
    return line.size() > 1 && same(line.first().x(), line.last().x()) && same(line.first().y(), line.last().y());
}

/// Appends one side line's band to the mesh, corners split as they are met.
void AppendSideBand(Mesh& side, const QVector<QVector2D>& line, float sideTextureScale)
{
    const bool closed = SideLineClosed(line);
    // A closed line repeats its first point at the end; that copy is dropped and the last quad
    // refers back to the first pair instead.
    const int m = closed ? line.size() - 1 : line.size();
    if (m <= 0)
        return;
    QVector<QVector3D>& uvs = side.textureCoords[0];
    const uint b = uint(side.vertices.size());
    float u = 0.0f;
    for (int i = 0; i < m; ++i) {
        if (i > 0)
            u += (line[i] - line[i - 1]).length() * sideTextureScale;
        // Vertices come in pairs, top at z = 5 and then bottom at z = -5, so point i owns b + 2i
        // and b + 2i + 1. The index arithmetic and the corner splitting below rely on this
        // pairing.
        side.vertices.append(QVector3D(line[i], 5.0f));
        uvs.append(QVector3D(u, 0, 0));
        side.vertices.append(QVector3D(line[i], -5.0f));
        uvs.append(QVector3D(u, 1, 0));
    }
    const uint v = uint(side.vertices.size());
    QVector<uint> idx;
    for (int k = 0; k + 1 < m; ++k) {
        const uint a = b + uint(2 * k);
        idx << a << a + 2 << a + 1 << a + 2 << a + 3 << a + 1;
    }
    // The closing quad joins the last pair to the first. For four distinct points with b = 0 it is
    // 6, 0, 7, 0, 1, 7.
    if (closed)
        idx << v - 2 << b << v - 1 << b << b + 1 << v - 1;

    const int c = idx.size();
    if (c > 4) {
        int previous = -1;
        for (int s = 0; s + 2 < c; s += 6) {
            // q is the second triangle of the preceding quad, whose first index is the top vertex
            // shared with quad s. For the first quad it wraps to the last one; on an open line
            // those share no vertex, so the comparison below skips the pair.
            const int q = s == 0 ? c - 3 : previous + 3;
            previous = s;
            if (q < 0 || q + 2 >= c || idx[q] != idx[s])
                continue;
            const QVector3D np = QuadNormal(side.vertices, idx[q], idx[q + 1], idx[q + 2]);
            const QVector3D ns = QuadNormal(side.vertices, idx[s], idx[s + 1], idx[s + 2]);
            if (QVector3D::dotProduct(np, ns) > kHardCornerCosine)
                continue;
            const int t = int(idx[s]);
            const QVector3D top = side.vertices[t], bottom = side.vertices[t + 1];
            const QVector3D topUv = uvs[t], bottomUv = uvs[t + 1];
            // The copy goes in at t and pushes the original pair to t + 2. The preceding quad
            // keeps its indices and so gets the copy, while later quads move up by 2. An open L of
            // three points goes from 6 vertices to 8: the first quad stays 0, 2, 1, 2, 3, 1 and
            // the second becomes 4, 6, 5, 6, 7, 5.
            side.vertices.insert(t, 2, QVector3D());
            side.vertices[t] = top;
            side.vertices[t + 1] = bottom;
            uvs.insert(t, 2, QVector3D());
            uvs[t] = topUv;
            uvs[t + 1] = bottomUv;
            const int e = closed ? c - 6 : c;
            for (int k = s; k < e; ++k)
                idx[k] += 2;
            if (closed) {
                // In the closing quad only the three references to the last pair move. The other
                // three point at the first pair, which stays at b, ahead of or at the insertion
                // point.
                idx[c - 6] += 2;
                idx[c - 4] += 2;
                idx[c - 1] += 2;
            }
        }
    }
    // Triangles are emitted only once splitting is done, because indices already in side.faces
    // would not be shifted. Bands added earlier are unaffected, as insertions happen within this
    // band at the end of the array.
    for (int k = 0; k + 2 < idx.size(); k += 3)
        side.faces.AddTriangle(idx[k], idx[k + 1], idx[k + 2]);
}

} // namespace

void AddLegacySideMesh(int partNode, int faceIndex, const QVector<QVector<QVector2D>>& sideLines,
                       float sideTextureScale, Model& model)
{
    const int index = AppendLegacyMeshNode(model, partNode, QStringLiteral("Face%1-Side").arg(faceIndex),
                                           QStringLiteral("Mesh%1-Side").arg(faceIndex), 2, 0x10);
    Mesh& side = model.meshes[index];
    for (const QVector<QVector2D>& line : sideLines)
        AppendSideBand(side, line, sideTextureScale);

    // Counted after all bands are in, since corner splits add vertices; the arrays filled below
    // must match the final number.
    const int count = side.vertices.size();
    side.normals = QVector<QVector3D>(count, QVector3D());
    const int faceCount = side.faces.FaceCount();
    // Bands emit two triangles per quad, so stepping by two visits whole quads. Each quad adds its
    // normal once per distinct corner: a vertex shared by two quads 30 degrees apart ends up 15
    // degrees from each, while a split corner keeps the normal of its own quad.
    for (int f = 0; f < faceCount; f += 2) {
        const uint* first = side.faces.Face(f);
        const QVector3D n = QuadNormal(side.vertices, first[0], first[1], first[2]);
        QVector<uint> corners;
        for (int g = f; g < std::min(f + 2, faceCount); ++g) {
            const uint* face = side.faces.Face(g);
            for (int k = 0; k < 3; ++k) {
                if (!corners.contains(face[k]))
                    corners.append(face[k]);
            }
        }
        for (uint corner : corners)
            side.normals[int(corner)] = (side.normals[int(corner)] + n).normalized();
    }
    side.tangents = QVector<QVector3D>(count, QVector3D(1, 0, 0));
    side.bitangents = QVector<QVector3D>(count, QVector3D(0, 1, 0));
    side.weights = QVector<float>(count, 1.0f);
}

// The outlines are tessellated and welded once, and both sides use that result, so front and back
// have the same vertices in the same order. Their flags are those of the hinge strips, 0x4 and
// 0x8, with 0x20 added.
void AddLegacyCutoutMeshes(int partNode, int faceIndex, const QVector<QVector<QVector2D>>& cutoutOutlines,
                           Model& model)
{
    const int node = AppendCartonNode(model, partNode, QStringLiteral("Face%1-Cutout").arg(faceIndex));
    QVector<QVector2D> points;
    QVector<uint> triangles;
    TessellateOutlines(cutoutOutlines, PolygonList(), points, triangles);
    QVector<QVector2D> welded;
    QVector<uint> indices;
    WeldAppend(points, triangles, welded, indices);
    for (int k = 0; k < 2; ++k) {
        const QString side = k == 0 ? QStringLiteral("Front") : QStringLiteral("Back");
        const int index = AppendLegacyMeshNode(model, node, QStringLiteral("Face%1-Cutout-%2").arg(faceIndex).arg(side),
                                               QStringLiteral("Mesh%1-Cutout-%2").arg(faceIndex).arg(side),
                                               quint32(k), k == 0 ? 0x24 : 0x28);
        Mesh& mesh = model.meshes[index];
        for (const QVector2D& p : welded)
            mesh.vertices.append(QVector3D(p, 0.0f));
        if (k == 0) {
            mesh.faces.SetTriangles(indices.constData(), indices.size() / 3);
        } else {
            // Reading each triple backwards turns the triangles to face the other way, in line
            // with the back's normal of (0, 0, -1).
            for (int t = 0; t + 2 < indices.size(); t += 3)
                mesh.faces.AddTriangle(indices[t + 2], indices[t + 1], indices[t]);
        }
        const int count = mesh.vertices.size();
        mesh.normals = QVector<QVector3D>(count, QVector3D(0, 0, k == 0 ? 1 : -1));
        mesh.tangents = QVector<QVector3D>(count, QVector3D(1, 0, 0));
        mesh.bitangents = QVector<QVector3D>(count, QVector3D(0, 1, 0));
        mesh.textureCoords[0] = QVector<QVector3D>(count, QVector3D());
        mesh.weights = QVector<float>(count, 1.0f);
    }
}

} // namespace ka
