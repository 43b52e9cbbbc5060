/*
 * Collects moved vertices in two parallel vectors and puts off sorting until something reads them.
 * insert appends and marks the entries unordered when an index falls below the last one; the
 * lookups, size and the two list accessors call Order first. Order rewrites mutable members from
 * const methods, so the first read after such an insert changes the object's storage.
 */
#include "editors/points/MovedPoints.h"

#include <algorithm>
#include <numeric>

namespace ka {

MovedPoints::MovedPoints(std::initializer_list<std::pair<int, QVector3D>> entries)
{
    for (const auto& entry : entries)
        insert(entry.first, entry.second);
}

void MovedPoints::insert(int vertex, const QVector3D& position)
{
    // A repeat of the last vertex is overwritten in place; other repeats are appended and merged
    // by Order.
    if (m_ordered && !m_indices.isEmpty() && vertex == m_indices.last()) {
        m_positions.last() = position;
        return;
    }
    if (m_ordered && !m_indices.isEmpty() && vertex < m_indices.last())
        m_ordered = false;
    m_indices.append(vertex);
    m_positions.append(position);
}

void MovedPoints::clear()
{
    m_indices.clear();
    m_positions.clear();
    m_ordered = true;
}

int MovedPoints::size() const
{
    Order();
    return m_indices.size();
}

void MovedPoints::Order() const
{
    if (m_ordered)
        return;
    const int n = m_indices.size();
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Stability keeps a vertex's entries in insertion order, so the last one wins below: (5, A),
    // (2, B), (5, C) sorts to 2B, 5A, 5C and ends as 2B, 5C.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return m_indices[a] < m_indices[b]; });
    QVector<int> indices;
    QVector<QVector3D> positions;
    indices.reserve(n);
    positions.reserve(n);
    for (int k : qAsConst(order)) {
        if (!indices.isEmpty() && indices.last() == m_indices[k]) {
            positions.last() = m_positions[k];
            continue;
        }
        indices.append(m_indices[k]);
        positions.append(m_positions[k]);
    }
    m_indices.swap(indices);
    m_positions.swap(positions);
    m_ordered = true;
}

int MovedPoints::Find(int vertex) const
{
    Order();
    const auto it = std::lower_bound(m_indices.cbegin(), m_indices.cend(), vertex);
    // The binary search relies on the ascending order that Order has just ensured.
    return it != m_indices.cend() && *it == vertex ? int(it - m_indices.cbegin()) : -1;
}

bool MovedPoints::contains(int vertex) const
{
    return Find(vertex) >= 0;
}

QVector3D MovedPoints::value(int vertex) const
{
    const int k = Find(vertex);
    return k >= 0 ? m_positions[k] : QVector3D();
}

const QVector<int>& MovedPoints::Indices() const
{
    Order();
    return m_indices;
}

const QVector<QVector3D>& MovedPoints::Positions() const
{
    Order();
    return m_positions;
}

bool MovedPoints::operator==(const MovedPoints& other) const
{
    // Both sides are sorted first, so the order of insertion does not affect equality.
    return Indices() == other.Indices() && Positions() == other.Positions();
}

} // namespace ka
