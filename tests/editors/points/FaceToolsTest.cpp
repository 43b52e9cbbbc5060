#include "editors/points/FaceTools.h"

#include "geometry/primitives/Intersection.h"
#include "model/Progress.h"
#include "support/PointEditorTestMeshes.h"
#include "support/StlChecks.h"
#include "support/TestEnvironment.h"

#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

namespace face_tools_test {

namespace FT = ka::FaceTools;
using ka::Mesh;
using point_editor_test_meshes::Grid;

using Triple = std::array<int, 3>;

QVector<Triple> Faces(const Mesh& mesh)
{
    QVector<Triple> faces;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* c = mesh.faces.Face(f);
        faces.append({int(c[0]), int(c[1]), int(c[2])});
    }
    return faces;
}

/// The triple turned so that its smallest index comes first (the same face, the same winding).
Triple Rotated(Triple t)
{
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    return t;
}

/// Every per-vertex list the mesh has is as long as its vertex list.
void ExpectChannelsInStep(const Mesh& mesh)
{
    const int n = mesh.vertices.size();
    for (int size : {mesh.normals.size(), mesh.tangents.size(), mesh.bitangents.size(), mesh.weights.size()}) {
        if (size != 0) {
            EXPECT_EQ(size, n);
        }
    }
    for (const auto& channel : mesh.textureCoords) {
        EXPECT_EQ(channel.size(), n);
    }
    for (const auto& channel : mesh.colors) {
        EXPECT_EQ(channel.size(), n);
    }
    for (const Triple& t : Faces(mesh)) {
        for (int v : t)
            EXPECT_LT(v, n);
    }
}

Mesh Triangle()
{
    Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh.faces.AddTriangle(0, 1, 2);
    return mesh;
}

/// The unit cube of 8 shared corners and 12 outward triangles, corner normals pointing out.
Mesh Cube()
{
    Mesh mesh;
    for (int i = 0; i < 8; ++i) {
        const QVector3D p(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
        mesh.vertices.append(p);
        mesh.normals.append((p - QVector3D(0.5f, 0.5f, 0.5f)).normalized());
    }
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        mesh.faces.AddTriangle(uint(q[0]), uint(q[1]), uint(q[2]));
        mesh.faces.AddTriangle(uint(q[0]), uint(q[2]), uint(q[3]));
    }
    return mesh;
}

/// Faces whose normal points away from the box centre.
int OutwardFaces(const Mesh& mesh)
{
    int outward = 0;
    for (const Triple& t : Faces(mesh)) {
        const QVector3D a = mesh.vertices[t[0]], b = mesh.vertices[t[1]], c = mesh.vertices[t[2]];
        const QVector3D n = QVector3D::crossProduct(b - a, c - a);
        outward += QVector3D::dotProduct(n, (a + b + c) / 3.0f - QVector3D(0.5f, 0.5f, 0.5f)) > 0.0f ? 1 : 0;
    }
    return outward;
}

/// Whether CGAL finds the closed mesh oriented outwards (a mesh whose faces do not fit together
/// one way round is not: Surface_mesh refuses such a face).
bool CgalOutward(const Mesh& mesh)
{
    using Kernel = CGAL::Simple_cartesian<double>;
    CGAL::Surface_mesh<Kernel::Point_3> surface;
    std::vector<CGAL::Surface_mesh<Kernel::Point_3>::Vertex_index> handles;
    for (const QVector3D& p : mesh.vertices)
        handles.push_back(surface.add_vertex(Kernel::Point_3(p.x(), p.y(), p.z())));
    for (const Triple& t : Faces(mesh))
        if (surface.add_face(handles[size_t(t[0])], handles[size_t(t[1])], handles[size_t(t[2])])
            == surface.null_face())
            return false;
    return CGAL::is_closed(surface) && CGAL::Polygon_mesh_processing::is_outward_oriented(surface);
}

