/*
 * Merges nearly equal vertex records by hashing positions into cells. Adding a record searches the
 * cells around it first and files it only when no match turns up, so a record's index is its place
 * in the record list and never changes. The index list grows on every addition, matched or not,
 * and so keeps the order of the input.
 */
#include "geometry/RemeshWeldGrid.h"

#include <cmath>

namespace ka {

RemeshWeldGrid::RemeshWeldGrid(const QVector3D& origin, float tolerance, const QVector3D& reach)
    : m_origin(origin), m_tolerance(tolerance), m_reach(reach)
{
}

quint64 RemeshWeldGrid::CellKey(int x, int y, int z)
{
    // The low 16 bits stay zero: (1, 2, -1) gives 0xFFFF000200010000. Cells 65536 apart share a
    // key, which costs extra comparisons but no false weld, because Find compares the positions
    // themselves.
    return (quint64(quint32(x) & 0xFFFFu) << 16) | (quint64(quint32(y) & 0xFFFFu) << 32) |
           (quint64(quint32(z) & 0xFFFFu) << 48);
}

int RemeshWeldGrid::CellCoordinate(float value, float origin) const
{
    // Rounding down keeps cells equally wide on both sides of the origin: 2 units below it is cell
    // -1, where a plain cast would give 0.
    const float c = std::floor((value - origin) / kCellSize);
    // Far outside the 16-bit range the keys repeat anyway; keep the conversion defined.
    return int(std::fmax(-1.0e9f, std::fmin(1.0e9f, std::isnan(c) ? 0.0f : c)));
}

int RemeshWeldGrid::Find(const RemeshVertexRecord& r) const
{
    // A record is filed under one cell only, so the reach must be at least the square root of the
    // tolerance on each axis, or matches across a cell border are missed.
    const QVector3D lo = r.position - m_reach, hi = r.position + m_reach;
    const int x0 = CellCoordinate(lo.x(), m_origin.x()), x1 = CellCoordinate(hi.x(), m_origin.x());
    const int y0 = CellCoordinate(lo.y(), m_origin.y()), y1 = CellCoordinate(hi.y(), m_origin.y());
    const int z0 = CellCoordinate(lo.z(), m_origin.z()), z1 = CellCoordinate(hi.z(), m_origin.z());
    const QVector2D lastUv = r.uvs.isEmpty() ? QVector2D() : r.uvs.last();
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            for (int z = z0; z <= z1; ++z) {
                const auto cell = m_cells.constFind(CellKey(x, y, z));
                if (cell == m_cells.constEnd())
                    continue;
                for (int q : *cell) {
                    const RemeshVertexRecord& other = m_records[q];
                    if ((r.position - other.position).lengthSquared() > m_tolerance)
                        continue;
                    // A zero normal fails this test against every record, so such vertices are
                    // never welded.
                    if (QVector3D::dotProduct(r.normal, other.normal) < 0.9f)
                        continue;
                    const QVector2D otherUv = other.uvs.isEmpty() ? QVector2D() : other.uvs.last();
                    if ((lastUv - otherUv).lengthSquared() > 0.001f)
                        continue;
                    // The first match in cell order is taken, which need not be the nearest one.
                    return q;
                }
            }
    return -1;
}

int RemeshWeldGrid::AddPoint(const RemeshVertexRecord& r)
{
    int index = Find(r);
    if (index < 0) {
        index = m_records.size();
        m_records.append(r);
        const QVector3D& p = r.position;
        m_cells[CellKey(CellCoordinate(p.x(), m_origin.x()), CellCoordinate(p.y(), m_origin.y()),
                        CellCoordinate(p.z(), m_origin.z()))]
            .append(index);
    }
    m_indices.append(index);
    return index;
}

} // namespace ka
