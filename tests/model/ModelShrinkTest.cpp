#include "ModelBuildUtil.h"

#include "model/Model.h"
#include "model/ShrinkMembraneDetails.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using ka::Label;
using ka::Mesh;
using ka::Model;
using ka::SegmentHit;
using namespace ka::testing;

const QVector3D kHalfBox(50.0f, 20.0f, 10.0f); // a 100 x 40 x 20 box

// The box 100 x 40 x 20 centred on the origin, under a root with the given matrix.
Model ShrinkBoxModel(const QMatrix4x4& rootMatrix, int& boxId)
{
    Model model = CubesModel(1);
    for (QVector3D& v : model.meshes[0].vertices)
        v *= kHalfBox;
    const int root = AppendNode(model, "root", -1);
    model.nodes[root].transformation = rootMatrix;
    const int box = AppendNode(model, "box", root, {0});
    boxId = model.nodes[box].Id();
    model.flags |= Model::TreesOutOfDate;
    return model;
}

// Distance of p outside the box (0 inside).
float DistanceToBox(const QVector3D& p)
{
    const QVector3D outside(std::max(std::fabs(p.x()) - kHalfBox.x(), 0.0f),
                            std::max(std::fabs(p.y()) - kHalfBox.y(), 0.0f),
                            std::max(std::fabs(p.z()) - kHalfBox.z(), 0.0f));
    return outside.length();
}

int CountNamed(const Model& model, const QString& name)
{
    return int(std::count_if(model.nodes.begin(), model.nodes.end(), [&](const ka::Node& n) { return n.name == name; }));
}

TEST(ModelShrinkTest, CapsuleAroundTheBoxFollowsItsLongestSide)
{
    // Corners only, with one face of no area: the box is measured but no segment finds a surface,
    // so the capsule keeps its shape and both caps fall onto their poles.
    int boxId = 0;
    Model model = ShrinkBoxModel(QMatrix4x4(), boxId);
    Mesh& corners = model.meshes[0];
    corners.faces = ka::FaceArray();
    corners.faces.AddTriangle(0, 7, 7);

    const int id = model.CreateShrinkNode({boxId});
    const int index = model.NodeIndexFromId(id);
    ASSERT_GE(index, 0);
    const ka::Node& node = model.nodes[index];
    EXPECT_EQ(node.name, "Shrink");
    EXPECT_EQ(node.parent, model.rootNode);
    EXPECT_EQ(node.transformation, node.origTransformation);
    // Local y is the world x axis, the local origin the box centre.
    const QVector3D axis = node.transformation.mapVector(QVector3D(0, 1, 0));
    EXPECT_NEAR(axis.x(), 1.0f, 1e-6f);
    EXPECT_NEAR(node.transformation.map(QVector3D()).length(), 0.0f, 1e-5f);

    ASSERT_EQ(node.meshes.size(), 1);
    const Mesh& capsule = model.meshes[int(node.meshes[0])];
    ASSERT_EQ(capsule.vertices.size(), 12880);
    EXPECT_EQ(capsule.flags, 2);
    EXPECT_EQ(capsule.primitiveTypes, 4u);
    EXPECT_EQ(capsule.numUVComponents, (QVector<quint32>{2u, 0u}));
    ASSERT_EQ(capsule.textureCoords.size(), 1);
    EXPECT_EQ(capsule.textureCoords[0].size(), 12880);

    const float radius = std::sqrt(20.0f * 20.0f + 10.0f * 10.0f);
    for (int k = 40 * 80; k < 121 * 80; ++k) {
        const QVector3D& v = capsule.vertices[k];
        ASSERT_NEAR(std::hypot(v.x(), v.z()), radius, 1e-3f) << k;
    }
    EXPECT_NEAR(capsule.vertices[120 * 80].y() - capsule.vertices[40 * 80].y(), 96.5f, 1e-3f);
    EXPECT_EQ(capsule.vertices[0], QVector3D(0, -48.25f, 0));
    EXPECT_EQ(capsule.vertices[12879], QVector3D(0, 48.25f, 0));
    // The collapsed caps leave many faces without area; none is left.
    EXPECT_LT(capsule.faces.FaceCount(), 25600);
    EXPECT_EQ(model.meshTrees.size(), model.meshes.size());
}

