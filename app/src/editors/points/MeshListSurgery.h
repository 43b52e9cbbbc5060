#pragma once

#include "editors/points/PointEditorMeshState.h"
#include "model/Model.h"

#include <QVector>

namespace ka {

/// What a merge of several meshes into one does to the document's models: the models before and
/// after (one slot per document model; only the involved slots hold models), the involved model
/// indices in ascending order (so that putting removed models back inserts them in order), and
/// the models that the merge empties and removes.
struct MeshMergePlan
{
    QVector<Model> before;
    QVector<Model> after;
    QVector<int> involved;
    QVector<int> removed;
    /// False when the target mesh sits in no node: nothing may be applied.
    bool valid = false;
};

/// \brief The model surgery of the point editor's mesh list (merge, detach, renumbering), over
/// plain model lists: no widgets, no document.
namespace MeshListSurgery {

/// Merges the listed meshes (pairs of model and mesh index, the first the target) into the first.
/// The meshes of the target model that were merged are flagged deleted and leave their nodes;
/// a mesh of another model moves in with a copy of its node holding only that mesh, its material
/// and its node's artwork label. The source model loses that mesh (indices above it move down, a
/// node left empty and childless goes); a model left without meshes is listed for removal. Throws
/// ka::Exception for an index that does not exist.
MeshMergePlan Merge(const QVector<Model>& models, const QVector<int>& modelIndices, const QVector<int>& meshIndices);

/// The document's models once the changed models are put in place (soft-deleted parts purged)
/// and the removed ones erased, as the document applies them.
QVector<Model> Applied(const QVector<Model>& models, const QVector<Model>& changed, const QVector<int>& involved,
                       const QVector<int>& removed);

/// Points each record at the place its mesh (found by identifier in modelsBefore) has in
/// modelsAfter; a record whose mesh is gone keeps its indices.
void Relocate(QVector<PointEditorMeshState>& records, const QVector<Model>& modelsBefore,
              const QVector<Model>& modelsAfter);

/// The model a Cancel puts back for one the editor opened: now is the model as the document holds
/// it at index nowIndex, atOpen as it was when the editor opened. When its mesh list changed, or a
/// record of it baked a morph, its geometry goes back as a whole (meshes, morph shapes, nodes, model
/// type and interpolation); otherwise each record's mesh takes the mesh it opened with. Whatever
/// else changed meanwhile (labels, materials) stays as now has it.
Model RestoredModel(const Model& now, int nowIndex, const Model& atOpen, const QVector<PointEditorMeshState>& records);

/// The records once the record at index is deleted and its mesh left the document: removedModel
/// is the model the deletion removed as a whole (the records of later models move down one), or
/// -1 when only the mesh went (later meshes of its model move down one).
QVector<PointEditorMeshState> AfterMeshDeleted(const QVector<PointEditorMeshState>& records, int index,
                                                int removedModel);

/// Takes the selected triangles (three vertex indices each) out of the mesh and returns them as
/// a model of their own ("Detached Model", nodes "Root" and "Detach Mesh", a light grey
/// material). Only triangles that are selected themselves leave the mesh.
Model Detach(Mesh& mesh, const QVector<int>& selectedTriangles);

} // namespace MeshListSurgery

} // namespace ka
