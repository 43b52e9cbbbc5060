#include "geometry/VertexWelder.h"

#include <cmath>

namespace ka {

VertexWelder::VertexWelder(const QVector3D& origin, float squaredTolerance, const QVector2D& extent)
    : m_origin(origin), m_squaredTolerance(squaredTolerance), m_extent(extent)
{
}

quint64 VertexWelder::CellKey(int ix, int iy, int iz)
{
    return (quint64(quint16(ix)) << 16) | (quint64(quint16(iy)) << 32) | (quint64(quint16(iz)) << 48);
}

int VertexWelder::CellCoordinate(float value, float origin)
{
    // Far-away or non-finite points still get a cell; the key wraps, the distance test decides.
    const double cell = std::floor((double(value) - double(origin)) / double(kCellSize));
    if (!(cell > -2147483648.0 && cell < 2147483647.0))
        return 0;
    return int(cell);
}

int VertexWelder::FindNear(const QVector3D& p) const { return Find(p, nullptr, 0.0f); }

int VertexWelder::Find(const QVector3D& p, const QVector3D* normal, float minDot) const
{
    const int x0 = CellCoordinate(p.x() - m_extent.x(), m_origin.x());
    const int x1 = CellCoordinate(p.x() + m_extent.x(), m_origin.x());
    const int y0 = CellCoordinate(p.y() - m_extent.y(), m_origin.y());
    const int y1 = CellCoordinate(p.y() + m_extent.y(), m_origin.y());
    const int z = CellCoordinate(p.z(), m_origin.z());
    for (int ix = x0; ix <= x1; ++ix) {
        for (int iy = y0; iy <= y1; ++iy) {
            const auto cell = m_cells.constFind(CellKey(ix, iy, z));
            if (cell == m_cells.constEnd())
                continue;
            for (int index : *cell) {
                if ((m_points[index] - p).lengthSquared() <= m_squaredTolerance
                    && (!normal || QVector3D::dotProduct(m_normals[index], *normal) >= minDot))
                    return index;
            }
        }
    }
    return -1;
}

int VertexWelder::Store(const QVector3D& p)
{
    const int index = m_points.size();
    m_points.append(p);
    m_cells[CellKey(CellCoordinate(p.x(), m_origin.x()), CellCoordinate(p.y(), m_origin.y()),
                    CellCoordinate(p.z(), m_origin.z()))]
        .append(index);
    return index;
}

int VertexWelder::AddPoint(const QVector3D& p)
{
    int index = FindNear(p);
    if (index < 0)
        index = Store(p);
    m_remap.append(index);
    return index;
}

int VertexWelder::AddVertex(const QVector3D& p, const QVector3D& normal, float minDot)
{
    int index = Find(p, &normal, minDot);
    if (index < 0) {
        index = Store(p);
        m_normals.append(normal);
    }
    m_remap.append(index);
    return index;
}

void VertexWelder::Clear()
{
    m_points.clear();
    m_normals.clear();
    m_cells.clear();
    m_remap.clear();
}

void VertexWelder::Reserve(int count)
{
    m_points.reserve(count);
    m_remap.reserve(count);
    m_cells.reserve(count);
}

} // namespace ka
