#include "editors/points/VertexTools.h"

#include "editors/points/FaceTools.h"

#include "geometry/primitives/AABoundingBox.h"
#include "support/PointEditorTestMeshes.h"

#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Simple_cartesian.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

namespace vertex_tools_test {

namespace VT = ka::VertexTools;
using ka::Mesh;

TEST(VertexToolsTest, AlignTakesTheBoxCentreOrTheFirstPoint)
{
    const QVector<QVector3D> at = {{0, 1, 0}, {4, 5, 2}, {2, 9, 4}};
    const QVector<int> points = {7, 8, 9};
    struct Row
    {
        bool x, y, z, first;
        QVector<QVector3D> expected;
    };
    for (const Row& row : {Row{false, true, false, false, {{0, 5, 0}, {4, 5, 2}, {2, 5, 4}}},
                           Row{false, true, false, true, {{0, 1, 0}, {4, 1, 2}, {2, 1, 4}}},
                           Row{true, false, false, false, {{2, 1, 0}, {2, 5, 2}, {2, 9, 4}}},
                           Row{false, false, true, true, {{0, 1, 0}, {4, 5, 0}, {2, 9, 0}}},
                           Row{false, false, false, false, at}}) {
        const ka::MovedPoints moved = VT::AlignPoints(points, at, row.x, row.y, row.z, row.first);
        ASSERT_EQ(moved.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(moved[points[i]], row.expected[i]) << i;
    }
    EXPECT_TRUE(VT::AlignPoints({}, {}, true, true, true, false).isEmpty());
}

TEST(VertexToolsTest, BreakGivesEveryFurtherFaceItsOwnVertex)
{
    // The centre of a 2 x 2 grid is used by 6 triangles; vertex 4 of a 2 x 2 grid.
    Mesh grid = point_editor_test_meshes::Grid(2);
    grid.textureCoords = {QVector<QVector3D>(grid.vertices.size(), QVector3D(0.25f, 0.75f, 0))};
    int uses = 0;
    for (int f = 0; f < grid.faces.FaceCount(); ++f)
        for (int k = 0; k < 3; ++k)
            uses += grid.faces.Face(f)[k] == 4 ? 1 : 0;
    QVector<QVector3D> reference;
    Mesh broken = grid;
    VT::BreakVertices(broken, {4, 4}, reference);
    EXPECT_EQ(broken.faces.FaceCount(), grid.faces.FaceCount());
    EXPECT_EQ(broken.vertices.size(), grid.vertices.size() + uses - 1);
    EXPECT_EQ(reference.size(), uses - 1);
    for (int v = grid.vertices.size(); v < broken.vertices.size(); ++v) {
        EXPECT_EQ(broken.vertices[v], grid.vertices[4]);
        EXPECT_EQ(broken.normals[v], grid.normals[4]);
        EXPECT_EQ(broken.textureCoords[0][v], QVector3D(0.25f, 0.75f, 0));
    }
    // No two faces share a vertex at the centre any more; every face keeps its corner positions.
    QVector<int> centres;
    for (int f = 0; f < broken.faces.FaceCount(); ++f)
        for (int k = 0; k < 3; ++k) {
            const int v = int(broken.faces.Face(f)[k]);
            EXPECT_EQ(broken.vertices[v], grid.vertices[int(grid.faces.Face(f)[k])]);
            if (broken.vertices[v] == grid.vertices[4]) {
                EXPECT_FALSE(centres.contains(v));
                centres.append(v);
            }
        }
    EXPECT_EQ(centres.size(), uses);
}

/// Two triangles with vertices 1 and 3 the given distance apart along x, and a third triangle
/// that the weld collapses (it holds both).
Mesh Pair(float gap, float at = 0.0f)
{
    Mesh mesh;
    mesh.vertices = {{at - 1, 0, 0}, {at, 0, 0}, {at - 1, 1, 0}, {at + gap, 0, 0}, {at + gap + 1, 0, 0}, {at + 1, 1, 0}};
    mesh.normals.resize(6);
    mesh.faces.AddTriangle(0, 1, 2);
    mesh.faces.AddTriangle(3, 4, 5);
    mesh.faces.AddTriangle(1, 3, 5);
    return mesh;
}

TEST(VertexToolsTest, WeldJoinsPointsWithinTheDistanceAcrossCells)
{
    QVector<QVector3D> reference;
    Mesh close = Pair(0.05f);
    const QVector<int> points = {1, 3};
    const QVector<QVector3D> positions = {close.vertices[1], close.vertices[3]};
    EXPECT_GT(VT::WeldVertices(close, points, positions, 0.1f, reference), 0);
    ASSERT_EQ(close.vertices.size(), 5);
    EXPECT_EQ(close.vertices[1], QVector3D(0.025f, 0, 0)); // the lower index stays, at the middle
    EXPECT_EQ(close.faces.FaceCount(), 2);                   // the collapsed triangle is gone
    EXPECT_EQ(reference, QVector<QVector3D>({QVector3D(0.025f, 0, 0)}));

    Mesh far = Pair(0.2f);
    const Mesh before = far;
    EXPECT_EQ(VT::WeldVertices(far, points, {far.vertices[1], far.vertices[3]}, 0.1f, reference), 0);
    EXPECT_EQ(far.vertices, before.vertices);
    EXPECT_EQ(far.faces, before.faces);

    // The selection's box spans 100 m each way, so the cells are about a metre: two points 0.05
    // apart on either side of the first cell boundary still weld.
    const float cell = VT::WeldCellSize(QVector3D(100000, 100000, 100000), 0.1f);
    ASSERT_GT(cell, 900.0f);
    Mesh across = Pair(0.05f, cell - 0.025f);
    across.vertices << QVector3D(0, 0, 0) << QVector3D(100000, 100000, 100000);
    across.normals.resize(8);
    ASSERT_LT(std::floor(across.vertices[1].x() / cell), std::floor(across.vertices[3].x() / cell));
    const QVector<int> wide = {1, 3, 6, 7};
    QVector<QVector3D> widePositions;
    for (int v : wide)
        widePositions.append(across.vertices[v]);
    EXPECT_GT(VT::WeldVertices(across, wide, widePositions, 0.1f, reference), 0);
    // Welded into vertex 1; the two far points belong to no face and go in the clean-up.
    ASSERT_EQ(across.vertices.size(), 5);
    EXPECT_NEAR(across.vertices[1].x(), cell, 1e-3);
    EXPECT_EQ(across.faces.FaceCount(), 2);

    // A 3 m pallet at 0.1 mm: the grid stays near 2^20 cells.
    const float size = VT::WeldCellSize(QVector3D(3000, 3000, 3000), 0.1f);
    const double cells = std::pow(std::ceil(3000.0 / size) + 1.0, 3.0);
    EXPECT_LE(cells, 1.1 * double(1 << 20));
    EXPECT_GE(size, 0.1f);
    // A flat sheet spends the cells on its two spans: a 708 mm square at 0.01 mm gets cells under
    // a millimetre, so a dense grid's points do not crowd into a few cells.
    const float flat = VT::WeldCellSize(QVector3D(708, 708, 0), 0.01f);
    EXPECT_LT(flat, 1.0f);
    EXPECT_LE(std::pow(std::floor(708.0 / flat) + 1.0, 2.0), double(1 << 20));
}

/// A grid of rows x rows unit cells, each row of cells a strip with vertices of its own (the
/// strips meet at coincident vertices).
Mesh Strips(int rows)
{
    Mesh mesh;
    mesh.primitiveTypes = 4;
    for (int row = 0; row < rows; ++row) {
        const uint base = uint(mesh.vertices.size());
        for (int edge = 0; edge < 2; ++edge)
            for (int column = 0; column <= rows; ++column) {
                mesh.vertices.append(QVector3D(float(column), float(row + edge), 0.0f));
                mesh.normals.append(QVector3D(0, 0, 1));
            }
        const uint up = uint(rows + 1);
        for (uint column = 0; column < uint(rows); ++column) {
            mesh.faces.AddTriangle(base + column, base + column + 1, base + up + column + 1);
            mesh.faces.AddTriangle(base + column, base + up + column + 1, base + up + column);
        }
    }
    return mesh;
}

TEST(VertexToolsTest, WeldCountsMatchCGALOnSeamSplitMeshes)
{
    using Point = CGAL::Simple_cartesian<double>::Point_3;
    for (const Mesh& source : {point_editor_test_meshes::SeamCube(), Strips(100)}) {
        SCOPED_TRACE(source.vertices.size());
        std::vector<Point> points;
        for (const QVector3D& p : source.vertices)
            points.emplace_back(p.x(), p.y(), p.z());
        std::vector<std::array<std::size_t, 3>> triangles;
        for (int f = 0; f < source.faces.FaceCount(); ++f) {
            const uint* c = source.faces.Face(f);
            triangles.push_back({c[0], c[1], c[2]});
        }
        CGAL::Polygon_mesh_processing::merge_duplicate_points_in_polygon_soup(points, triangles);

        // Every vertex selected, welded at 0.1 mm: the coincident ones are the only ones that close.
        Mesh welded = source;
        QVector<int> all;
        for (int v = 0; v < welded.vertices.size(); ++v)
            all.append(v);
        QVector<QVector3D> reference;
        EXPECT_GT(VT::WeldVertices(welded, all, welded.vertices, 0.1f, reference), 0);
        EXPECT_EQ(std::size_t(welded.vertices.size()), points.size());
        EXPECT_EQ(std::size_t(welded.faces.FaceCount()), triangles.size());
        // The same triangles by position.
        std::multiset<std::array<double, 9>> ours, theirs;
        const auto key = [](const std::array<Point, 3>& corner) {
            std::array<Point, 3> sorted = corner;
            std::sort(sorted.begin(), sorted.end());
            std::array<double, 9> k{};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    k[3 * i + j] = sorted[i][j];
            return k;
        };
        for (int f = 0; f < welded.faces.FaceCount(); ++f) {
            const uint* c = welded.faces.Face(f);
            std::array<Point, 3> corner;
            for (int k = 0; k < 3; ++k) {
                const QVector3D& p = welded.vertices[int(c[k])];
                corner[k] = Point(p.x(), p.y(), p.z());
            }
            ours.insert(key(corner));
        }
        for (const auto& t : triangles)
            theirs.insert(key({points[t[0]], points[t[1]], points[t[2]]}));
        EXPECT_TRUE(ours == theirs);
    }
}

/// The values a progress sink was moved to, in order.
class RecordedProgress : public ka::Progress
{
public:
    void setProgress(float fraction) override { values.push_back(fraction); }
    void finished() override { ++finishes; }
    std::vector<float> values;
    int finishes = 0;
};

/// Even steps of 1/steps (the last one is the section's end, which finishing reports), then done.
void ExpectSteadySteps(const RecordedProgress& progress, size_t steps)
{
    ASSERT_EQ(progress.values.size(), steps - 1);
    for (size_t k = 0; k + 1 < steps; ++k)
        EXPECT_NEAR(progress.values[k], float(k + 1) / float(steps), 1e-5f) << "step " << k;
    EXPECT_EQ(progress.finishes, 1);
}

// Break and weld report ten steps over the point list however short it is; tessellate its three
// stages. Each ends at the whole.
TEST(VertexToolsTest, ToolsReportTheirStepsOnTheBar)
{
    for (int count : {2, 3, 9, 10, 11, 121}) {
        SCOPED_TRACE(count);
        const Mesh grid = point_editor_test_meshes::Grid(10);
        QVector<int> points;
        QVector<QVector3D> positions;
        for (int v = 0; v < count; ++v) {
            points.append(v);
            positions.append(grid.vertices[v]);
        }
        Mesh broken = grid;
        QVector<QVector3D> reference;
        RecordedProgress breaking;
        VT::BreakVertices(broken, points, reference, breaking);
        ExpectSteadySteps(breaking, 10);

        Mesh welded = grid;
        reference.clear();
        RecordedProgress welding;
        VT::WeldVertices(welded, points, positions, 0.5f, reference, welding);
        ExpectSteadySteps(welding, 10);
    }
    Mesh grid = point_editor_test_meshes::Grid(4);
    const uint* c = grid.faces.Face(5);
    QVector<int> first;
    RecordedProgress tessellating;
    ASSERT_TRUE(ka::FaceTools::Tessellate(grid, {int(c[0]), int(c[1]), int(c[2])}, first, tessellating));
    ExpectSteadySteps(tessellating, 3);
}

} // namespace vertex_tools_test
