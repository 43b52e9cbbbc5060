/*
 * Checks that nodes and their modifiers keep their values, ids and links through saving, loading,
 * copying and moving within lists. The file-based tests build a tree record, or write node records
 * by hand where keys must be absent or wrong, then load the file and compare. Loading uses the id
 * table, a singleton that outlives a test, so the helpers clear it before they load. The modifier
 * tests stay in memory and show how a modifier's type decides what is compared and assigned.
 */
#include "RecordTestUtil.h"

#include "model/core/Exception.h"
#include "model/Mesh.h"
#include "model/Node.h"
#include "model/core/SerialiseIdTable.h"
#include "model/UniqueId.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using ka::Node;
using ka::NodeModifier;
using namespace ka::testing;

// Nodes and meshes stored as a model stores them: registered under one model of the id table,
// and checked against each other once read.
struct NodeTreeRecord : public ka::Serialise
{
    QVector<Node> nodes;
    QVector<ka::Mesh> meshes;
    // Made anew for each record and not written to the file, so a loaded tree is registered under
    // another model id than the tree that was saved.
    int id = ka::NewUniqueId();

    void Read(ka::DocumentReader& reader) override
    {
        ka::SerialiseIdTable::Instance().BeginModel(id);
        reader.ReadValue(QStringLiteral("nodes"), nodes);
        reader.ReadValue(QStringLiteral("meshes"), meshes);
        // Comes last because a child index may name a node later in the list, and mesh indices are
        // checked against the final mesh count.
        Node::CheckReferences(nodes, meshes.size());
    }
    void Write(ka::DocumentWriter& writer) const override
    {
        ka::SerialiseIdTable::Instance().BeginModel(id);
        writer.WriteValue(QStringLiteral("nodes"), nodes);
        writer.WriteValue(QStringLiteral("meshes"), meshes);
    }
};

// Saves the tree and reads it back into a new record. The second Clear drops what saving left in
// the table, so the load has to work from the file alone.
NodeTreeRecord RoundTripTree(const NodeTreeRecord& tree)
{
    ka::SerialiseIdTable::Instance().Clear();
    const QString path = SaveRecordFile(tree);
    ka::SerialiseIdTable::Instance().Clear();
    return LoadRecordFile<NodeTreeRecord>(path);
}

// A tree file whose node records hold exactly the keys each callback writes.
QString HandWrittenTreeFile(const QVector<std::function<void(ka::DocumentWriter&)>>& nodeWrites, int meshCount = 0)
{
    QVector<CallbackRecord> nodes(nodeWrites.size());
    for (int i = 0; i < nodeWrites.size(); ++i)
        nodes[i].write = nodeWrites[i];
    return SaveWrittenFile([nodes, meshCount](ka::DocumentWriter& w) {
        w.WriteValue(QStringLiteral("nodes"), nodes);
        w.WriteValue(QStringLiteral("meshes"), QVector<ka::Mesh>(meshCount));
    });
}

NodeTreeRecord LoadTree(const QString& path)
{
    ka::SerialiseIdTable::Instance().Clear();
    return LoadRecordFile<NodeTreeRecord>(path);
}

NodeModifier FoldModifier()
{
    NodeModifier fold(NodeModifier::Fold);
    fold.enabled = true;
    fold.edgeid = 17;
    fold.foldvec = QVector3D(0, 1, 0);
    fold.pointonfold = QVector3D(2, 0, 0);
    fold.foldangle = 87.5f;
    fold.aabb = ka::AABoundingBox(QVector3D(0, 0, -0.2f), QVector3D(4, 3, 0.2f));
    fold.foldtype = 2;
    fold.curvedFaceID = 5;
    return fold;
}

// Builds a root node with a non-default pose, a mesh and two modifiers. A tree that holds it needs
// at least one mesh, since the node refers to mesh 0. The pose must not be neutral: the reader
// would then replace origTransformation, and the round trip could not show that it was stored.
Node TestNode(const QString& name)
{
    Node node;
    node.name = name;
    node.origTransformation.translate(1, 2, 3);
    node.m_translation = QVector3D(0.5f, 0, 0);
    node.rotation = QVector3D(0, 90, 0);
    node.scaling = QVector3D(1, 2, 1);
    node.transformation = node.origTransformation;
    node.transformation.rotate(90, 0, 1, 0);
    node.parent = -1;
    node.meshes = {0};
    node.modifiers[0].enabled = true;
    node.modifiers[0].diffuse = QColor(10, 20, 200);
    node.modifiers[0].filllevel = 0.75f;
    node.modifiers.append(FoldModifier());
    node.baseArtworkIndex = 3;
    return node;
}