/// A progress that answers "cancelled" from its nth question on.
class CancelAt : public ka::Progress
{
public:
    explicit CancelAt(int n) : m_n(n) {}
    bool cancelled() const override { return ++m_asked >= m_n; }

private:
    int m_n;
    mutable int m_asked = 0;
};

TEST(FaceToolsTest, MirrorAddsReversedReflectedCopies)
{
    struct Row
    {
        FT::MirrorChoice choice;
        QVector<QVector3D> added; // corners of the new triangle
        int faces;                // faces afterwards
        int vertices;             // vertices afterwards: the old ones stay
        Triple last;              // the new triangle
    };
    FT::MirrorChoice copyX;
    copyX.x = copyX.makeCopy = true;
    FT::MirrorChoice moveX;
    moveX.x = true;
    FT::MirrorChoice none;
    none.makeCopy = true;
    // A mirrored corner landing on a point of the same normal (and no texture) is that point.
    for (const Row& row : {Row{copyX, {{1, 1, 0}, {0, 0, 0}, {1, 0, 0}}, 2, 4, {3, 0, 1}},
                           Row{moveX, {{1, 1, 0}, {0, 0, 0}, {1, 0, 0}}, 1, 4, {3, 0, 1}},
                           Row{none, {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}}, 2, 3, {2, 1, 0}}}) {
        Mesh mesh = Triangle();
        ASSERT_TRUE(FT::Mirror(mesh, {0, 1, 2}, mesh.vertices, QVector3D(), row.choice));
        ASSERT_EQ(mesh.vertices.size(), row.vertices);
        ASSERT_EQ(mesh.faces.FaceCount(), row.faces);
        const Triple last = Faces(mesh).last();
        EXPECT_EQ(last, row.last);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(mesh.vertices[last[size_t(k)]], row.added[k]) << k;
        ExpectChannelsInStep(mesh);
    }

    // Tangent frames are reflected on the mirrored axis, not negated: mirrored in y, the x tangent
    // stays and the y bitangent turns.
    Mesh framed = Triangle();
    framed.tangents = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    framed.bitangents = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    framed.textureCoords = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    FT::MirrorChoice y;
    y.y = y.makeCopy = true;
    ASSERT_TRUE(FT::Mirror(framed, {0, 1, 2}, framed.vertices, QVector3D(), y));
    for (int v = 3; v < 6; ++v) {
        EXPECT_EQ(framed.tangents[v], QVector3D(1, 0, 0));
        EXPECT_EQ(framed.bitangents[v], QVector3D(0, -1, 0));
        EXPECT_EQ(framed.normals[v], QVector3D(0, 0, 1));
    }
    EXPECT_EQ(framed.textureCoords[0][3], QVector3D(0, 1, 0)); // corner c first
    ExpectChannelsInStep(framed);

    // About the pivot; nothing selected mirrors nothing.
    Mesh aboutPivot = Triangle();
    FT::MirrorChoice pivot;
    pivot.x = pivot.aboutPivot = true;
    ASSERT_TRUE(FT::Mirror(aboutPivot, {0, 1, 2}, aboutPivot.vertices, QVector3D(5, 0, 0), pivot));
    EXPECT_EQ(aboutPivot.vertices[4], QVector3D(9, 0, 0));
    EXPECT_FALSE(FT::Mirror(aboutPivot, {}, {}, QVector3D(), pivot));

    // A triangle added to a mesh without tangents gives it none.
    Mesh plain = Triangle();
    ka::PointEditorTriangle t;
    t.positions[0] = {2, 0, 0};
    t.positions[1] = {3, 0, 0};
    t.positions[2] = {2, 1, 0};
    t.indices[2] = 1;
    t.select[0] = t.select[2] = true;
    QVector<int> first, second;
    FT::AddTriangle(plain, t, first, second);
    EXPECT_EQ(first, QVector<int>({3, 1}));
    EXPECT_TRUE(second.isEmpty());
    EXPECT_TRUE(plain.tangents.isEmpty());
    EXPECT_EQ(Faces(plain).last(), (Triple{3, 4, 1}));
    ExpectChannelsInStep(plain);
}

