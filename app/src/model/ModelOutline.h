#pragma once

#include <QHash>
#include <QMatrix4x4>
#include <QVector>
#include <QVector2D>

namespace ka {

class Model;
class Plane;

// The cross-section outline of placed packs, for the sleeve of a shrink wrap: the convex hull of
// the models' triangle geometry, cut by planes and projected onto a side of the scene.

/// The hull of the listed models' triangle meshes, walked from each root with the node
/// transformations (times the override of a node's id, where given), blended for flexible models,
/// cut by the planes, projected onto (x, z) for view 0 (from above) or (z, y) otherwise.
QVector<QVector2D> ModelsOutlineHull(const QVector<Model>& models, const QVector<int>& which, int view,
                                     const QHash<int, QMatrix4x4>& overrides, const QVector<Plane>& planes);

/// The number of vertices of the triangle meshes of a node and all its descendants; 0 for an index
/// outside the node list.
int CountTriangleMeshVertices(const Model& model, int nodeIndex);

} // namespace ka