// Leaves out Id and cloneSource, because loaded nodes get new ids and clone links follow them.
// Modifiers are compared by group, so a difference outside the group of their type, such as a
// fold's diffuse colour, goes unnoticed here.
void ExpectSameNode(const Node& back, const Node& node)
{
    EXPECT_EQ(back.name, node.name);
    EXPECT_EQ(back.transformation, node.transformation);
    EXPECT_EQ(back.origTransformation, node.origTransformation);
    EXPECT_EQ(back.m_translation, node.m_translation);
    EXPECT_EQ(back.rotation, node.rotation);
    EXPECT_EQ(back.scaling, node.scaling);
    EXPECT_EQ(back.parent, node.parent);
    EXPECT_EQ(back.children, node.children);
    EXPECT_EQ(back.meshes, node.meshes);
    EXPECT_EQ(back.deleted, node.deleted);
    EXPECT_EQ(back.modifiers, node.modifiers);
    EXPECT_EQ(back.baseArtworkIndex, node.baseArtworkIndex);
}

TEST(NodeTest, NewNode)
{
    const Node node;
    ASSERT_EQ(node.modifiers.size(), 1);
    const NodeModifier& fill = node.modifiers[0];
    EXPECT_EQ(fill.type, NodeModifier::LiquidFill);
    EXPECT_FALSE(fill.enabled);
    EXPECT_EQ(fill.diffuse, QColor(Qt::white));
    EXPECT_EQ(fill.specular, QColor(Qt::white));
    EXPECT_EQ(fill.opacity, 0.5f);
    EXPECT_EQ(fill.filllevel, 0.5f);
    EXPECT_EQ(node.cloneSource, 0);
    EXPECT_EQ(node.baseArtworkIndex, -1);
    EXPECT_TRUE(node.transformation.isIdentity());
    EXPECT_EQ(node.scaling, QVector3D(1, 1, 1));
    EXPECT_NE(Node().Id(), node.Id());

    const NodeModifier fold(NodeModifier::Fold);
    EXPECT_FALSE(fold.diffuse.isValid());
    EXPECT_EQ(fold.edgeid, 0u);
    EXPECT_EQ(fold.curvedFaceID, 0xFFFFFFFFu);
    EXPECT_FALSE(fold.aabb.valid);
}

TEST(NodeTest, RoundTrips)
{
    NodeTreeRecord tree;
    tree.meshes.append(ka::Mesh(0));
    Node root = TestNode(QStringLiteral("Root"));
    root.children = {1};
    Node child;
    child.name = QStringLiteral("Flap");
    child.parent = 0;
    child.deleted = true;
    tree.nodes = {root, child};

    const NodeTreeRecord back = RoundTripTree(tree);
    ASSERT_EQ(back.nodes.size(), 2);
    for (int i = 0; i < 2; ++i) {
        ExpectSameNode(back.nodes[i], tree.nodes[i]);
        EXPECT_NE(back.nodes[i].Id(), tree.nodes[i].Id());
    }
    ASSERT_EQ(back.nodes[0].modifiers.size(), 2);
    EXPECT_EQ(back.nodes[0].modifiers[1].type, NodeModifier::Fold);
    // Stored modifiers replace the one a new node starts with. If they were appended to it, this
    // count would be 2 and the root's 3.
    EXPECT_EQ(back.nodes[1].modifiers.size(), 1);
}

TEST(NodeTest, KeysMissingFromOlderFiles)
{
    const NodeTreeRecord tree = LoadTree(HandWrittenTreeFile({
        [](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("name"), QStringLiteral("Old")); },
    }));
    ASSERT_EQ(tree.nodes.size(), 1);
    const Node& node = tree.nodes[0];
    // A missing key reads as -2, not as the -1 of a newly made node, so the two can be told apart
    // after loading.
    EXPECT_EQ(node.baseArtworkIndex, -2);
    ASSERT_EQ(node.modifiers.size(), 1);
    EXPECT_EQ(node.modifiers[0], NodeModifier(NodeModifier::LiquidFill));
}

