#pragma once

#include "model/Model.h"
#include "model/SegmentHit.h"

#include <QMatrix4x4>
#include <QVarLengthArray>
#include <QVector3D>
#include <QVector>

#include <algorithm>
#include <memory>

namespace ka {

/// \brief A model's triangles in world space in one Embree scene, for segment casts: those of the
/// shrink simulations, the 3D-printer bottle's wall sort, the interior's sections and the label
/// dock's alignment.
///
/// Built once from a model and its node overrides; after that it is only read, so any number of
/// threads may cast against it at once. Nearest, Hits and Any write into the caller's records and
/// allocate nothing of their own. The model keeps its own mesh trees for the program's other queries.
///
/// The nearest hit does not depend on how the scene's tree came out: hits at the same distance
/// are decided by geometry and face index, so the simulations give the same result on any number
/// of threads.
class PackScene
{
public:
    PackScene(const Model& model, const Model::Overrides& overrides);
    ~PackScene();
    PackScene(const PackScene&) = delete;
    PackScene& operator=(const PackScene&) = delete;

    /// True while model (with these overrides) still has exactly the geometry the scene was built
    /// from. The scene holds shared copies of the mesh arrays, so an edit of the model detaches them
    /// and no longer matches.
    bool Matches(const Model& model, const Model::Overrides& overrides) const;

    /// The nearest hit of the segment from `from` to `to` on the faces the sides select (1 front
    /// faces, 2 back faces, 3 both), as Model::RayIntersect reports it: world point and unit normal
    /// facing the segment's start, t as a fraction of the segment, side 1 or 2.
    bool Nearest(const QVector3D& from, const QVector3D& to, int sides, SegmentHit& hit) const;
    /// A cast's hits: a segment meets few nodes, so the first four are kept in the list itself.
    using HitList = QVarLengthArray<SegmentHit, 4>;
    /// Replaces hits by the nearest hit of every node and mesh the segment meets, in the order of
    /// the model's node walk, as Model::RayIntersect returns them; ties go to the lower face index.
    void Hits(const QVector3D& from, const QVector3D& to, int sides, HitList& hits) const;
    /// Whether the segment hits any face the sides select.
    bool Any(const QVector3D& from, const QVector3D& to, int sides) const;
    /// Whether point lies inside the closed pack: along most of three rays from it, reach long, the
    /// nearest face is a back face. The rays run along no axis and no diagonal, so none runs along
    /// a box's face or edge.
    bool Encloses(const QVector3D& point, float reach) const;

    int TriangleCount() const;
    /// A corner of the pack the film's faces can cut off: a vertex where faces meeting at more than
    /// 30 degrees join, with the mean of their directions (pointing out of the pack).
    struct Corner
    {
        QVector3D point;
        QVector3D out;
    };
    /// The sharp corners of model's meshes, their vertices taken as world space (the simulations'
    /// contents and edge models are built so), in the order their vertices first come. model must
    /// be the one the scene matches: they are found on the first call and kept, since they depend
    /// on nothing that changes while the scene matches. Call on one thread, like PackScenes::For.
    const QVector<Corner>& SharpCorners(const Model& model) const;

    struct Instance;

private:
    struct Scene;
    std::unique_ptr<Scene> m_scene;
};

/// \brief The pack scenes a simulation casts against, kept across its steps: For builds a model's
/// scene on first use and hands the same one out while the model is unchanged.
///
/// A copy starts empty: the scenes belong to the simulation that built them, not to the copies an
/// undo snapshot or a benchmark takes of its film. Call For on one thread, before a parallel pass.
class PackScenes
{
public:
    /// Keeps up to kept scenes: a simulation casts against several models, a dialog or dock
    /// against one.
    explicit PackScenes(int kept = 4) : m_kept(std::max(kept, 1)) {}
    PackScenes(const PackScenes& other) : m_kept(other.m_kept) {}
    PackScenes& operator=(const PackScenes& other)
    {
        m_scenes.clear();
        m_kept = other.m_kept;
        return *this;
    }

    const PackScene& For(const Model& model, const Model::Overrides& overrides = Model::NoOverrides());

private:
    /// Most recently used first; a few, since a simulation casts against its contents and the
    /// pack's edges, and a sleeve against each selected model.
    QVector<std::shared_ptr<const PackScene>> m_scenes;
    int m_kept = 4;
};

} // namespace ka
