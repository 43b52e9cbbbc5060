/*
 * Checks the order in which a NodeWalk visits a tree, the matrix it hands down, and that it ends
 * on broken child lists. The caller drives the walk: Next yields a node, then PushChildren queues
 * its children with the matrix they inherit.
 */
#include "ModelBuildUtil.h"

#include "model/Model.h"
#include "model/NodeWalk.h"

#include <gtest/gtest.h>

using ka::Model;
using ka::NodeWalk;
using ka::testing::AppendNode;

namespace {

// The nodes the walk visits from start, in order, with the translation each inherits.
QVector<int> WalkOrder(const Model& model, int start, QVector<float>* inherited = nullptr)
{
    QVector<int> order;
    NodeWalk walk(model.nodes, start, QMatrix4x4());
    NodeWalk::Visit visit;
    while (walk.Next(visit)) {
        order.append(visit.node);
        if (inherited)
            inherited->append(visit.parent.column(3).x());
        // visit.parent excludes the node's own transformation, so it is multiplied in here before
        // the children receive it.
        walk.PushChildren(model.nodes[visit.node].children, visit.parent * model.nodes[visit.node].transformation);
    }
    return order;
}

} // namespace

TEST(NodeWalkTest, PreOrderInChildOrderWithTheParentsMatrix)
{
    Model model;
    const int root = AppendNode(model, "root", -1);
    const int a = AppendNode(model, "a", root);
    const int a1 = AppendNode(model, "a1", a);
    const int b = AppendNode(model, "b", root);
    model.nodes[root].transformation.translate(1, 0, 0);
    model.nodes[a].transformation.translate(10, 0, 0);
    QVector<float> inherited;
    EXPECT_EQ(WalkOrder(model, root, &inherited), QVector<int>({root, a, a1, b}));
    // The root inherits the identity, a and b inherit the root's 1, and a1 inherits 1 + 10 = 11.
    EXPECT_EQ(inherited, QVector<float>({0, 1, 11, 1}));
    EXPECT_EQ(WalkOrder(model, a), QVector<int>({a, a1}));
}

TEST(NodeWalkTest, DamagedTreesEnd)
{
    Model model;
    const int root = AppendNode(model, "root", -1);
    const int a = AppendNode(model, "a", root);
    // An ancestor, two indices outside the list and the node itself: all four are skipped, so
    // neither a loop nor a bad index results.
    model.nodes[a].children = {quint32(root), 99u, 0xFFFFFFFFu, quint32(a)};
    EXPECT_EQ(WalkOrder(model, root), QVector<int>({root, a}));
    EXPECT_TRUE(WalkOrder(model, -1).isEmpty());
    EXPECT_TRUE(WalkOrder(model, model.nodes.size()).isEmpty());
}

TEST(NodeWalkTest, NodesAddedDuringTheWalkAreReached)
{
    Model model;
    const int root = AppendNode(model, "root", -1);
    NodeWalk walk(model.nodes, root, QMatrix4x4());
    NodeWalk::Visit visit;
    ASSERT_TRUE(walk.Next(visit));
    const int added = AppendNode(model, "added", root);
    // The added node's index lies past the size the list had when the walk was made, yet it is
    // visited.
    walk.PushChildren(model.nodes[root].children, QMatrix4x4());
    ASSERT_TRUE(walk.Next(visit));
    EXPECT_EQ(visit.node, added);
    EXPECT_FALSE(walk.Next(visit));
}
