#pragma once

#include "geometry/primitives/GridCells.h"

#include <QHash>
#include <QVector>
#include <QVector3D>

#include <array>
#include <limits>

namespace ka {

/// \brief The cells of a welding grid: points filed by index under the cube (of a given edge) their
/// position falls in, and inside each cube again in fine cells about as wide as the distance a
/// match may lie from a query.
///
/// A weld asks for the first kept point that matches, cubes taken x outermost, then y, then z,
/// each cube's points in the order they were added. FirstMatch gives exactly that point while
/// testing only the fine cells within the match distance: the earliest match of a cube is the
/// least index that matches there. Points whose position is not finite stay in a list their cube
/// always reads; a query that is not finite, or a match distance wider than a quarter cube (or not
/// a number), reads the cubes' whole lists.
class NestedGridIndex
{
public:
    /// matchDistance: how far from a query a matching point can lie (the square root of a
    /// squared-distance tolerance; NaN or infinite when any distance can match).
    NestedGridIndex(const QVector3D& origin, float cellSize, double matchDistance);

    /// The cube a coordinate falls in along an axis.
    int Cell(float coordinate, int axis) const;
    /// Files point index (one more than the last filed) at position.
    void Add(int index, const QVector3D& position);
    /// The cubes and their points, in the order they were added.
    const QHash<quint64, QVector<int>>& Cubes() const { return m_cubes; }

    /// The first point that match(index) accepts, in the cubes from low to high (signed cube
    /// coordinates, each inclusive), near position; -1 when none does.
    template <typename Match>
    int FirstMatch(const QVector3D& position, const std::array<int, 3>& low, const std::array<int, 3>& high,
                   Match&& match) const;

private:
    bool FineSearch(const QVector3D& position) const;
    void FineRange(const QVector3D& position, int axis, int cube, qint64& first, qint64& last) const;
    quint64 FineKey(qint64 x, qint64 y, qint64 z) const;
    int FineChain(quint64 key) const;
    const QVector<int>* Unplaced(int x, int y, int z) const;

    QVector3D m_origin;
    float m_cellSize;
    QHash<quint64, QVector<int>> m_cubes;
    // Fine cells per cube edge (0: none, the match distance is too wide or not a number).
    int m_fine = 0;
    double m_fineReach = 0.0;
    // An open-addressed table of fine cells (one cache line holds several): key, first and last
    // point; each point names the next one of its fine cell in m_next (-1 at the end), in the
    // order they were added.
    struct Slot
    {
        quint64 key;
        int first;
        int last;
    };
    QVector<Slot> m_slots;
    QVector<int> m_next;
    int m_filled = 0;
    QHash<quint64, QVector<int>> m_unplaced;
};

template <typename Match>
int NestedGridIndex::FirstMatch(const QVector3D& position, const std::array<int, 3>& low,
                                const std::array<int, 3>& high, Match&& match) const
{
    const bool fine = FineSearch(position);
    for (int x = low[0]; x <= high[0]; ++x) {
        qint64 x0 = 0, x1 = 0;
        if (fine)
            FineRange(position, 0, x, x0, x1);
        for (int y = low[1]; y <= high[1]; ++y) {
            qint64 y0 = 0, y1 = 0;
            if (fine)
                FineRange(position, 1, y, y0, y1);
            for (int z = low[2]; z <= high[2]; ++z) {
                if (!fine) {
                    const auto cube = m_cubes.constFind(PackGridCellKey(x, y, z));
                    if (cube == m_cubes.constEnd())
                        continue;
                    for (int index : cube.value()) {
                        if (match(index))
                            return index;
                    }
                    continue;
                }
                qint64 z0 = 0, z1 = 0;
                FineRange(position, 2, z, z0, z1);
                // The earliest match of the cube: the first of each fine cell's chain, the least
                // of those.
                int best = std::numeric_limits<int>::max();
                for (qint64 fx = x0; fx <= x1; ++fx) {
                    for (qint64 fy = y0; fy <= y1; ++fy) {
                        for (qint64 fz = z0; fz <= z1; ++fz) {
                            for (int i = FineChain(FineKey(fx, fy, fz)); i >= 0 && i < best; i = m_next[i]) {
                                if (match(i)) {
                                    best = i;
                                    break;
                                }
                            }
                        }
                    }
                }
                if (const QVector<int>* unplaced = Unplaced(x, y, z)) {
                    for (int i : *unplaced) {
                        if (i >= best)
                            break;
                        if (match(i)) {
                            best = i;
                            break;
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

} // namespace ka
