#include "ModelBuildUtil.h"

#include "model/Model.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ka::AABoundingBox;
using ka::Label;
using ka::Model;
using ka::SegmentHit;
using namespace ka::testing;

// root (cube of side 2 at the origin) -> moved (the same cube, node moved to x = 10)
Model TwoCubes()
{
    Model model;
    model.meshes = {BuildBoxMesh(2), BuildBoxMesh(2)};
    const int root = AppendNode(model, "root", -1, {0});
    const int moved = AppendNode(model, "moved", root, {1});
    model.nodes[moved].transformation.translate(10, 0, 0);
    model.flags |= Model::TreesOutOfDate;
    return model;
}

// Reaches into the +x half of the moved cube (local x 0.5 .. 2): its +x side and the four sides
// that span x, but not its -x side.
const AABoundingBox kRightOfMoved(QVector3D(10.5f, -3, -3), QVector3D(12, 3, 3));

TEST(ModelQueriesTest, TrianglesInABoxComeBackInWorldSpace)
{
    Model model = TwoCubes();
    QVector<QVector3D> corners{QVector3D(7, 7, 7)};
    EXPECT_EQ(model.CollectTrianglesInBox(kRightOfMoved, Model::NoOverrides(), corners, true), 30);
    EXPECT_FALSE(corners.contains(QVector3D(7, 7, 7)));
    for (const QVector3D& p : corners)
        EXPECT_TRUE(qFuzzyCompare(p.x(), 9.0f) || qFuzzyCompare(p.x(), 11.0f)) << p.x();
    EXPECT_EQ(std::count_if(corners.begin(), corners.end(), [](const QVector3D& p) { return p.x() > 10; }), 18);

    // Without clearing, a second query appends; a box far off adds nothing.
    EXPECT_EQ(model.CollectTrianglesInBox(kRightOfMoved, Model::NoOverrides(), corners, false), 60);
    const AABoundingBox far(QVector3D(50, 50, 50), QVector3D(51, 51, 51));
    EXPECT_EQ(model.CollectTrianglesInBox(far, Model::NoOverrides(), corners, true), 0);
    EXPECT_EQ(model.CollectTrianglesInBox(AABoundingBox(), Model::NoOverrides(), corners, true), 0);

    // An override moves the node (and what the box finds) up by 5.
    Model::Overrides up;
    QMatrix4x4 lift;
    lift.translate(0, 3.5f, 0);
    up.insert(model.nodes[1].Id(), lift);
    EXPECT_EQ(model.CollectTrianglesInBox(kRightOfMoved, up, corners, true), 24)
        << "the lifted cube's +y side is above the box";
    const AABoundingBox lifted(QVector3D(10.5f, 0, -3), QVector3D(12, 8, 3));
    EXPECT_EQ(model.CollectTrianglesInBox(lifted, up, corners, true), 30);

    // Deleted nodes are searched too; a changed mesh is seen after the trees are marked stale.
    model.nodes[1].deleted = true;
    EXPECT_EQ(model.CollectTrianglesInBox(kRightOfMoved, Model::NoOverrides(), corners, true), 30);
    model.meshes[1] = BuildBoxMesh(0.5f);
    model.flags |= Model::TreesOutOfDate;
    EXPECT_EQ(model.CollectTrianglesInBox(kRightOfMoved, Model::NoOverrides(), corners, true), 0);
}

