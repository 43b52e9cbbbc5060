/*
 * Builds small models in memory, deletes, merges or inserts parts of them, and checks that what
 * remains is still linked correctly. Nodes, meshes and materials refer to one another by position
 * in their lists, so an erased or inserted entry forces renumbering, while identifiers read before
 * the call show which object ended up where. The deletion cases mark a node with DeleteNode, which
 * leaves it in the list, and then call PurgeDeleted, which erases it together with meshes,
 * materials and labels that nothing uses any more. The later cases call the single steps directly:
 * merging and dropping materials, collecting descendants, putting in a new root and changing the
 * interpolation.
 */
#include "ModelBuildUtil.h"

#include "model/Model.h"

#include <gtest/gtest.h>

namespace {

using ka::Material;
using ka::Mesh;
using ka::MissingTexture;
using ka::Model;
using namespace ka::testing;

using Positions = QVector<quint32>;

// The document's delete: mark the node and take it out of its parent's list.
void DeleteNode(Model& model, int index)
{
    model.nodes[index].deleted = true;
    const int parent = model.nodes[index].parent;
    // The node stays in the list, so indices held by a test remain valid until the purge. A root
    // has no parent list to leave, so the model's root index is cleared instead.
    if (parent >= 0)
        model.nodes[parent].children.removeAll(quint32(index));
    else
        model.rootNode = -1;
}

Material NamedMaterial(const QString& name)
{
    Material material;
    material.SetName(name);
    return material;
}

TEST(ModelCleanupTest, PurgeKeepsLiveNodesBelowADeletedOneInTheTree)
{
    // root(m0) -> gone(m1) -> child(m2) -> grandchild(m3); root -> side(m4)
    Model model = CubesModel(5);
    const int root = AppendNode(model, "root", -1, {0});
    const int gone = AppendNode(model, "gone", root, {1});
    const int child = AppendNode(model, "child", gone, {2});
    AppendNode(model, "grandchild", child, {3});
    AppendNode(model, "side", root, {4});
    // Positions change in the purge, so the meshes are remembered by identifier.
    const int childMesh = model.meshes[2].Id();
    const int grandchildMesh = model.meshes[3].Id();
    DeleteNode(model, gone);

    model.PurgeDeleted();

    ASSERT_EQ(NodeNames(model), QStringList({"root", "child", "grandchild", "side"}));
    EXPECT_EQ(model.rootNode, 0);
    // The deleted node's child moves up to the root and is added behind the children already
    // there. Side goes from index 4 to 3 and child from 2 to 1, which gives {3, 1} and not
    // ascending order.
    EXPECT_EQ(model.nodes[0].children, Positions({3, 1}));
    EXPECT_EQ(model.nodes[1].parent, 0);
    EXPECT_EQ(model.nodes[2].parent, 1);
    EXPECT_EQ(model.nodes[1].children, Positions({2}));
    EXPECT_EQ(model.nodes[3].parent, 0);
    // The deleted node's mesh goes; the children keep theirs, renumbered.
    ASSERT_EQ(model.meshes.size(), 4);
    EXPECT_EQ(model.meshes[model.nodes[1].meshes.value(0)].Id(), childMesh);
    EXPECT_EQ(model.meshes[model.nodes[2].meshes.value(0)].Id(), grandchildMesh);
    // Erasing mesh 1 moves meshes 2, 3 and 4 down by one, so side now refers to its mesh as 3.
    EXPECT_EQ(model.nodes[3].meshes, Positions({3}));
}

TEST(ModelCleanupTest, PurgeOfADeletedRootLeavesNothingBehind)
{
    Model model = CubesModel(2);
    const int root = AppendNode(model, "root", -1, {0});
    // The child is not marked itself. With the root gone there is no live ancestor to take it
    // over, so it goes too, along with both meshes.
    AppendNode(model, "child", root, {1});
    DeleteNode(model, root);

    model.PurgeDeleted();

    EXPECT_TRUE(model.nodes.isEmpty());
    EXPECT_TRUE(model.meshes.isEmpty());
    EXPECT_EQ(model.rootNode, -1);
}

TEST(ModelCleanupTest, EmptyChainsGoAndTheRootAndShelfBaseStay)
{
    Model model = CubesModel(1);
    const int root = AppendNode(model, "root", -1);
    const int keeper = AppendNode(model, "keeper", root, {0});
    int last = keeper;
    for (int i = 0; i < 4; ++i)
        last = AppendNode(model, QStringLiteral("empty%1").arg(i), last);
    // This node is as empty as the chain, and nothing but its name keeps it from being removed as
    // an empty leaf.
    AppendNode(model, "ShelfBaseZ14G", root);
    // One pass takes the bottom of the chain only.
    Model onePass = model;
    // Removing the last link turns the one above it into an empty leaf, so a single pass shortens
    // the chain by one: 7 nodes become 6. PurgeDeleted has to repeat the pass to take all four
    // links.
    EXPECT_TRUE(onePass.RemoveEmptyLeafNodes());
    EXPECT_EQ(onePass.nodes.size(), model.nodes.size() - 1);

    model.PurgeDeleted();

    EXPECT_EQ(NodeNames(model), QStringList({"root", "keeper", "ShelfBaseZ14G"}));
    EXPECT_EQ(model.nodes[0].children, Positions({1, 2}));
    EXPECT_TRUE(model.nodes[1].children.isEmpty());
    // The result tells whether a pass removed something, so false here means that the purge left
    // no further work.
    EXPECT_FALSE(model.RemoveEmptyLeafNodes());

    // A root that carries nothing is still the root.
    Model bare;
    AppendNode(bare, "root", -1);
    bare.PurgeDeleted();
    ASSERT_EQ(bare.nodes.size(), 1);
    EXPECT_EQ(bare.rootNode, 0);
}

TEST(ModelCleanupTest, UnlistedAndDetachedMeshesGoWithTheirTreesAndAlternatives)
{
    Model model = CubesModel(4);
    const int root = AppendNode(model, "root", -1, {0});
    // Mesh 1 is on no node and mesh 3 is about to be detached, so two of the four meshes have to
    // go for different reasons.
    const int a = AppendNode(model, "a", root, {2, 3});
    model.meshes[3].flags = 2; // to be detached
    // The alternatives and the trees run parallel to the mesh list, one entry per mesh at the same
    // position. An erased mesh must take its entry out of both, or the later ones would belong to
    // the wrong mesh.
    model.animMeshes = model.meshes;
    model.RebuildMeshTrees();
    ASSERT_EQ(model.meshTrees.size(), 4);
    const int kept = model.meshes[2].Id();

    model.DetachFlaggedMeshes();
    EXPECT_EQ(model.nodes[a].meshes, Positions({2}));
    // Detaching takes the mesh off its node and adds bit 1 to the flag 2 that asked for it, giving
    // 3. The mesh itself stays in the list until the purge.
    EXPECT_EQ(model.meshes[3].flags, 3);
    model.PurgeDeleted();

    ASSERT_EQ(model.meshes.size(), 2);
    EXPECT_EQ(model.meshTrees.size(), 2);
    EXPECT_EQ(model.animMeshes.size(), 2);
    EXPECT_EQ(model.nodes[a].meshes, Positions({1}));
    EXPECT_EQ(model.meshes[1].Id(), kept);
    EXPECT_EQ(model.animMeshes[1].vertices, model.meshes[1].vertices);
    // The cube at x 20 was mesh 2 and is now mesh 1. Its bounds must follow it to the new
    // position.
    EXPECT_EQ(model.MeshBounds(1).Centre(), QVector3D(20, 0, 0));
}

TEST(ModelCleanupTest, PurgeDropsUnusedMaterialsAndLabelsOfErasedNodes)
{
    Model model = CubesModel(2);
    model.materials = {NamedMaterial("a"), NamedMaterial("b"), NamedMaterial("c")};
    // Mesh 0 uses "c", mesh 1 uses "b" and nothing uses "a". When the purge takes mesh 1 with its
    // node, "b" loses its last user as well, so "c" alone stays and its index drops from 2 to 0.
    model.meshes[0].materialIndex = 2;
    model.meshes[1].materialIndex = 1;
    const int root = AppendNode(model, "root", -1, {0});
    const int gone = AppendNode(model, "gone", root, {1});
    ka::Label label;
    // The label names its node by identifier. This is its one valid node, so the label goes when
    // that node is erased.
    label.validNodes = {quint32(model.nodes[gone].Id())};
    model.labels.append(label);
    DeleteNode(model, gone);

    model.PurgeDeleted();

    EXPECT_TRUE(model.labels.isEmpty());
    ASSERT_EQ(model.materials.size(), 1);
    EXPECT_EQ(model.materials[0].Name(), "c");
    EXPECT_EQ(model.meshes[0].materialIndex, 0u);
}

TEST(ModelCleanupTest, MergeDuplicateMaterialsRenumbersMeshesAndMissingTextures)
{
    Model model = CubesModel(4);
    model.materials = {NamedMaterial("a"), NamedMaterial("b"), NamedMaterial("c"), NamedMaterial("b"),
                       NamedMaterial("d")};
    // The second "b" at index 3 folds into the one at index 1, and "d" moves up from 4 to 3. The
    // used indices 1, 3, 4, 0 therefore become 1, 1, 3, 0.
    const quint32 used[] = {1, 3, 4, 0};
    for (int i = 0; i < 4; ++i)
        model.meshes[i].materialIndex = used[i];
    MissingTexture onThird;
    onThird.materialIndex = 3;
    MissingTexture onLast;
    onLast.materialIndex = 4;
    model.missingTextures = {onThird, onLast};

    model.MergeDuplicateMaterials();

    // "c" has no mesh but is still counted here: merging drops duplicates, not unused materials.
    ASSERT_EQ(model.materials.size(), 4);
    EXPECT_EQ(model.materials[3].Name(), "d");
    EXPECT_EQ(model.meshes[0].materialIndex, 1u);
    EXPECT_EQ(model.meshes[1].materialIndex, 1u);
    EXPECT_EQ(model.meshes[2].materialIndex, 3u);
    EXPECT_EQ(model.meshes[3].materialIndex, 0u);
    EXPECT_EQ(model.missingTextures[0].materialIndex, 1);
    EXPECT_EQ(model.missingTextures[1].materialIndex, 3);
}

TEST(ModelCleanupTest, RemoveUnusedMaterialsKeepsEveryMeshOnAMaterial)
{
    struct Case {
        int materials;
        quint32 meshMaterial;
        quint32 expected;
        int remaining;
    };
    // No materials at all: a default one is made; an index past the end takes the last one.
    for (const Case& c : {Case{0, 0, 0, 1}, Case{3, 7, 0, 1}, Case{3, 1, 0, 1}}) {
        Model model = CubesModel(1);
        model.materials.clear();
        for (int i = 0; i < c.materials; ++i)
            model.materials.append(NamedMaterial(QString::number(i)));
        // With three materials, index 7 is clamped to the last one, 2. The other two are then
        // dropped as unused, so the mesh ends up on index 0.
        model.meshes[0].materialIndex = c.meshMaterial;
        model.RemoveUnusedMaterials();
        EXPECT_EQ(model.materials.size(), c.remaining) << c.materials << " " << c.meshMaterial;
        EXPECT_EQ(model.meshes[0].materialIndex, c.expected) << c.materials << " " << c.meshMaterial;
    }
}

TEST(ModelCleanupTest, DescendantIdsInPreOrder)
{
    Model model;
    const int root = AppendNode(model, "root", -1);
    const int a = AppendNode(model, "a", root);
    const int b = AppendNode(model, "b", root);
    const int a1 = AppendNode(model, "a1", a);
    const int shelf = AppendNode(model, "ShelfBaseZ14G", b);
    const int s1 = AppendNode(model, "s1", shelf);

    // The list starts with an entry of its own to show that identifiers are appended and earlier
    // content is kept. A leaf such as a1 adds nothing, and the starting node is not part of its
    // own result.
    QVector<int> ids = {-5};
    model.CollectDescendantIds(a1, ids);
    EXPECT_EQ(ids, QVector<int>({-5}));
    model.CollectDescendantIds(root, ids);
    // Depth comes first: a1 follows a directly although b stands before it in the node list.
    EXPECT_EQ(ids, QVector<int>({-5, model.nodes[a].Id(), model.nodes[a1].Id(), model.nodes[b].Id(),
                                 model.nodes[shelf].Id(), model.nodes[s1].Id()}));
    EXPECT_EQ(model.ShelfBaseDescendantIds(), QVector<int>({model.nodes[s1].Id()}));
    EXPECT_TRUE(Model().ShelfBaseDescendantIds().isEmpty());
}

TEST(ModelCleanupTest, InsertNewRootNodeShiftsTheTree)
{
    Model model;
    const int root = AppendNode(model, "root", -1);
    AppendNode(model, "a", root);
    AppendNode(model, "b", root);
    Model loose = model;
    const int oldRootId = model.nodes[0].Id();

    // The new root takes index 0, so existing indices go up by one: children {1, 2} of the old
    // root become {2, 3}. Identifiers move with their nodes.
    model.InsertNewRootNode();

    ASSERT_EQ(NodeNames(model), QStringList({"New Root Node", "root", "a", "b"}));
    EXPECT_EQ(model.rootNode, 0);
    EXPECT_EQ(model.nodes[0].parent, -1);
    EXPECT_EQ(model.nodes[0].children, Positions({1}));
    EXPECT_NE(model.nodes[0].Id(), oldRootId);
    EXPECT_EQ(model.nodes[1].Id(), oldRootId);
    EXPECT_EQ(model.nodes[1].parent, 0);
    EXPECT_EQ(model.nodes[1].children, Positions({2, 3}));
    EXPECT_EQ(model.nodes[3].parent, 1);

    // A node outside the tree does not become a child of the new root.
    loose.nodes[2].parent = -1;
    loose.nodes[0].children = {1};
    loose.InsertNewRootNode();
    // The -1 of a node without a parent must not be shifted like a real index, because that would
    // give 0, the new root.
    EXPECT_EQ(loose.nodes[3].parent, -1);
    EXPECT_EQ(loose.nodes[0].children, Positions({1}));

    Model empty;
    empty.InsertNewRootNode();
    ASSERT_EQ(empty.nodes.size(), 1);
    EXPECT_TRUE(empty.nodes[0].children.isEmpty());
    EXPECT_EQ(empty.rootNode, 0);
}

TEST(ModelCleanupTest, SetInterpolationMarksTreesStaleAndDropsMembranes)
{
    Model model;
    // Any entry will do, as the test looks only at whether the set is emptied when the
    // interpolation changes.
    model.shrinkMembranes.insert(7u, ka::MeshTopology());
    model.SetInterpolation(0.25f);
    EXPECT_EQ(model.metadata.interpolation, 0.25f);
    EXPECT_TRUE(model.flags & Model::TreesOutOfDate);
    EXPECT_TRUE(model.shrinkMembranes.isEmpty());
}

} // namespace