TEST(FaceToolsTest, NormalsAreSmoothedFlippedAndUnified)
{
    // Two triangles meeting at the origin at 60 degrees, each with its own vertex there.
    Mesh hinge;
    const float s = std::sqrt(3.0f) / 2.0f;
    hinge.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0.5f, s}};
    hinge.normals.resize(6);
    hinge.faces.AddTriangle(0, 1, 2);
    hinge.faces.AddTriangle(3, 4, 5);
    const QVector3D n1 = ka::TriangleNormal(hinge.vertices[0], hinge.vertices[1], hinge.vertices[2]);
    const QVector3D n2 = ka::TriangleNormal(hinge.vertices[3], hinge.vertices[4], hinge.vertices[5]);
    ASSERT_NEAR(QVector3D::dotProduct(n1, n2), 0.5f, 1e-6);
    Mesh narrow = hinge;
    ASSERT_TRUE(FT::SmoothNormals(narrow, {0, 3}, 45.0));
    const auto expectNear = [](const QVector3D& got, const QVector3D& expected) {
        EXPECT_LT((got - expected).length(), 1e-6f) << got.x() << " " << got.y() << " " << got.z();
    };
    expectNear(narrow.normals[0], n1);
    expectNear(narrow.normals[3], n2);
    Mesh wide = hinge;
    ASSERT_TRUE(FT::SmoothNormals(wide, {0, 3, 3}, 90.0));
    expectNear(wide.normals[0], (n1 + n2).normalized());
    expectNear(wide.normals[3], (n1 + n2).normalized());
    EXPECT_FALSE(FT::SmoothNormals(wide, {}, 90.0));

    // Flipping both triangles of the cube's bottom: corners 0 and 3 sit on both, and turn once.
    const Mesh cube = Cube();
    Mesh flipped = cube;
    QVector<int> reversed;
    ASSERT_TRUE(FT::FlipFaces(flipped, {0, 2, 3, 0, 3, 1}, &reversed));
    EXPECT_EQ(reversed, QVector<int>({3, 2, 0, 1, 3, 0}));
    for (int v : {0, 1, 2, 3})
        EXPECT_EQ(flipped.normals[v], -cube.normals[v]) << v;
    EXPECT_EQ(flipped.normals[4], cube.normals[4]);
    EXPECT_EQ(flipped.faces.FaceCount(), 12);
    EXPECT_EQ(OutwardFaces(flipped), 10);
    // A triangle listed twice is one face: one goes, one comes.
    Mesh twice = cube;
    ASSERT_TRUE(FT::FlipFaces(twice, {0, 2, 3, 0, 2, 3}, &reversed));
    EXPECT_EQ(twice.faces.FaceCount(), 12);
    EXPECT_EQ(reversed, QVector<int>({3, 2, 0}));
    EXPECT_EQ(Faces(twice).count(Triple{3, 2, 0}), 1);
    EXPECT_EQ(Faces(twice).count(Triple{0, 2, 3}), 0);
    EXPECT_FALSE(FT::FlipFaces(twice, {0, 1, 2}, &reversed)); // no such face

    // Unify: an outward cube has nothing to flip; with its bottom turned in, just those two flip.
    Mesh outward = cube;
    EXPECT_FALSE(FT::UnifyNormals(outward));
    EXPECT_EQ(Faces(outward), Faces(cube));
    EXPECT_TRUE(CgalOutward(cube));
    EXPECT_FALSE(CgalOutward(flipped));
    ASSERT_TRUE(FT::UnifyNormals(flipped));
    EXPECT_EQ(OutwardFaces(flipped), 12);
    EXPECT_TRUE(CgalOutward(flipped));
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ(flipped.normals[v], cube.normals[v]) << v;
}

