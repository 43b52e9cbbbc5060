#pragma once

#include "editors/points/VertexFaceTable.h"
#include "model/Mesh.h"

#include <QVector>
#include <QVector3D>

#include <memory>

namespace ka {

class DynamicAabbTree;
struct DynamicAabbTreeNode;
class QuantizedBvh;

/// \brief Stops the points of the physics mode in front of the surfaces they are dragged into.
///
/// Holds a moving tree over the faces of the net's own mesh, refitted after each step, and a fixed
/// tree over each other edited mesh. A point moving from old to moved is tested along its path,
/// from a little behind old, against the faces it does not belong to, and put back 1 mm in front of
/// the first face it would cross; never behind where it started.
class PhysicsCollisions
{
public:
    PhysicsCollisions();
    ~PhysicsCollisions();
    PhysicsCollisions(const PhysicsCollisions&) = delete;
    PhysicsCollisions& operator=(const PhysicsCollisions&) = delete;

    /// The tree over the physical mesh's triangles (their corners at the mesh's vertices).
    void Build(const Mesh& physical);
    /// One more mesh the points stop at; record is the caller's number of it.
    void AddCollider(const Mesh& mesh, int record);
    /// Frees every tree.
    void Clear();
    bool IsBuilt() const { return m_tree != nullptr; }
    int ColliderCount() const { return m_colliders.size(); }
    const QVector<int>& ColliderRecords() const { return m_records; }
    const VertexFaceTable& FacesPerPoint() const { return m_facesPerPoint; }

    /// For every i whose moved position differs from old: moved[i] is put back in front of the first
    /// face its path crosses. netPoint[i] names the net point of i (whose own faces are skipped);
    /// net holds the net's positions, the corners of the own faces. Lists of unequal lengths change
    /// nothing. Returns whether any point moved (the tree then wants a refit).
    bool Resolve(const QVector<QVector3D>& old, QVector<QVector3D>& moved, const QVector<int>& netPoint,
                 const QVector<QVector3D>& net) const;
    /// The leaf boxes around the faces' corners at the given net positions.
    void Refit(const QVector<QVector3D>& net);

    /// How far in front of a face a point stops, and how far behind its old position a path starts.
    static constexpr float kStopDistance = 1.0f;
    static constexpr float kBackStep = 0.2f;

private:
    struct Collider;

    std::unique_ptr<DynamicAabbTree> m_tree;
    QVector<DynamicAabbTreeNode*> m_leaves;
    FaceArray m_faces;
    VertexFaceTable m_facesPerPoint; ///< over m_faces
    QVector<std::shared_ptr<Collider>> m_colliders;
    QVector<int> m_records;
};

} // namespace ka
