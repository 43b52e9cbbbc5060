#include "formats/exporter/VertexGrid.h"

#include "geometry/primitives/GridCells.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

constexpr quint64 kNoFineKey = ~quint64(0);
constexpr int kMostFineCells = 1024;

// A fine cell along one axis, counted in fine cells from the grid's origin: the fine cell of
// coordinate (in cube edges from the origin) inside cube cell, clamped to the cube's own.
qint64 GridFineCell(double coordinate, int cell, int fine)
{
    const double sub = std::floor((coordinate - double(cell)) * double(fine));
    return qint64(cell) * fine + qint64(std::clamp(sub, 0.0, double(fine - 1)));
}

quint64 GridMix(quint64 key)
{
    key ^= key >> 31;
    key *= 0x9E3779B97F4A7C15ull;
    return key ^ (key >> 29);
}

bool GridFinite(const QVector3D& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

} // namespace

template <typename Vertex>
BasicVertexGrid<Vertex>::BasicVertexGrid(const QVector3D& origin, const WeldTolerances& tolerances)
    : m_origin(origin), m_tolerances(tolerances)
{
    // A match lies within the square root of the squared-distance tolerance; the fine search
    // reaches a thousandth further (float rounding of the distance). Tolerances wider than a
    // quarter cube, infinite or not a number search the cubes' whole lists.
    const double squared = double(tolerances[7]);
    if (std::isfinite(squared)) {
        m_fineReach = std::sqrt(std::max(squared, 0.0)) * 1.001;
        const double cells = std::floor(double(kCellSize) / (2.0 * m_fineReach + 1e-6));
        m_fine = cells >= 4.0 ? int(std::min(cells, double(kMostFineCells))) : 0;
    }
}

template <typename Vertex>
quint64 BasicVertexGrid<Vertex>::FineKey(const std::array<qint64, 3>& fine) const
{
    // 21 bits an axis: fine cells that share a key lie kilometres apart and never match.
    constexpr quint64 mask = (quint64(1) << 21) - 1;
    return (quint64(fine[0]) & mask) | ((quint64(fine[1]) & mask) << 21) | ((quint64(fine[2]) & mask) << 42);
}

template <typename Vertex>
int BasicVertexGrid<Vertex>::FineChain(quint64 key) const
{
    if (m_fineKeys.isEmpty())
        return -1;
    const quint64 mask = quint64(m_fineKeys.size() - 1);
    for (quint64 slot = GridMix(key) & mask;; slot = (slot + 1) & mask) {
        const quint64 at = m_fineKeys[int(slot)];
        if (at == key)
            return m_fineFirst[int(slot)];
        if (at == kNoFineKey)
            return -1;
    }
}

template <typename Vertex>
void BasicVertexGrid<Vertex>::FileFine(int index)
{
    m_fineNext.append(-1);
    const QVector3D& p = vertices[index].position;
    if (!GridFinite(p)) {
        m_unplaced[PackGridCellKey(Cell(p.x(), 0), Cell(p.y(), 1), Cell(p.z(), 2))].append(index);
        return;
    }
    if ((m_fineCount + 1) * 2 > m_fineKeys.size()) {
        const QVector<quint64> keys = m_fineKeys;
        const QVector<int> first = m_fineFirst, last = m_fineLast;
        const int capacity = std::max(1024, keys.size() * 2);
        m_fineKeys.fill(kNoFineKey, capacity);
        m_fineFirst.resize(capacity);
        m_fineLast.resize(capacity);
        const quint64 mask = quint64(capacity - 1);
        for (int i = 0; i < keys.size(); ++i) {
            if (keys[i] == kNoFineKey)
                continue;
            quint64 slot = GridMix(keys[i]) & mask;
            while (m_fineKeys[int(slot)] != kNoFineKey)
                slot = (slot + 1) & mask;
            m_fineKeys[int(slot)] = keys[i];
            m_fineFirst[int(slot)] = first[i];
            m_fineLast[int(slot)] = last[i];
        }
    }
    std::array<qint64, 3> fine{};
    for (int axis = 0; axis < 3; ++axis) {
        const double u = (double(p[axis]) - double(m_origin[axis])) / double(kCellSize);
        fine[size_t(axis)] = GridFineCell(u, Cell(p[axis], axis), m_fine);
    }
    const quint64 key = FineKey(fine);
    const quint64 mask = quint64(m_fineKeys.size() - 1);
    quint64 slot = GridMix(key) & mask;
    while (m_fineKeys[int(slot)] != kNoFineKey && m_fineKeys[int(slot)] != key)
        slot = (slot + 1) & mask;
    if (m_fineKeys[int(slot)] == key) {
        m_fineNext[m_fineLast[int(slot)]] = index;
        m_fineLast[int(slot)] = index;
        return;
    }
    m_fineKeys[int(slot)] = key;
    m_fineFirst[int(slot)] = index;
    m_fineLast[int(slot)] = index;
    ++m_fineCount;
}