TEST(FaceToolsTest, DeletePointsTakesTheirFacesAndCanBeCancelled)
{
    // A fan around vertex 0: deleting it leaves nothing.
    Mesh fan;
    fan.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    fan.normals.resize(5);
    fan.faces.AddTriangle(0, 1, 2);
    fan.faces.AddTriangle(0, 2, 3);
    fan.faces.AddTriangle(0, 3, 4);
    ka::Progress progress;
    Mesh emptied = fan;
    ASSERT_TRUE(FT::DeletePoints(emptied, {0}, progress));
    EXPECT_EQ(emptied.faces.FaceCount(), 0);
    EXPECT_TRUE(emptied.vertices.isEmpty());
    ExpectChannelsInStep(emptied);

    // On the grid: the centre point's six triangles go, and the point itself.
    const Mesh grid = Grid(10);
    Mesh holed = grid;
    ASSERT_TRUE(FT::DeletePoints(holed, {60}, progress));
    EXPECT_EQ(holed.faces.FaceCount(), 200 - 6);
    EXPECT_EQ(holed.vertices.size(), 120);
    ExpectChannelsInStep(holed);

    // A cancel at the first question or a later one reports false.
    for (int at : {1, 2, 3}) {
        Mesh cancelled = grid;
        CancelAt cancel(at);
        EXPECT_FALSE(FT::DeletePoints(cancelled, {60, 61}, cancel)) << at;
    }
}

TEST(FaceToolsTest, CreateTurnAndSplit)
{
    // Two existing vertices with texture coordinates, two free points: a fan of two triangles. The
    // picked points face the same way as the face, so its corners there are those points; the
    // free points take their place across the polygon's box (u up the y axis, v down the x axis),
    // one vertex each.
    Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}};
    mesh.normals = {{0, 0, 1}, {0, 0, 1}};
    mesh.textureCoords = {{{0.25f, 0.5f, 0}, {0.75f, 0.5f, 0}}};
    Mesh created = mesh;
    FT::CreateFace(created, {0, 1, -2, -2}, {{}, {}, {1, 1, 0}, {0, 1, 0}});
    ASSERT_EQ(Faces(created), (QVector<Triple>{{0, 1, 2}, {0, 2, 3}}));
    const QVector<QVector3D> at = {{1, 1, 0}, {0, 1, 0}};
    const QVector<QVector3D> coords = {{1, 0, 0}, {1, 1, 0}};
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(created.vertices[2 + k], at[k]) << k;
        EXPECT_EQ(created.textureCoords[0][2 + k], coords[k]) << k;
    }
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(created.normals[v], QVector3D(0, 0, 1));
    ExpectChannelsInStep(created);
    // A picked point facing across the new face keeps its normal: the face's corner there is a
    // vertex of its own with the face's normal.
    Mesh across = mesh;
    across.normals[1] = QVector3D(0, 1, 0);
    FT::CreateFace(across, {0, 1, -2}, {{}, {}, {1, 1, 0}});
    ASSERT_EQ(Faces(across), (QVector<Triple>{{0, 2, 3}}));
    EXPECT_EQ(across.normals[2], QVector3D(0, 0, 1));
    EXPECT_EQ(across.normals[1], QVector3D(0, 1, 0));
    // Closed on the first point: still two triangles, none of no area.
    Mesh closed = mesh;
    FT::CreateFace(closed, {0, 1, -2, -2, 0}, {{}, {}, {1, 1, 0}, {0, 1, 0}, {}});
    EXPECT_EQ(closed.faces.FaceCount(), 2);
    Mesh few = mesh;
    FT::CreateFace(few, {0, 1}, {{}, {}});
    EXPECT_EQ(few.faces.FaceCount(), 0);
    Mesh bare;
    bare.vertices = {{0, 0, 0}};
    FT::CreateFace(bare, {0, -2, -2}, {{}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_TRUE(bare.textureCoords.isEmpty());
    ExpectChannelsInStep(bare);

    // Turn edge: (a, b, c) + (b, a, d) becomes (c, a, d) + (d, b, c), both still facing +z.
    Mesh quad;
    quad.vertices = {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}};
    quad.normals.resize(4);
    quad.faces.AddTriangle(0, 1, 2);
    quad.faces.AddTriangle(1, 0, 3);
    Mesh turned = quad;
    ASSERT_TRUE(FT::TurnEdge(turned, turned.vertices, {quad.vertices[0], quad.vertices[1]}));
    EXPECT_EQ(Faces(turned), (QVector<Triple>{{2, 0, 3}, {3, 1, 2}}));
    for (const Triple& t : Faces(turned))
        EXPECT_GT(ka::TriangleNormal(turned.vertices[t[0]], turned.vertices[t[1]], turned.vertices[t[2]]).z(), 0.0f);
    ASSERT_TRUE(FT::TurnEdge(turned, turned.vertices, {quad.vertices[2], quad.vertices[3]}));
    QVector<Triple> back, start;
    for (const Triple& t : Faces(turned))
        back.append(Rotated(t));
    for (const Triple& t : Faces(quad))
        start.append(Rotated(t));
    std::sort(back.begin(), back.end());
    std::sort(start.begin(), start.end());
    EXPECT_EQ(back, start);
    Mesh single = Triangle();
    EXPECT_FALSE(FT::TurnEdge(single, single.vertices, {single.vertices[0], single.vertices[1]}));

    // Split edge: N + 1 points along the edge, shared by the N triangles of each of its two faces.
    for (int n : {10, 2}) {
        Mesh split = quad;
        FT::SplitEdge(split, split.vertices, {quad.vertices[0], quad.vertices[1]}, n);
        EXPECT_EQ(split.faces.FaceCount(), 2 * n) << n;
        int onEdge = 0;
        for (const QVector3D& p : split.vertices)
            onEdge += std::fabs(p.x() - p.y()) < 1e-6f ? 1 : 0;
        EXPECT_EQ(onEdge, n + 1) << n;
        for (const Triple& t : Faces(split))
            EXPECT_GT(ka::TriangleNormal(split.vertices[t[0]], split.vertices[t[1]], split.vertices[t[2]]).z(), 0.0f);
        ExpectChannelsInStep(split);
    }
}

