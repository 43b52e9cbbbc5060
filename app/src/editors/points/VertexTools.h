#pragma once

#include "model/Mesh.h"
#include "model/Progress.h"
#include "editors/points/MovedPoints.h"

#include <QVector>
#include <QVector3D>

namespace ka {

/// \brief The point editor's align, break and weld as plain functions over a working mesh and the
/// view's selection lists; no widgets. Vertices are added and removed through PointEditorOps, so
/// every per-vertex list and the physics locks stay in step.
namespace VertexTools {

/// The new positions of the selected points on the chosen axes: the centre of their box, or the
/// first selected position. A vertex listed twice keeps its last entry. Empty without positions.
MovedPoints AlignPoints(const QVector<int>& points, const QVector<QVector3D>& positions, bool alignX,
                                 bool alignY, bool alignZ, bool alignToFirst);

/// Gives every face corner of a selected vertex after its first one a copy of the vertex (every
/// per-vertex list copied); the faces become triangles. reference receives the copies' positions.
/// Reports one section of ten steps over the point list.
void BreakVertices(Mesh& mesh, const QVector<int>& points, QVector<QVector3D>& reference,
                   Progress& progress = DefaultProgress());

/// The cell size of the weld's hash grid over a box: at least the distance, and large enough that
/// the box spans no more than about 2^20 cells.
float WeldCellSize(const QVector3D& extent, float distance);

/// Merges the selected vertices lying within distance of each other (neighbouring cells
/// included) into the lowest index of each group, placed at the centre of the group's box; the
/// others go and the faces left without area are dropped. reference receives the centres. Returns
/// the corners moved onto a survivor: 0 when none were close enough (the mesh is unchanged).
/// The physics locks follow a merged vertex to its survivor; vertexTable, when given, receives the
/// new index of every old vertex (a merged one's is its survivor's, -1 for one that went).
/// Reports one section of ten steps over the point list.
int WeldVertices(Mesh& mesh, const QVector<int>& points, const QVector<QVector3D>& positions, float distance,
                 QVector<QVector3D>& reference, Progress& progress = DefaultProgress(),
                 QVector<int>* vertexTable = nullptr);

} // namespace VertexTools
} // namespace ka