template <typename Vertex>
int BasicVertexGrid<Vertex>::FindInFineCells(const Vertex& vertex, const std::array<int, 3>& low,
                                             const std::array<int, 3>& high) const
{
    // Per axis, the span of the position tolerance in cube edges from the origin (with a margin
    // for the rounding of large coordinates).
    std::array<double, 3> from{}, to{};
    for (int axis = 0; axis < 3; ++axis) {
        const double t = double(vertex.position[axis]);
        const double reach = m_fineReach + (std::abs(t) + 1.0) * 1e-6;
        from[size_t(axis)] = (t - reach - double(m_origin[axis])) / double(kCellSize);
        to[size_t(axis)] = (t + reach - double(m_origin[axis])) / double(kCellSize);
    }
    auto fineRange = [&](int axis, int cell, qint64& first, qint64& last) {
        first = GridFineCell(from[size_t(axis)], cell, m_fine);
        last = GridFineCell(to[size_t(axis)], cell, m_fine);
    };
    for (int x = low[0]; x <= high[0]; ++x) {
        qint64 x0, x1;
        fineRange(0, x, x0, x1);
        for (int y = low[1]; y <= high[1]; ++y) {
            qint64 y0, y1;
            fineRange(1, y, y0, y1);
            for (int z = low[2]; z <= high[2]; ++z) {
                qint64 z0, z1;
                fineRange(2, z, z0, z1);
                // The earliest match of the cube: the first of each fine cell's chain, the least
                // of those.
                int best = std::numeric_limits<int>::max();
                for (qint64 fx = x0; fx <= x1; ++fx) {
                    for (qint64 fy = y0; fy <= y1; ++fy) {
                        for (qint64 fz = z0; fz <= z1; ++fz) {
                            for (int i = FineChain(FineKey({fx, fy, fz})); i >= 0 && i < best; i = m_fineNext[i]) {
                                if (Matches(vertices[i], vertex, m_tolerances)) {
                                    best = i;
                                    break;
                                }
                            }
                        }
                    }
                }
                if (!m_unplaced.isEmpty()) {
                    const auto cell = m_unplaced.constFind(PackGridCellKey(x, y, z));
                    if (cell != m_unplaced.constEnd()) {
                        for (int i : cell.value()) {
                            if (i >= best)
                                break;
                            if (Matches(vertices[i], vertex, m_tolerances)) {
                                best = i;
                                break;
                            }
                        }
                    }
                }
                if (best != std::numeric_limits<int>::max())
                    return best;
            }
        }
    }
    return -1;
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
    auto testCell = [&](const QVector<int>& cell) {
        for (int index : cell) {
            if (Matches(vertices[index], vertex, m_tolerances))
                return index;
        }
        return -1;
    };
    double span = 1.0;
    for (size_t axis = 0; axis < 3; ++axis)
        span *= double(high[axis]) - double(low[axis]) + 1.0;
    if (span <= double(m_cells.size()) && m_fine > 0 && GridFinite(vertex.position))
        return FindInFineCells(vertex, low, high);
    if (span <= double(m_cells.size())) {
        // Signed loops, packed only into the key: a box across cells -1 and 0 visits both.
        for (int x = low[0]; x <= high[0]; ++x) {
            for (int y = low[1]; y <= high[1]; ++y) {
                for (int z = low[2]; z <= high[2]; ++z) {
                    const auto cell = m_cells.constFind(PackGridCellKey(x, y, z));
                    if (cell == m_cells.constEnd())
                        continue;
                    const int found = testCell(cell.value());
                    if (found >= 0)
                        return found;
                }
            }
        }
        return -1;
    }
    // A box wider than the grid has cells (a huge tolerance): the filled cells it touches, in the
    // order the loops above would meet them, instead of billions of empty ones.
    QVector<std::array<qint64, 4>> order;
    int keyIndex = 0;
    QVector<quint64> keys;
    for (auto it = m_cells.constBegin(); it != m_cells.constEnd(); ++it) {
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
        const int found = testCell(m_cells.value(keys[int(visit[3])]));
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
        m_cells[PackGridCellKey(Cell(vertex.position.x(), 0), Cell(vertex.position.y(), 1),
                                Cell(vertex.position.z(), 2))]
            .append(index);
        if (m_fine > 0)
            FileFine(index);
    }
    indexMap.append(index);
    return index;
}

template class BasicVertexGrid<WeldVertex>;
template class BasicVertexGrid<TangentWeldVertex>;

} // namespace ka
