// The node tree of a curved carton: one node per face reached from the front face across folds,
// with its front, back and side meshes.

#include "carton/engine/CurvedFold.h"

#include "carton/engine/CartonCommon.h"
#include "carton/records/PBridgeData.h"
#include "carton/records/PFaceData.h"
#include "carton/records/PFoldData.h"
#include "geometry/primitives/AABoundingBox.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"

#include <QMap>

#include <cmath>

namespace ka {

namespace {

// The tolerance is relative, a hundred-thousandth of the smaller coordinate, tested on each axis
// alone. At x = 100, 100.0005 matches (0.0005 * 100000 = 50, not above 100) and 100.002 does not
// (200). When one coordinate is 0 the other must be exactly 0 too.
bool CoordinatesEqual(const QVector3D& a, const QVector3D& b)
{
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(a[k] - b[k]) * 100000.0f > std::min(std::fabs(a[k]), std::fabs(b[k])))
            return false;
    }
    return true;
}

/// Each value that is one of the face's points becomes the position of its first occurrence.
void ToFaceLocal(QVector<int>& values, const QVector<int>& faceIndexes)
{
    // Values not in faceIndexes stay as they are: with points {7, 9, 4}, 9 becomes 1 and 12 stays
    // 12. The results look just like point indexes, so a second run over the same list would
    // translate them again.
    for (int& value : values) {
        const int at = faceIndexes.indexOf(value);
        if (at >= 0)
            value = at;
    }
}

QVector3D QuadNormal(const Mesh& mesh, uint a, uint b, uint c)
{
    const QVector3D& pa = mesh.vertices[int(a)];
    const QVector3D& pb = mesh.vertices[int(b)];
    const QVector3D& pc = mesh.vertices[int(c)];
    return QVector3D::crossProduct(pc - pb, pa - pb).normalized();
}

/// One outline of the side band: vertex pairs (top at the point, bottom 10 below), two triangles
/// per segment, the closing quad for a closed outline, and a separate pair at each corner that
/// turns by 45 degrees or more.
void AppendSideOutline(Mesh& side, QVector<QVector3D> outline, float sideTextureScale)
{
    const bool closed = outline.size() > 1 && CoordinatesEqual(outline.first(), outline.last());
    // The repeated end point would give its corner a second vertex pair; the closing quad below
    // joins the last pair to the first instead.
    if (closed)
        outline.removeLast();
    const int n = outline.size();
    if (n == 0)
        return;
    const uint b0 = uint(side.vertices.size());
    float u = 0.0f;
    for (int i = 0; i < n; ++i) {
        // u is the length run so far along the outline, so long segments do not stretch the
        // texture: at scale 0.01, segments of 30 and 20 give u = 0, 0.3 and 0.5.
        if (i > 0)
            u += (outline[i] - outline[i - 1]).length() * sideTextureScale;
        side.vertices.append(outline[i]);
        side.vertices.append(QVector3D(outline[i].x(), outline[i].y(), outline[i].z() - 10.0f));
        side.textureCoords[0].append(QVector3D(u, 0, 0));
        side.textureCoords[0].append(QVector3D(u, 1, 0));
    }
    // Quads as (triangle, triangle), each as three indexes.
    QVector<uint> triangles;
    for (int i = 0; i + 1 < n; ++i) {
        // Tops sit at even offsets from b0 and bottoms at odd ones, so the first segment gives 0 2
        // 1 and 2 3 1. Slot 0 of a quad is its near top and slot 3 its far top; the corner pass
        // below finds neighbours by those two slots, so the order matters.
        const uint b = b0 + uint(2 * i);
        triangles << b << b + 2 << b + 1 << b + 2 << b + 3 << b + 1;
    }
    if (closed && n > 1) {
        const uint c = uint(side.vertices.size());
        triangles << c - 2 << b0 << c - 1 << b0 << b0 + 1 << c - 1;
    }

    // Corners are split only in outlines of three quads or more: two quads make 12 indexes, which
    // is not above the limit.
    if (triangles.size() > 4 * 3) {
        const int quads = triangles.size() / 6;
        for (int q = 0; q < quads; ++q) {
            const int previous = q == 0 ? quads - 1 : q - 1;
            if (previous == q)
                break;
            // The previous quad's second triangle starts at this quad's first vertex.
            const uint shared = triangles[6 * q];
            // Quad 0 is paired with the last quad, which ends at the first pair only when the
            // outline is closed. In an open outline quad 0 stops here and keeps its pair.
            if (triangles[6 * previous + 3] != shared)
                continue;
            const QVector3D before = QuadNormal(side, triangles[6 * previous + 3], triangles[6 * previous + 4],
                                                triangles[6 * previous + 5]);
            const QVector3D here = QuadNormal(side, triangles[6 * q], triangles[6 * q + 1], triangles[6 * q + 2]);
            // The dot product of the unit normals is the cosine of the turn: 30 degrees gives 0.87
            // and the pair stays shared for smooth shading, 90 degrees gives 0 and it is split so
            // that each side of the corner keeps its own normal.
            if (QVector3D::dotProduct(before, here) > 0.70710677f)
                continue;
            // A pair of its own for this quad and the ones after it; the closing quad's references
            // to the moved pair follow.
            const uint top = shared;
            const uint copy = uint(side.vertices.size());
            side.vertices.append(side.vertices[int(top)]);
            side.vertices.append(side.vertices[int(top) + 1]);
            side.textureCoords[0].append(side.textureCoords[0][int(top)]);
            side.textureCoords[0].append(side.textureCoords[0][int(top) + 1]);
            for (int k = 6 * q; k < 6 * q + 6; ++k) {
                if (triangles[k] == top)
                    triangles[k] = copy;
                else if (triangles[k] == top + 1)
                    triangles[k] = copy + 1;
            }
        }
    }
    for (int t = 0; t + 2 < triangles.size(); t += 3)
        side.faces.AddTriangle(triangles[t], triangles[t + 1], triangles[t + 2]);
}

} // namespace

