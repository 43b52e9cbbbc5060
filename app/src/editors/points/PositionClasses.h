#pragma once

#include <QVector>
#include <QVector3D>

namespace ka {

/// \brief The points of a list grouped by exact position, built once in linear time: both editors'
/// one way of finding coincident points (Select Similar, soft selection rings, the curve bend's
/// slices, smoothing, tessellation, physics locks).
///
/// Positions are equal when their coordinates compare equal (−0 and +0 alike); a position with a
/// coordinate that is not a number equals nothing and has no class. Classes are numbered in the
/// order their first point comes in the list; a class lists its points in list order.
class PositionClasses
{
public:
    PositionClasses() = default;
    explicit PositionClasses(const QVector<QVector3D>& points);

    int PointCount() const { return m_classOf.size(); }
    int ClassCount() const { return m_start.size() - 1; }
    /// The class of point i; -1 for a position that is not a number or an index outside the list.
    int ClassOf(int i) const { return i >= 0 && i < m_classOf.size() ? m_classOf[i] : -1; }
    /// The points of class c: MemberCount(c) entries, ascending.
    const int* Members(int c) const { return m_members.constData() + m_start[c]; }
    int MemberCount(int c) const { return m_start[c + 1] - m_start[c]; }
    /// The points at point i's position (itself included), ascending; none without a class.
    QVector<int> PointsAt(int i) const;

    /// For each point, the first of the keys at exactly its position, -1 where none is: the
    /// few positions of a selection looked for among all of a mesh's, in time linear in both.
    static QVector<int> FirstKeyAt(const QVector<QVector3D>& keys, const QVector<QVector3D>& points);

private:
    QVector<int> m_classOf;
    QVector<int> m_start{0};
    QVector<int> m_members;
};

} // namespace ka