TEST(FaceToolsTest, EdgeAndFaceExtrusion)
{
    const Mesh grid = Grid(10);
    // An open chain of three edges along the grid's middle row, given out of order.
    const QVector<int> chain = {61, 62, 60, 61, 62, 63};
    const auto chains = FT::BuildEdgeChains(chain);
    ASSERT_EQ(chains.size(), 1);
    ASSERT_EQ(chains[0].size(), 3);
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(chains[0][i][0], chains[0][i - 1][1]);

    for (bool plane : {false, true}) {
        QVector<int> first, second;
        // Not 5: within the plane the new points would land on the grid's outline and be its.
        const Mesh out = FT::Extrude(grid, chain, true, 5.5f, plane, first, second);
        EXPECT_EQ(out.faces.FaceCount(), 200 + 6);
        // One new point over each point of the chain, shared by the quads on either side.
        EXPECT_EQ(out.vertices.size(), 121 + 4);
        ASSERT_EQ(first.size(), 6); // the new top edge of each quad
        for (int v = 121; v < out.vertices.size(); ++v) {
            // Each new corner stands over an old one of the row (x -1 .. 2, y 0).
            const QVector3D p = out.vertices[v];
            if (!plane) {
                EXPECT_EQ(p.z(), 5.5f) << v;
                EXPECT_EQ(p.y(), 0.0f) << v;
            } else {
                EXPECT_EQ(p.z(), 0.0f) << v;
                EXPECT_NEAR(std::fabs(p.y()), 5.5f, 1e-6) << v;
            }
        }
        ExpectChannelsInStep(out);
    }

    // The grid's first edge, picked either way: the wall runs it against the grid's face (0, 1, 12),
    // from 1 to 0, so the two fit together one way round.
    for (const QVector<int>& picked : {QVector<int>{0, 1}, QVector<int>{1, 0}}) {
        QVector<int> first, second;
        const Mesh walled = FT::Extrude(grid, picked, true, 2.0f, false, first, second);
        int against = 0, along = 0;
        for (int f = 200; f < walled.faces.FaceCount(); ++f) {
            const Triple t = Faces(walled)[f];
            for (int k = 0; k < 3; ++k) {
                against += t[k] == 1 && t[(k + 1) % 3] == 0 ? 1 : 0;
                along += t[k] == 0 && t[(k + 1) % 3] == 1 ? 1 : 0;
            }
        }
        EXPECT_EQ(against, 1) << picked[0];
        EXPECT_EQ(along, 0) << picked[0];
    }

    // Two triangles of the first cell, sharing the edge 0-12: four walls of two triangles.
    QVector<int> first, second;
    const QVector<int> cell = {0, 1, 12, 0, 12, 11};
    const Mesh lifted = FT::Extrude(grid, cell, false, 5.0f, false, first, second);
    EXPECT_EQ(lifted.faces.FaceCount(), 200 - 2 + 2 + 8);
    // The two walls inside the grid hang from its own points and share the lifted ones; the two on
    // its outline have points of their own with their normals (-y and -x), four each.
    EXPECT_EQ(first.size(), 6);
    EXPECT_EQ(second.size(), 4 * 3);
    EXPECT_EQ(lifted.vertices.size(), 121 + 4 + 2 * 4);
    for (int v : first)
        EXPECT_EQ(lifted.vertices[v].z(), 5.0f);
    // No wall stands on the shared edge from (-5, -5) to (-4, -4).
    for (const Triple& t : Faces(lifted)) {
        int onShared = 0;
        for (int v : t) {
            const QVector3D p = lifted.vertices[v];
            onShared += (p.x() == p.y() && p.x() >= -5.0f && p.x() <= -4.0f) ? 1 : 0;
        }
        const bool wall = t[0] >= 121;
        if (wall && onShared == 3)
            ADD_FAILURE() << "a wall on the shared edge";
    }
    ExpectChannelsInStep(lifted);

    // The whole grid lifted: walls only along its outline of 40 edges.
    QVector<int> everything;
    for (const Triple& t : Faces(grid))
        everything << t[0] << t[1] << t[2];
    const Mesh slab = FT::Extrude(grid, everything, false, 2.0f, false, first, second);
    EXPECT_EQ(slab.faces.FaceCount(), 200 + 80);
    EXPECT_EQ(first.size(), 600);
    for (int v : first)
        EXPECT_EQ(slab.vertices[v].z(), 2.0f);

    // Depth 0 gives the base and no selection.
    const Mesh same = FT::Extrude(grid, cell, false, 0.0f, false, first, second);
    EXPECT_EQ(Faces(same), Faces(grid));
    EXPECT_TRUE(first.isEmpty());
}

