#include "editors/points/MeshCuts.h"

#include "geometry/primitives/Intersection.h"
#include "model/Progress.h"
#include "support/PointEditorTestMeshes.h"

#include <gtest/gtest.h>

#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <random>

namespace mesh_cuts_test {

using ka::Mesh;
using ka::MeshCuts::CutResult;
using ka::MeshCuts::CutView;
namespace MC = ka::MeshCuts;

/// The front view of the box -5 .. 5 on a 1000-pixel square: x to the right, y up on the mesh,
/// down on the screen; 100 pixels a unit.
CutView Front()
{
    CutView view;
    view.projection.ortho(-5, 5, -5, 5, -20, 20);
    view.viewport = QRect(0, 0, 1000, 1000);
    return view;
}

QVector2D Screen(float x, float y)
{
    return QVector2D((x + 5.0f) * 100.0f, (5.0f - y) * 100.0f);
}

/// The texture coordinate the test meshes give a position: linear in it, so every vertex a cut
/// makes can be checked against where it lies.
QVector3D UVAt(const QVector3D& p)
{
    return QVector3D(0.25f * p.x() + 0.5f, 0.125f * p.y() + 0.5f, 0.0f);
}

/// The 4 x 4 grid of 1 mm cells around the origin, with texture coordinates and tangents.
Mesh FlatGrid()
{
    Mesh mesh = point_editor_test_meshes::Grid(4, 1.0f);
    mesh.textureCoords = {{}};
    for (const QVector3D& p : mesh.vertices) {
        mesh.textureCoords[0].append(UVAt(p));
        mesh.tangents.append(QVector3D(1, 0, 0));
        mesh.bitangents.append(QVector3D(0, 1, 0));
    }
    mesh.numUVComponents = {2};
    return mesh;
}

/// The seam-split cube with texture coordinates.
Mesh Cube()
{
    Mesh mesh = point_editor_test_meshes::SeamCube();
    mesh.textureCoords = {{}};
    for (const QVector3D& p : mesh.vertices)
        mesh.textureCoords[0].append(UVAt(p));
    return mesh;
}

QVector3D Corner(const Mesh& mesh, int f, int k)
{
    return mesh.vertices[int(mesh.faces.Face(f)[k])];
}

double Area(const Mesh& mesh)
{
    double area = 0.0;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f)
        area += 0.5 * double(QVector3D::crossProduct(Corner(mesh, f, 1) - Corner(mesh, f, 0),
                                                     Corner(mesh, f, 2) - Corner(mesh, f, 0))
                                 .length());
    return area;
}

