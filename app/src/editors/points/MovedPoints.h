#pragma once

#include <QVector>
#include <QVector3D>

#include <initializer_list>
#include <utility>

namespace ka {

/// \brief New positions of some vertices of one mesh, as two vectors sorted by vertex index.
///
/// A drag step, an undo record and an align all hand these on. Entries may be inserted in any
/// order; a vertex inserted twice keeps its last position. The sorted vectors let the view write
/// the moved vertices as runs of its buffers.
class MovedPoints
{
public:
    MovedPoints() = default;
    MovedPoints(std::initializer_list<std::pair<int, QVector3D>> entries);

    void insert(int vertex, const QVector3D& position);
    void clear();
    bool isEmpty() const { return m_indices.isEmpty(); }
    int size() const;
    bool contains(int vertex) const;
    /// The position of vertex, or a zero vector when it is not listed.
    QVector3D value(int vertex) const;
    QVector3D operator[](int vertex) const { return value(vertex); }

    /// Ascending vertex indices, each once, and their positions.
    const QVector<int>& Indices() const;
    const QVector<QVector3D>& Positions() const;

    bool operator==(const MovedPoints& other) const;
    bool operator!=(const MovedPoints& other) const { return !(*this == other); }

private:
    /// Sorts the entries inserted out of order (stable: the last of a vertex wins).
    void Order() const;
    int Find(int vertex) const;

    mutable QVector<int> m_indices;
    mutable QVector<QVector3D> m_positions;
    mutable bool m_ordered = true;
};

} // namespace ka