/// The area of all faces.
double Area(const Mesh& mesh)
{
    double area = 0.0;
    for (const Triple& t : Faces(mesh))
        area += 0.5 * double(QVector3D::crossProduct(mesh.vertices[t[1]] - mesh.vertices[t[0]],
                                                     mesh.vertices[t[2]] - mesh.vertices[t[0]])
                                 .length());
    return area;
}

TEST(FaceToolsTest, TessellateSplitsTheFaceAndItsNeighboursWithoutAGap)
{
    const Mesh grid = Grid(10);
    // Face 90 (row 4, column 5, first half) lies inside the grid with three neighbours.
    const uint* c = grid.faces.Face(90);
    Mesh split = grid;
    QVector<int> first;
    ASSERT_TRUE(FT::Tessellate(split, {int(c[0]), int(c[1]), int(c[2])}, first));
    EXPECT_EQ(split.faces.FaceCount(), 200 + 6);
    EXPECT_EQ(first.size(), 12);
    EXPECT_EQ(split.vertices.size(), 121 + 3); // the midpoints, shared
    EXPECT_NEAR(Area(split), Area(grid), 1e-6 * Area(grid));
    // Edges by their end positions: none with more than two faces, and only the grid's outline
    // with one (a T-junction would leave a half edge alone).
    std::map<std::array<float, 6>, int> edges;
    for (const Triple& t : Faces(split))
        for (int k = 0; k < 3; ++k) {
            QVector3D a = split.vertices[t[k]], b = split.vertices[t[(k + 1) % 3]];
            if (std::make_tuple(b.x(), b.y()) < std::make_tuple(a.x(), a.y()))
                std::swap(a, b);
            ++edges[{a.x(), a.y(), a.z(), b.x(), b.y(), b.z()}];
        }
    int single = 0;
    for (const auto& e : edges) {
        EXPECT_LE(e.second, 2);
        single += e.second == 1 ? 1 : 0;
    }
    EXPECT_EQ(single, 40);
    for (const Triple& t : Faces(split))
        EXPECT_GT(ka::TriangleNormal(split.vertices[t[0]], split.vertices[t[1]], split.vertices[t[2]]).z(), 0.0f);
    ExpectChannelsInStep(split);
    Mesh none = grid;
    EXPECT_FALSE(FT::Tessellate(none, {0, 5, 7}, first));
}