QVector<QVector2D> Circle(float cx, float cy, float r, int points)
{
    QVector<QVector2D> outline;
    for (int i = 0; i < points; ++i) {
        const float a = 2.0f * float(M_PI) * float(i) / float(points);
        outline << Screen(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    outline << outline.first();
    return outline;
}

/// Every face in range with real area and every per-vertex list as long as the positions.
void ExpectSound(const Mesh& mesh)
{
    const int n = mesh.vertices.size();
    EXPECT_EQ(mesh.normals.size(), n);
    for (const QVector<QVector3D>& channel : mesh.textureCoords)
        EXPECT_EQ(channel.size(), n);
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        ASSERT_EQ(mesh.faces.FaceVertexCount(f), 3);
        for (int k = 0; k < 3; ++k)
            ASSERT_LT(int(mesh.faces.Face(f)[k]), n);
        EXPECT_GT(QVector3D::crossProduct(Corner(mesh, f, 1) - Corner(mesh, f, 0), Corner(mesh, f, 2) - Corner(mesh, f, 0))
                      .length(),
                  0.0f)
            << "face " << f;
    }
}

/// Each vertex keeps the texture coordinate of where it lies.
void ExpectUVInPlace(const Mesh& mesh)
{
    for (int v = 0; v < mesh.vertices.size(); ++v) {
        const QVector3D want = UVAt(mesh.vertices[v]);
        ASSERT_NEAR(mesh.textureCoords[0][v].x(), want.x(), 1e-5f) << "vertex " << v;
        ASSERT_NEAR(mesh.textureCoords[0][v].y(), want.y(), 1e-5f) << "vertex " << v;
    }
}

void ExpectAllFacing(const Mesh& mesh, const QVector3D& normal, int from)
{
    for (int f = from; f < mesh.faces.FaceCount(); ++f)
        EXPECT_GT(QVector3D::dotProduct(ka::TriangleNormal(Corner(mesh, f, 0), Corner(mesh, f, 1), Corner(mesh, f, 2)),
                                        normal),
                  0.99f)
            << "face " << f;
}

TEST(MeshCutsTest, ShapeAcrossFacesKeepsAreaFacingAndAttributes)
{
    Mesh mesh = FlatGrid();
    const Mesh before = mesh;
    ka::Progress progress;
    CutResult result;
    const QVector<QVector2D> outline = Circle(0.3f, 0.2f, 1.3f, 32);
    ASSERT_TRUE(MC::CutShape(mesh, outline, Front(), {}, false, result, progress));
    EXPECT_GT(result.removedFaces.size(), 8);
    EXPECT_LT(result.removedFaces.size(), 32);
    EXPECT_NEAR(Area(mesh), Area(before), 1e-4 * Area(before));
    ExpectSound(mesh);
    ExpectUVInPlace(mesh);
    const int kept = before.faces.FaceCount() - result.removedFaces.size();
    ExpectAllFacing(mesh, QVector3D(0, 0, 1), kept);
    // Faces the outline misses keep their corners, in their order, before the new ones.
    EXPECT_EQ(Corner(mesh, 0, 0), Corner(before, 0, 0));
    // Every outline point is among the points that lie on the outline.
    for (int i = 0; i + 1 < outline.size(); ++i) {
        const QVector3D at((outline[i].x() / 100.0f) - 5.0f, 5.0f - outline[i].y() / 100.0f, 0.0f);
        EXPECT_TRUE(std::any_of(result.newPoints.begin(), result.newPoints.end(),
                                [&](const QVector3D& p) { return (p - at).length() < 1e-4f; }))
            << "outline point " << i;
    }
    // The inside of the circle is faces of its own (cut ones and whole ones within): those with
    // all corners in it add up to the polygon.
    double inside = 0.0;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        bool in = true;
        for (int k = 0; k < 3; ++k)
            in = in && (Corner(mesh, f, k) - QVector3D(0.3f, 0.2f, 0)).length() < 1.3f + 1e-4f;
        if (in)
            inside += 0.5 * double(QVector3D::crossProduct(Corner(mesh, f, 1) - Corner(mesh, f, 0),
                                                           Corner(mesh, f, 2) - Corner(mesh, f, 0))
                                       .length());
    }
    const double polygon = 0.5 * 32 * 1.3 * 1.3 * std::sin(2 * M_PI / 32);
    EXPECT_NEAR(inside, polygon, 1e-3 * polygon);
}

TEST(MeshCutsTest, OutlineInsideOneFaceLeavesARingAndAnInside)
{
    // Inside the lower triangle (0,0) (1,0) (1,1) of the cell right of and above the origin.
    Mesh mesh = FlatGrid();
    const Mesh before = mesh;
    ka::Progress progress;
    CutResult result;
    ASSERT_TRUE(MC::CutShape(mesh, Circle(0.7f, 0.3f, 0.12f, 8), Front(), {}, false, result, progress));
    ASSERT_EQ(result.removedFaces.size(), 1);
    EXPECT_EQ(*result.removedFaces.begin(), 20);
    EXPECT_NEAR(Area(mesh), Area(before), 1e-5 * Area(before));
    ExpectSound(mesh);
    // The tessellator's vertices carry the face's interpolated values.
    ExpectUVInPlace(mesh);
    ExpectAllFacing(mesh, QVector3D(0, 0, 1), 31);
    int inside = 0, ring = 0;
    for (int f = 31; f < mesh.faces.FaceCount(); ++f) {
        bool in = true;
        for (int k = 0; k < 3; ++k)
            in = in && (Corner(mesh, f, k) - QVector3D(0.7f, 0.3f, 0)).length() < 0.12f + 1e-5f;
        (in ? inside : ring) += 1;
    }
    EXPECT_EQ(inside, 6);
    // The three corners and eight outline points joined without a crossing: 3 + 8 triangles.
    EXPECT_EQ(ring, 11);
    EXPECT_EQ(result.newPoints.size(), 9);
}

