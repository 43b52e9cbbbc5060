#include "formats/exporter/VertexGrid.h"

#include "geometry/primitives/GridCells.h"

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// Cell coordinates wrap every 2^16 cells in a key.
constexpr qint64 kGridKeyPeriod = 65536;

// The position, counted from low, at which the loop over [low, high] first meets a cell whose
// coordinate has these low 16 bits; -1 when it never does.
qint64 GridFirstVisit(int keyCoordinate, int low, int high)
{
    const qint64 offset = ((qint64(keyCoordinate) - qint64(low)) % kGridKeyPeriod + kGridKeyPeriod) % kGridKeyPeriod;
    return offset <= qint64(high) - qint64(low) ? offset : -1;
}

// A match lies within the square root of the squared-distance tolerance; an infinite or
// non-numeric tolerance lets any distance match.
double VertexGridMatchDistance(float squared)
{
    return std::isfinite(squared) ? std::sqrt(std::max(double(squared), 0.0)) : double(squared);
}

} // namespace

template <typename Vertex>
BasicVertexGrid<Vertex>::BasicVertexGrid(const QVector3D& origin, const WeldTolerances& tolerances)
    : m_cells(origin, kCellSize, VertexGridMatchDistance(tolerances[7])), m_origin(origin), m_tolerances(tolerances)
{
}

template <typename Vertex>
bool BasicVertexGrid<Vertex>::Matches(const Vertex& kept, const Vertex& candidate, const WeldTolerances& tolerances)
{
    if ((kept.position - candidate.position).lengthSquared() > tolerances[7])
        return false;
    if (QVector3D::dotProduct(candidate.normal, kept.normal) < tolerances[3])
        return false;
    if (candidate.coords.size() < kept.coords.size())
        return false;
    for (int c = 0; c < kept.coords.size(); ++c) {
        if ((kept.coords[c] - candidate.coords[c]).lengthSquared() > tolerances[8])
            return false;
    }
    return true;
}

template <typename Vertex>
int BasicVertexGrid<Vertex>::Cell(float coordinate, int axis) const
{
    return GridCell(coordinate, m_origin[axis], kCellSize);
}

template <typename Vertex>
int BasicVertexGrid<Vertex>::Find(const Vertex& vertex) const
{
    std::array<int, 3> low{}, high{};
    for (int axis = 0; axis < 3; ++axis) {
        const float reach = std::abs(m_tolerances[size_t(axis)]);
        low[size_t(axis)] = Cell(vertex.position[axis] - reach, axis);
        high[size_t(axis)] = Cell(vertex.position[axis] + reach, axis);
    }
    return FindInCells(vertex, low, high);
}

template <typename Vertex>
int BasicVertexGrid<Vertex>::FindInCells(const Vertex& vertex, const std::array<int, 3>& low,
                                         const std::array<int, 3>& high) const
{
    auto matches = [&](int index) { return Matches(vertices[index], vertex, m_tolerances); };
    auto testCell = [&](const QVector<int>& cell) {
        for (int index : cell) {
            if (matches(index))
                return index;
        }
        return -1;
    };
    const QHash<quint64, QVector<int>>& cubes = m_cells.Cubes();
    double span = 1.0;
    for (size_t axis = 0; axis < 3; ++axis)
        span *= double(high[axis]) - double(low[axis]) + 1.0;
    // Signed loops, packed only into the key: a box across cells -1 and 0 visits both.
    if (span <= double(cubes.size()))
        return m_cells.FirstMatch(vertex.position, low, high, matches);
    // A box wider than the grid has cells (a huge tolerance): the filled cells it touches, in the
    // order the loops above would meet them, instead of billions of empty ones.
    QVector<std::array<qint64, 4>> order;
    int keyIndex = 0;
    QVector<quint64> keys;
    for (auto it = cubes.constBegin(); it != cubes.constEnd(); ++it) {
        int c[3];
        UnpackGridCellKey(it.key(), &c[0], &c[1], &c[2]);
        std::array<qint64, 4> visit{};
        bool inside = true;
        for (size_t axis = 0; axis < 3 && inside; ++axis) {
            visit[axis] = GridFirstVisit(c[axis], low[axis], high[axis]);
            inside = visit[axis] >= 0;
        }
        if (!inside)
            continue;
        visit[3] = keyIndex++;
        keys.append(it.key());
        order.append(visit);
    }
    std::sort(order.begin(), order.end());
    for (const auto& visit : order) {
        const int found = testCell(cubes.value(keys[int(visit[3])]));
        if (found >= 0)
            return found;
    }
    return -1;
}

template <typename Vertex>
int BasicVertexGrid<Vertex>::Insert(const Vertex& vertex)
{
    int index = Find(vertex);
    if (index < 0) {
        vertices.append(vertex);
        index = vertices.size() - 1;
        m_cells.Add(index, vertex.position);
    }
    indexMap.append(index);
    return index;
}

template class BasicVertexGrid<WeldVertex>;
template class BasicVertexGrid<TangentWeldVertex>;

} // namespace ka
