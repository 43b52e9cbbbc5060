/*
 * Edits models node by node and checks the tree, the transforms and the material list after each
 * step. The tests address nodes by index in the list, while many of the model's calls take
 * identifiers, so indices are turned into identifiers at the call. Edits to the tree must keep
 * parent and child links in agreement, which ExpectConsistentTree verifies in both directions. The
 * transform cases compare mapped points with positions worked out by hand, using ExpectClose to
 * allow for rounding.
 */
#include "ModelBuildUtil.h"

#include "model/Model.h"

#include <gtest/gtest.h>

namespace {

using ka::Material;
using ka::Model;
using namespace ka::testing;

// Compares by the length of the difference, so float rounding from rotations passes while a shift
// of 0.0001 or more in any direction fails.
void ExpectClose(const QVector3D& actual, const QVector3D& expected)
{
    EXPECT_LT((actual - expected).length(), 1e-4f)
        << actual.x() << "," << actual.y() << "," << actual.z();
}

// Every parent and child index points at a node that lists it back.
void ExpectConsistentTree(const Model& model)
{
    for (int i = 0; i < model.nodes.size(); ++i) {
        const int parent = model.nodes[i].parent;
        if (parent >= 0) {
            // The range is asserted because the next check indexes the list with this value. A
            // failed assertion leaves this helper, not the test that called it.
            ASSERT_LT(parent, model.nodes.size());
            EXPECT_TRUE(model.nodes[parent].children.contains(quint32(i))) << i;
        }
        for (quint32 child : model.nodes[i].children) {
            ASSERT_LT(child, quint32(model.nodes.size()));
            EXPECT_EQ(model.nodes[int(child)].parent, i);
        }
    }
}

TEST(ModelEditingTest, FindNodeIdByNamePrefersTheNearestMatch)
{
    Model model;
    const int root = AppendNode(model, "root", -1);
    const int a = AppendNode(model, "a", root);
    // This "lid" comes first in the list and in depth-first order, but it lies two levels below
    // the root. The one at index 3 is a direct child and must win, and among direct children the
    // earlier one does.
    const int deep = AppendNode(model, "lid", a);
    const int near = AppendNode(model, "lid", root);
    const int twin = AppendNode(model, "lid", root);

    EXPECT_EQ(model.FindNodeIdByName("lid", 0), model.nodes[near].Id());
    // If both nodes had the same identifier, the check above could not tell which of them was
    // found.
    EXPECT_NE(model.nodes[near].Id(), model.nodes[twin].Id());
    // With a as the starting point only its subtree counts, so the deeper node is found. A start
    // of 0 searches the whole tree.
    EXPECT_EQ(model.FindNodeIdByName("lid", model.nodes[a].Id()), model.nodes[deep].Id());
    EXPECT_EQ(model.FindNodeIdByName("root", 0), model.nodes[root].Id());
    // 0 stands for no match. Names are compared with case, and a start identifier that no node has
    // finds nothing.
    EXPECT_EQ(model.FindNodeIdByName("LID", 0), 0);
    EXPECT_EQ(model.FindNodeIdByName("lid", -77), 0);
}

TEST(ModelEditingTest, DuplicatesShareMeshesAndNameTheMaster)
{
    Model model = CubesModel(2);
    const int root = AppendNode(model, "root", -1);
    const int master = AppendNode(model, "master", root, {0});
    AppendNode(model, "part", master, {1});
    AppendNode(model, "part2", master);

    model.DuplicateNode(model.nodes[master].Id(), model.nodes[root].Id());
    // The copy takes the subtree along: master, part and part2 give three new nodes behind the old
    // four, at 4, 5 and 6.
    ASSERT_EQ(model.nodes.size(), 7);
    const int copy = 4;
    EXPECT_EQ(model.nodes[copy].name, "master");
    EXPECT_EQ(model.nodes[copy].cloneSource, model.nodes[master].Id());
    // The copy refers to mesh 0 itself, so duplicating a node adds no mesh.
    EXPECT_EQ(model.nodes[copy].meshes, QVector<quint32>({0}));
    EXPECT_EQ(NodeNames(model).mid(5), QStringList({"part", "part2"}));
    EXPECT_EQ(model.nodes[5].meshes, QVector<quint32>({1}));

    model.DuplicateNode(model.nodes[copy].Id(), model.nodes[root].Id());
    // A copy of a copy names the first master and not the copy it was made from, so the chain of
    // sources is never longer than one step.
    EXPECT_EQ(model.nodes[7].cloneSource, model.nodes[master].Id());
    ExpectConsistentTree(model);
}

TEST(ModelEditingTest, DuplicatingIntoItsOwnSubtreeMakesOneCopy)
{
    for (const bool intoChild : {false, true}) {
        Model model;
        const int root = AppendNode(model, "root", -1);
        const int source = AppendNode(model, "source", root);
        const int child = AppendNode(model, "child", source);
        // The target lies inside the subtree being copied, so the new nodes become part of it
        // while the copy is made. Five nodes show that the original two were copied once and the
        // copy was not copied again.
        model.DuplicateNode(model.nodes[source].Id(), model.nodes[intoChild ? child : source].Id());
        EXPECT_EQ(NodeNames(model), QStringList({"root", "source", "child", "source", "child"})) << intoChild;
        EXPECT_EQ(model.nodes[3].parent, intoChild ? child : source);
        ExpectConsistentTree(model);
    }
}

TEST(ModelEditingTest, ReparentNodeMovesTheSubtreeButNeverIntoItself)
{
    Model model;
    const int root = AppendNode(model, "root", -1);
    const int a = AppendNode(model, "a", root);
    const int b = AppendNode(model, "b", root);
    const int child = AppendNode(model, "child", a);
    const auto id = [&](int index) { return model.nodes[index].Id(); };

    EXPECT_TRUE(model.ReparentNode(id(a), id(b)));
    EXPECT_EQ(model.nodes[a].parent, b);
    // Moving changes links alone: the nodes keep their indices, and child stays below a without
    // being touched.
    EXPECT_EQ(model.nodes[root].children, QVector<quint32>{quint32(b)});
    EXPECT_EQ(model.nodes[b].children, QVector<quint32>{quint32(a)});
    EXPECT_EQ(model.nodes[child].parent, a);
    ExpectConsistentTree(model);

    // Refused: into its own subtree, under itself, unknown ids, a root without a parent.
    const Model before = model;
    EXPECT_FALSE(model.ReparentNode(id(a), id(child)));
    EXPECT_FALSE(model.ReparentNode(id(a), id(a)));
    // After the first move child lies below a, and a below b, so this would close a loop through
    // three nodes.
    EXPECT_FALSE(model.ReparentNode(id(b), id(child)));
    EXPECT_FALSE(model.ReparentNode(-5, id(b)));
    EXPECT_FALSE(model.ReparentNode(id(a), -5));
    EXPECT_FALSE(model.ReparentNode(id(root), id(b)));
    // A refused call must leave no half-done change, such as a node already taken off its old
    // parent.
    for (int i = 0; i < model.nodes.size(); ++i) {
        EXPECT_EQ(model.nodes[i].parent, before.nodes[i].parent) << i;
        EXPECT_EQ(model.nodes[i].children, before.nodes[i].children) << i;
    }
}

TEST(ModelEditingTest, RemoveNodeTakesItsSubtree)
{
    Model model = CubesModel(1);
    // The subtrees of a and b are mixed in the list, so removing a erases indices 1, 3, 5 and 6.
    // The survivors then shift by different amounts: b goes from 2 to 1, b1 from 4 to 2 and b2
    // from 7 to 3.
    const int root = AppendNode(model, "root", -1);
    const int a = AppendNode(model, "a", root);
    const int b = AppendNode(model, "b", root, {0});
    const int a1 = AppendNode(model, "a1", a);
    AppendNode(model, "b1", b);
    AppendNode(model, "a2", a);
    AppendNode(model, "a11", a1);
    AppendNode(model, "b2", b);
    AppendNode(model, "c", root);
    // Index 4 is b1.
    AppendNode(model, "b11", 4);
    const int b2Id = model.nodes[7].Id();

    EXPECT_TRUE(model.RemoveNode(model.nodes[a].Id(), false));
    EXPECT_EQ(NodeNames(model), QStringList({"root", "b", "b1", "b2", "c", "b11"}));
    ExpectConsistentTree(model);
    // c was index 8 and has four erased nodes before it, so it is now 4.
    EXPECT_EQ(model.nodes[0].children, QVector<quint32>({1, 4}));
    EXPECT_EQ(model.NodeIndexFromId(b2Id), 3);
    EXPECT_EQ(model.meshes.size(), 1);
    EXPECT_EQ(model.rootNode, 0);
    EXPECT_FALSE(model.RemoveNode(-5, false));

    // Removing the root takes the rest of the tree with it and leaves the model without a root
    // index.
    EXPECT_TRUE(model.RemoveNode(model.nodes[0].Id(), false));
    EXPECT_TRUE(model.nodes.isEmpty());
    EXPECT_EQ(model.rootNode, -1);
}

TEST(ModelEditingTest, TranslationIsAWorldOffsetUnderARotatedOriginal)
{
    Model model = CubesModel(1);
    const int root = AppendNode(model, "root", -1);
    const int node = AppendNode(model, "node", root, {0});
    // Under this turn the node's own x axis points along world y, so its start (3, 0, 0) lies at
    // (0, 3, 0) in the world. The offset must lead to (10, 3, 0); applied along the node's own
    // axes it would lead to (0, 13, 0).
    model.nodes[root].origTransformation.rotate(90, 0, 0, 1);
    model.nodes[root].transformation = model.nodes[root].origTransformation;
    model.nodes[node].origTransformation.translate(3, 0, 0);
    model.nodes[node].transformation = model.nodes[node].origTransformation;
    const QVector3D before = model.NodeWorldMatrix(node).map(QVector3D());

    model.SetNodeTranslation(node, Model::NoOverrides(), 10, 0, 0);

    ExpectClose(model.NodeWorldMatrix(node).map(QVector3D()), before + QVector3D(10, 0, 0));
    // This returns the offset that was set, not the node's position in the world.
    EXPECT_EQ(model.NodeTranslation(model.nodes[node].Id()), QVector3D(10, 0, 0));
    // The node's matrix is its original one times the edit. Multiplying by the inverse of the
    // original leaves the edit, which must be what ComposeNodeTransform returns for the same
    // translation.
    EXPECT_EQ(model.ComposeNodeTransform(node, QVector3D(10, 0, 0), {}, {1, 1, 1}, {}),
              model.nodes[node].origTransformation.inverted() * model.nodes[node].transformation);
}

TEST(ModelEditingTest, ScalingAndRotationTurnAboutTheBoxCentre)
{
    struct Case {
        QVector3D rotation;
        QVector3D scaling;
        QVector3D corner; // where the (+1, +1, +1) corner of the cube goes
    };
    const QVector3D centre(10, 0, 0);
    // The corner lies (1, 1, 1) from the centre. Scaling by 2 makes that (2, 2, 2), so the corner
    // goes to (12, 2, 2); a quarter turn about z makes it (-1, 1, 1), so it goes to (9, 1, 1);
    // scaling by 0 puts it on the centre.
    for (const Case& c : {Case{{}, {1, 1, 1}, {11, 1, 1}}, Case{{}, {2, 2, 2}, {12, 2, 2}},
                          Case{{0, 0, 90}, {1, 1, 1}, {9, 1, 1}}, Case{{0, 0, 90}, {0, 0, 0}, {10, 0, 0}}}) {
        Model model;
        model.meshes = {BuildBoxMesh(2, centre)};
        const int root = AppendNode(model, "root", -1, {0});
        model.nodes[root].rotation = c.rotation;
        model.nodes[root].scaling = c.scaling;
        model.UpdateNodeTransform(root, Model::NoOverrides(), QVector3D());
        const QMatrix4x4& m = model.nodes[root].transformation;
        ExpectClose(m.map(QVector3D(11, 1, 1)), c.corner);
        if (c.scaling == QVector3D(1, 1, 1) && c.rotation.isNull()) {
            // This compares exactly, so no rounding from going to the centre and back may remain
            // in an unedited node.
            EXPECT_TRUE(m.isIdentity());
        }
        if (!c.scaling.isNull()) {
            ExpectClose(m.map(centre), centre);
        }
    }
}

TEST(ModelEditingTest, RotationAboutAPivotMovesTheTranslation)
{
    Model model = CubesModel(1);
    const int root = AppendNode(model, "root", -1, {0});
    model.SetNodeRotation(root, Model::NoOverrides(), true, 0, 0, 90, QVector3D(1, 0, 0));
    EXPECT_EQ(model.NodeRotation(model.nodes[root].Id()), QVector3D(0, 0, 90));
    // The quarter turn takes the vector (1, 0, 0) to (0, 1, 0). The translation is the turned
    // vector minus the original one, (-1, 1, 0).
    ExpectClose(model.nodes[root].m_translation, QVector3D(-1, 1, 0));
    // Rebuilt once more: the cube turned about its centre and then moved by the new translation.
    ExpectClose(model.nodes[root].transformation.map(QVector3D(1, 1, 1)), QVector3D(-2, 2, 1));
}

TEST(ModelEditingTest, LookupsByMaterialMeshAndTriangles)
{
    Model model = CubesModel(3);
    model.meshes[1].materialIndex = 1;
    // Marked as lines and left without faces, so a node that carries just this mesh has no
    // triangles.
    model.meshes[2].primitiveTypes = 2;
    model.meshes[2].faces = ka::FaceArray();
    const int root = AppendNode(model, "root", -1, {0});
    const int a = AppendNode(model, "a", root, {1, 0});
    const int lines = AppendNode(model, "lines", root, {2});
    const int gone = AppendNode(model, "gone", root, {0});
    model.nodes[gone].deleted = true;

    // The node "gone" also carries mesh 0 but is marked deleted, so neither lookup reports it.
    EXPECT_EQ(model.NodeIdsWithMaterial(0), QVector<int>({model.nodes[root].Id(), model.nodes[a].Id()}));
    EXPECT_EQ(model.NodeIdsWithMaterial(1), QVector<int>({model.nodes[a].Id()}));
    EXPECT_EQ(model.NodeIdsWithMesh(0), QVector<int>({model.nodes[root].Id(), model.nodes[a].Id()}));
    EXPECT_TRUE(model.NodeHasTriangles(model.nodes[a].Id()));
    EXPECT_FALSE(model.NodeHasTriangles(model.nodes[lines].Id()));
    EXPECT_FALSE(model.NodeHasTriangles(-3));

    const int added = model.AddChildNode(model.nodes[a].Id(), "added");
    ASSERT_NE(added, 0);
    EXPECT_EQ(model.nodes[a].children, QVector<quint32>({quint32(model.NodeIndexFromId(added))}));
    // 0 means that no node was added, here because the parent identifier is unknown.
    EXPECT_EQ(model.AddChildNode(-9, "none"), 0);
}

TEST(ModelEditingTest, SetMeshMaterialReusesEqualMaterialsAndCompacts)
{
    Model model = CubesModel(2);
    Material red;
    red.SetName("red");
    Material blue;
    blue.SetName("blue");
    model.materials = {red, blue};
    model.meshes[1].materialIndex = 1;

    // An equal blue is already in the list, so mesh 0 is pointed at it and no second one is added.
    // Red then has no user and is dropped, which moves blue from 1 to 0, and mesh 1 has to follow.
    model.SetMeshMaterial(0, blue);
    ASSERT_EQ(model.materials.size(), 1);
    EXPECT_EQ(model.materials[0].Name(), "blue");
    EXPECT_EQ(model.meshes[0].materialIndex, 0u);
    EXPECT_EQ(model.meshes[1].materialIndex, 0u);

    Material green;
    green.SetName("green");
    model.SetMeshMaterial(1, green);
    ASSERT_EQ(model.materials.size(), 2);
    EXPECT_EQ(model.materials[model.meshes[1].materialIndex].Name(), "green");
    EXPECT_EQ(model.materials[model.meshes[0].materialIndex].Name(), "blue");
    // There is no mesh 5, so the call must not leave red behind in the list.
    model.SetMeshMaterial(5, red);
    EXPECT_EQ(model.materials.size(), 2);
}

TEST(ModelEditingTest, SetMeshMaterialKeepsADeletedMaterialWhileAMeshUsesIt)
{
    // Deleted materials as the first and as the last entry, each still on a mesh: every mesh keeps
    // its own material and an index inside the list; an unused deleted one goes.
    for (const int deletedIndex : {0, 1}) {
        Model model = CubesModel(3);
        Material red;
        red.SetName("red");
        Material blue;
        blue.SetName("blue");
        Material unused;
        unused.SetName("unused");
        unused.deleted = true;
        model.materials = {red, blue, unused};
        model.materials[deletedIndex].deleted = true;
        // Mesh 0 is the one to be given a new material, so meshes 1 and 2 alone hold on to red and
        // blue, one of which is marked deleted.
        model.meshes[1].materialIndex = 0;
        model.meshes[2].materialIndex = 1;
        // Names are kept because the list may be renumbered by the call.
        const QString onMesh1 = model.materials[0].Name();
        const QString onMesh2 = model.materials[1].Name();

        Material green;
        green.SetName("green");
        model.SetMeshMaterial(0, green);
        for (int m = 0; m < model.meshes.size(); ++m)
            ASSERT_LT(model.meshes[m].materialIndex, quint32(model.materials.size())) << deletedIndex << " " << m;
        EXPECT_EQ(model.materials[int(model.meshes[0].materialIndex)].Name(), "green") << deletedIndex;
        EXPECT_EQ(model.materials[int(model.meshes[1].materialIndex)].Name(), onMesh1) << deletedIndex;
        EXPECT_EQ(model.materials[int(model.meshes[2].materialIndex)].Name(), onMesh2) << deletedIndex;
        // Red, blue and green remain, and the unused one is gone.
        EXPECT_EQ(model.materials.size(), 3) << deletedIndex;
    }
}

} // namespace