TEST(MeshCutsTest, LineSplitsEveryCrossedFaceInTwo)
{
    struct Case
    {
        const char* name;
        QVector<QVector2D> line;
        int crossed; ///< faces replaced
    };
    const Case cases[] = {
        {"across the grid", {Screen(-2.5f, 0.37f), Screen(2.5f, 0.41f)}, 8},
        // The face beyond, where the extension leaves, is split at that point too.
        {"ending inside a face, extended through it", {Screen(-2.5f, 0.5f), Screen(0.3f, 0.5f)}, 6},
        {"a bend inside a cell", {Screen(-2.5f, -1.3f), Screen(-1.5f, -1.4f), Screen(-1.2f, -2.5f)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = FlatGrid();
        const Mesh before = mesh;
        ka::Progress progress;
        CutResult result;
        ASSERT_TRUE(MC::CutLine(mesh, c.line, Front(), false, result, progress));
        EXPECT_EQ(result.removedFaces.size(), c.crossed);
        EXPECT_NEAR(Area(mesh), Area(before), 1e-4 * Area(before));
        ExpectSound(mesh);
        ExpectUVInPlace(mesh);
        ExpectAllFacing(mesh, QVector3D(0, 0, 1), 32 - c.crossed);
    }
    // A straight line: every new triangle lies on one side of it.
    Mesh mesh = FlatGrid();
    ka::Progress progress;
    CutResult result;
    ASSERT_TRUE(MC::CutLine(mesh, cases[0].line, Front(), false, result, progress));
    const QVector3D a(-2.5f, 0.37f, 0), b(2.5f, 0.41f, 0);
    for (int f = 24; f < mesh.faces.FaceCount(); ++f) {
        float low = 1e9f, high = -1e9f;
        for (int k = 0; k < 3; ++k) {
            const float side = QVector3D::crossProduct(b - a, Corner(mesh, f, k) - a).z();
            low = std::min(low, side);
            high = std::max(high, side);
        }
        EXPECT_TRUE(low > -1e-4f || high < 1e-4f) << "face " << f << " straddles the line";
    }
}

TEST(MeshCutsTest, BackFacesStayWholeWhenIgnoredAndKeepTheirFacingWhenCut)
{
    const auto rearFaces = [](const Mesh& mesh) {
        int count = 0;
        for (int f = 0; f < mesh.faces.FaceCount(); ++f)
            if (Corner(mesh, f, 0).z() == -1.0f && Corner(mesh, f, 1).z() == -1.0f && Corner(mesh, f, 2).z() == -1.0f)
                ++count;
        return count;
    };
    const Mesh cube = Cube();
    for (bool ignore : {true, false}) {
        Mesh mesh = cube;
        ka::Progress progress;
        CutResult result;
        ASSERT_TRUE(MC::CutShape(mesh, Circle(0.1f, 0.2f, 0.5f, 16), Front(), {}, ignore, result, progress));
        EXPECT_NEAR(Area(mesh), 24.0, 1e-4 * 24.0);
        ExpectSound(mesh);
        if (ignore) {
            EXPECT_EQ(rearFaces(mesh), 2);
            EXPECT_EQ(result.removedFaces.size(), 2);
        } else {
            EXPECT_GT(rearFaces(mesh), 2);
            EXPECT_EQ(result.removedFaces.size(), 4);
        }
        for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
            const QVector3D centre = (Corner(mesh, f, 0) + Corner(mesh, f, 1) + Corner(mesh, f, 2)) / 3.0f;
            EXPECT_GT(QVector3D::dotProduct(
                          ka::TriangleNormal(Corner(mesh, f, 0), Corner(mesh, f, 1), Corner(mesh, f, 2)), centre),
                      0.0f)
                << "face " << f << " turned inwards";
        }
    }
    // An outline inside one triangle of the front and one of the rear: both take the hole case,
    // the rear one wound as the rear faces are.
    {
        Mesh mesh = cube;
        ka::Progress progress;
        CutResult result;
        ASSERT_TRUE(MC::CutShape(mesh, Circle(0.6f, -0.2f, 0.1f, 8), Front(), {}, false, result, progress));
        EXPECT_EQ(result.removedFaces, QSet<int>({9, 10}));
        EXPECT_NEAR(Area(mesh), 24.0, 1e-4 * 24.0);
        ExpectSound(mesh);
        // The rear face's 11 ring and 6 inside triangles come first, facing away, then the front's.
        ASSERT_EQ(mesh.faces.FaceCount(), 10 + 2 * 17);
        for (int f = 10; f < mesh.faces.FaceCount(); ++f)
            EXPECT_NEAR(ka::TriangleNormal(Corner(mesh, f, 0), Corner(mesh, f, 1), Corner(mesh, f, 2)).z(),
                        f < 27 ? -1.0f : 1.0f, 1e-4f)
                << "face " << f;
    }
    // Hidden faces (here the front side) are not cut by a shape.
    Mesh mesh = cube;
    ka::Progress progress;
    CutResult result;
    ASSERT_TRUE(MC::CutShape(mesh, Circle(0.1f, 0.2f, 0.5f, 16), Front(), {10, 11}, false, result, progress));
    EXPECT_EQ(result.removedFaces, QSet<int>({8, 9}));
}

/// The length of the edges (by their end positions) met by one face only, and how many are met
/// by more than two.
std::pair<double, int> LooseEdges(const Mesh& mesh)
{
    std::map<std::array<float, 6>, int> edges;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f)
        for (int k = 0; k < 3; ++k) {
            QVector3D a = Corner(mesh, f, k), b = Corner(mesh, f, (k + 1) % 3);
            if (std::make_tuple(b.x(), b.y(), b.z()) < std::make_tuple(a.x(), a.y(), a.z()))
                std::swap(a, b);
            ++edges[{a.x(), a.y(), a.z(), b.x(), b.y(), b.z()}];
        }
    std::pair<double, int> loose(0.0, 0);
    for (const auto& e : edges) {
        const QVector3D a(e.first[0], e.first[1], e.first[2]), b(e.first[3], e.first[4], e.first[5]);
        loose.first += e.second == 1 ? double((b - a).length()) : 0.0;
        loose.second += e.second > 2 ? 1 : 0;
    }
    return loose;
}