TEST(ModelQueriesTest, FaceRecordsAndFaceListsNameTheirNodeAndMesh)
{
    Model model = TwoCubes();
    QVector<QVector3D> corners;
    QList<SegmentHit*> hits{new SegmentHit};
    EXPECT_EQ(model.CollectFacesInBox(kRightOfMoved, Model::NoOverrides(), corners, true, hits), 30);
    ASSERT_EQ(hits.size(), 11) << "the list is never emptied";
    QVector<int> faces;
    for (int i = 1; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i]->nodeId, model.nodes[1].Id());
        EXPECT_EQ(hits[i]->meshId, model.meshes[1].Id());
        EXPECT_EQ(hits[i]->side, 1);
        EXPECT_EQ(hits[i]->point, QVector3D());
        faces.append(hits[i]->faceIndex);
    }
    qDeleteAll(hits);
    std::sort(faces.begin(), faces.end());
    // Faces 8 and 9 are the -x side of the cube (BuildBoxMesh's quads in order, two each).
    EXPECT_EQ(faces, (QVector<int>{0, 1, 2, 3, 4, 5, 6, 7, 10, 11}));

    // Every node: one entry per (mesh id, node id), also for a node whose mesh has no face near.
    Model::FaceLists lists;
    lists.insert(qMakePair(-1, -1), {1});
    const AABoundingBox both(QVector3D(0.5f, -3, -3), QVector3D(10.5f, 3, 3));
    EXPECT_EQ(model.CollectWorldGeometry(both, {}, Model::NoOverrides(), lists, true), 2);
    QVector<int> rootFaces = lists.value(qMakePair(model.meshes[0].Id(), model.nodes[0].Id()));
    std::sort(rootFaces.begin(), rootFaces.end());
    EXPECT_EQ(rootFaces, (QVector<int>{0, 1, 2, 3, 4, 5, 6, 7, 10, 11}));
    EXPECT_EQ(lists.value(qMakePair(model.meshes[1].Id(), model.nodes[1].Id())).size(), 10);

    // Only the listed node, added to what the hash holds; its entry is replaced.
    lists.clear();
    lists.insert(qMakePair(model.meshes[1].Id(), model.nodes[1].Id()), {99});
    lists.insert(qMakePair(-1, -1), {1});
    EXPECT_EQ(model.CollectWorldGeometry(kRightOfMoved, {model.nodes[1].Id()}, Model::NoOverrides(), lists, false),
              2);
    EXPECT_EQ(lists.value(qMakePair(model.meshes[1].Id(), model.nodes[1].Id())).size(), 10);
    EXPECT_FALSE(lists.value(qMakePair(model.meshes[1].Id(), model.nodes[1].Id())).contains(99));
}

TEST(ModelQueriesTest, FlexibleModelsAreSearchedWhereTheyAreShown)
{
    Model model = FlexibleCubeModel(0.5f, QVector3D(0, 0, 20));
    model.flags |= Model::TreesOutOfDate;
    QVector<QVector3D> corners;
    const AABoundingBox around(QVector3D(-3, -3, 9.5f), QVector3D(3, 3, 10.5f));
    // Shown halfway, at z 9 to 11: the four sides around z 10 are near the box, the ends are not.
    EXPECT_EQ(model.CollectTrianglesInBox(around, Model::NoOverrides(), corners, true), 24);
    for (const QVector3D& p : corners)
        EXPECT_TRUE(qFuzzyCompare(p.z(), 9.0f) || qFuzzyCompare(p.z(), 11.0f)) << p.z();
}

