/*
 * Checks the model operations that change or derive geometry: blending toward an alternative mesh,
 * baking node matrices into vertices, and centring on the origin, with a small check of modifier
 * lookup at the end. The tests build cubes under one or more nodes, keep the earlier state where
 * they need it, run one operation and compare within a tolerance. Baking and centring have to keep
 * meshes, node matrices and labels in agreement, so several of these are checked after a single
 * call.
 */
#include "ModelBuildUtil.h"

#include "model/Model.h"

#include <gtest/gtest.h>

namespace {

using ka::Label;
using ka::Model;
using ka::ModelMetaData;
using namespace ka::testing;

void ExpectNear(const QVector3D& actual, const QVector3D& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-4f) << actual.x() << "," << actual.y() << "," << actual.z();
    EXPECT_NEAR(actual.y(), expected.y(), 1e-4f) << actual.x() << "," << actual.y() << "," << actual.z();
    EXPECT_NEAR(actual.z(), expected.z(), 1e-4f) << actual.x() << "," << actual.y() << "," << actual.z();
}

TEST(ModelBakingTest, CurrentGeometryBlendsTowardTheAlternativeMesh)
{
    Model model = CubesModel(1);
    model.metadata.modelType = ModelMetaData::Flexible;
    // Vertex 0 is (-1, -1, -1) in the base and (8, -2, -2) here, so halfway it must be (3.5, -1.5,
    // -1.5).
    ka::Mesh other = BuildBoxMesh(4, QVector3D(10, 0, 0));
    for (QVector3D& n : other.normals)
        n = QVector3D(0, 0, 1);
    model.animMeshes = {other};
    const ka::Mesh& base = model.meshes[0];

    // t = 0: the mesh's own, unnormalised normals.
    EXPECT_EQ(model.CurrentVertices(0), base.vertices);
    EXPECT_EQ(model.CurrentNormals(0), base.normals);
    model.metadata.interpolation = 0.5f;
    const QVector<QVector3D> vertices = model.CurrentVertices(0);
    const QVector<QVector3D> normals = model.CurrentNormals(0);
    ASSERT_EQ(vertices.size(), 8);
    for (int v = 0; v < 8; ++v) {
        ExpectNear(vertices[v], (base.vertices[v] + other.vertices[v]) / 2);
        // The cube's normals are copies of its vertices, about 1.73 long, so unit length shows
        // that a blended normal is normalised.
        EXPECT_NEAR(normals[v].length(), 1.0f, 1e-5f);
    }
    // After the mesh index come three vertex positions, and the corners return in the order asked
    // for.
    const auto face = model.CurrentFaceVertices(0, 7, 0, 3);
    ExpectNear(face[0], vertices[7]);
    ExpectNear(face[1], vertices[0]);
    ExpectNear(face[2], vertices[3]);
    ExpectNear(model.CurrentFaceNormals(0, 0, 1, 2)[1], normals[1]);
    // Only a flexible model blends.
    model.metadata.modelType = ModelMetaData::Standard;
    // The interpolation is still 0.5 here, so the model type alone turns the blend off.
    EXPECT_EQ(model.CurrentVertices(0), base.vertices);
}

TEST(ModelBakingTest, BakingATranslatedRootMovesPointsOnly)
{
    Model model = CubesModel(1);
    const int root = AppendNode(model, "root", -1, {0});
    model.nodes[root].transformation.translate(5, 0, 0);
    model.nodes[root].m_translation = QVector3D(5, 0, 0);
    // A copy, because baking rewrites the model's own mesh.
    const ka::Mesh before = model.meshes[0];

    model.BakeNodeTransforms(QMatrix4x4());

    for (int v = 0; v < 8; ++v) {
        ExpectNear(model.meshes[0].vertices[v], before.vertices[v] + QVector3D(5, 0, 0));
        // A move leaves directions alone, but baking also brings the normals to unit length.
        ExpectNear(model.meshes[0].normals[v], before.normals[v].normalized());
    }
    EXPECT_TRUE(model.nodes[root].transformation.isIdentity());
    EXPECT_TRUE(model.nodes[root].origTransformation.isIdentity());
    EXPECT_EQ(model.nodes[root].m_translation, QVector3D());
    EXPECT_TRUE(model.flags & Model::TreesOutOfDate);
}

