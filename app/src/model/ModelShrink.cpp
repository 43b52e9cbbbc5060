// Shrink membranes: a capsule placed around some of a model's nodes and pulled in onto their
// surface like a shrunk film, the thick segment test it falls back on, and the membrane table
// upkeep.

#include "model/Model.h"
#include "model/NodeWalk.h"

#include "geometry/primitives/Intersection.h"
#include "geometry/primitives/VectorHelpers.h"
#include "model/Progress.h"

#include <QQuaternion>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

constexpr int kShrinkRingVertices = 80;
constexpr int kShrinkRings = 161;
constexpr int kShrinkCapRings = 40;
constexpr int kShrinkLowerCapEnd = kShrinkCapRings * kShrinkRingVertices;          // 3200
constexpr int kShrinkUpperCapStart = (kShrinkRings - kShrinkCapRings) * kShrinkRingVertices; // 9680
constexpr qint32 kShrinkMeshFlags = 0x02;

const QString& ShrinkNodeName()
{
    static const QString name = QStringLiteral("Shrink");
    return name;
}

// An angle made as a fraction of a turn in single precision, scaled and offset in double precision,
// then rounded to single precision: the capsule's rings line up exactly with its cylinder.
float ShrinkAngle(int step, float perStep, double scale, double offset)
{
    const float fraction = float(step) * perStep;
    return float(double(fraction) * scale + offset);
}

void ShrinkDeleteHits(QList<SegmentHit*>& hits)
{
    qDeleteAll(hits);
    hits.clear();
}

// Sets each hit's distance from p and drops the hits on nodes outside the selection.
void ShrinkMeasureHits(QList<SegmentHit*>& hits, const QVector3D& p, const QVector<int>& selected)
{
    for (int i = hits.size() - 1; i >= 0; --i) {
        if (!selected.contains(hits[i]->nodeId)) {
            delete hits.takeAt(i);
            continue;
        }
        hits[i]->t = (hits[i]->point - p).length();
    }
    std::stable_sort(hits.begin(), hits.end(), [](const SegmentHit* a, const SegmentHit* b) { return a->t < b->t; });
}

} // namespace

bool Model::RemoveShrinkNode(int nodeId)
{
    const int index = NodeIndexFromId(nodeId);
    if (index < 0 || nodes[index].name != ShrinkNodeName() || nodes[index].parent != rootNode)
        return false;
    QVector<quint32> carried = nodes[index].meshes;
    RemoveNode(nodeId, false);
    std::sort(carried.begin(), carried.end());
    for (int k = carried.size() - 1; k >= 0; --k) {
        const quint32 erased = carried[k];
        if (erased >= quint32(meshes.size()) || !NodeIdsWithMesh(int(erased)).isEmpty())
            continue;
        const bool alternativesAligned = animMeshes.size() == meshes.size();
        meshes.removeAt(int(erased));
        if (erased < quint32(meshTrees.size()))
            meshTrees.removeAt(int(erased));
        if (alternativesAligned && erased < quint32(animMeshes.size()))
            animMeshes.removeAt(int(erased));
        for (Node& node : nodes) {
            for (quint32& m : node.meshes) {
                if (m > erased)
                    --m;
            }
        }
        if (interiorMeshIndex > qint32(erased))
            --interiorMeshIndex;
    }
    return true;
}

void Model::RetireShrinkMembranes(bool staleOnly)
{
    for (auto it = shrinkMembranes.begin(); it != shrinkMembranes.end();) {
        bool stale = true;
        bool sleeve = false;
        for (const Label& label : labels) {
            if (label.ContentHash() != it.key())
                continue;
            stale = false;
            sleeve = sleeve || (label.flags & Label::ShrinkSleeve);
        }
        if (staleOnly && !stale) {
            ++it;
            continue;
        }
        // Only a capsule this model made is removed, never a node of the pack itself.
        if ((stale || sleeve) && !it->nodeIds.isEmpty())
            RemoveShrinkNode(it->nodeIds.first());
        it = staleOnly ? shrinkMembranes.erase(it) : std::next(it);
    }
}

MeshTopology& Model::UpdateShrinkMembrane(const Label& label, const Overrides& nodeTransforms)
{
    const quint32 key = label.ContentHash();
    const auto found = shrinkMembranes.find(key);
    if (found != shrinkMembranes.end()) {
        found->UpdatePositions(*this, WorldTransforms(nodeTransforms));
        return *found;
    }
    const QVector<int> valid(label.validNodes.begin(), label.validNodes.end());
    if (!(label.flags & Label::ShrinkSleeve)) {
        MeshTopology& entry = shrinkMembranes[key];
        entry.Build(*this, valid);
        return entry;
    }
    // The label's earlier capsule (its key changed, or the table was emptied) goes first, so that
    // rebuilding never leaves a second one behind.
    RetireShrinkMembranes(true);
    const int shrinkNode = CreateShrinkNode(valid);
    MeshTopology& entry = shrinkMembranes[key];
    if (shrinkNode != 0)
        entry.Build(*this, shrinkNode);
    else
        entry.Build(*this, QVector<int>());
    return entry;
}

