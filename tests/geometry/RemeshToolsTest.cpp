// The remesher's tools: the weld grid, point-triangle distance and weights, and the face BSP tree.
#include "geometry/FaceBspTree.h"
#include "geometry/PointTriangleDistance.h"
#include "geometry/RemeshMesh.h"
#include "geometry/RemeshWeldGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

ka::RemeshVertexRecord Record(const QVector3D& p, const QVector3D& n = {0, 0, 1}, const QVector2D& uv = {})
{
    return {p, n, {QVector2D(0.5f, 0.5f), uv}, QVector3D(1, 0, 0)};
}

TEST(RemeshWeldGridTest, WeldsOnlyCloseRecordsWithAgreeingNormalsAndUVs)
{
    ka::RemeshWeldGrid grid(QVector3D(), 0.000001f, QVector3D(0.001f, 0.001f, 0.001f));
    EXPECT_EQ(grid.AddPoint(Record({1, 1, 1})), 0);
    EXPECT_EQ(grid.AddPoint(Record({1.0009f, 1, 1})), 0);          // squared distance 8.1e-7
    EXPECT_EQ(grid.AddPoint(Record({1.0011f, 1, 1})), 1);          // 1.21e-6
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    EXPECT_EQ(grid.AddPoint(Record({1, 1, 1}, {s, 0, c})), 2);     // normals at 30 degrees
    EXPECT_EQ(grid.AddPoint(Record({1, 1, 1}, {0, 0, 1}, {0.04f, 0})), 3); // another UV island
    EXPECT_EQ(grid.AddPoint(Record({1, 1, 1}, {0, 0, 1}, {0.03f, 0})), 0);
    // Either side of a cell boundary (x = 5) finds the other.
    EXPECT_EQ(grid.AddPoint(Record({4.9996f, 0, 0})), 4);
    EXPECT_EQ(grid.AddPoint(Record({5.0003f, 0, 0})), 4);
    EXPECT_EQ(grid.Indices(), (QVector<int>{0, 0, 1, 2, 3, 0, 4, 4}));
    EXPECT_EQ(grid.Records().size(), 5);
    EXPECT_EQ(ka::RemeshWeldGrid::CellKey(1, -1, 2), (quint64(1) << 16) | (quint64(0xFFFF) << 32) | (quint64(2) << 48));
}

/// The closest point by brute force over a fine barycentric grid.
float SampledDistance(const QVector3D& p, const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    float best = std::numeric_limits<float>::max();
    const int n = 200;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; i + j <= n; ++j) {
            const QVector3D q = a + (b - a) * (float(i) / n) + (c - a) * (float(j) / n);
            best = std::min(best, (p - q).lengthSquared());
        }
    return best;
}

TEST(PointTriangleDistanceTest, ClosestPointsMatchASampledSearch)
{
    const QVector3D a(0, 0, 0), b(4, 0, 0), c(1, 3, 0.5f);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> where(-3.0f, 6.0f);
    for (int i = 0; i < 60; ++i) {
        const QVector3D p(where(rng), where(rng), where(rng));
        QVector3D x;
        const float d = ka::distPointTriangleSquared(p, a, b, c, x, false);
        EXPECT_NEAR(d, (p - x).lengthSquared(), 1e-4f);
        EXPECT_LE(d, SampledDistance(p, a, b, c) + 1e-4f);
        EXPECT_GE(d, SampledDistance(p, a, b, c) - 0.05f);
        QVector3D w;
        ASSERT_TRUE(ka::TriangleBarycentric(x, a, b, c, w));
        EXPECT_NEAR((w[0] * a + w[1] * b + w[2] * c - x).length(), 0.0f, 1e-4f);
        EXPECT_GE(std::min({w[0], w[1], w[2]}), -1e-5f);
    }
}

