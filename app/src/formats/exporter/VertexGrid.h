#pragma once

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
/// only the vertices of the cells its tolerance box touches. Inside each cube they are filed again
/// in fine cells about as wide as the position tolerance: a lookup tests only the fine cells within
/// the position tolerance, and takes the earliest match of the cube, which is the match the cube's
/// whole list would give. A grid lives on its caller's stack and serves one thread; vertices and
/// indexMap are read once the last vertex is in.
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
    int FindInFineCells(const Vertex& vertex, const std::array<int, 3>& low, const std::array<int, 3>& high) const;
    quint64 FineKey(const std::array<qint64, 3>& fine) const;
    void FileFine(int index);
    int FineChain(quint64 key) const;

    QHash<quint64, QVector<int>> m_cells;
    // Fine cells per cube edge (0: no fine cells, the tolerance is too wide or not a number).
    int m_fine = 0;
    // The fine search reaches this far about a position, the position tolerance and a margin.
    double m_fineReach = 0.0;
    // An open-addressed table of fine cells: key, first and last kept vertex; each kept vertex
    // names the next one of its fine cell in m_fineNext (-1 at the end), in insertion order.
    QVector<quint64> m_fineKeys;
    QVector<int> m_fineFirst;
    QVector<int> m_fineLast;
    QVector<int> m_fineNext;
    int m_fineCount = 0;
    // Kept vertices whose position is not finite: they take part in every lookup of their cube.
    QHash<quint64, QVector<int>> m_unplaced;
    QVector3D m_origin;
    WeldTolerances m_tolerances;
};

using VertexGrid = BasicVertexGrid<WeldVertex>;
using TangentVertexGrid = BasicVertexGrid<TangentWeldVertex>;

extern template class BasicVertexGrid<WeldVertex>;
extern template class BasicVertexGrid<TangentWeldVertex>;

} // namespace ka
