#pragma once

#include <QHash>
#include <QMatrix4x4>
#include <vector>

namespace ka {

class Mesh;
class Model;

/// An output mesh of the contents model starts a new batch once the current one holds this many
/// vertices (a batch may pass it by its last source mesh).
constexpr int kContentsBatchVertexLimit = 1 << 24;

/// \brief Merges the triangle meshes of the selected models, in world space and in the pose of the
/// given node overrides (node id to matrix), into one plain collision model for the shrink films.
///
/// Deleted, detached and non-triangle meshes and meshes without vertices are left out. With inflate
/// above 0 every merged mesh is welded and pushed outward by that distance, so a film settles just
/// outside the products. The output holds only vertices and faces, one root node and fresh search
/// trees. batchVertexLimit is there for tests; callers keep the default.
void BuildContentsModel(float inflate, const std::vector<Model>& models, const std::vector<int>& selected,
                        const QHash<int, QMatrix4x4>& overrides, Model& output,
                        int batchVertexLimit = kContentsBatchVertexLimit);

/// Merges vertices closer than 0.001 in place; faces follow through the remap.
void WeldMeshVertices(Mesh& mesh);

/// Moves every vertex by distance along the normalised mean of the distinct normals of the
/// triangles around it; faces that are not triangles add nothing.
void InflateMesh(Mesh& mesh, float distance);

} // namespace ka
