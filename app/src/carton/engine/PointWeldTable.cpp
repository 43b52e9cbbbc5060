/*
 * Assigns equal 2D points one shared index by searching a hash bucket per cell, then copies the
 * stored points out by index into a list the caller has already sized.
 */
#include "carton/engine/PointWeldTable.h"

#include <cmath>

namespace ka {

quint64 PointWeldTable::CellKey(const QVector2D& p)
{
    // Floors beyond the int range (and NaN) take cell 0 rather than an undefined conversion.
    const auto low16 = [](float v) {
        const double f = std::floor(double(v));
        const qint32 cell = (f >= -2147483648.0 && f <= 2147483647.0) ? qint32(f) : 0;
        return quint64(quint32(cell) & 0xFFFFu);
    };
    // The point (-0.5, 2.3) has floors -1 and 2, which gives the key 0x2FFFF.
    return low16(p.x()) | (low16(p.y()) << 16);
}

int PointWeldTable::Index(const QVector2D& p)
{
    const quint64 key = CellKey(p);
    // Cells 65536 apart share a key, so the coordinates are compared exactly before an index is
    // reused.
    for (auto it = m_entries.constFind(key); it != m_entries.cend() && it.key() == key; ++it) {
        if (it->x == p.x() && it->y == p.y())
            return it->index;
    }
    m_entries.insert(key, Entry{p.x(), p.y(), m_count});
    return m_count++;
}

void PointWeldTable::CopyPoints(QVector<QVector2D>& out, int offset) const
{
    for (const Entry& entry : m_entries) {
        const int position = offset + entry.index;
        if (position >= 0 && position < out.size())
            out[position] = QVector2D(entry.x, entry.y);
    }
}

} // namespace ka
