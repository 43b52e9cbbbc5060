#include "editors/points/PhysicsCollisions.h"

#include "geometry/primitives/AABoundingBox.h"
#include "geometry/DynamicAabbTree.h"
#include "geometry/primitives/Intersection.h"
#include "model/Progress.h"
#include "model/QuantizedBvh.h"

#include <algorithm>

namespace ka {

struct PhysicsCollisions::Collider
{
    Mesh mesh;
    QuantizedBvh tree;
};

namespace {

constexpr float kNoHit = 10000.0f;

DynamicAabbTreeBox FaceBox(const FaceArray& faces, int f, const QVector<QVector3D>& positions)
{
    DynamicAabbTreeBox box;
    const uint* face = faces.Face(f);
    for (int k = 0; k < 3; ++k) {
        box.minimum[k] = box.maximum[k] = positions.value(int(face[0]))[k];
        for (int c = 1; c < 3; ++c) {
            const float v = positions.value(int(face[c]))[k];
            box.minimum[k] = std::min(box.minimum[k], v);
            box.maximum[k] = std::max(box.maximum[k], v);
        }
    }
    box.minimum[3] = box.maximum[3] = 0.0f;
    return box;
}

} // namespace

PhysicsCollisions::PhysicsCollisions() = default;
PhysicsCollisions::~PhysicsCollisions() = default;

void PhysicsCollisions::Build(const Mesh& physical)
{
    m_tree = std::make_unique<DynamicAabbTree>();
    m_leaves.clear();
    m_faces = FaceArray();
    for (int f = 0; f < physical.faces.FaceCount(); ++f) {
        if (physical.faces.FaceVertexCount(f) != 3)
            continue;
        const uint* face = physical.faces.Face(f);
        if (face[0] >= uint(physical.vertices.size()) || face[1] >= uint(physical.vertices.size())
            || face[2] >= uint(physical.vertices.size()))
            continue;
        const int index = m_faces.FaceCount();
        m_faces.AddTriangle(face[0], face[1], face[2]);
        m_leaves.append(m_tree->Insert(FaceBox(m_faces, index, physical.vertices),
                                       reinterpret_cast<void*>(quintptr(index))));
    }
    m_facesPerPoint.Build(m_faces, physical.vertices.size());
}

void PhysicsCollisions::AddCollider(const Mesh& mesh, int record)
{
    Progress quiet;
    auto collider = std::make_shared<Collider>(Collider{mesh, QuantizedBvh(mesh, AABoundingBox(), quiet)});
    m_colliders.append(collider);
    m_records.append(record);
}

void PhysicsCollisions::Clear()
{
    if (m_tree)
        m_tree->Clear();
    m_tree.reset();
    m_leaves.clear();
    m_records.clear();
    m_colliders.clear();
}

bool PhysicsCollisions::Resolve(const QVector<QVector3D>& old, QVector<QVector3D>& moved,
                                const QVector<int>& netPoint, const QVector<QVector3D>& net) const
{
    if (old.size() != moved.size())
        return false;
    bool any = false;
    QVector<const DynamicAabbTreeNode*> stack;
    QVector<const DynamicAabbTreeNode*> leaves;
    QVector<int> hits;
    for (int i = 0; i < old.size(); ++i) {
        if (old[i] == moved[i])
            continue;
        any = true;
        const QVector3D dir = (moved[i] - old[i]).normalized();
        const QVector3D start = old[i] - kBackStep * dir;
        const QVector3D end = moved[i];
        float best = kNoHit;
        float u, v, w, t;
        if (m_tree) {
            // The faces of the point itself, ascending.
            const int point = netPoint.value(i, -1);
            const int* own = m_facesPerPoint.FacesOf(point);
            const int* ownEnd = own ? own + m_facesPerPoint.FaceCountOf(point) : nullptr;
            m_tree->QuerySegment(start, end, stack, leaves);
            for (const DynamicAabbTreeNode* leaf : qAsConst(leaves)) {
                const int f = int(quintptr(leaf->value));
                if (own && std::binary_search(own, ownEnd, f))
                    continue;
                const uint* face = m_faces.Face(f);
                const QVector3D a = net.value(int(face[0])), b = net.value(int(face[1])), c = net.value(int(face[2]));
                if (IntersectSegmentTriangle(start, end, a, b, c, u, v, w, t))
                    best = std::min(best, t);
                if (IntersectSegmentTriangle(start, end, c, b, a, u, v, w, t))
                    best = std::min(best, t);
            }
        }
        for (const auto& collider : m_colliders) {
            hits.clear();
            collider->tree.RayTest(start, end, hits);
            const Mesh& mesh = collider->mesh;
            for (int f : qAsConst(hits)) {
                if (mesh.faces.FaceVertexCount(f) < 3)
                    continue;
                const uint* face = mesh.faces.Face(f);
                const int n = mesh.faces.FaceVertexCount(f);
                // A polygon is tested as the fan of its first corner.
                for (int k = 1; k + 1 < n; ++k) {
                    const QVector3D a = mesh.vertices.value(int(face[0])), b = mesh.vertices.value(int(face[k])),
                                    c = mesh.vertices.value(int(face[k + 1]));
                    if (IntersectSegmentTriangle(start, end, a, b, c, u, v, w, t))
                        best = std::min(best, t);
                }
            }
        }
        if (best >= kNoHit)
            continue;
        const float length = (end - start).length();
        const float stop = std::max(best - kStopDistance / length, 0.0f);
        QVector3D stopped = start + stop * (end - start);
        // A stop behind the old position would push a point resting against a surface a little
        // further back on every step.
        if (QVector3D::dotProduct(stopped - old[i], dir) < 0.0f)
            stopped = old[i];
        moved[i] = stopped;
    }
    return any;
}

void PhysicsCollisions::Refit(const QVector<QVector3D>& net)
{
    if (!m_tree || m_tree->LeafCount() != m_faces.FaceCount() || m_leaves.size() != m_faces.FaceCount())
        return;
    m_tree->Refit([&](void* value) { return FaceBox(m_faces, int(quintptr(value)), net); });
}

} // namespace ka
