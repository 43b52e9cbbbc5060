#pragma once

#include <QMatrix4x4>
#include <QVector>

namespace ka {

class Node;

/// \brief Depth-first walk over a node tree in child order, each node once.
///
/// Iterative, and it skips indices out of range and nodes already visited, so that a damaged tree
/// with a cycle ends. The caller takes the next node with Next(), works on it and hands its
/// children on with PushChildren() together with the matrix they inherit:
///
///     NodeWalk walk(nodes, start, parentMatrix);
///     NodeWalk::Visit visit;
///     while (walk.Next(visit)) {
///         const QMatrix4x4 world = visit.parent * nodes[visit.node].transformation;
///         ...
///         walk.PushChildren(nodes[visit.node].children, world);
///     }
///
/// The range is checked against the node list as it stands at each step, so the list may grow
/// during the walk.
class NodeWalk
{
public:
    struct Visit
    {
        int node = -1;
        QMatrix4x4 parent;
    };

    NodeWalk(const QVector<Node>& nodes, int start, const QMatrix4x4& parentMatrix);

    /// The next node not yet visited; false when the walk is over.
    bool Next(Visit& visit);
    /// Queues the children so that the first child comes next.
    void PushChildren(const QVector<quint32>& children, const QMatrix4x4& world);

private:
    const QVector<Node>& nodes_;
    QVector<Visit> stack_;
    QVector<bool> seen_;
};

} // namespace ka
