#pragma once

#include "geometry/primitives/NestedGridIndex.h"

#include <QHash>
#include <QVector>
#include <QVector3D>

#include <array>

namespace ka {

/// One vertex offered to a weld: where it is, which way it faces and its texture coordinates
/// (one entry per channel).
struct WeldVertex
{
    QVector3D position;
    QVector3D normal;
    QVector<QVector3D> coords;
};

/// A weld vertex that carries its tangent frame along; the frame takes no part in matching.
struct TangentWeldVertex : WeldVertex
{
    QVector3D tangent;
    QVector3D bitangent;
};

/// \brief The tolerances of a weld, in the order the exporters hand them over.
///
/// 0-2: half-size of the search box on x, y and z; 3: the smallest accepted dot product of the
/// normals; 4-6: carried, not read by the grid; 7: the largest accepted squared distance of the
/// positions; 8: the largest accepted squared distance of each pair of texture coordinates.
using WeldTolerances = std::array<float, 9>;

/// \brief A spatial hash that welds vertices agreeing in position, normal and texture
/// coordinates.
///
/// Kept vertices are filed under the cube of edge 5.0 their position falls in, so a lookup tests
/// only the vertices of the cells its tolerance box touches; inside each cube they are filed again
/// in fine cells about as wide as the position tolerance (NestedGridIndex), which give the same
/// first match. A grid lives on its caller's stack and serves one thread; vertices and indexMap
/// are read once the last vertex is in.
template <typename Vertex>
class BasicVertexGrid
{
public:
    static constexpr float kCellSize = 5.0f;

    BasicVertexGrid(const QVector3D& origin, const WeldTolerances& tolerances);

    /// The index of the kept vertex the vertex welds to, keeping it as a new one when none
    /// matches; the index is also appended to indexMap.
    int Insert(const Vertex& vertex);
    /// The first kept vertex (cells x outermost, then y, then z, each cell in insertion order)
    /// that matches, or -1.
    int Find(const Vertex& vertex) const;
    /// Positions within the squared distance, normals at least the dot product apart, and each
    /// texture channel of the kept vertex within its squared distance; a candidate lacking one of
    /// the kept vertex's channels does not match.
    static bool Matches(const Vertex& kept, const Vertex& candidate, const WeldTolerances& tolerances);

    /// The kept vertices in order of first insertion.
    QVector<Vertex> vertices;
    /// Per inserted vertex, the index it was welded to.
    QVector<int> indexMap;

private:
    int Cell(float coordinate, int axis) const;
    int FindInCells(const Vertex& vertex, const std::array<int, 3>& low, const std::array<int, 3>& high) const;

    NestedGridIndex m_cells;
    QVector3D m_origin;
    WeldTolerances m_tolerances;
};

using VertexGrid = BasicVertexGrid<WeldVertex>;
using TangentVertexGrid = BasicVertexGrid<TangentWeldVertex>;

extern template class BasicVertexGrid<WeldVertex>;
extern template class BasicVertexGrid<TangentWeldVertex>;

} // namespace ka