/// A stroke a hair's breadth from the grid's points (six hundred-thousandths of a cell, more than
/// the screen matching's tolerance) would leave triangles that thin: they are the points
/// themselves instead, and the mesh stays whole.
TEST(MeshCutsTest, StrokesGrazingPointsLeaveNoSlivers)
{
    const float hair = 6e-5f;
    struct Case
    {
        const char* name;
        bool line;
        QVector<QVector2D> stroke;
    };
    const Case cases[] = {
        {"a line along a row", true, {Screen(-2.5f, hair), Screen(2.5f, hair)}},
        {"a line bent at a point", true, {Screen(-2.5f, -0.6f), Screen(hair, hair), Screen(0.7f, 2.5f)}},
        {"a shape with a corner at a point", false,
         {Screen(hair, 0.5f * hair), Screen(0.6f, 0.2f), Screen(0.5f, 0.7f), Screen(hair, 0.5f * hair)}},
    };
    const double area = Area(FlatGrid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CutResult result;
        Mesh mesh = FlatGrid();
        if (c.line)
            MC::CutLine(mesh, c.stroke, Front(), false, result, ka::DefaultProgress());
        else
            MC::CutShape(mesh, c.stroke, Front(), {}, false, result, ka::DefaultProgress());
        ExpectSound(mesh);
        EXPECT_NEAR(Area(mesh), area, 1e-4 * area);
        double thinnest = 1e9;
        for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
            const QVector3D a = Corner(mesh, f, 0), b = Corner(mesh, f, 1), d = Corner(mesh, f, 2);
            const double longest = std::max({(b - a).length(), (d - b).length(), (a - d).length()});
            thinnest = std::min(thinnest, double(QVector3D::crossProduct(b - a, d - a).length()) / (longest * longest));
        }
        EXPECT_GT(thinnest, 1e-3);
        // Only the grid's outline (16 mm) is open; no edge has three faces.
        const auto loose = LooseEdges(mesh);
        EXPECT_NEAR(loose.first, 16.0, 1e-5);
        EXPECT_EQ(loose.second, 0);
    }
}