/// The mesh written as OBJ through the program's exporter and read back by assimp: every face
/// there, every corner a vertex of the file, normals and texture coordinates where the mesh has them.
void ExpectObjReadsBack(const Mesh& mesh, const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    const QString path = ka::testing::MakeTempFolder() + QLatin1Char('/') + name + QStringLiteral(".obj");
    const ka::Model model = point_editor_test_meshes::ModelOf({mesh});
    ASSERT_EQ(model.BuildExportScene(path, 1, ka::Model::NoOverrides(), QMatrix4x4(), nullptr, 1.0f, 1000.0f, 45.0f),
              ka::Model::ExportWritten);
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path.toStdString(), 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    unsigned faces = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* read = scene->mMeshes[m];
        faces += read->mNumFaces;
        EXPECT_EQ(read->HasNormals(), !mesh.normals.isEmpty());
        EXPECT_EQ(read->HasTextureCoords(0), !mesh.textureCoords.isEmpty());
        for (unsigned f = 0; f < read->mNumFaces; ++f)
            for (unsigned k = 0; k < read->mFaces[f].mNumIndices; ++k)
                EXPECT_LT(read->mFaces[f].mIndices[k], read->mNumVertices);
    }
    EXPECT_EQ(int(faces), mesh.faces.FaceCount());
}

