// The mesh undisplacer: replaced faces, location of added vertices, and the two writers.
#include "geometry/DisplacementTestUtil.h"
#include "geometry/MeshDisplacer.h"
#include "geometry/MeshUndisplacer.h"
#include "model/QuantizedBvh.h"
#include "model/Mesh.h"
#include "model/core/Plane.h"
#include "model/Progress.h"
#include "support/ThreadAllowance.h"

#include <gtest/gtest.h>

#include <QMatrix4x4>


#include <cstring>
#include <vector>

namespace {

using ka::MeshUndisplacer;

// Builds the tree over the base faces, not the high-detail ones, so that a search from an added
// vertex finds the surface as it was before displacement.
ka::QuantizedBvh BaseTree(const ka::Mesh& mesh)
{
    return ka::QuantizedBvh(mesh.vertices, mesh.faces, ka::AABoundingBox(), ka::DefaultProgress());
}

// Packs the positions without gaps, so vertex i starts at 3 * i. This is the layout the writers
// expect when they are given a stride of 3.
std::vector<float> Flatten(const QVector<QVector3D>& v)
{
    std::vector<float> out;
    for (const QVector3D& p : v)
        out.insert(out.end(), {p.x(), p.y(), p.z()});
    return out;
}

/// The plane displaced by a disc, stored as the template keeps it: the source's faces as base
/// faces, the result's as high-detail faces over the result's vertices.
const ka::Mesh& DisplacedPlane()
{
    static const ka::Mesh mesh = [] {
        const ka::Mesh source = ka::testing::GridPlane(100.0f, 1);
        const ka::testing::ChannelUVs uvs(source);
        ka::MeshDisplacer displacer;
        displacer.SetMeshSmoothness(0.2f);
        displacer.SetImage(ka::testing::DiscImage(256, 128.0f, 128.0f, 48.0f));
        ka::Mesh result;
        // A non-fatal check is needed here: the ASSERT macros return without a value, which a
        // lambda returning a mesh does not allow.
        EXPECT_TRUE(displacer.Displace(source, &uvs, false, result, ka::DefaultProgress()));
        ka::Mesh stored = result;
        stored.facesHD = result.faces;
        // The source's faces stay valid over the result's vertices because a displacement puts the
        // source's vertices first and in their old order.
        stored.faces = source.faces;
        return stored;
    }();
    return mesh;
}

/// One base triangle (z = 0, normals +z) and added vertices that only high-detail faces use.
ka::Mesh TriangleWithAddedVertices(const QVector<QVector3D>& added)
{
    ka::Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh.faces.AddTriangle(0, 1, 2);
    for (const QVector3D& p : added) {
        mesh.vertices.append(p);
        // The added normals point along y and the base normals along z, so a test can tell from a
        // moving point which of the two it received.
        mesh.normals.append(QVector3D(0, 1, 0));
    }
    // Each added vertex gets a high-detail triangle of its own. Since none of them repeats the
    // base triangle 0, 1, 2, that triangle counts as replaced whenever a vertex is added.
    for (int i = 3; i < mesh.vertices.size(); ++i)
        mesh.facesHD.AddTriangle(0, 1, uint(i));
    return mesh;
}

// Having high-detail faces is not enough to move anything. The second mesh does report a
// displacement, but each base face is repeated and the extra triangle uses base vertices, so there
// are no moving points and the centre stays at the origin.
TEST(MeshUndisplacerTest, MeshesWithoutReplacedFacesMoveNothing)
{
    ka::Mesh plain = ka::testing::GridPlane(10.0f, 2);
    EXPECT_FALSE(MeshUndisplacer::HasDisplacement(plain));
    ka::Mesh same = plain;
    same.facesHD = plain.faces; // all base faces first, unchanged
    same.facesHD.AddTriangle(0, 1, 4);
    for (const ka::Mesh& mesh : {plain, same}) {
        const MeshUndisplacer undisplacer(mesh, BaseTree(mesh));
        EXPECT_TRUE(undisplacer.MovingPoints().isEmpty());
        EXPECT_EQ(undisplacer.Centre(), QVector3D());
        // The filler value shows up any write. One buffer can serve for positions and normals at
        // once because neither writer may touch it, yet both still return true.
        std::vector<float> buffer(3 * mesh.vertices.size(), 7.0f);
        EXPECT_TRUE(undisplacer.WriteDisplaced(buffer.data(), 3, buffer.data(), 3, QMatrix4x4(), QMatrix4x4()));
        EXPECT_TRUE(undisplacer.WriteSplit(ka::Plane(QVector3D(1, 0, 0), 0.0f), buffer.data(), 3, buffer.data(), 3,
                                           QMatrix4x4(), QMatrix4x4()));
        EXPECT_EQ(buffer, std::vector<float>(3 * mesh.vertices.size(), 7.0f));
    }
    EXPECT_TRUE(MeshUndisplacer::HasDisplacement(same));
    const MeshUndisplacer empty;
    EXPECT_TRUE(empty.MovingPoints().isEmpty());
}

TEST(MeshUndisplacerTest, ReplacedFacesAreThoseNoHighDetailFaceRepeats)
{
    ka::Mesh mesh = ka::testing::GridPlane(10.0f, 2); // 8 faces
    const ka::FaceArray base = mesh.faces;
    // Faces 0 and 1 kept in place, 2 moved to the end, 3..7 replaced.
    mesh.facesHD.AppendFace(base.Face(0), 3, 0);
    mesh.facesHD.AppendFace(base.Face(1), 3, 0);
    mesh.facesHD.AddTriangle(0, 4, 8);
    // Base face 2 appears after an unrelated triangle, at position 3 instead of 2, and still
    // counts as kept. A comparison position by position would wrongly report it as replaced.
    mesh.facesHD.AppendFace(base.Face(2), 3, 0);
    EXPECT_EQ(MeshUndisplacer::FindReplacedFaces(mesh), (QVector<int>{3, 4, 5, 6, 7}));
}

TEST(MeshUndisplacerTest, AddedVerticesFallOntoTheBaseTriangle)
{
    // Above the middle, below it, in its plane, and far away from every base face.
    const ka::Mesh mesh = TriangleWithAddedVertices({{2, 3, 1.5f}, {3, 2, -0.5f}, {1, 1, 0}, {50, 50, 50}});
    const MeshUndisplacer undisplacer(mesh, BaseTree(mesh));
    const auto& points = undisplacer.MovingPoints();
    ASSERT_EQ(points.size(), 4);
    // The centre is the middle of a box that takes in base vertices too. In x it runs from 0 to 50
    // and gives 25, whereas the added vertices alone start at 1 and would give 25.5. In z it runs
    // from -0.5 to 50, which gives 24.75.
    EXPECT_EQ(undisplacer.Centre(), QVector3D(25, 25, 24.75f));
    const QVector3D expected[4] = {{2, 3, 0}, {3, 2, 0}, {1, 1, 0}, {50, 50, 50}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(points[i].vertexIndex, 3 + i);
        EXPECT_EQ(points[i].displacedPosition, mesh.vertices[3 + i]);
        EXPECT_NEAR((points[i].position - expected[i]).length(), 0.0f, 1e-5f) << i;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(points[i].normal, QVector3D(0, 0, 1));
    // The vertex that no base face reaches keeps its displaced position and normal.
    EXPECT_EQ(points[3].normal, QVector3D(0, 1, 0));
}

// Writes with two different matrices and strides, then splits the same points by a plane. The
// filler of -1 reveals writes to vertices that do not move.
TEST(MeshUndisplacerTest, WritersTransformAndChooseTheMatrixByWeight)
{
    ka::Mesh mesh = TriangleWithAddedVertices({{2, 3, 1.0f}, {3, 2, 2.0f}});
    // Vertex 3 has weight 0 and vertex 4 exactly 0.5, so the test fixes that a weight of one half
    // already selects the first matrix.
    mesh.weights = {1, 1, 1, 0.0f, 0.5f};
    const MeshUndisplacer undisplacer(mesh, BaseTree(mesh));
    QMatrix4x4 first, second;
    first.translate(10, 0, 0);
    second.rotate(90, 0, 0, 1);
    // Positions take four floats per vertex and normals three. Vertex 3 therefore starts at 12 and
    // 9, vertex 4 at 16 and 12. The quarter turn takes (2, 3, 1) to (-3, 2, 1) and the normal (0,
    // 1, 0) to (-1, 0, 0), while the translation leaves vertex 4's normal alone.
    std::vector<float> positions(5 * 4, -1.0f), normals(5 * 3, -1.0f);
    undisplacer.WriteDisplaced(positions.data(), 4, normals.data(), 3, first, second);
    // Vertex 3 (weight 0) takes the rotation, vertex 4 the translation; the base vertices are left.
    EXPECT_NEAR(positions[12], -3.0f, 1e-5f);
    EXPECT_NEAR(positions[13], 2.0f, 1e-5f);
    EXPECT_NEAR(positions[14], 1.0f, 1e-5f);
    EXPECT_NEAR(normals[9], -1.0f, 1e-5f);
    EXPECT_NEAR(normals[10], 0.0f, 1e-5f);
    EXPECT_NEAR(positions[16], 13.0f, 1e-5f);
    EXPECT_NEAR(positions[17], 2.0f, 1e-5f);
    EXPECT_NEAR(positions[18], 2.0f, 1e-5f);
    EXPECT_NEAR(normals[13], 1.0f, 1e-5f);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(positions[i], -1.0f);

    // Without weights every vertex takes the first matrix; a point on the plane is written displaced.
    mesh.weights.clear();
    const MeshUndisplacer unweighted(mesh, BaseTree(mesh));
    // The side is decided before the matrix is applied: vertex 3 has x = 2, which lies 0.5 behind
    // the plane, although it is written at x = 12.
    unweighted.WriteSplit(ka::Plane(QVector3D(1, 0, 0), 2.5f), positions.data(), 4, normals.data(), 3, first,
                          second);
    EXPECT_NEAR(positions[12], 12.0f, 1e-5f); // x = 2 < 2.5: undisplaced
    EXPECT_NEAR(positions[14], 0.0f, 1e-5f);
    EXPECT_NEAR(positions[18], 2.0f, 1e-5f); // x = 3: displaced
    // Vertex 4 has x = 3 and now lies exactly on the plane, at distance 0, which counts as the
    // displaced side.
    unweighted.WriteSplit(ka::Plane(QVector3D(1, 0, 0), 3.0f), positions.data(), 4, normals.data(), 3, first, second);
    EXPECT_NEAR(positions[18], 2.0f, 1e-5f);
}

TEST(MeshUndisplacerTest, SplitPutsOneHalfOfTheDisplacedPlaneBack)
{
    const ka::Mesh& mesh = DisplacedPlane();
    const MeshUndisplacer undisplacer(mesh, BaseTree(mesh));
    const auto& points = undisplacer.MovingPoints();
    // The source plane has four vertices, and each vertex after them must be a moving point.
    ASSERT_EQ(points.size(), mesh.vertices.size() - 4);
    EXPECT_NEAR((undisplacer.Centre() - QVector3D(50, 50, 1)).length(), 0.0f, 1e-3f);

    std::vector<float> written(3 * mesh.vertices.size(), 0.0f), normals(written.size(), 0.0f);
    ASSERT_TRUE(undisplacer.WriteDisplaced(written.data(), 3, normals.data(), 3, QMatrix4x4(), QMatrix4x4()));
    for (int i = 4; i < mesh.vertices.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            // Under identity matrices the positions must come back bit for bit, while normals are
            // compared with the normalised originals.
            ASSERT_EQ(written[size_t(3 * i + k)], mesh.vertices[i][k]);
            ASSERT_NEAR(normals[size_t(3 * i + k)], mesh.normals[i].normalized()[k], 1e-6f);
        }

    const ka::Plane plane(QVector3D(1, 0, 0), undisplacer.Centre().x());
    // Starts from the displaced mesh because the writer touches moving points alone. The four
    // source corners keep what is put here, and the loop below checks them as well.
    std::vector<float> split = Flatten(mesh.vertices);
    ASSERT_TRUE(undisplacer.WriteSplit(plane, split.data(), 3, normals.data(), 3, QMatrix4x4(), QMatrix4x4()));
    int raisedBack = 0;
    for (int i = 0; i < mesh.vertices.size(); ++i) {
        const QVector3D& p = mesh.vertices[i];
        const QVector3D w(split[size_t(3 * i)], split[size_t(3 * i + 1)], split[size_t(3 * i + 2)]);
        if (plane.Distance(p) < 0.0f) {
            ASSERT_NEAR(w.z(), 0.0f, 1e-4f) << i;
            EXPECT_NEAR(w.x(), p.x(), 1e-3f);
            EXPECT_NEAR(w.y(), p.y(), 1e-3f);
            // The writer does not fill in normals for the four source corners, so they are left
            // out of this check.
            if (i >= 4) {
                EXPECT_NEAR(normals[size_t(3 * i + 2)], 1.0f, 1e-5f);
            }
            // Counts the vertices put back from above half the height of 2. Without it the test
            // could pass on flat parts of the plane that had nothing to undo.
            raisedBack += p.z() > 1.0f;
        } else {
            EXPECT_EQ(w, p);
        }
    }
    EXPECT_GT(raisedBack, 100);
}

// Locates the points under two thread limits and expects identical results in identical order. The
// tree is built once beforehand, so the location is the one step that differs between the runs.
TEST(MeshUndisplacerTest, LocationIsTheSameOnOneAndEightThreads)
{
    const ka::Mesh& mesh = DisplacedPlane();
    const ka::QuantizedBvh tree = BaseTree(mesh);
    const auto locate = [&](int threads) {
        // The limit holds until the lambda returns, which covers the whole construction of the
        // undisplacer, and it ends before the next run sets its own.
        const ka::testing::ThreadAllowance allowance{size_t(threads)};
        return MeshUndisplacer(mesh, tree);
    };
    const MeshUndisplacer one = locate(1), eight = locate(8);
    ASSERT_EQ(one.MovingPoints().size(), eight.MovingPoints().size());
    ASSERT_FALSE(one.MovingPoints().isEmpty());
    for (int i = 0; i < one.MovingPoints().size(); ++i) {
        const auto& a = one.MovingPoints()[i];
        const auto& b = eight.MovingPoints()[i];
        ASSERT_EQ(a.vertexIndex, b.vertexIndex);
        // Comparing bytes is stricter than comparing values: 0.0 and -0.0 would be equal as floats
        // but differ here.
        ASSERT_EQ(std::memcmp(&a.position, &b.position, sizeof a.position), 0) << i;
        ASSERT_EQ(std::memcmp(&a.normal, &b.normal, sizeof a.normal), 0) << i;
    }
}

} // namespace
