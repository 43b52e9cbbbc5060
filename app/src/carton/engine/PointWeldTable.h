#pragma once

#include <QMultiHash>
#include <QVector>
#include <QVector2D>

namespace ka {

/// \brief Gives each distinct 2D point one index, in order of first appearance, for one welding
/// pass of a face builder.
///
/// Points weld only when exactly equal (a NaN coordinate never is). Points are bucketed by the
/// unit cell of their integer floors, which only narrows the search.
class PointWeldTable
{
public:
    /// The index of the stored point equal to p, or p stored under the next index.
    int Index(const QVector2D& p);
    /// Writes every stored point to out[offset + its index]; out must already hold them (positions
    /// outside it are left out).
    void CopyPoints(QVector<QVector2D>& out, int offset) const;
    /// The number of distinct points stored, the index the next new point gets.
    int Count() const { return m_count; }

private:
    struct Entry
    {
        float x;
        float y;
        int index;
    };
    static quint64 CellKey(const QVector2D& p);

    int m_count = 0;
    QMultiHash<quint64, Entry> m_entries;
};

} // namespace ka