// A node loaded with no translation, no rotation and scaling 1 gets its transformation as the
// original one. A change in one of the three keeps the stored original: scaling (1, 1, 2) brings
// back the identity, while the untouched node comes back with the move by 5 along x.
TEST(NodeTest, StaleOriginalTransformation)
{
    QMatrix4x4 moved;
    moved.translate(5, 0, 0);
    QMatrix4x4 notANumber;
    notANumber(0, 3) = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        QVector3D translation, rotation, scaling;
        QMatrix4x4 original;
        bool repaired;
    };
    const Case cases[] = {
        {"untouched node", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, QMatrix4x4(), true},
        {"original with a NaN", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, notANumber, true},
        {"translated", {0, 0, 1}, {0, 0, 0}, {1, 1, 1}, QMatrix4x4(), false},
        {"rotated", {0, 0, 0}, {0, 15, 0}, {1, 1, 1}, QMatrix4x4(), false},
        {"scaled", {0, 0, 0}, {0, 0, 0}, {1, 1, 2}, QMatrix4x4(), false},
    };
    for (const Case& c : cases) {
        NodeTreeRecord tree;
        Node node;
        node.transformation = moved;
        node.origTransformation = c.original;
        node.m_translation = c.translation;
        node.rotation = c.rotation;
        node.scaling = c.scaling;
        tree.nodes = {node};
        const Node back = RoundTripTree(tree).nodes.value(0);
        EXPECT_EQ(back.transformation, moved) << c.name;
        EXPECT_EQ(back.origTransformation, c.repaired ? moved : c.original) << c.name;
    }
}

TEST(NodeTest, CloneSources)
{
    // Saved: node 2 cloned from node 0 and node 3 from a node that no list holds.
    NodeTreeRecord tree;
    tree.nodes.resize(4);
    tree.nodes[2].cloneSource = tree.nodes[0].Id();
    tree.nodes[3].cloneSource = ka::NewUniqueId();
    const NodeTreeRecord back = RoundTripTree(tree);
    // Compared with the id of the loaded node 0, not the saved one: the file holds the position 0,
    // which reading turns into the new id. A source that is not in the list ends up as 0.
    EXPECT_EQ(back.nodes[2].cloneSource, back.nodes[0].Id());
    EXPECT_EQ(back.nodes[3].cloneSource, 0);
    EXPECT_EQ(back.nodes[1].cloneSource, 0);

    // Stored positions: an earlier node, a later node (not read yet: unresolved), none.
    const auto clonePosition = [](qint32 position) {
        return [position](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("cloneid"), position); };
    };
    const NodeTreeRecord read =
        LoadTree(HandWrittenTreeFile({clonePosition(-1), clonePosition(0), clonePosition(3), clonePosition(-1)}));
    ASSERT_EQ(read.nodes.size(), 4);
    EXPECT_EQ(read.nodes[0].cloneSource, 0);
    EXPECT_EQ(read.nodes[1].cloneSource, read.nodes[0].Id());
    // Position 3 lies behind node 2 in the file, so it gives -1, which stays distinct from 0, the
    // value for no source.
    EXPECT_EQ(read.nodes[2].cloneSource, -1);
    EXPECT_EQ(read.nodes[3].cloneSource, 0);
}