void Model::ProjectedExtent(int nodeIndex, const QMatrix4x4& parentMatrix, const QVector3D& axis,
                            const QVector<int>& selectedNodeIds, float& min, float& max) const
{
    NodeWalk walk(nodes, nodeIndex, parentMatrix);
    NodeWalk::Visit visit;
    while (walk.Next(visit)) {
        const Node& node = nodes[visit.node];
        const QMatrix4x4 world = visit.parent * node.transformation;
        walk.PushChildren(node.children, world);
        if (!node.deleted && selectedNodeIds.contains(node.Id())) {
            for (quint32 meshIndex : node.meshes) {
                if (meshIndex >= quint32(meshes.size()) || meshes[meshIndex].primitiveTypes != 4)
                    continue;
                for (const QVector3D& vertex : meshes[meshIndex].vertices) {
                    const float d = QVector3D::dotProduct(world.map(vertex), axis);
                    if (d < min)
                        min = d;
                    if (d > max)
                        max = d;
                }
            }
        }
    }
}

void Model::ThickSegmentHits(float radius, float interpolation, int nodeIndex, const QVector3D& from,
                             const QVector3D& to, const QMatrix4x4& parentMatrix, int sides,
                             QList<SegmentHit*>& hits) const
{
    NodeWalk walk(nodes, nodeIndex, parentMatrix);
    NodeWalk::Visit visit;
    while (walk.Next(visit)) {
        const Node& node = nodes[visit.node];
        const QMatrix4x4 world = visit.parent * node.transformation;
        walk.PushChildren(node.children, world);
        if (!node.deleted && !node.meshes.isEmpty()) {
            const QMatrix4x4 inverse = world.inverted();
            const QVector3D p = inverse.map(from);
            const QVector3D q = inverse.map(to);
            const AABoundingBox sweep(QVector3D(-radius, -radius, -radius), QVector3D(radius, radius, radius));
            QVector<int> candidates;
            for (quint32 meshIndex : node.meshes) {
                if (meshIndex >= quint32(meshes.size()) || meshIndex >= quint32(meshTrees.size()))
                    continue;
                const Mesh& mesh = meshes[meshIndex];
                if (!meshTrees[meshIndex].BoxCast(p, q, sweep, candidates))
                    continue;
                float best = 1.1f;
                QVector3D bestPoint;
                QVector3D bestNormal;
                int bestSide = 0;
                for (int face : candidates) {
                    if (mesh.faces.FaceVertexCount(face) != 3)
                        continue;
                    const uint* indices = mesh.faces.Face(face);
                    if (indices[0] >= uint(mesh.vertices.size()) || indices[1] >= uint(mesh.vertices.size())
                        || indices[2] >= uint(mesh.vertices.size()))
                        continue;
                    const QVector3D a = BlendedPosition(mesh, int(meshIndex), int(indices[0]), interpolation);
                    const QVector3D b = BlendedPosition(mesh, int(meshIndex), int(indices[1]), interpolation);
                    const QVector3D c = BlendedPosition(mesh, int(meshIndex), int(indices[2]), interpolation);
                    QVector3D contact;
                    float t = 0.0f;
                    bool embedded = false;
                    bool touched = false;
                    // The sweep against one winding of the face; a nearer touch that is not embedded is the best.
                    const auto sweepFace = [&](const QVector3D& x, const QVector3D& y, const QVector3D& z, int side) {
                        touched = IntersectMovingSphereTriangle(p, q, x, y, z, radius, contact, t, embedded);
                        if (touched && !embedded && t < best) {
                            best = t;
                            bestPoint = contact;
                            bestNormal = TriangleNormal(x, y, z);
                            bestSide = side;
                        }
                    };
                    if (sides & 1)
                        sweepFace(a, b, c, 1);
                    if ((!(sides & 1) || !touched) && (sides & 2))
                        sweepFace(c, b, a, 2);
                }
                if (bestSide == 0)
                    continue;
                auto* record = new SegmentHit;
                record->nodeId = node.Id();
                record->meshId = mesh.Id();
                record->faceIndex = -1;
                record->point = world.map(bestPoint);
                record->normal = QMatrix4x4(world.normalMatrix()).mapVector(bestNormal).normalized();
                record->side = bestSide;
                hits.append(record);
            }
        }
    }
}

