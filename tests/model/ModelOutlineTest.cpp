/*
 * Checks the outline hull of models projected to 2D, and the vertex count of a node's subtree, on
 * a small scene of two boxes. OutlineTwoBoxModel builds the scene from OutlineBoxMesh, and each
 * test then alters its own copy: transformations, overrides, blending, a cutting plane or the mesh
 * type. Hulls go through SameOutline, which compares point by point, so the expected lists fix the
 * starting corner and winding as well as the shape.
 */
#include "model/Model.h"
#include "model/ModelOutline.h"
#include "model/core/Plane.h"

#include <gtest/gtest.h>

namespace {

// A box of side 2 centred at centre, as triangles.
ka::Mesh OutlineBoxMesh(const QVector3D& centre)
{
    ka::Mesh mesh;
    mesh.primitiveTypes = 4;
    // Bits 0, 1 and 2 of i choose the sign of x, y and z: corner 5 (binary 101) lies at (1, -1, 1)
    // from the centre.
    for (int i = 0; i < 8; ++i)
        mesh.vertices.append(centre + QVector3D(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1));
    // Corner numbers per side; {1, 3, 7, 5}, for example, all have bit 0 set and form the +x side.
    // Each quad is split along its q[0] to q[2] diagonal.
    const uint quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        mesh.faces.AddTriangle(q[0], q[1], q[2]);
        mesh.faces.AddTriangle(q[0], q[2], q[3]);
    }
    return mesh;
}

// root carrying box 0 at the origin, with one child carrying box 1 at (10, 0, 0).
ka::Model OutlineTwoBoxModel()
{
    ka::Model model;
    model.meshes = {OutlineBoxMesh(QVector3D()), OutlineBoxMesh(QVector3D(10, 0, 0))};
    ka::Node root;
    root.parent = -1;
    root.meshes = {0};
    root.children = {1};
    ka::Node child;
    child.parent = 0;
    child.meshes = {1};
    // Order matters: parent, children and rootNode are positions in this list.
    model.nodes = {root, child};
    model.rootNode = 0;
    return model;
}

bool SameOutline(const QVector<QVector2D>& a, const QVector<QVector2D>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        // The tolerance absorbs float rounding from the matrix and blending steps.
        if ((a[i] - b[i]).length() > 1e-4f)
            return false;
    }
    return true;
}

TEST(ModelOutlineTest, HullOfTheModelsSeenFromAboveAndFromTheSide)
{
    const QVector<ka::Model> models{OutlineTwoBoxModel()};
    const QVector<QVector2D> above = ka::ModelsOutlineHull(models, {0}, 0, {}, {});
    EXPECT_TRUE(SameOutline(above, {{-1, -1}, {11, -1}, {11, 1}, {-1, 1}})) << above.size();
    // Direction 1 looks along x, so the box at x 10 falls onto the same square as the first and
    // the hull stays 2 by 2.
    const QVector<QVector2D> side = ka::ModelsOutlineHull(models, {0}, 1, {}, {});
    EXPECT_TRUE(SameOutline(side, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})) << side.size();
    EXPECT_TRUE(ka::ModelsOutlineHull(models, {}, 0, {}, {}).isEmpty());
    EXPECT_TRUE(ka::ModelsOutlineHull(models, {3}, 0, {}, {}).isEmpty()) << "unknown positions are skipped";
}

TEST(ModelOutlineTest, OverridesMultiplyAfterTheNodeTransformation)
{
    ka::Model model = OutlineTwoBoxModel();
    model.nodes[1].transformation.translate(0, 0, 5);
    QMatrix4x4 scale;
    scale.scale(2, 1, 1);
    // The child's box sits at x 10 in its own space: scaled first (to 18..22), then moved.
    const QHash<int, QMatrix4x4> overrides{{model.nodes[1].Id(), scale}};
    // Direction 0 yields (x, z) points. Of the eight projected corners, (1, 1) and (18, 4) fall
    // inside the hull, leaving six.
    const QVector<QVector2D> above = ka::ModelsOutlineHull({model}, {0}, 0, overrides, {});
    EXPECT_TRUE(SameOutline(above, {{-1, -1}, {1, -1}, {22, 4}, {22, 6}, {18, 6}, {-1, 1}}))
        << "got " << above.size() << " points";
}

TEST(ModelOutlineTest, FlexibleModelsAreBlendedAndPlanesCut)
{
    ka::Model model = OutlineTwoBoxModel();
    model.metadata.modelType = ka::ModelMetaData::Flexible;
    model.metadata.interpolation = 0.5f;
    // One alternative per mesh, moved by 4 in z. At interpolation 0.5 the range -1..1 blends with
    // 3..5 into 1..3.
    model.animMeshes = {OutlineBoxMesh(QVector3D(0, 0, 4)), OutlineBoxMesh(QVector3D(10, 0, 4))};
    const QVector<QVector2D> above = ka::ModelsOutlineHull({model}, {0}, 0, {}, {});
    EXPECT_TRUE(SameOutline(above, {{-1, 1}, {11, 1}, {11, 3}, {-1, 3}})) << "halfway to the alternative boxes";

    // Keep x <= 5: only the first box remains, and x <= 0.5 cuts that one through.
    const QVector<ka::Plane> cut{ka::Plane(QVector3D(1, 0, 0), 0.5f)};
    // Back to Standard, the alternative meshes are ignored although still present, so z spans
    // -1..1 again.
    model.metadata.modelType = ka::ModelMetaData::Standard;
    const QVector<QVector2D> clipped = ka::ModelsOutlineHull({model}, {0}, 0, {}, cut);
    EXPECT_TRUE(SameOutline(clipped, {{-1, -1}, {0.5f, -1}, {0.5f, 1}, {-1, 1}})) << clipped.size();
}

TEST(ModelOutlineTest, CountsTriangleVerticesOfASubtree)
{
    ka::Model model = OutlineTwoBoxModel();
    // Eight vertices per box, the root's own and its child's; indices outside the node list, such
    // as 2 and -1, count as 0.
    EXPECT_EQ(ka::CountTriangleMeshVertices(model, 0), 16);
    EXPECT_EQ(ka::CountTriangleMeshVertices(model, 1), 8);
    EXPECT_EQ(ka::CountTriangleMeshVertices(model, 2), 0);
    EXPECT_EQ(ka::CountTriangleMeshVertices(model, -1), 0);
    model.meshes[1].primitiveTypes = 2; // lines do not count
    EXPECT_EQ(ka::CountTriangleMeshVertices(model, 0), 8);
    model.nodes[1].children = {0}; // a damaged tree that loops still ends
    // Just the root's 8 are left, as the child's mesh holds lines; visiting the root again through
    // the loop would add to that.
    EXPECT_EQ(ka::CountTriangleMeshVertices(model, 0), 8);
}

} // namespace
