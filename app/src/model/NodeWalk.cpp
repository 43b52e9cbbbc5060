#include "model/NodeWalk.h"

#include "model/Node.h"

namespace ka {

NodeWalk::NodeWalk(const QVector<Node>& nodes, int start, const QMatrix4x4& parentMatrix)
    : nodes_(nodes), stack_{{start, parentMatrix}}
{
}

bool NodeWalk::Next(Visit& visit)
{
    while (!stack_.isEmpty()) {
        visit = stack_.takeLast();
        if (visit.node < 0 || visit.node >= nodes_.size())
            continue;
        if (seen_.size() < nodes_.size())
            seen_.resize(nodes_.size());
        if (seen_[visit.node])
            continue;
        seen_[visit.node] = true;
        return true;
    }
    return false;
}

void NodeWalk::PushChildren(const QVector<quint32>& children, const QMatrix4x4& world)
{
    for (int c = children.size() - 1; c >= 0; --c)
        stack_.append({int(children[c]), world});
}

} // namespace ka
