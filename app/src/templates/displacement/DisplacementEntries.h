#pragma once

#include "geometry/MeshDisplacer.h"
#include "model/Mesh.h"
#include "templates/displacement/DisplacementTarget.h"

#include <QHash>
#include <QMap>
#include <QMatrix4x4>
#include <QSharedPointer>
#include <QVector>
#include <QVector3D>

namespace ka {

class Model;
class Node;
class Progress;

/// One mesh of the working model that a displacement changes.
struct DisplacementMeshEntry
{
    /// 1 for the far side of a carton face: displaced the other way, and only when the inverse
    /// option is on.
    int reverse = 0;
    /// World matrix of the node the entry was made for.
    QMatrix4x4 world;
    /// The working-model mesh as it was before its first change.
    Mesh undisplaced;
    /// The working-model mesh currently holds a displaced result (restoring reads this, not face
    /// counts, which a displacement need not change).
    bool modified = false;
    /// World-space copy the displacer reads, made once; every update starts from it again.
    Mesh working;
    bool hasWorking = false;
    QSharedPointer<MeshDisplacer::DisplacementUV> uv;
};

/// Entries by mesh index: the map's order is the processing order, the same in every run.
using DisplacementMeshEntries = QMap<int, DisplacementMeshEntry>;

/// \brief Which meshes of a working model a displacement target changes and how, and the preview
/// update that displaces them, with restoring of the untouched geometry.
///
/// Everything works on a private working model (an independent copy of the document's model,
/// node for node and mesh for mesh), never on the document.
class DisplacementEntries
{
public:
    /// A flexible model's meshes blended to its fill amount; a mesh whose blend mesh is missing or
    /// does not match it vertex for vertex is left as it is. The model becomes a standard one.
    static void BakeFlexibleModel(Model& model);
    /// a + (b - a) t element by element; a for t = 0, b for t = 1; empty when the lengths differ.
    static QVector<QVector3D> InterpolatePoints(float t, const QVector<QVector3D>& a, const QVector<QVector3D>& b);
    /// The same, each blended element normalised.
    static QVector<QVector3D> InterpolateDirections(float t, const QVector<QVector3D>& a,
                                                    const QVector<QVector3D>& b);
    /// Working-model element id to document element id: the model, then nodes, meshes and labels
    /// position by position where the two lists have the same length.
    static QHash<int, int> BuildIdMap(const Model& working, const Model& document);
    /// The mesh on the other side of the carton face that mesh meshIndex of the node belongs to;
    /// -1 when it is no carton face mesh or the other side is not found.
    static int OppositeFaceMesh(const Model& model, int nodeIndex, int meshIndex);
    /// Whether a face's first triangle has no area.
    static bool HasDegenerateFace(const Mesh& mesh);
    static DisplacementMeshEntries BuildMeshEntries(const Model& document, const DisplacementTarget& target);
    /// For an ordinary label: the label's surface pieces as hidden meshes under new nodes of the
    /// working model, with the label's front material, the label made base artwork there. Empty
    /// for every other target.
    static DisplacementMeshEntries BuildLabelMeshes(const Model& document, const DisplacementTarget& target,
                                                    Model& working);
    static bool AnyCartonFaceMesh(const Model& model, const DisplacementMeshEntries& entries);
    /// A copy with a fresh id, HD faces as its faces, in world space.
    static Mesh MakeWorldMesh(const Mesh& mesh, const QMatrix4x4& world);
    static void TransformPoints(const QVector<QVector3D>& source, QVector<QVector3D>& target, const QMatrix4x4& m);
    static void TransformDirections(const QVector<QVector3D>& source, QVector<QVector3D>& target,
                                    const QMatrix4x4& m);

    /// Puts the entry's mesh back as it was before its first change; nothing when it is unchanged.
    static void Restore(Model& model, int meshIndex, DisplacementMeshEntry& entry);
    /// Displaces every entry into the working model with the displacer's current settings, one
    /// progress step per entry, and lists the ids of the meshes displaced. Reverse entries are
    /// restored instead unless applyInverse; a failed entry is restored and the others go on.
    /// Cancelling stops after the current mesh and restores the whole set. Returns false when
    /// cancelled.
    static bool Update(Model& model, DisplacementMeshEntries& entries, MeshDisplacer& displacer, bool applyInverse,
                       QVector<int>& displacedIds, Progress& progress);
    /// The displacer's result taken into the working mesh, back in the node's frame.
    static void TakeResult(const Mesh& result, const QMatrix4x4& world, Mesh& mesh);
};

} // namespace ka