// One vertex list cannot lie in two places, so baking must give the second node its own copy of
// the mesh, with a new id, and extend the alternative meshes in step.
TEST(ModelBakingTest, ASharedMeshKeepsBothPlaces)
{
    Model model = CubesModel(1);
    model.animMeshes = model.meshes;
    const int root = AppendNode(model, "root", -1);
    const int a = AppendNode(model, "a", root, {0});
    const int b = AppendNode(model, "b", root, {0});
    model.nodes[a].transformation.translate(10, 0, 0);
    model.nodes[b].transformation.translate(0, 20, 0);
    // The cubes sit at (10, 0, 0) and (0, 20, 0), so the box runs from (-1, -1, -1) to (11, 21, 1)
    // and must be the same after baking.
    const ka::AABoundingBox world = model.BoundingBox();

    model.BakeNodeTransforms(QMatrix4x4());

    ASSERT_EQ(model.meshes.size(), 2);
    ASSERT_EQ(model.animMeshes.size(), 2);
    EXPECT_NE(model.meshes[0].Id(), model.meshes[1].Id());
    EXPECT_EQ(model.nodes[a].meshes, QVector<quint32>({0}));
    EXPECT_EQ(model.nodes[b].meshes, QVector<quint32>({1}));
    ExpectNear(ka::AABoundingBox(model.meshes[0].vertices, 0, -1).Centre(), QVector3D(10, 0, 0));
    ExpectNear(ka::AABoundingBox(model.meshes[1].vertices, 0, -1).Centre(), QVector3D(0, 20, 0));
    ExpectNear(ka::AABoundingBox(model.animMeshes[1].vertices, 0, -1).Centre(), QVector3D(0, 20, 0));
    const ka::AABoundingBox baked = model.BoundingBox();
    ExpectNear(baked.minima, world.minima);
    ExpectNear(baked.maxima, world.maxima);
}

TEST(ModelBakingTest, LabelUpTurnsWithItsFirstNodeOnly)
{
    Model model = CubesModel(2);
    const int root = AppendNode(model, "root", -1, {0});
    const int turned = AppendNode(model, "turned", root, {1});
    model.nodes[turned].transformation.rotate(90, 0, 0, 1);
    Label onTurned;
    onTurned.up = QVector3D(1, 0, 0);
    // These are node ids, not positions, and their order matters: the first entry decides which
    // node's rotation is applied to the label.
    onTurned.validNodes = {quint32(model.nodes[turned].Id()), quint32(model.nodes[root].Id())};
    Label onRoot = onTurned;
    onRoot.validNodes = {quint32(model.nodes[root].Id()), quint32(model.nodes[turned].Id())};
    Label base = onTurned;
    base.flags |= Label::BaseArtwork;
    model.labels = {onTurned, onRoot, base};

    model.BakeNodeTransforms(QMatrix4x4());

    // A quarter turn about z takes (1, 0, 0) to (0, 1, 0). The second label lists the unturned
    // root first, and the third is flagged as base artwork, so both keep their direction.
    ExpectNear(model.labels[0].up, QVector3D(0, 1, 0));
    ExpectNear(model.labels[1].up, QVector3D(1, 0, 0));
    ExpectNear(model.labels[2].up, QVector3D(1, 0, 0));
}

TEST(ModelBakingTest, CentreOnOriginUnderARotatedRoot)
{
    Model model = CubesModel(1);
    model.meshes[0] = BuildBoxMesh(2, QVector3D(10, 0, 0));
    const int root = AppendNode(model, "root", -1, {0});
    model.nodes[root].transformation.rotate(90, 0, 0, 1);
    model.nodes[root].transformation.scale(2);
    model.nodes[root].origTransformation = model.nodes[root].transformation;
    // Scaling takes the centre (10, 0, 0) to (20, 0, 0), and the rotation takes that to (0, 20,
    // 0).
    ExpectNear(model.BoundingBox().Centre(), QVector3D(0, 20, 0));

    // The move must act after the root's rotation and scale. Applied before them, (0, -20, 0)
    // would become (40, 0, 0) and leave the centre at (40, 20, 0).
    model.CentreOnOrigin();

    ExpectNear(model.BoundingBox().Centre(), QVector3D());
    // The matrix later edits start from keeps the move.
    EXPECT_EQ(model.nodes[root].origTransformation, model.nodes[root].transformation);

    // With no geometry there is nothing to centre, so the root matrix must stay as it is; with no
    // nodes, none may be added.
    Model empty;
    AppendNode(empty, "root", -1);
    empty.CentreOnOrigin();
    EXPECT_TRUE(empty.nodes[0].transformation.isIdentity());
    Model rootless;
    rootless.CentreOnOrigin();
    EXPECT_TRUE(rootless.nodes.isEmpty());
}

TEST(ModelBakingTest, FindModifierByType)
{
    ka::Node node;
    EXPECT_EQ(node.FindModifier(3), nullptr);
    node.modifiers = {ka::NodeModifier(ka::NodeModifier::LiquidFill), ka::NodeModifier(3), ka::NodeModifier(3)};
    // Of two modifiers with the same type the first is returned, as a pointer into the node's own
    // list rather than a copy.
    EXPECT_EQ(node.FindModifier(3), &node.modifiers[1]);
    EXPECT_EQ(node.FindModifier(ka::NodeModifier::LiquidFill), &node.modifiers[0]);
}

} // namespace
