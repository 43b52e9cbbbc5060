/*
 * Sorts points into the cells of a grid over their box, so that a search for near neighbours reads
 * at most 27 cells instead of the whole list. The constructor measures the box, settles the cell
 * width, gives each point a cell key and stores each occupied cell as a run in one sorted index
 * list. Queries find their cell through the same CellOf, so they agree with the stored points.
 */
#include "editors/points/WeldGrid.h"

#include <algorithm>
#include <cmath>

namespace ka {

WeldGrid::WeldGrid(const QVector<QVector3D>& points, float cellSize, float tolerance)
{
    if (points.isEmpty())
        return;
    QVector3D lo = points[0], hi = points[0];
    for (const QVector3D& p : points)
        for (int k = 0; k < 3; ++k) {
            if (std::isfinite(p[k])) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(lo[k]) || !std::isfinite(hi[k]))
            lo[k] = hi[k] = 0.0f;
    m_min = lo;
    const QVector3D extent = hi - lo;
    m_cellSize = CellSizeFor(extent, cellSize, tolerance);
    // The cap keeps the conversion to int in range; the added one leaves a flat axis one cell.
    for (int k = 0; k < 3; ++k)
        m_n[k] = int(std::min(double(extent[k]) / m_cellSize, 1e9)) + 1;

    QVector<qint64> keys(points.size());
    m_order.resize(points.size());
    for (int i = 0; i < points.size(); ++i) {
        int c[3];
        CellOf(points[i], c);
        keys[i] = Key(c[0], c[1], c[2]);
        m_order[i] = i;
    }
    // Stable, so the points of one cell stay in list order, as ForNear promises.
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    for (int k = 0; k < m_order.size();) {
        int end = k + 1;
        while (end < m_order.size() && keys[m_order[end]] == keys[m_order[k]])
            ++end;
        m_cells.insert(keys[m_order[k]], qMakePair(k, end));
        k = end;
    }
}

// The tolerance is relative: 100 and 100.0009 match, since 0.0009 * 100000 is 90 and at most 100,
// while 0 matches nothing but 0.
bool WeldGrid::SamePosition(const QVector3D& a, const QVector3D& b)
{
    for (int i = 0; i < 3; ++i) {
        const float pa = a[i];
        const float pb = b[i];
        // Written so that a coordinate that is not a number matches nothing.
        if (!(std::fabs(pa - pb) * 100000.0f <= std::min(std::fabs(pa), std::fabs(pb))))
            return false;
    }
    return true;
}

WeldGrid WeldGrid::ForSamePosition(const QVector<QVector3D>& points)
{
    float largest = 0.0f;
    for (const QVector3D& p : points)
        for (int k = 0; k < 3; ++k)
            if (std::isfinite(p[k]))
                largest = std::max(largest, std::fabs(p[k]));
    const float reach = std::max(1e-5f * largest, 1e-30f);
    return WeldGrid(points, reach, reach);
}

float WeldGrid::CellSizeFor(const QVector3D& extent, float cellSize, float tolerance)
{
    // The loop below widens by the cube root of the excess: eight times too many cells double the
    // width. Its factor of at least 1.01 makes each round progress.
    float size = std::max({cellSize, tolerance, 1e-6f});
    auto total = [&extent](float side) {
        double cells = 1.0;
        for (int k = 0; k < 3; ++k)
            if (std::isfinite(extent[k]) && extent[k] > 0.0f)
                cells *= double(int(std::min(double(extent[k]) / side, 1e9)) + 1);
        return cells;
    };
    // Grows the cells until the box holds few enough.
    for (double cells = total(size); cells > double(kMaxCells); cells = total(size))
        size *= float(std::max(1.01, std::cbrt(cells / double(kMaxCells))));
    return size;
}

void WeldGrid::CellOf(const QVector3D& p, int* cell) const
{
    for (int k = 0; k < 3; ++k) {
        const float f = (p[k] - m_min[k]) / m_cellSize;
        // Not-a-number and positions outside the box land in the border cells.
        cell[k] = f > 0.0f ? std::min(int(std::min(f, 2e9f)), m_n[k] - 1) : 0;
    }
}

} // namespace ka