TEST(FaceToolsTest, ResultsReadBackInOtherTools)
{
    // A textured grid through mirror, split and both extrusions, each as its OBJ file.
    Mesh grid = Grid(10);
    grid.textureCoords = {QVector<QVector3D>(grid.vertices.size(), QVector3D(0.5f, 0.5f, 0))};
    grid.tangents = QVector<QVector3D>(grid.vertices.size(), QVector3D(1, 0, 0));
    grid.bitangents = QVector<QVector3D>(grid.vertices.size(), QVector3D(0, 1, 0));
    Mesh mirrored = grid;
    FT::MirrorChoice choice;
    choice.y = choice.makeCopy = true;
    ASSERT_TRUE(FT::Mirror(mirrored, {0, 1, 12, 11}, {grid.vertices[0], grid.vertices[1]}, QVector3D(), choice));
    ExpectChannelsInStep(mirrored);
    ExpectObjReadsBack(mirrored, QStringLiteral("mirrored"));
    Mesh split = grid;
    FT::SplitEdge(split, split.vertices, {grid.vertices[60], grid.vertices[61]}, 4);
    ExpectChannelsInStep(split);
    ExpectObjReadsBack(split, QStringLiteral("split"));
    QVector<int> first, second;
    const Mesh edges = FT::Extrude(grid, {60, 61, 61, 62}, true, 3.0f, false, first, second);
    ExpectChannelsInStep(edges);
    ExpectObjReadsBack(edges, QStringLiteral("edges"));

    // The cube with its top lifted is still closed and outward: admesh finds no open or
    // backward edge, and its volume is the cube's and the lifted part's.
    const Mesh lifted = FT::Extrude(Cube(), {4, 5, 7, 4, 7, 6}, false, 0.5f, false, first, second);
    ExpectObjReadsBack(lifted, QStringLiteral("lifted"));
    ASSERT_EQ(lifted.faces.FaceCount(), 20);
    QVector<QVector3D> soup, normals;
    for (const Triple& t : Faces(lifted)) {
        for (int v : t)
            soup.append(lifted.vertices[v]);
        normals.append(ka::TriangleNormal(lifted.vertices[t[0]], lifted.vertices[t[1]], lifted.vertices[t[2]]));
    }
    const QString stl = ka::testing::MakeTempFolder() + QStringLiteral("/lifted.stl");
    ASSERT_TRUE(ka::testing::WriteStl(stl, soup, normals));
    const ka::testing::AdmeshReport report = ka::testing::RunAdmesh(stl);
    EXPECT_EQ(report.facets, 20) << report.output.toStdString();
    EXPECT_EQ(report.disconnectedFacets, 0) << report.output.toStdString();
    EXPECT_EQ(report.backwardsEdges, 0) << report.output.toStdString();
    EXPECT_EQ(report.facetsReversed, 0) << report.output.toStdString();
    EXPECT_NEAR(ka::testing::PythonStlVolume(stl), 1.5, 1e-4);
}

/// The tessellated grid as its OBJ file, read by assimp with equal corners joined, goes into
/// OpenMesh face by face: a T-junction or an edge of three faces is refused there or leaves a
/// boundary inside the grid.
TEST(FaceToolsTest, TessellatedGridReadsBackIntoOpenMeshWithoutAGap)
{
    const Mesh grid = Grid(10);
    const uint* c = grid.faces.Face(90);
    Mesh split = grid;
    QVector<int> first;
    ASSERT_TRUE(FT::Tessellate(split, {int(c[0]), int(c[1]), int(c[2])}, first));
    const QString path = ka::testing::MakeTempFolder() + QStringLiteral("/tessellated.obj");
    ASSERT_EQ(point_editor_test_meshes::ModelOf({split}).BuildExportScene(path, 1, ka::Model::NoOverrides(), QMatrix4x4(),
                                                                          nullptr, 1.0f, 1000.0f, 45.0f),
              ka::Model::ExportWritten);
    Assimp::Importer importer;
    // Normals and texture coordinates left out, so that corners join by position alone.
    importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, aiComponent_NORMALS | aiComponent_TEXCOORDS);
    const aiScene* scene =
        importer.ReadFile(path.toStdString(), aiProcess_RemoveComponent | aiProcess_JoinIdenticalVertices);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 1u);
    const aiMesh* read = scene->mMeshes[0];
    using TriMesh = OpenMesh::TriMesh_ArrayKernelT<>;
    TriMesh open;
    std::vector<TriMesh::VertexHandle> handles;
    for (unsigned v = 0; v < read->mNumVertices; ++v)
        handles.push_back(open.add_vertex(TriMesh::Point(read->mVertices[v].x, read->mVertices[v].y, read->mVertices[v].z)));
    int refused = 0;
    for (unsigned f = 0; f < read->mNumFaces; ++f) {
        ASSERT_EQ(read->mFaces[f].mNumIndices, 3u);
        const unsigned* i = read->mFaces[f].mIndices;
        refused += open.add_face(handles[i[0]], handles[i[1]], handles[i[2]]).is_valid() ? 0 : 1;
    }
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(int(open.n_faces()), 206);
    EXPECT_EQ(int(open.n_vertices()), 121 + 3);
    int boundary = 0;
    for (const auto& e : open.edges())
        boundary += open.is_boundary(e) ? 1 : 0;
    EXPECT_EQ(boundary, 40);
}

} // namespace face_tools_test
