// Isotropic remeshing of displacement regions.
#include "geometry/DisplacementTestUtil.h"
#include "geometry/MeshDisplacer.h"
#include "geometry/PointTriangleDistance.h"
#include "model/Mesh.h"
#include "model/Progress.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ka::MeshDisplacer;

/// A mesh as the displacer cuts it out: one UV channel and the displacement channel last.
ka::Mesh Region(ka::Mesh mesh)
{
    mesh.textureCoords.append(mesh.textureCoords[0]);
    mesh.weights = QVector<float>(mesh.vertices.size(), 0.25f);
    return mesh;
}

QVector<float> EdgeLengths(const ka::Mesh& mesh)
{
    QVector<float> lengths;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* c = mesh.faces.Face(f);
        for (int k = 0; k < 3; ++k)
            lengths.append((mesh.vertices[int(c[k])] - mesh.vertices[int(c[(k + 1) % 3])]).length());
    }
    return lengths;
}

TEST(IsotropicRemeshTest, EdgesApproachAQuarterOfTheShortestEdge)
{
    struct Case
    {
        float size;   // a one-cell square: shortest edge = size
        float target; // max(1, size / 4)
    } cases[] = {{40.0f, 10.0f}, {2.0f, 1.0f}};
    for (const Case& c : cases) {
        ka::Mesh mesh = Region(ka::testing::GridPlane(c.size, 1));
        MeshDisplacer().IsotropicRemesh(mesh, ka::DefaultProgress());
        const QVector<float> lengths = EdgeLengths(mesh);
        ASSERT_FALSE(lengths.isEmpty());
        double sum = 0;
        for (float l : lengths) {
            EXPECT_LE(l, 4.0f / 3.0f * c.target + 1e-3f) << c.size;
            sum += l;
        }
        const double mean = sum / lengths.size();
        EXPECT_GT(mean, 0.7 * c.target) << c.size;
        EXPECT_LT(mean, 1.3 * c.target) << c.size;

        // Flat, inside the square, with the attributes the displacer relies on.
        ASSERT_EQ(mesh.textureCoords.size(), 2);
        for (int i = 0; i < mesh.vertices.size(); ++i) {
            const QVector3D& p = mesh.vertices[i];
            EXPECT_EQ(p.z(), 0.0f);
            EXPECT_TRUE(p.x() >= 0 && p.x() <= c.size && p.y() >= 0 && p.y() <= c.size);
            EXPECT_NEAR(mesh.textureCoords[1][i].x(), p.x() / c.size, 1e-4f);
            EXPECT_NEAR(mesh.textureCoords[1][i].y(), p.y() / c.size, 1e-4f);
            EXPECT_EQ(mesh.normals[i], QVector3D(0, 0, 1));
            EXPECT_EQ(mesh.bitangents[i], QVector3D(0, 1, 0));
            EXPECT_EQ(mesh.weights[i], 1.0f);
        }
        // The corners never move.
        for (const QVector3D& corner : {QVector3D(0, 0, 0), QVector3D(c.size, c.size, 0)})
            EXPECT_TRUE(mesh.vertices.contains(corner));
    }
}

TEST(IsotropicRemeshTest, CurvedSurfacesStayOnTheReference)
{
    // A wavy sheet: every remeshed vertex ends on the sheet's triangles as they were (inner ones
    // projected, boundary ones made on its boundary edges).
    const ka::Mesh sheet = Region(ka::testing::WavySheet(3, 6.0f, 2));
    ka::Mesh mesh = sheet;
    MeshDisplacer().IsotropicRemesh(mesh, ka::DefaultProgress());
    EXPECT_GT(mesh.faces.FaceCount(), sheet.faces.FaceCount());
    for (int i = 0; i < mesh.vertices.size(); ++i) {
        const QVector3D& p = mesh.vertices[i];
        float nearest = 1e30f;
        for (int f = 0; f < sheet.faces.FaceCount(); ++f) {
            const uint* c = sheet.faces.Face(f);
            QVector3D x;
            nearest = std::min(nearest, ka::distPointTriangleSquared(p, sheet.vertices[int(c[0])],
                                                                     sheet.vertices[int(c[1])],
                                                                     sheet.vertices[int(c[2])], x, true));
        }
        EXPECT_LT(nearest, 1e-8f) << i;
        EXPECT_NEAR(mesh.normals[i].length(), 1.0f, 1e-4f);
    }
}