TEST(MeshCutsTest, PolygonHelpers)
{
    struct Polygon
    {
        const char* name;
        QVector<QVector2D> points;
        int triangles;
    };
    const Polygon polygons[] = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2},
        {"square, other way round", {{0, 10}, {10, 10}, {10, 0}, {0, 0}}, 2},
        {"L shape", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, 4},
        {"points along an edge", {{0, 0}, {5, 0}, {10, 0}, {10, 10}}, 2},
        {"a line", {{0, 0}, {5, 0}, {10, 0}}, 0},
    };
    for (const Polygon& p : polygons) {
        SCOPED_TRACE(p.name);
        QVector<int> indices = {7};
        MC::TriangulatePolygon(p.points, indices);
        ASSERT_EQ(indices.size(), 3 * p.triangles);
        double area = 0.0, want = 0.0;
        for (int i = 0, prev = p.points.size() - 1; i < p.points.size(); prev = i++)
            want += 0.5 * (p.points[prev].x() * p.points[i].y() - p.points[i].x() * p.points[prev].y());
        for (int i = 0; i < indices.size(); i += 3) {
            const QVector2D a = p.points[indices[i]], b = p.points[indices[i + 1]], c = p.points[indices[i + 2]];
            const double doubled = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
            // Counter-clockwise whichever way the polygon runs.
            EXPECT_GT(doubled, 0.0) << "triangle " << i / 3;
            area += 0.5 * std::abs(doubled);
        }
        EXPECT_NEAR(area, std::abs(want), 1e-6);
    }

    // On screen y runs down: (0,0) (0,10) (10,0) runs counter-clockwise to the eye and stays.
    ka::PointEditorTriangle t;
    t.positions[1] = QVector3D(1, 0, 0);
    t.positions[2] = QVector3D(2, 0, 0);
    MC::OrientCutTriangle({0, 0}, {0, 10}, {10, 0}, t);
    EXPECT_EQ(t.positions[1], QVector3D(1, 0, 0));
    MC::OrientCutTriangle({0, 0}, {10, 0}, {0, 10}, t);
    EXPECT_EQ(t.positions[1], QVector3D(2, 0, 0));

    // Chains: reversed and shuffled segments join; a separate one stays apart.
    const QVector<QLineF> segments = {QLineF(10, 0, 20, 0), QLineF(30, 0, 20, 0), QLineF(0, 0, 10, 0),
                                      QLineF(50, 50, 60, 50)};
    const QVector<QVector<QLineF>> chains = MC::ChainSegments(segments);
    ASSERT_EQ(chains.size(), 2);
    ASSERT_EQ(chains[0].size(), 3);
    EXPECT_EQ(chains[0].first().p1(), QPointF(0, 0));
    EXPECT_EQ(chains[0].last().p2(), QPointF(30, 0));
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(chains[0][i].p1(), chains[0][i - 1].p2());

    // Ends stretched to the box (-100 .. 100 square): a short segment inside reaches the right
    // edge; a long one starting beyond the left stops where it leaves, not where it enters.
    const QRectF box(-100, -100, 200, 200);
    const QVector<QLineF> edges = {QLineF(box.topLeft(), box.topRight()), QLineF(box.topRight(), box.bottomRight()),
                                   QLineF(box.bottomRight(), box.bottomLeft()), QLineF(box.bottomLeft(), box.topLeft())};
    QPointF end(10, 5);
    int edge = -2;
    MC::ExtendToBoundary(end, QPointF(0, 5), edges, edge);
    EXPECT_EQ(edge, 1);
    EXPECT_NEAR(end.x(), 100.0, 1e-9);
    EXPECT_NEAR(end.y(), 5.0, 1e-9);
    end = QPointF(-50, 0);
    MC::ExtendToBoundary(end, QPointF(500, 0), edges, edge);
    EXPECT_EQ(edge, 3);
    EXPECT_NEAR(end.x(), -100.0, 1e-9);

    // Qt's clip results list later loops after the first point again.
    const QPolygonF joined({{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 5}, {6, 6}, {5, 5}, {0, 0}});
    const QVector<QPolygonF> loops = MC::SplitLoops(joined);
    ASSERT_EQ(loops.size(), 2);
    EXPECT_EQ(loops[0].size(), 4);
    EXPECT_EQ(loops[1], QPolygonF({{5, 5}, {6, 5}, {6, 6}, {5, 5}}));
    EXPECT_TRUE(MC::SplitLoops(QPolygonF(QVector<QPointF>{{0, 0}, {1, 1}})).isEmpty());
}