TEST(PointTriangleDistanceTest, DegenerateTrianglesAreToleratedOrReported)
{
    const QVector3D a(0, 0, 0), b(2, 0, 0), c(6, 0, 0); // longest edge a-c
    QVector3D x(7, 7, 7);
    EXPECT_FLOAT_EQ(ka::distPointTriangleSquared(QVector3D(3, 2, 0), a, b, c, x, true), 4.0f);
    EXPECT_EQ(x, QVector3D(3, 0, 0));
    EXPECT_FLOAT_EQ(ka::distPointTriangleSquared(QVector3D(9, 0, 0), a, b, c, x, true), 9.0f);

    x = QVector3D(7, 7, 7);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ka::distPointTriangleSquared(QVector3D(3, 2, 0), a, b, c, x, false), -1.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "distPointTriangleSquared: Degenerated triangle !\n");
    EXPECT_EQ(x, QVector3D(7, 7, 7));

    QVector3D w(9, 9, 9);
    EXPECT_FALSE(ka::TriangleBarycentric(QVector3D(1, 0, 0), a, b, c, w));
    EXPECT_EQ(w, QVector3D(9, 9, 9));
    // Tiny weights snap to zero.
    ASSERT_TRUE(ka::TriangleBarycentric(QVector3D(1e-9f, 0, 0), a, QVector3D(1, 0, 0), QVector3D(0, 1, 0), w));
    EXPECT_EQ(w, QVector3D(1, 0, 0));
}

ka::RemeshMesh RandomSurface(int faces, unsigned seed)
{
    ka::RemeshMesh mesh;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> where(0.0f, 50.0f), offset(-1.5f, 1.5f);
    for (int f = 0; f < faces; ++f) {
        const OpenMesh::Vec3f centre(where(rng), where(rng), where(rng));
        OpenMesh::VertexHandle v[3];
        for (auto& h : v)
            h = mesh.add_vertex(centre + OpenMesh::Vec3f(offset(rng), offset(rng), offset(rng)));
        mesh.add_face(v[0], v[1], v[2]);
    }
    return mesh;
}

TEST(FaceBspTreeTest, NearestFaceMatchesBruteForce)
{
    const ka::RemeshMesh mesh = RandomSurface(400, 3);
    const ka::FaceBspTree tree(mesh);
    ASSERT_FALSE(tree.Root()->IsLeaf());
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> where(-5.0f, 55.0f);
    for (int i = 0; i < 200; ++i) {
        const QVector3D p(where(rng), where(rng), where(rng));
        float best = std::numeric_limits<float>::infinity();
        for (const auto f : mesh.faces()) {
            QVector3D c[3];
            int k = 0;
            for (const auto v : mesh.fv_range(f)) {
                const auto q = mesh.point(v);
                c[k++] = QVector3D(q[0], q[1], q[2]);
            }
            QVector3D x;
            best = std::min(best, ka::distPointTriangleSquared(p, c[0], c[1], c[2], x, true));
        }
        const auto nearest = tree.Nearest(p);
        ASSERT_TRUE(nearest.first.is_valid());
        ASSERT_EQ(nearest.second, best) << i;
    }
}

TEST(FaceBspTreeTest, IdenticalFacesStayInOneLeaf)
{
    ka::RemeshMesh mesh;
    for (int f = 0; f < 11; ++f) {
        const auto a = mesh.add_vertex({0, 0, 0}), b = mesh.add_vertex({1, 0, 0}), c = mesh.add_vertex({0, 1, 0});
        mesh.add_face(a, b, c);
    }
    const ka::FaceBspTree tree(mesh);
    EXPECT_TRUE(tree.Root()->IsLeaf());
    EXPECT_EQ(tree.Root()->faces.size(), 11u);
    EXPECT_FLOAT_EQ(tree.Nearest(QVector3D(0.2f, 0.2f, 3)).second, 9.0f);

    const ka::RemeshMesh none;
    EXPECT_FALSE(ka::FaceBspTree(none).Nearest(QVector3D()).first.is_valid());
}

} // namespace