TEST(ModelQueriesTest, LongestAxis)
{
    struct Case
    {
        const char* name;
        QVector3D size;
        QVector3D axis;
    };
    const Case cases[] = {
        {"x longest", {5, 2, 2}, {1, 0, 0}},
        {"y longest", {2, 5, 2}, {0, 1, 0}},
        {"z longest", {2, 2, 5}, {0, 0, 1}},
        {"x and y tie above z: y", {5, 5, 2}, {0, 1, 0}},
        {"x and z tie: z", {5, 2, 5}, {0, 0, 1}},
        {"all equal: z", {2, 2, 2}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model = TwoCubes();
        // The root's own mesh and matrix do not count: it is a long rod along z, turned to x.
        model.meshes[0].vertices = {{0, 0, -100}, {0, 0, 100}, {0.1f, 0, 0}};
        model.meshes[0].faces = ka::FaceArray();
        model.meshes[0].faces.AddTriangle(0, 1, 2);
        model.nodes[0].transformation.rotate(90, 0, 1, 0);
        QMatrix4x4 stretch;
        stretch.translate(10, 0, 0);
        stretch.scale(c.size / 2);
        model.nodes[1].transformation = stretch;
        EXPECT_EQ(model.LongestAxis({}), c.axis);
    }

    // The selection picks which nodes count.
    Model model = TwoCubes();
    const int wide = AppendNode(model, "wide", model.rootNode, {1});
    model.nodes[wide].transformation.scale(1, 9, 1);
    model.nodes[1].transformation.scale(1, 1, 4);
    EXPECT_EQ(model.LongestAxis({}), QVector3D(0, 1, 0));
    EXPECT_EQ(model.LongestAxis({model.nodes[1].Id()}), QVector3D(0, 0, 1));
    EXPECT_EQ(Model().LongestAxis({}), QVector3D(0, 0, 1));
}

TEST(ModelQueriesTest, RemoveLabelTakesWhatDependsOnIt)
{
    Model model = TwoCubes();
    const int shrinkNode = AppendNode(model, "Shrink", model.rootNode, {0});
    const int other = AppendNode(model, "other", model.rootNode, {1});
    Label base(QStringLiteral("base"), Label::BaseArtwork, 10, 10);
    base.validNodes = {quint32(model.nodes[0].Id())};
    Label sleeve(QStringLiteral("sleeve"), Label::ShrinkSleeve, 10, 10);
    sleeve.validNodes = {quint32(model.nodes[1].Id())};
    Label plain(QStringLiteral("plain"), 0, 10, 10);
    plain.validNodes = {quint32(model.nodes[other].Id())};
    model.labels = {base, sleeve, plain};
    model.shrinkMembranes[sleeve.ContentHash()].Build(model, model.nodes[shrinkNode].Id());
    model.nodes[0].baseArtworkIndex = 0;
    model.nodes[1].baseArtworkIndex = 2;
    model.nodes[other].baseArtworkIndex = 1;

    const Model before = model;
    EXPECT_FALSE(model.RemoveLabel(-12345));
    EXPECT_EQ(model.labels.size(), 3);
    EXPECT_EQ(model.nodes.size(), before.nodes.size());

    // The sleeve: its membrane and the shrink node built for it go, later labels' nodes follow.
    const int otherId = model.nodes[other].Id();
    ASSERT_TRUE(model.RemoveLabel(int(sleeve.id)));
    EXPECT_EQ(model.labels.size(), 2);
    EXPECT_TRUE(model.shrinkMembranes.isEmpty());
    EXPECT_EQ(model.NodeIndexFromId(before.nodes[shrinkNode].Id()), -1);
    EXPECT_EQ(model.nodes.size(), before.nodes.size() - 1);
    EXPECT_EQ(model.nodes[0].baseArtworkIndex, 0);
    EXPECT_EQ(model.nodes[1].baseArtworkIndex, 1);
    EXPECT_EQ(model.nodes[model.NodeIndexFromId(otherId)].baseArtworkIndex, -1);

    // The base artwork: the nodes that used it lose it.
    ASSERT_TRUE(model.RemoveLabel(int(base.id)));
    EXPECT_EQ(model.nodes[0].baseArtworkIndex, -1);
    EXPECT_EQ(model.nodes[1].baseArtworkIndex, 0);
    EXPECT_EQ(model.labels.size(), 1);
    EXPECT_EQ(model.labels[0].name, QStringLiteral("plain"));
}

TEST(ModelQueriesTest, RemovingASleeveTakesItsCapsuleMesh)
{
    Model model = TwoCubes();
    model.meshes.append(BuildBoxMesh(3));
    const int shrinkNode = AppendNode(model, "Shrink", model.rootNode, {2});
    Label sleeve(QStringLiteral("sleeve"), Label::ShrinkSleeve, 10, 10);
    sleeve.validNodes = {quint32(model.nodes[1].Id())};
    model.labels = {sleeve};
    model.shrinkMembranes[sleeve.ContentHash()].Build(model, model.nodes[shrinkNode].Id());
    const int firstMesh = model.meshes[0].Id();
    const int secondMesh = model.meshes[1].Id();

    ASSERT_TRUE(model.RemoveLabel(int(sleeve.id)));
    EXPECT_EQ(model.nodes.size(), 2);
    ASSERT_EQ(model.meshes.size(), 2);
    EXPECT_EQ(model.meshes[0].Id(), firstMesh);
    EXPECT_EQ(model.meshes[1].Id(), secondMesh);
    EXPECT_EQ(model.nodes[1].meshes, QVector<quint32>{1});
}

TEST(ModelQueriesTest, RemovingOneOfTwoLabelsOfAMembraneKeepsIt)
{
    Model model = TwoCubes();
    const int shrinkNode = AppendNode(model, "Shrink", model.rootNode, {0});
    Label first(QStringLiteral("first"), Label::ShrinkSleeve, 10, 10);
    first.validNodes = {quint32(model.nodes[1].Id())};
    Label second(QStringLiteral("second"), Label::ShrinkSleeve, 20, 20);
    second.validNodes = first.validNodes;
    model.labels = {first, second};
    model.shrinkMembranes[first.ContentHash()].Build(model, model.nodes[shrinkNode].Id());

    ASSERT_TRUE(model.RemoveLabel(int(first.id)));
    EXPECT_EQ(model.shrinkMembranes.size(), 1);
    EXPECT_EQ(model.nodes.size(), 3);

    // A changed interpolation dropped the membranes, and their capsule with them: the last label
    // still goes, nothing else.
    model.SetInterpolation(0.5f);
    EXPECT_EQ(model.nodes.size(), 2);
    ASSERT_TRUE(model.RemoveLabel(int(second.id)));
    EXPECT_TRUE(model.labels.isEmpty());
    EXPECT_EQ(model.nodes.size(), 2);
}

} // namespace
