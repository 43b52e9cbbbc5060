/*
 * Keeps a list of distinct points and files each one's index under the grid cell holding its
 * position. A lookup compares the new point with those filed in the cells around it and appends it
 * only when none matches. Points are never removed or reordered here, so a returned index stays
 * good.
 */
#include "shrink/SleevePointWelder.h"

#include "geometry/VertexWelder.h"

#include <cmath>

namespace ka {

SleevePointWelder::SleevePointWelder(const QVector3D& origin, float tolerance)
    : m_origin(origin), m_tolerance(tolerance)
{
}

bool SleevePointWelder::Matches(const Point& stored, const Point& point) const
{
    for (int k = 0; k < 3; ++k) {
        // Negated so that a NaN difference counts as no match.
        if (!(std::abs(stored.position[k] - point.position[k]) <= m_tolerance)
            || !(std::abs(stored.uv[k] - point.uv[k]) <= m_tolerance))
            return false;
    }
    return true;
}

int SleevePointWelder::FindOrAdd(const Point& point)
{
    int low[3], high[3];
    for (int k = 0; k < 3; ++k) {
        // With a tolerance of 0.1, a point 4.95 from the origin spans 4.85 to 5.05 and so searches
        // cells 0 and 1.
        low[k] = VertexWelder::CellCoordinate(point.position[k] - m_tolerance, m_origin[k]);
        high[k] = VertexWelder::CellCoordinate(point.position[k] + m_tolerance, m_origin[k]);
    }
    for (int ix = low[0]; ix <= high[0]; ++ix) {
        for (int iy = low[1]; iy <= high[1]; ++iy) {
            for (int iz = low[2]; iz <= high[2]; ++iz) {
                const auto cell = m_cells.constFind(VertexWelder::CellKey(ix, iy, iz));
                if (cell == m_cells.constEnd())
                    continue;
                for (int index : *cell) {
                    // The first match in cell order wins, even if another lies nearer.
                    if (Matches(m_points[index], point))
                        return index;
                }
            }
        }
    }
    const int index = m_points.size();
    m_points.append(point);
    m_cells[VertexWelder::CellKey(VertexWelder::CellCoordinate(point.position.x(), m_origin.x()),
                                  VertexWelder::CellCoordinate(point.position.y(), m_origin.y()),
                                  VertexWelder::CellCoordinate(point.position.z(), m_origin.z()))]
        .append(index);
    return index;
}

} // namespace ka
