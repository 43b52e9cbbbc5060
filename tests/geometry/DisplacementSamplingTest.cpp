// Subdivision of displacement regions, sampling of the height field and the new normals.
#include "geometry/DisplacementTestUtil.h"
#include "geometry/MeshDisplacer.h"
#include "model/Mesh.h"
#include "model/Progress.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ka::MeshDisplacer;

const QVector3D kCorners[3] = {{0, 0, 0}, {6, 0, 0}, {1, 5, 0}};
const QVector3D kNormals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};

float SignedArea(const QVector<QVector4D>& p, int a, int b, int c)
{
    const QVector3D ab = (p[b] - p[a]).toVector3D(), ac = (p[c] - p[a]).toVector3D();
    return 0.5f * QVector3D::crossProduct(ab, ac).z();
}

TEST(DisplacementSamplingTest, TessellationCoversTheFaceWithItsOwnWinding)
{
    struct Case
    {
        int s[3];
        int rings;
        int points;
    } cases[] = {{{1, 1, 1}, 1, 3},  {{2, 2, 2}, 2, 7},   {{3, 3, 3}, 3, 12},  {{5, 2, 7}, 6, 33},
                 {{9, 9, 9}, 7, 54}, {{1, 1, 30}, 23, 0}, {{26, 13, 40}, 31, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(MeshDisplacer::RingCount(c.s), c.rings);
        QVector<QVector4D> p, n;
        QVector<int> t;
        MeshDisplacer::TessellateTriangle(kCorners, kNormals, c.s, c.rings, p, n, t);
        int points = 0, room = 0;
        MeshDisplacer::TessellationSize(c.s, c.rings, points, room);
        EXPECT_EQ(p.size(), points) << c.s[0] << c.s[1] << c.s[2];
        if (c.points) {
            EXPECT_EQ(p.size(), c.points);
        }
        // Every sub-triangle keeps the face's winding, and together they cover it exactly once.
        float area = 0.0f;
        for (int i = 0; i < t.size(); i += 3) {
            const float a = SignedArea(p, t[i], t[i + 1], t[i + 2]);
            EXPECT_GT(a, 0.0f);
            area += a;
        }
        EXPECT_NEAR(area, 15.0f, 1e-3f);
        // Weights reproduce the positions; edge points sit where their segment counts put them.
        for (int i = 0; i < p.size(); ++i) {
            const float b0 = p[i].w(), b1 = n[i].w(), b2 = 1.0f - b0 - b1;
            EXPECT_NEAR((b0 * kCorners[0] + b1 * kCorners[1] + b2 * kCorners[2] - p[i].toVector3D()).length(), 0.0f,
                        1e-4f);
            EXPECT_EQ(n[i].toVector3D(), QVector3D(0, 0, 1));
        }
        for (int m = 1; m < c.s[0]; ++m) // edge 0, from corner 1 to corner 2
            EXPECT_NEAR(n[3 + m - 1].w(), 1.0f - float(m) / c.s[0], 1e-6f);
    }
}

/// Two triangles sharing the edge 1-2 (a square of side 2), displacement UVs 0..1 in its last channel.
ka::Mesh SquareRegion()
{
    ka::Mesh region;
    region.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}};
    region.normals = QVector<QVector3D>(4, QVector3D(0, 0, 1));
    region.tangents = QVector<QVector3D>(4, QVector3D(1, 0, 0));
    region.textureCoords = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}};
    region.faces.AddTriangle(0, 1, 2);
    region.faces.AddTriangle(1, 3, 2);
    return region;
}