TEST(IsotropicRemeshTest, SeamsAndCreasesAreNotWelded)
{
    // Two triangles over one edge whose shared corners differ in UV (a seam) or in normal.
    for (int variant = 0; variant < 2; ++variant) {
        ka::Mesh mesh = Region(ka::testing::GridPlane(4.0f, 1));
        mesh.vertices.append({mesh.vertices[0], mesh.vertices[3]});
        mesh.normals.append({mesh.normals[0], mesh.normals[3]});
        mesh.textureCoords[0].append({mesh.textureCoords[0][0], mesh.textureCoords[0][3]});
        mesh.textureCoords[1].append({QVector3D(0.5f, 0.5f, 0), QVector3D(0.7f, 0.7f, 0)});
        mesh.weights.append({1, 1});
        if (variant == 1) {
            mesh.textureCoords[1][4] = mesh.textureCoords[1][0];
            mesh.textureCoords[1][5] = mesh.textureCoords[1][3];
            mesh.normals[4] = mesh.normals[5] = QVector3D(0, 0.6f, 0.8f);
        }
        ka::FaceArray faces;
        faces.AddTriangle(0, 1, 3);
        faces.AddTriangle(4, 5, 2); // the second triangle on the duplicated corners
        mesh.faces = faces;
        MeshDisplacer().IsotropicRemesh(mesh, ka::DefaultProgress());
        // Both triangles keep their own boundary: a corner of the diagonal appears twice.
        EXPECT_EQ(mesh.vertices.count(QVector3D(0, 0, 0)), 2) << variant;
        EXPECT_EQ(mesh.vertices.count(QVector3D(4, 4, 0)), 2) << variant;
    }
}

TEST(IsotropicRemeshTest, DegenerateReferenceTrianglesLeaveVerticesWhereTheyAre)
{
    // A closed fan of slivers along a line far from the origin: its centre is an inner vertex
    // whose nearest reference triangle is always degenerate. It must stay on the line.
    ka::Mesh mesh;
    const float xs[7] = {105, 100, 102, 108, 110, 107, 103};
    for (float x : xs) {
        mesh.vertices.append(QVector3D(x, 20, 0));
        mesh.normals.append(QVector3D(0, 0, 1));
    }
    mesh.textureCoords = {QVector<QVector3D>(7, QVector3D(0.5f, 0.5f, 0))};
    for (int k = 1; k <= 6; ++k)
        mesh.faces.AddTriangle(0, uint(k), uint(k % 6 + 1));
    ::testing::internal::CaptureStderr();
    MeshDisplacer().IsotropicRemesh(mesh, ka::DefaultProgress());
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(mesh.vertices.isEmpty());
    for (const QVector3D& p : mesh.vertices) {
        EXPECT_TRUE(std::isfinite(p.x()));
        EXPECT_GE(p.x(), 100.0f);
        EXPECT_LE(p.x(), 110.0f);
        EXPECT_EQ(p.y(), 20.0f);
    }
}

TEST(IsotropicRemeshTest, CancellingStopsAfterThePassInHand)
{
    // Cancelled after the first split pass: welded and split, nothing collapsed or moved.
    ka::Mesh mesh = Region(ka::testing::GridPlane(40.0f, 1));
    ka::testing::CancelAfter progress(2);
    MeshDisplacer().IsotropicRemesh(mesh, progress);
    for (float l : EdgeLengths(mesh))
        EXPECT_LE(l, 13.3334f);
    for (const QVector3D& p : mesh.vertices) {
        // Every vertex made by halving edges of the square sits on a dyadic grid: none relaxed.
        const float gx = p.x() / 40.0f * 1024.0f, gy = p.y() / 40.0f * 1024.0f;
        EXPECT_FLOAT_EQ(gx, std::round(gx));
        EXPECT_FLOAT_EQ(gy, std::round(gy));
    }
    EXPECT_EQ(progress.Sections().size(), 1); // the remesher's own section was closed
}

} // namespace
