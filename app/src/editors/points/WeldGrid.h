#pragma once

#include <QHash>
#include <QVector>
#include <QVector3D>

namespace ka {

/// \brief Buckets of points that find every point within a tolerance of another, across cell
/// borders.
///
/// Cells are at least the tolerance wide, so the 27 cells around a point's own hold every point
/// near enough; the cell size grows until the box holds at most kMaxCells cells, so a pallet or a
/// shelf costs no more than a carton. Only occupied cells are stored.
class WeldGrid
{
public:
    static constexpr qint64 kMaxCells = qint64(1) << 20;

    /// cellSize is the wished width (the point editor uses 10 mm); tolerance the weld distance.
    WeldGrid(const QVector<QVector3D>& points, float cellSize, float tolerance);

    /// The cell width a box of that extent gets: the wished size (at least the tolerance), grown
    /// until the box holds at most kMaxCells cells. A flat box spends its cells on its two spans.
    static float CellSizeFor(const QVector3D& extent, float cellSize, float tolerance);

    /// Whether two positions are one point to a hundred-thousandth: every coordinate within 1e-5
    /// of the smaller magnitude of the two (a coordinate that is not a number matches nothing).
    /// The UV editor's weld and grid and the physics mode's locks match points so.
    static bool SamePosition(const QVector3D& a, const QVector3D& b);
    /// A grid of the points with cells wide enough for SamePosition: two coordinates the same
    /// within 1e-5 of their size lie no farther apart than 1e-5 of the largest coordinate listed.
    static WeldGrid ForSamePosition(const QVector<QVector3D>& points);

    /// Cells the box is divided into (the product of the three counts, at most kMaxCells).
    qint64 CellCount() const { return qint64(m_n[0]) * m_n[1] * m_n[2]; }
    float CellSize() const { return m_cellSize; }

    /// Calls visit(index) for every point of the 27 cells around p, cell by cell, in point order
    /// within a cell.
    template <typename Visit>
    void ForNear(const QVector3D& p, Visit visit) const
    {
        int c[3];
        CellOf(p, c);
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = c[0] + dx, y = c[1] + dy, z = c[2] + dz;
                    if (x < 0 || y < 0 || z < 0 || x >= m_n[0] || y >= m_n[1] || z >= m_n[2])
                        continue;
                    const auto it = m_cells.constFind(Key(x, y, z));
                    if (it == m_cells.constEnd())
                        continue;
                    for (int k = it->first; k < it->second; ++k)
                        visit(m_order[k]);
                }
    }

private:
    void CellOf(const QVector3D& p, int* cell) const;
    qint64 Key(int x, int y, int z) const { return x + qint64(m_n[0]) * (y + qint64(m_n[1]) * z); }

    QVector3D m_min;
    float m_cellSize = 1.0f;
    int m_n[3] = {1, 1, 1};
    /// Point indices sorted by cell; each cell's run in it.
    QVector<int> m_order;
    QHash<qint64, QPair<int, int>> m_cells;
};

} // namespace ka