TEST(DisplacementSamplingTest, SharedEdgesAndCornersAreSampledOnce)
{
    const ka::Mesh region = SquareRegion();
    // Smoothness 0: divisor 16, so an edge of 2 gets ceil(3.2) = 4 segments, the diagonal 5.
    MeshDisplacer::Samples samples;
    ASSERT_TRUE(MeshDisplacer::SampleFaces(region, {0, 1}, false, 0.0f, samples, ka::DefaultProgress()));
    ASSERT_EQ(samples.newPointsPerFace.size(), 2);
    int s0[3] = {5, 4, 4};
    int first = 0, room = 0;
    MeshDisplacer::TessellationSize(s0, MeshDisplacer::RingCount(s0), first, room);
    EXPECT_EQ(samples.newPointsPerFace[0], first);
    // The second face reuses two corners and the diagonal's four inner points.
    EXPECT_EQ(samples.newPointsPerFace[1], first - 2 - 4);
    EXPECT_EQ(samples.positions.size(), samples.newPointsPerFace[0] + samples.newPointsPerFace[1]);
    // Closed: every inner edge of the subdivided square has two triangles.
    QHash<quint64, int> uses;
    for (int i = 0; i < samples.triangles.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            const int a = samples.triangles[i + k], b = samples.triangles[i + (k + 1) % 3];
            ++uses[(quint64(std::min(a, b)) << 32) | quint64(std::max(a, b))];
        }
    int boundary = 0;
    for (int count : uses) {
        EXPECT_LE(count, 2);
        boundary += count == 1;
    }
    EXPECT_EQ(boundary, 16);

    // Remesh only: the corners once each and one triangle per face with its winding.
    MeshDisplacer::Samples coarse;
    ASSERT_TRUE(MeshDisplacer::SampleFaces(region, {0, 1}, true, 0.0f, coarse, ka::DefaultProgress()));
    EXPECT_EQ(coarse.positions.size(), 4);
    EXPECT_EQ(coarse.triangles, (QVector<int>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(coarse.trianglesPerFace, (QVector<int>{1, 1}));

    ka::testing::CancelAfter cancel(1);
    MeshDisplacer::Samples cut;
    EXPECT_FALSE(MeshDisplacer::SampleFaces(region, {0, 1}, false, 0.0f, cut, cancel));
}

TEST(DisplacementSamplingTest, HeightsAreSampledBilinearlyWithClampOrRepeat)
{
    // Heights 0..3 along x in a 4 × 1 field.
    ka::FloatImage field(4, 1, 1, ka::FloatImage::Tags::Height);
    for (int x = 0; x < 4; ++x)
        field.Pixel(x, 0)[0] = float(x);
    ka::Mesh region = SquareRegion();
    const auto height = [&](float u, bool clamp, bool negative) {
        region.textureCoords[0] = QVector<QVector3D>(4, QVector3D(u, 0.5f, 0));
        ka::Mesh uvMesh = region;
        const ka::testing::ChannelUVs uvs(uvMesh, clamp);
        QVector<QVector4D> positions = {QVector4D(0, 0, 0, 1.0f)}, normals = {QVector4D(0, 0, 1, 0.0f)};
        MeshDisplacer::DisplaceSamples(region, &uvs, {0}, positions, normals, {1}, field, negative);
        EXPECT_EQ(positions[0].w(), 1.0f);
        return positions[0].z();
    };
    EXPECT_FLOAT_EQ(height(0.0f, true, false), 0.0f);     // x0 = -1 clamps to column 0, x1 = 0
    EXPECT_FLOAT_EQ(height(0.375f, true, false), 1.0f);   // u × 4 − 0.5 = 1: column 1 exactly
    EXPECT_FLOAT_EQ(height(0.5f, true, false), 1.5f);
    EXPECT_FLOAT_EQ(height(1.25f, false, false), height(0.25f, false, false));
    EXPECT_FLOAT_EQ(height(0.0f, false, false), 1.5f);    // repeat: halfway between 3 and 0
    EXPECT_FLOAT_EQ(height(0.5f, true, true), -1.5f);
}

TEST(DisplacementSamplingTest, FlatReliefKeepsTheSurfaceNormal)
{
    // A raised plateau: every sample moved by the same height keeps the +z normal; a tilted
    // relief turns the normals the same way as the displaced surface.
    const ka::Mesh region = SquareRegion();
    MeshDisplacer::Samples samples;
    ASSERT_TRUE(MeshDisplacer::SampleFaces(region, {0, 1}, false, 0.5f, samples, ka::DefaultProgress()));
    QVector<QVector4D> positions = samples.positions;
    for (QVector4D& p : positions)
        p.setZ(0.7f);
    QVector<QVector4D> normals = samples.normals;
    MeshDisplacer::TransferNormals(region, {0, 1}, positions, normals, samples.triangles, samples.trianglesPerFace);
    for (const QVector4D& n : normals)
        ASSERT_NEAR((n.toVector3D() - QVector3D(0, 0, 1)).length(), 0.0f, 1e-4f);
    for (int i = 0; i < normals.size(); ++i)
        EXPECT_EQ(normals[i].w(), samples.normals[i].w());

    positions = samples.positions;
    for (QVector4D& p : positions)
        p.setZ(0.5f * p.x()); // slope 0.5 along x
    normals = samples.normals;
    MeshDisplacer::TransferNormals(region, {0, 1}, positions, normals, samples.triangles, samples.trianglesPerFace);
    const QVector3D expected = QVector3D(-0.5f, 0, 1).normalized();
    for (const QVector4D& n : normals)
        ASSERT_NEAR((n.toVector3D() - expected).length(), 0.0f, 1e-3f);
}

} // namespace