int Model::CreateShrinkNode(const QVector<int>& selectedNodeIds)
{
    if (rootNode < 0 || rootNode >= nodes.size())
        return 0;
    // Trees first, so that they cover the existing meshes and the capsule is added after them.
    EnsureMeshTrees();

    const QVector3D axis = LongestAxis(selectedNodeIds);
    QVector3D b1;
    QVector3D b2;
    PerpendicularBasis(axis, b1, b2);
    float min1 = 1e10f, max1 = -1e10f, min2 = 1e10f, max2 = -1e10f, minA = 1e10f, maxA = -1e10f;
    const QVector<quint32> rootChildren = nodes[rootNode].children;
    for (quint32 child : rootChildren) {
        ProjectedExtent(int(child), QMatrix4x4(), b1, selectedNodeIds, min1, max1);
        ProjectedExtent(int(child), QMatrix4x4(), b2, selectedNodeIds, min2, max2);
        ProjectedExtent(int(child), QMatrix4x4(), axis, selectedNodeIds, minA, maxA);
    }
    // Nothing to wrap: without triangles the extents keep their start values.
    if (min1 > max1 || min2 > max2 || minA > maxA)
        return 0;

    const float half1 = (max1 - min1) / 2.0f;
    const float mid1 = min1 + half1;
    const float half2 = (max2 - min2) / 2.0f;
    const float mid2 = min2 + half2;
    const float midA = minA + (maxA - minA) / 2.0f;
    const QVector3D centre = midA * axis + mid2 * b2 + mid1 * b1;
    const float radius = std::sqrt(half2 * half2 + half1 * half1);
    const float length = (maxA - minA) * 0.965f;
    const float halfLength = length / 2.0f;

    const QQuaternion turn = RotationBetween(QVector3D(0, 1, 0), axis);
    QMatrix4x4 frame;
    frame.rotate(turn);
    frame.translate(turn.conjugated().rotatedVector(centre));

    Node node;
    node.name = ShrinkNodeName();
    node.transformation = frame;
    node.origTransformation = frame;
    node.parent = rootNode;
    nodes.append(node);
    const int nodePosition = nodes.size() - 1;
    nodes[rootNode].children.append(quint32(nodePosition));

    Mesh mesh(kShrinkMeshFlags);
    mesh.primitiveTypes = 4;
    mesh.materialIndex = 0;
    mesh.numUVComponents = {2u, 0u};
    const int vertexCount = kShrinkRings * kShrinkRingVertices;
    mesh.textureCoords = {QVector<QVector3D>(vertexCount)};
    mesh.vertices.reserve(vertexCount);
    mesh.normals.reserve(vertexCount);

    // Sphere points of the caps. The pole rings are exactly the pole: their 80 vertices are one
    // point, so that the faces around it come out degenerate and are removed below.
    const auto addCapRing = [&](float theta, bool pole, float yOffset) {
        const double sinTheta = pole ? 0.0 : std::sin(double(theta));
        const double cosTheta = pole ? (theta > 1.0f ? -1.0 : 1.0) : std::cos(double(theta));
        for (int j = 0; j < kShrinkRingVertices; ++j) {
            const double psi = double(ShrinkAngle(j, 0.0125f, 6.283185307179586, 0.0));
            const QVector3D n(float(sinTheta * std::sin(psi)), float(cosTheta), float(sinTheta * std::cos(psi)));
            QVector3D p = radius * n;
            p.setY(p.y() + yOffset);
            mesh.vertices.append(p);
            mesh.normals.append(n);
        }
    };
    for (int r = 0; r < kShrinkCapRings; ++r)
        addCapRing(ShrinkAngle(r, -0.0125f, M_PI, M_PI), r == 0, -halfLength);
    for (int i = 0; i <= 80; ++i) {
        for (int j = 0; j < kShrinkRingVertices; ++j) {
            const double phi = j * 0.07853981633974483;
            const QVector2D profile = radius * QVector2D(float(std::sin(phi)), float(std::cos(phi))).normalized();
            mesh.vertices.append(QVector3D(profile.x(), float(i) * (length / 80.0f) - halfLength, profile.y()));
            mesh.normals.append(QVector3D(profile.x(), 0.0f, profile.y()).normalized());
        }
    }
    for (int i = 1; i <= kShrinkCapRings; ++i)
        addCapRing(ShrinkAngle(i, -0.0125f, M_PI, M_PI / 2.0), i == kShrinkCapRings, length - halfLength);

    mesh.faces.Reserve((kShrinkRings - 1) * kShrinkRingVertices * 2, (kShrinkRings - 1) * kShrinkRingVertices * 6);
    for (int s = 0; s < kShrinkRings - 1; ++s) {
        for (int j = 0; j < kShrinkRingVertices; ++j) {
            const uint a = uint(s * kShrinkRingVertices + j);
            const uint b = uint(s * kShrinkRingVertices + (j + 1) % kShrinkRingVertices);
            const uint c = a + kShrinkRingVertices;
            const uint d = b + kShrinkRingVertices;
            mesh.faces.AddTriangle(a, b, c);
            mesh.faces.AddTriangle(c, b, d);
        }
    }
    const QVector<QVector3D> capsule = mesh.vertices;

    // One world unit above the surface, in the root's space.
    const float lift = QMatrix4x4(nodes[rootNode].transformation.inverted()).mapVector(QVector3D(1, 0, 0)).length();
    const QMatrix4x4 frameInverse = frame.inverted();
    const QMatrix4x4 frameNormals(frame.normalMatrix());
    bool lowerMissed = false;
    bool upperMissed = false;
    QList<SegmentHit*> exact;
    QList<SegmentHit*> thick;
    for (int k = 0; k < vertexCount; ++k) {
        const QVector3D p = frame.map(mesh.vertices[k]);
        const QVector3D outward = frameNormals.mapVector(mesh.normals[k]).normalized();
        const QVector3D q = p - outward * (1.5f * radius);
        for (quint32 child : rootChildren)
            SegmentHits(0.0f, int(child), p, q, QMatrix4x4(), NoOverrides(), 3, exact);
        ShrinkMeasureHits(exact, p, selectedNodeIds);
        if (exact.isEmpty() || exact.first()->side != 1) {
            for (quint32 child : rootChildren)
                ThickSegmentHits(0.1f * lift, 0.0f, int(child), p, q, QMatrix4x4(), 3, thick);
            ShrinkMeasureHits(thick, p, selectedNodeIds);
            if (!thick.isEmpty() && (exact.isEmpty() || exact.first()->side != thick.first()->side)) {
                exact.append(thick.takeFirst());
                ShrinkMeasureHits(exact, p, selectedNodeIds);
            }
            ShrinkDeleteHits(thick);
        }
        if (exact.isEmpty()) {
            if (k < kShrinkLowerCapEnd)
                lowerMissed = true;
            if (k >= kShrinkUpperCapStart)
                upperMissed = true;
            continue;
        }
        const SegmentHit& hit = *exact.first();
        mesh.vertices[k] = frameInverse.map(hit.point + hit.normal * lift);
        ShrinkDeleteHits(exact);
    }

    if (upperMissed) {
        for (int k = kShrinkUpperCapStart; k < vertexCount; ++k) {
            if (mesh.vertices[k] == capsule[k])
                mesh.vertices[k] = QVector3D(0.0f, halfLength, 0.0f);
        }
    }
    if (lowerMissed) {
        for (int k = 0; k < kShrinkLowerCapEnd; ++k) {
            if (mesh.vertices[k] == capsule[k])
                mesh.vertices[k] = QVector3D(0.0f, -halfLength, 0.0f);
        }
    }

    // Faces with two equal corners go (the pole rings always make some); one pass, in order.
    FaceArray kept;
    kept.Reserve(mesh.faces.FaceCount(), mesh.faces.IndexCount());
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* face = mesh.faces.Face(f);
        const QVector3D& a = mesh.vertices[int(face[0])];
        const QVector3D& b = mesh.vertices[int(face[1])];
        const QVector3D& c = mesh.vertices[int(face[2])];
        if (!(a == b || b == c || a == c))
            kept.AppendFace(face, mesh.faces.FaceVertexCount(f), 0);
    }
    mesh.faces = kept;

    // A flexible model blends mesh i with alternative mesh i: keep the two lists in step.
    const bool alternativesAligned = animMeshes.size() == meshes.size();
    meshes.append(mesh);
    if (alternativesAligned && !animMeshes.isEmpty())
        animMeshes.append(mesh);
    const int meshPosition = meshes.size() - 1;
    if ((flags & TreesOutOfDate) || meshTrees.size() != meshPosition)
        RebuildMeshTrees();
    else
        meshTrees.append(QuantizedBvh(meshes[meshPosition], AABoundingBox(), DefaultProgress()));

    nodes[nodePosition].meshes.append(quint32(meshPosition));
    return nodes[nodePosition].Id();
}

} // namespace ka