void BuildFaceNodes(float sideTextureScale, int parentNode, int faceIndex, int incomingEdgeID,
                    const QVector<QSet<int>>& linkedEdges, QHash<int, int>& visited, Model& model, Mesh& flatMesh)
{
    PhysicalFoldData& data = model.physicalFoldData;
    if (faceIndex < 0 || faceIndex >= data.faces.size())
        return;
    if (visited.contains(int(data.faces[faceIndex].faceID)))
        return;

    const int node = AppendCartonNode(model, parentNode, QStringLiteral("Face%1").arg(faceIndex));

    NodeModifier fold(NodeModifier::Fold);
    // The front face, or an edge that no fold has, keeps this identifier; the modifier is still
    // appended below, as it also carries the face's box.
    fold.edgeid = 0xFFFFFFFFu;
    if (incomingEdgeID != -1) {
        for (const PFoldData& record : data.folds) {
            if (record.edgeID != incomingEdgeID)
                continue;
            fold.enabled = true;
            fold.edgeid = quint32(record.edgeID);
            fold.pointonfold = record.foldRotationPnt;
            fold.foldvec = record.foldRotationNormal;
            fold.foldangle = record.angle;
            fold.foldtype = record.foldType != 0 ? 1 : 0;
            fold.curvedFaceID = data.faces[faceIndex].faceID;
            break;
        }
    }

    PFaceData& face = data.faces[faceIndex];
    QVector<QVector3D> points;
    points.reserve(face.faceIndexes.size());
    // An index outside the mesh gives the origin rather than being dropped, because triIndices and
    // the converted crease lists name points by their position in this list.
    for (int index : face.faceIndexes)
        points.append(index >= 0 && index < flatMesh.vertices.size() ? flatMesh.vertices[index] : QVector3D());
    QVector<int> triangles;
    triangles.reserve(face.triIndices.size());
    for (quint32 t : face.triIndices)
        triangles.append(int(t));

    // From here on the crease lists are positions in the face's meshes and no longer index
    // flatMesh, so scaling and reattaching, which read them as flatMesh indexes, have to be
    // finished before. The outlines in edgeVertIndexes are not converted and still index flatMesh
    // below.
    for (auto it = face.faceFoldIndexes.begin(); it != face.faceFoldIndexes.end(); ++it)
        ToFaceLocal(it.value(), face.faceIndexes);
    for (PBridgeData& bridge : data.bridges) {
        if (bridge.faceID0 == face.faceID)
            ToFaceLocal(bridge.edgeIndexes0, face.faceIndexes);
        if (bridge.faceID1 == face.faceID)
            ToFaceLocal(bridge.edgeIndexes1, face.faceIndexes);
    }

    if (triangles.size() >= 3) {
        AddFaceMeshNode(node, faceIndex, points, triangles, 0, QVector3D(0, 0, 1), QVector3D(1, 0, 0),
                        QVector3D(0, 1, 0), 1, QStringLiteral("Front"), model);
        face.frontMeshIndex = model.meshes.size() - 1;
        AddFaceMeshNode(node, faceIndex, points, triangles, 1, QVector3D(0, 0, -1), QVector3D(1, 0, 0),
                        QVector3D(0, 1, 0), 0, QStringLiteral("Back"), model);
        face.backMeshIndex = model.meshes.size() - 1;
    }
    fold.aabb = AABoundingBox(points, 0, points.size());
    model.nodes[node].modifiers.append(fold);

    if (!face.edgeVertIndexes.isEmpty()) {
        const int sideNode = AppendCartonNode(model, node, QStringLiteral("Face%1-Side").arg(faceIndex));
        model.nodes[sideNode].baseArtworkIndex = -1;
        // This is the number the side mesh gets when it is appended at the end of the block; no
        // other mesh may be added in between.
        model.nodes[sideNode].meshes.append(quint32(model.meshes.size()));

        Mesh side(0);
        side.name = QStringLiteral("Mesh%1-Side").arg(faceIndex);
        side.primitiveTypes = 4;
        side.materialIndex = 2;
        side.flags = 16;
        side.textureCoords.append(QVector<QVector3D>());
        for (const QVector<int>& chain : face.edgeVertIndexes) {
            QVector<QVector3D> outline;
            for (int index : chain)
                outline.append(index >= 0 && index < flatMesh.vertices.size() ? flatMesh.vertices[index] : QVector3D());
            AppendSideOutline(side, outline, sideTextureScale);
        }
        side.normals = QVector<QVector3D>(side.vertices.size());
        // Triangles come two to a quad, so one normal serves both. The six indexes are reduced to
        // the different vertices among them, else the two on the diagonal would count twice. A
        // vertex shared by two quads ends up with the direction halfway between their normals.
        for (int q = 0; q + 1 < side.faces.FaceCount(); q += 2) {
            const uint* t = side.faces.Face(q);
            const QVector3D n = QuadNormal(side, t[0], t[1], t[2]);
            QVector<uint> corners;
            for (int k = 0; k < 2; ++k) {
                const uint* tri = side.faces.Face(q + k);
                for (int c = 0; c < 3; ++c) {
                    if (!corners.contains(tri[c]))
                        corners.append(tri[c]);
                }
            }
            for (uint v : corners)
                side.normals[int(v)] = (side.normals[int(v)] + n).normalized();
        }
        side.tangents = QVector<QVector3D>(side.vertices.size(), QVector3D(1, 0, 0));
        side.bitangents = QVector<QVector3D>(side.vertices.size(), QVector3D(0, 1, 0));
        side.numUVComponents = {2, 0};
        side.weights = QVector<float>(side.vertices.size(), 1.0f);
        model.meshes.append(side);
        face.sideMeshIndex = model.meshes.size() - 1;
    }

    // Entered before the recursion, so that a neighbour leading back here stops at the check on
    // top and a ring of faces ends.
    visited.insert(int(face.faceID), faceIndex);

    // Ascending edge identifier, whatever the face order.
    QMap<int, int> children;
    const QVector<int> connected = face.connectedFolds;
    const quint32 faceID = face.faceID;
    for (int c : connected) {
        if (c < 0 || c >= data.folds.size())
            continue;
        // One child is kept per edge: if several other faces list the fold, the last in face order
        // replaces the earlier ones.
        for (int j = 0; j < data.faces.size(); ++j) {
            if (data.faces[j].faceID != faceID && data.faces[j].connectedFolds.contains(c))
                children.insert(data.folds[c].edgeID, j);
        }
    }
    for (auto it = children.cbegin(); it != children.cend(); ++it)
        BuildFaceNodes(sideTextureScale, node, it.value(), it.key(), linkedEdges, visited, model, flatMesh);
}

} // namespace ka
