#include "editors/points/PhysicsLockPairs.h"

#include "editors/points/PositionClasses.h"

#include <algorithm>
#include <cmath>

namespace ka {
namespace PhysicsLockPairs {

namespace {

/// Walks the pairs within distance on the axis: positions sorted along it, each against the
/// following ones until the gap is too wide.
template <typename Visit>
void ForPairsWithin(const Distinct& distinct, int axis, float distance, Visit visit)
{
    const QVector<QVector3D>& p = distinct.positions;
    if (!(distance >= 0.0f))
        return;
    QVector<int> order(p.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return p[a][axis] < p[b][axis]; });
    for (int i = 0; i < order.size(); ++i)
        for (int j = i + 1; j < order.size() && p[order[j]][axis] - p[order[i]][axis] <= distance; ++j)
            visit(std::min(order[i], order[j]), std::max(order[i], order[j]));
}

} // namespace

Distinct Gather(const QVector<int>& points, const QVector<QVector3D>& positions)
{
    Distinct d;
    const int n = std::min(points.size(), positions.size());
    const PositionClasses classes(positions.mid(0, n));
    // Each position's entry, in the order the positions come; one that is not a number has its own.
    QVector<int> entryOf(classes.ClassCount(), -1);
    for (int k = 0; k < n; ++k) {
        const int c = classes.ClassOf(k);
        int entry = c >= 0 ? entryOf[c] : -1;
        if (entry < 0) {
            entry = d.positions.size();
            if (c >= 0)
                entryOf[c] = entry;
            d.positions.append(positions[k]);
            d.members.append(QVector<int>());
        }
        d.members[entry].append(points[k]);
    }
    return d;
}

qint64 Count(const Distinct& distinct, int mode, float distance)
{
    if (mode == All)
        return std::max(0, distinct.positions.size() - 1);
    qint64 count = 0;
    ForPairsWithin(distinct, mode - 1, distance, [&](int, int) { ++count; });
    return count;
}

QVector<QPair<int, int>> Pairs(const Distinct& distinct, int mode, float distance)
{
    QVector<QPair<int, int>> pairs;
    if (mode == All) {
        for (int j = 1; j < distinct.positions.size(); ++j)
            pairs.append(qMakePair(0, j));
        return pairs;
    }
    ForPairsWithin(distinct, mode - 1, distance, [&](int a, int b) { pairs.append(qMakePair(a, b)); });
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

PhysicsConstraint Lock(const Distinct& distinct, int a, int b)
{
    PhysicsConstraint lock(distinct.positions[a], distinct.positions[b]);
    lock.pointAIndexes = distinct.members[a];
    lock.pointBIndexes = distinct.members[b];
    lock.pA_to_pB = distinct.positions[b] - distinct.positions[a];
    return lock;
}

} // namespace PhysicsLockPairs
} // namespace ka
