#pragma once

#include <QMultiHash>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

#include <memory>
#include <vector>

namespace ka {

/// Turns the outline (closed implicitly) with its hole contours into an indexed triangle list in the
/// XY plane, filling the regions of positive winding seen from +z: a counter-clockwise outline
/// with clockwise holes. Equal output points are merged into one vertex. Both lists are emptied
/// first; false when the tessellator failed (the lists then stay empty). Empty or degenerate input
/// gives empty lists and true.
bool TessellatePolygon(const QVector<QVector2D>& outline, const QVector<QVector<QVector2D>>& holes,
                       QVector<QVector2D>& vertices, QVector<uint>& indices);

/// The same for contours in space that lie in or near one plane with the given normal; positions
/// are returned as the tessellator found them, not projected.
bool TessellatePolygon3D(const QVector<QVector3D>& outline, const QVector<QVector<QVector3D>>& holes,
                         QVector<QVector3D>& vertices, QVector<uint>& indices, const QVector3D& normal);

/// One primitive reported by the tessellator: its OpenGL type (4 triangles, 5 strip, 6 fan) and its
/// vertex positions in the order they were emitted.
struct TessellationPrimitive
{
    int type = 0;
    QVector<QVector3D> positions;
};

/// What the tessellator callbacks collect during one call. Owns the vertices the tessellator asked
/// to have combined at crossings.
struct TessellationData
{
    QVector<TessellationPrimitive> primitives;
    std::vector<std::unique_ptr<double[]>> combinedVertices;
    int error = 0;
};

/// The merge table of one call: key hash of a position to its index in the output vertex list.
using TessellationMergeTable = QMultiHash<uint, uint>;

/// Appends the triangles of all primitives to indices, merging equal positions into vertices.
void BuildTriangleList(const TessellationData& data, QVector<uint>& indices, QVector<QVector3D>& vertices);

/// The output index of vertex number vertex of primitive: an equal position already in vertices,
/// or the position appended.
uint AddUniqueVertex(const TessellationPrimitive& primitive, int vertex, TessellationMergeTable& table,
                     QVector<QVector3D>& vertices);

} // namespace ka