TEST(MeshCutsTest, RandomStrokesLeaveSoundMeshes)
{
    std::mt19937 random(20261219);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const Mesh grid = FlatGrid(), cube = Cube();
    int cutRuns = 0;
    for (int run = 0; run < 200; ++run) {
        SCOPED_TRACE(run);
        const bool onGrid = run % 2 == 0, shape = run % 4 < 2;
        Mesh mesh = onGrid ? grid : cube;
        QVector<QVector2D> stroke;
        const float cx = -2.5f + 5.0f * unit(random), cy = -2.5f + 5.0f * unit(random);
        if (shape) {
            // A star-shaped outline: rising angles, random radii.
            const int points = 3 + int(unit(random) * 20);
            float angle = 0.0f;
            for (int i = 0; i < points; ++i) {
                angle += 2.0f * float(M_PI) / float(points) * (0.5f + unit(random));
                if (angle >= 2.0f * float(M_PI))
                    break;
                const float r = 0.05f + 1.5f * unit(random);
                stroke << Screen(cx + r * std::cos(angle), cy + r * std::sin(angle));
            }
            if (stroke.size() < 3)
                continue;
            stroke << stroke.first();
        } else {
            // A polyline running left to right.
            const int points = 2 + int(unit(random) * 5);
            float x = cx - 1.5f;
            for (int i = 0; i < points; ++i) {
                stroke << Screen(x, cy - 1.5f + 3.0f * unit(random));
                x += 0.1f + unit(random);
            }
        }
        const double area = Area(mesh);
        ka::Progress progress;
        CutResult result;
        if (shape)
            MC::CutShape(mesh, stroke, Front(), {}, false, result, progress);
        else
            MC::CutLine(mesh, stroke, Front(), false, result, progress);
        ExpectSound(mesh);
        cutRuns += result.removedFaces.isEmpty() ? 0 : 1;
        if (onGrid) {
            EXPECT_NEAR(Area(mesh), area, 1e-4 * area);
            ExpectUVInPlace(mesh);
        }
        if (HasFatalFailure() || (onGrid && std::abs(Area(mesh) - area) > 1e-4 * area))
            return;
    }
    // Most strokes reach the mesh and cut it.
    EXPECT_GT(cutRuns, 120);
}

} // namespace mesh_cuts_test