TEST(ModelShrinkTest, ShrunkCapsuleSitsOneWorldUnitAboveTheBox)
{
    QMatrix4x4 scaled;
    scaled.scale(2.0f);
    QMatrix4x4 movedAndScaled;
    movedAndScaled.translate(10.0f, -5.0f, 3.0f);
    movedAndScaled.scale(2.0f);
    const struct
    {
        const char* name;
        QMatrix4x4 root;
        float lift; // in the root's space
    } cases[] = {{"identity", QMatrix4x4(), 1.0f}, {"scaled", scaled, 0.5f}, {"moved", movedAndScaled, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int boxId = 0;
        Model model = ShrinkBoxModel(c.root, boxId);
        const int index = model.NodeIndexFromId(model.CreateShrinkNode({boxId}));
        ASSERT_GE(index, 0);
        const ka::Node& node = model.nodes[index];
        const Mesh& shrunk = model.meshes[int(node.meshes[0])];
        ASSERT_EQ(shrunk.vertices.size(), 12880);
        for (int k = 80; k < 12880 - 80; ++k) {
            const float d = DistanceToBox(node.transformation.map(shrunk.vertices[k]));
            ASSERT_NEAR(d, c.lift, 1e-3f) << "vertex " << k;
        }
        // The pole rings collapse to one point each, and their 160 triangles are gone.
        for (int j = 1; j < 80; ++j) {
            EXPECT_EQ(shrunk.vertices[j], shrunk.vertices[0]);
            EXPECT_EQ(shrunk.vertices[12800 + j], shrunk.vertices[12800]);
        }
        EXPECT_EQ(shrunk.faces.FaceCount(), 25600 - 160);
        for (int f = 0; f < shrunk.faces.FaceCount(); ++f) {
            const uint* face = shrunk.faces.Face(f);
            const QVector3D& a = shrunk.vertices[int(face[0])];
            const QVector3D& b = shrunk.vertices[int(face[1])];
            const QVector3D& cc = shrunk.vertices[int(face[2])];
            ASSERT_FALSE(a == b || b == cc || a == cc) << "face " << f;
        }
        EXPECT_EQ(model.meshTrees.size(), model.meshes.size());
    }
}

TEST(ModelShrinkTest, NothingToWrapAddsNoNode)
{
    int boxId = 0;
    Model model = ShrinkBoxModel(QMatrix4x4(), boxId);
    const int nodes = model.nodes.size();
    EXPECT_EQ(model.CreateShrinkNode({}), 0);
    EXPECT_EQ(model.CreateShrinkNode({boxId + 1000}), 0);
    EXPECT_EQ(model.nodes.size(), nodes);
    EXPECT_EQ(model.meshes.size(), 1);
}

TEST(ModelShrinkTest, ThickSegmentFindsTheNearestTriangleBesideTheSegment)
{
    // One triangle in the plane z = 0 facing +z, at x from 0 to 2 and y from 0 to 2.
    Model model;
    Mesh mesh;
    mesh.primitiveTypes = 4;
    mesh.vertices = {QVector3D(0, 0, 0), QVector3D(2, 0, 0), QVector3D(0, 2, 0)};
    mesh.faces.AddTriangle(0, 1, 2);
    model.meshes.append(mesh);
    const int root = AppendNode(model, "root", -1, {0});
    model.RebuildMeshTrees();

    const struct
    {
        const char* name;
        QVector3D from, to;
        float radius;
        int sides;
        int side; // 0: no hit
    } cases[] = {
        {"through the middle", {0.5f, 0.5f, 2}, {0.5f, 0.5f, -2}, 0.1f, 3, 1},
        {"beside the edge, wide sphere", {-0.3f, 0.5f, 2}, {-0.3f, 0.5f, -2}, 0.5f, 3, 1},
        {"beside the edge, thin sphere", {-0.3f, 0.5f, 2}, {-0.3f, 0.5f, -2}, 0.1f, 3, 0},
        {"from behind, front only", {0.5f, 0.5f, -2}, {0.5f, 0.5f, 2}, 0.1f, 1, 0},
        {"from behind, both sides", {0.5f, 0.5f, -2}, {0.5f, 0.5f, 2}, 0.1f, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<SegmentHit*> hits;
        model.ThickSegmentHits(c.radius, 0.0f, root, c.from, c.to, QMatrix4x4(), c.sides, hits);
        if (c.side == 0) {
            EXPECT_TRUE(hits.isEmpty());
            qDeleteAll(hits);
            continue;
        }
        ASSERT_EQ(hits.size(), 1);
        const SegmentHit& hit = *hits[0];
        EXPECT_EQ(hit.side, c.side);
        EXPECT_EQ(hit.faceIndex, -1);
        EXPECT_EQ(hit.meshId, model.meshes[0].Id());
        EXPECT_NEAR(hit.point.z(), 0.0f, 1e-5f);
        // The normal faces the segment's start.
        EXPECT_GT(QVector3D::dotProduct(hit.normal, c.from - hit.point), 0.0f);
        qDeleteAll(hits);
    }
}

TEST(ModelShrinkTest, RebuildingAMembraneKeepsOneCapsule)
{
    int boxId = 0;
    Model model = ShrinkBoxModel(QMatrix4x4(), boxId);
    // A flexible model: mesh i blends with alternative mesh i, so capsules come and go in both.
    model.metadata.modelType = ka::ModelMetaData::Flexible;
    model.animMeshes = model.meshes;
    Label label("Sleeve", Label::ShrinkSleeve, 100, 40);
    label.SetValidNodes({uint(boxId)});
    model.labels.append(label);

    const ka::MeshTopology& first = model.UpdateShrinkMembrane(model.labels[0], Model::NoOverrides());
    ASSERT_FALSE(first.nodeIds.isEmpty());
    const int shrinkId = first.nodeIds.first();
    EXPECT_EQ(model.nodes[model.NodeIndexFromId(shrinkId)].name, "Shrink");
    const int meshCount = model.meshes.size();
    // Looked up again: the same membrane.
    EXPECT_EQ(model.UpdateShrinkMembrane(model.labels[0], Model::NoOverrides()).nodeIds.first(), shrinkId);

    // A new interpolation empties the membranes; the next update makes a new capsule in place
    // of the old one.
    model.SetInterpolation(0.5f);
    EXPECT_EQ(CountNamed(model, "Shrink"), 0);
    const int rebuilt = model.UpdateShrinkMembrane(model.labels[0], Model::NoOverrides()).nodeIds.first();
    EXPECT_NE(rebuilt, shrinkId);
    EXPECT_EQ(CountNamed(model, "Shrink"), 1);
    EXPECT_EQ(model.meshes.size(), meshCount);
    EXPECT_EQ(model.meshTrees.size(), model.meshes.size());

    // A change of the valid nodes gives the label a new key; its old capsule goes.
    const int other = AppendNode(model, "other", model.rootNode, {0});
    model.labels[0].SetValidNodes({uint(boxId), uint(model.nodes[other].Id())});
    model.UpdateShrinkMembrane(model.labels[0], Model::NoOverrides());
    EXPECT_EQ(CountNamed(model, "Shrink"), 1);
    EXPECT_EQ(model.shrinkMembranes.size(), 1);
    EXPECT_EQ(model.meshes.size(), meshCount);
    EXPECT_EQ(model.animMeshes.size(), model.meshes.size());
    // The capsule node is what the stored membrane details name.
    const auto details = model.ShrinkMembraneDetailsList();
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(model.nodes[model.NodeIndexFromId(details[0].node)].name, "Shrink");
}

} // namespace