TEST(NodeTest, DamagedTreesFail)
{
    const auto node = [](std::function<void(ka::DocumentWriter&)> write) { return write; };
    struct Case
    {
        const char* name;
        QVector<std::function<void(ka::DocumentWriter&)>> nodes;
        const char* message;
    };
    // The files are loaded with one mesh, so mesh 0 exists and mesh 1 does not. In the first case
    // child 1 is valid and child 7 is not, as two nodes have the positions 0 and 1. The cycle runs
    // from 0 to 1 and back. A clone position of -1 would mean no source, but -9 is refused.
    const Case cases[] = {
        {"child outside",
         {node([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("children"), QVector<quint32>({1, 7})); }),
          node([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("parent"), qint32(0)); })},
         "has child 7, but the model holds 2 nodes"},
        {"mesh outside",
         {node([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("meshes"), QVector<quint32>({0, 1})); })},
         "carries mesh 1, but the model holds 1 meshes"},
        {"parent outside", {node([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("parent"), qint32(3)); })},
         "has parent 3"},
        {"cycle",
         {node([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("children"), QVector<quint32>({1})); }),
          node([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("children"), QVector<quint32>({0})); })},
         "among its own descendants"},
        {"clone position", {node([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("cloneid"), qint32(-9)); })},
         "clone source position -9"},
    };
    for (const Case& c : cases) {
        try {
            LoadTree(HandWrittenTreeFile(c.nodes, 1));
            ADD_FAILURE() << c.name;
        } catch (const ka::Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << c.name << ": " << qPrintable(e.Message());
            EXPECT_TRUE(e.Message().contains(QLatin1String("Read corrupt data"))) << c.name;
        }
    }
}

// The copy constructor keeps the id and the deleted flag. AssignAsNew leaves the target with an id
// of its own and not deleted, but takes over the clone source as it stands.
TEST(NodeTest, AssignAsNew)
{
    Node source = TestNode(QStringLiteral("Lid"));
    source.deleted = true;
    source.cloneSource = 42;
    const Node copy(source);
    EXPECT_EQ(copy.Id(), source.Id());
    EXPECT_TRUE(copy.deleted);

    Node fresh;
    fresh.AssignAsNew(source);
    EXPECT_NE(fresh.Id(), source.Id());
    EXPECT_FALSE(fresh.deleted);
    EXPECT_EQ(fresh.cloneSource, 42);
    fresh.deleted = true;
    ExpectSameNode(fresh, source);
}

// Equality looks at the type and at the fields that this type uses. A fold ignores diffuse but not
// foldangle, a fill ignores foldangle but not opacity, and two emboss types differ by type alone.
TEST(NodeModifierTest, GroupsDecideEqualityAndAssignment)
{
    NodeModifier foldA = FoldModifier();
    NodeModifier foldB = foldA;
    foldB.diffuse = Qt::red;
    EXPECT_EQ(foldA, foldB);
    foldB.foldangle = 1;
    EXPECT_NE(foldA, foldB);

    NodeModifier fillA(NodeModifier::LiquidFill);
    NodeModifier fillB = fillA;
    fillB.foldangle = 33;
    EXPECT_EQ(fillA, fillB);
    fillB.opacity = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(fillB, fillB);
    EXPECT_NE(NodeModifier(NodeModifier::EmbossA), NodeModifier(NodeModifier::EmbossB));

    NodeModifier target(NodeModifier::LiquidFill);
    target.diffuse = QColor(1, 2, 3);
    // Takes over the type and the fold fields but leaves the fill fields of the target: diffuse
    // stays (1, 2, 3), although the diffuse colour of foldA is invalid.
    target = foldA;
    EXPECT_EQ(target.type, NodeModifier::Fold);
    EXPECT_EQ(target, foldA);
    EXPECT_EQ(target.aabb, foldA.aabb);
    EXPECT_EQ(target.diffuse, QColor(1, 2, 3));
    EXPECT_EQ(target.opacity, 0.5f);
}

TEST(NodeModifierTest, ListsMoveWholeModifiers)
{
    // Fields outside a modifier's group still belong to it: moving entries within a list must
    // not go through the group-wise assignment.
    NodeModifier emboss(NodeModifier::EmbossA);
    emboss.embossCS = ka::Material::ColourSource(0.25f);
    NodeModifier fold = FoldModifier();
    fold.diffuse = Qt::red;
    QVector<NodeModifier> list = {NodeModifier(NodeModifier::LiquidFill), fold, emboss};
    // Removing shifts the fold onto the place of the fill, and inserting shifts it back by one.
    // With operator= the first shift would leave the fill's white there, and the comparison of
    // whole folds would not notice, hence the separate check of diffuse.
    list.remove(0);
    list.insert(0, emboss);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1], fold);
    EXPECT_EQ(list[1].diffuse, QColor(Qt::red));
    EXPECT_EQ(list[0].embossCS, emboss.embossCS);
    EXPECT_EQ(list[2].embossCS, emboss.embossCS);
}

} // namespace
