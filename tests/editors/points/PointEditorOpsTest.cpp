#include "editors/points/PointEditorOps.h"
#include "editors/points/PositionClasses.h"
#include "editors/points/WeldGrid.h"

#include "model/Progress.h"
#include "model/core/PhysicsConstraint.h"

#include <gtest/gtest.h>

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>

#include <QColor>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace {

using ka::Mesh;
namespace Ops = ka::PointEditorOps;

/// A square of two triangles over vertices 0, 1, 3, 4 and a vertex 2 that no face uses, with
/// every kind of per-vertex channel: normals, tangents, bitangents, two texture-coordinate
/// channels, a colour channel and weights, and one lock tying vertex 3 to vertex 4.
Mesh SquareWithStray()
{
    Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {10, 0, 0}, {50, 50, 50}, {10, 10, 0}, {0, 10, 0}};
    for (int i = 0; i < 5; ++i) {
        mesh.normals.append(QVector3D(0, 0, 1));
        mesh.tangents.append(QVector3D(1, 0, float(i)));
        mesh.bitangents.append(QVector3D(0, 1, float(i)));
        mesh.weights.append(float(i));
    }
    mesh.textureCoords = {{}, {}};
    mesh.colors = {{}};
    for (int i = 0; i < 5; ++i) {
        mesh.textureCoords[0].append(QVector3D(float(i), 0, 0));
        mesh.textureCoords[1].append(QVector3D(0, float(i), 0));
        mesh.colors[0].append(QColor(i, 0, 0));
    }
    mesh.faces.AddTriangle(0, 1, 3);
    mesh.faces.AddTriangle(0, 3, 4);
    ka::PhysicsConstraint lock(mesh.vertices[3], mesh.vertices[4]);
    lock.pointAIndexes = {3};
    lock.pointBIndexes = {4};
    mesh.constraints = {lock};
    return mesh;
}

/// Every per-vertex list the mesh has is as long as its vertex list.
void ExpectChannelsInStep(const Mesh& mesh)
{
    const int n = mesh.vertices.size();
    EXPECT_EQ(mesh.normals.size(), n);
    EXPECT_EQ(mesh.tangents.size(), n);
    EXPECT_EQ(mesh.bitangents.size(), n);
    EXPECT_EQ(mesh.weights.size(), n);
    for (const auto& channel : mesh.textureCoords)
        EXPECT_EQ(channel.size(), n);
    for (const auto& channel : mesh.colors)
        EXPECT_EQ(channel.size(), n);
}

/// The corner positions of every face, in order.
QVector<QVector3D> Corners(const Mesh& mesh)
{
    QVector<QVector3D> corners;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f)
        for (int c = 0; c < mesh.faces.FaceVertexCount(f); ++c)
            corners.append(mesh.vertices[int(mesh.faces.Face(f)[c])]);
    return corners;
}

TEST(PointEditorOps, CleanMeshDropsAStrayVertexFromEveryChannel)
{
    Mesh mesh = SquareWithStray();
    const QVector<QVector3D> before = Corners(mesh);
    const ka::MeshRemap remap = Ops::CleanMesh(mesh);
    EXPECT_TRUE(remap.changed);
    ASSERT_EQ(mesh.vertices.size(), 4);
    ExpectChannelsInStep(mesh);
    EXPECT_EQ(Corners(mesh), before);
    // The entries of vertex 2 went from every channel: what was vertex 3 is now vertex 2.
    EXPECT_EQ(mesh.tangents[2], QVector3D(1, 0, 3));
    EXPECT_EQ(mesh.textureCoords[1][2], QVector3D(0, 3, 0));
    EXPECT_EQ(mesh.colors[0][3], QColor(4, 0, 0));
    EXPECT_EQ(mesh.weights[3], 4.0f);
    ASSERT_EQ(mesh.constraints.size(), 1);
    EXPECT_EQ(mesh.constraints[0].pointAIndexes, QVector<int>({2}));
    EXPECT_EQ(mesh.constraints[0].pointBIndexes, QVector<int>({3}));
    EXPECT_EQ(remap.vertices, QVector<int>({0, 1, -1, 2, 3}));
}

TEST(PointEditorOps, CleanMeshCases)
{
    struct Case
    {
        const char* name;
        QVector<QVector3D> vertices;
        QVector<QVector<int>> faces;
        bool changed;
        int vertexCount;
        int faceCount;
    };
    const QVector<QVector3D> square{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    const Case cases[] = {
        {"clean and untouched", square, {{0, 1, 2}, {0, 2, 3}}, false, 4, 2},
        {"a point cloud keeps its points", square, {}, false, 4, 0},
        {"an outline of lines keeps its points", square, {{0, 1}, {1, 2}}, false, 4, 2},
        {"a quad becomes two triangles", square, {{0, 1, 2, 3}}, true, 4, 2},
        // The zero-area triangle goes, and with it vertex 4, which only it used.
        {"zero area, orphan dropped", square + QVector<QVector3D>{{20, 0, 0}}, {{0, 1, 2}, {0, 2, 3}, {0, 1, 4}}, true, 4,
         2},
        {"a corner outside the vertices", square, {{0, 1, 2}, {0, 2, 9}}, true, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        mesh.vertices = c.vertices;
        mesh.normals = QVector<QVector3D>(c.vertices.size(), QVector3D(0, 0, 1));
        for (const QVector<int>& f : c.faces)
            mesh.faces.AddFace(f);
        const Mesh before = mesh;
        EXPECT_EQ(Ops::CleanMesh(mesh).changed, c.changed);
        EXPECT_EQ(mesh.vertices.size(), c.vertexCount);
        EXPECT_EQ(mesh.normals.size(), c.vertexCount);
        EXPECT_EQ(mesh.faces.FaceCount(), c.faceCount);
        if (!c.changed) {
            EXPECT_TRUE(mesh == before);
        }
    }
}

TEST(PointEditorOps, CleanMeshAgreesWithOpenMeshGarbageCollection)
{
    using TriMesh = OpenMesh::TriMesh_ArrayKernelT<>;
    struct Case
    {
        const char* name;
        QVector<QVector3D> vertices;
        QVector<std::array<int, 3>> triangles;
    };
    const Case cases[] = {
        {"three-vertex degenerate strip", {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, {{0, 1, 2}}},
        {"strip with one sliver", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {20, 0, 0}, {10, 10, 0}},
         {{0, 1, 2}, {1, 4, 2}, {1, 0, 3}}},
        {"unused vertex in the middle", {{0, 0, 0}, {7, 7, 7}, {10, 0, 0}, {0, 10, 0}}, {{0, 2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        mesh.vertices = c.vertices;
        for (const auto& t : c.triangles)
            mesh.faces.AddTriangle(uint(t[0]), uint(t[1]), uint(t[2]));
        Ops::CleanMesh(mesh);

        // The same clean-up through OpenMesh: zero-area faces deleted with the vertices they leave
        // alone, isolated vertices deleted, then the garbage collected.
        TriMesh reference;
        reference.request_vertex_status();
        reference.request_face_status();
        reference.request_edge_status();
        QVector<TriMesh::VertexHandle> handles;
        for (const QVector3D& v : c.vertices)
            handles.append(reference.add_vertex(TriMesh::Point(v.x(), v.y(), v.z())));
        for (const auto& t : c.triangles)
            reference.add_face(handles[t[0]], handles[t[1]], handles[t[2]]);
        for (TriMesh::FaceHandle f : reference.faces())
            if (reference.calc_sector_area(reference.halfedge_handle(f)) == 0.0f)
                reference.delete_face(f, true);
        for (TriMesh::VertexHandle v : reference.vertices())
            if (reference.is_isolated(v))
                reference.delete_vertex(v, false);
        reference.garbage_collection();

        // OpenMesh's collection fills holes from the end, so the two numberings may differ:
        // compare the points and the triangles (as corner positions, each turned to start at its
        // smallest corner, keeping the winding).
        auto less = [](const QVector3D& a, const QVector3D& b) {
            return std::make_tuple(a.x(), a.y(), a.z()) < std::make_tuple(b.x(), b.y(), b.z());
        };
        auto normalised = [&](QVector<QVector3D> t) {
            while (less(t[1], t[0]) || less(t[2], t[0]))
                t = {t[1], t[2], t[0]};
            return t;
        };
        QVector<QVector3D> ourPoints = mesh.vertices;
        QVector<QVector3D> theirPoints;
        for (TriMesh::VertexHandle v : reference.vertices()) {
            const TriMesh::Point p = reference.point(v);
            theirPoints.append(QVector3D(p[0], p[1], p[2]));
        }
        std::sort(ourPoints.begin(), ourPoints.end(), less);
        std::sort(theirPoints.begin(), theirPoints.end(), less);
        EXPECT_EQ(ourPoints, theirPoints);
        QVector<QVector<QVector3D>> ourFaces;
        for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
            const uint* t = mesh.faces.Face(f);
            ourFaces.append(normalised({mesh.vertices[int(t[0])], mesh.vertices[int(t[1])], mesh.vertices[int(t[2])]}));
        }
        QVector<QVector<QVector3D>> theirFaces;
        for (TriMesh::FaceHandle face : reference.faces()) {
            QVector<QVector3D> t;
            for (TriMesh::VertexHandle v : reference.fv_range(face)) {
                const TriMesh::Point p = reference.point(v);
                t.append(QVector3D(p[0], p[1], p[2]));
            }
            theirFaces.append(normalised(t));
        }
        auto faceLess = [&](const QVector<QVector3D>& a, const QVector<QVector3D>& b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less);
        };
        std::sort(ourFaces.begin(), ourFaces.end(), faceLess);
        std::sort(theirFaces.begin(), theirFaces.end(), faceLess);
        EXPECT_EQ(ourFaces, theirFaces);
        EXPECT_EQ(mesh.faces.FaceCount(), int(reference.n_faces()));
    }
}

TEST(PointEditorOps, AppendVerticesKeepsEveryChannelInStep)
{
    Mesh mesh = SquareWithStray();
    EXPECT_EQ(Ops::AppendVertices(mesh, {{1, 2, 3}, {4, 5, 6}}, {{0, 1, 0}}), 5);
    EXPECT_EQ(mesh.vertices.size(), 7);
    ExpectChannelsInStep(mesh);
    EXPECT_EQ(mesh.normals[5], QVector3D(0, 1, 0));
    EXPECT_EQ(mesh.normals[6], QVector3D());
    EXPECT_EQ(mesh.colors[0][6], QColor(255, 255, 255));

    // A mesh without tangents does not get a short tangent list.
    Mesh plain;
    plain.vertices = {{0, 0, 0}};
    plain.normals = {{0, 0, 1}};
    Ops::AppendVertices(plain, {{1, 1, 1}}, {});
    EXPECT_EQ(plain.normals.size(), 2);
    EXPECT_TRUE(plain.tangents.isEmpty());
    EXPECT_TRUE(plain.weights.isEmpty());
}

TEST(PointEditorOps, DeleteSelectedTrianglesRemovesExactlyTheSelection)
{
    // A ring of three selected triangles around an unselected cap whose corners all belong to them.
    Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {15, 10, 0}, {10, 20, 0}, {5, 10, 0}};
    mesh.faces.AddTriangle(0, 1, 5); // selected
    mesh.faces.AddTriangle(1, 2, 3); // selected
    mesh.faces.AddTriangle(1, 3, 5); // the cap, not selected
    mesh.faces.AddTriangle(5, 3, 4); // selected
    // The selection names corners in another rotation and order than the faces.
    EXPECT_EQ(Ops::DeleteSelectedTriangles(mesh, {1, 5, 0, 3, 2, 1, 4, 5, 3}), 3);
    ASSERT_EQ(mesh.faces.FaceCount(), 1);
    EXPECT_EQ(QVector<uint>(mesh.faces.Face(0), mesh.faces.Face(0) + 3), QVector<uint>({1, 3, 5}));
}

TEST(PointEditorOps, ValidatePhysicsLocks)
{
    const QVector<QVector3D> vertices{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {5, 5, 5}};
    auto lock = [](QVector<int> a, QVector<int> b) {
        ka::PhysicsConstraint c;
        c.pointAIndexes = a;
        c.pointBIndexes = b;
        return c;
    };
    QVector<ka::PhysicsConstraint> locks{
        lock({0, 2, 1, 9, -3}, {3}), // kept; 1 sits elsewhere, 9 and -3 are out of range
        lock({}, {1}),               // empty side
        lock({-1}, {1}),             // starts with -1
        lock({4}, {1}),              // first index beyond the vertices
        lock({1}, {7}),
    };
    ka::PointEditorOps::ValidatePhysicsLocks(locks, vertices);
    ASSERT_EQ(locks.size(), 1);
    EXPECT_EQ(locks[0].pointAIndexes, QVector<int>({0, 2}));
    EXPECT_EQ(locks[0].pointBIndexes, QVector<int>({3}));
    EXPECT_EQ(locks[0].point3DB, QVector3D(5, 5, 5));
    EXPECT_EQ(locks[0].pA_to_pB, QVector3D(5, 5, 5));
}

TEST(PointEditorOps, RecordNamesAndColours)
{
    struct Case
    {
        QStringList names;
        QStringList expected;
    };
    const Case cases[] = {
        {{"Box", "Box", "Box"}, {"Box", "Box0", "Box01"}},
        {{"", "", ""}, {"Mesh", "Mesh0", "Mesh01"}},
        {{"Boxes", "Box"}, {"Boxes", "Box0"}},
        {{"Lid", "Box"}, {"Lid", "Box"}},
    };
    for (const Case& c : cases) {
        QString taken;
        QStringList got;
        for (const QString& name : c.names)
            got << Ops::UniqueName(name, taken);
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(Ops::RecordColour(0), QColor(192, 230, 255));
    EXPECT_EQ(Ops::RecordColour(1), QColor(240, 156, 156));
    EXPECT_EQ(Ops::RecordColour(2), QColor(241, 196, 196));
    EXPECT_EQ(Ops::RecordColour(15), QColor(241, 156, 196));
    EXPECT_EQ(Ops::RecordColour(16), QColor(192, 230, 255));
    EXPECT_EQ(Ops::OneTurn(-90.0f), 270.0f);
    EXPECT_EQ(Ops::OneTurn(360.0f), 0.0f);
}

TEST(PointEditorOps, BlendTowardsRefusesAnotherVertexCount)
{
    Mesh base;
    base.vertices = {{0, 0, 0}, {10, 0, 0}};
    base.normals = {{0, 0, 1}, {0, 0, 1}};
    Mesh target = base;
    target.vertices = {{0, 10, 0}, {10, 10, 0}};
    target.normals = {{0, 1, 0}, {0, 1, 0}};
    Mesh blended = base;
    ASSERT_TRUE(Ops::BlendTowards(blended, target, 0.5f));
    EXPECT_EQ(blended.vertices[1], QVector3D(10, 5, 0));
    EXPECT_NEAR(blended.normals[0].y(), std::sqrt(0.5f), 1e-6f);
    target.vertices.removeLast();
    Mesh refused = base;
    EXPECT_FALSE(Ops::BlendTowards(refused, target, 0.5f));
    EXPECT_TRUE(refused == base);
}

} // namespace

namespace point_editor_ops_weld_test {

/// Two triangles side by side; the second's corners on the shared edge are appended copies that
/// differ from the first's in what the case says.
TEST(PointEditorOps, WeldAppendedJoinsOnlyCopiesOfEqualAttributes)
{
    struct Case
    {
        const char* name;
        QVector3D normal; // of the copies
        QVector3D uv;     // added to the copies' texture coordinates
        QVector3D shift;  // of the copies' positions
        int vertices;     // afterwards
    };
    const Case cases[] = {
        {"equal", {0, 0, 1}, {}, {}, 4},
        {"normal apart", {0, 1, 0}, {}, {}, 6},
        {"texture apart", {0, 0, 1}, {0.5f, 0, 0}, {}, 6},
        {"a millionth of the size off", {0, 0, 1}, {}, {0, 1e-7f, 0}, 4},
        {"a ten-thousandth off", {0, 0, 1}, {}, {0, 1e-4f, 0}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ka::Mesh mesh;
        mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        mesh.textureCoords = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
        mesh.faces.AddTriangle(0, 1, 2);
        ka::PointEditorOps::AppendVertices(mesh, {QVector3D(1, 0, 0) + c.shift, {1, 1, 0}, QVector3D(0, 1, 0) + c.shift},
                                           {c.normal, {0, 0, 1}, c.normal});
        mesh.textureCoords[0][3] = QVector3D(1, 0, 0) + c.uv;
        mesh.textureCoords[0][4] = QVector3D(1, 1, 0);
        mesh.textureCoords[0][5] = QVector3D(0, 1, 0) + c.uv;
        mesh.faces.AddTriangle(3, 4, 5);
        const QVector<int> table = ka::PointEditorOps::WeldAppended(mesh, 3);
        EXPECT_EQ(mesh.vertices.size(), c.vertices);
        EXPECT_EQ(mesh.textureCoords[0].size(), c.vertices);
        const uint* second = mesh.faces.Face(1);
        if (c.vertices == 4) {
            EXPECT_EQ(table, QVector<int>({0, 1, 2, 1, 3, 2}));
            EXPECT_EQ(QVector<uint>(second, second + 3), QVector<uint>({1, 3, 2}));
        } else {
            EXPECT_TRUE(table.isEmpty());
            EXPECT_EQ(QVector<uint>(second, second + 3), QVector<uint>({3, 4, 5}));
        }
    }
}

/// Coincident points by exact position: −0 is 0, not a number is nothing, classes in the order
/// their first point comes.
TEST(PointEditorOps, PositionClassesGroupExactPositions)
{
    const float nan = std::nanf("");
    const ka::PositionClasses classes({{1, 2, 3}, {0, 0, 0}, {nan, 0, 0}, {1, 2, 3}, {-0.0f, 0, -0.0f}, {1, 2, 3.0001f}});
    EXPECT_EQ(classes.ClassCount(), 3);
    EXPECT_EQ(classes.PointsAt(3), QVector<int>({0, 3}));
    EXPECT_EQ(classes.PointsAt(4), QVector<int>({1, 4}));
    EXPECT_EQ(classes.ClassOf(2), -1);
    EXPECT_TRUE(classes.PointsAt(2).isEmpty());
    EXPECT_EQ(classes.ClassOf(5), 2);
    EXPECT_EQ(classes.ClassOf(6), -1);
    // The first key at each point's position.
    EXPECT_EQ(ka::PositionClasses::FirstKeyAt({{1, 2, 3}, {-0.0f, 0, 0}, {1, 2, 3}, {nan, 0, 0}},
                                              {{0, 0, 0}, {1, 2, 3}, {nan, 0, 0}, {5, 5, 5}}),
              QVector<int>({1, 0, -1, -1}));
}

/// One point to a hundred-thousandth of its size, coordinate by coordinate; not a number is no
/// point, so a damaged position welds to nothing and ties no lock.
TEST(PointEditorOps, SamePositionIsRelativeAndRefusesNotANumber)
{
    const float nan = std::nanf("");
    struct Case
    {
        QVector3D a, b;
        bool same;
    };
    const Case cases[] = {
        {{100, 0, 5}, {100.0009f, 0, 5}, true},
        {{100, 0, 5}, {100.002f, 0, 5}, false},
        {{0, 0, 0}, {0, 0, 1e-30f}, false},
        {{-0.0f, 0, 0}, {0, 0, 0}, true},
        {{nan, 0, 0}, {1, 0, 0}, false},
        {{1, 0, 0}, {1, nan, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ka::WeldGrid::SamePosition(c.a, c.b), c.same) << c.a.x() << "," << c.a.y() << " / " << c.b.x();
        EXPECT_EQ(ka::WeldGrid::SamePosition(c.b, c.a), c.same);
    }
}

/// Seam copies: coincident vertices of another normal or texture coordinate follow a moved point;
/// copies of equal attributes (Break's) and copies selected themselves do not.
TEST(PointEditorOps, SeamCopiesFollowTheirPointAndBrokenCopiesStay)
{
    // Vertex 0 at the origin with copies: 1 another normal, 2 another texture coordinate, 3 equal
    // in both (a broken copy), 4 another normal but selected itself; 5 elsewhere.
    ka::Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    mesh.normals = {{0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 0}, {0, 0, 1}};
    mesh.textureCoords = {{{0, 0, 0}, {0, 0, 0}, {0.5f, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}}};
    const QVector<Ops::SeamCopy> copies = Ops::SeamCopies(mesh, {0, 4, 5, 9});
    QVector<QPair<int, int>> pairs;
    for (const Ops::SeamCopy& c : copies)
        pairs.append({c.copy, c.leader});
    EXPECT_EQ(pairs, (QVector<QPair<int, int>>{{1, 0}, {2, 0}, {3, 4}}));

    ka::MovedPoints moved{{0, {2, 0, 0}}, {4, {0, 3, 0}}};
    Ops::FollowSeams(moved, copies);
    EXPECT_EQ(moved.Indices(), QVector<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(moved.Positions(), (QVector<QVector3D>{{2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 3, 0}}));
    // A leader that did not move takes nothing along; a copy that moved keeps its own place.
    ka::MovedPoints still{{1, {5, 5, 5}}, {5, {1, 1, 0}}};
    Ops::FollowSeams(still, copies);
    EXPECT_EQ(still.Indices(), QVector<int>({1, 5}));
    EXPECT_EQ(still.value(1), QVector3D(5, 5, 5));
}

/// Two triangles sharing the edge 1-2 and a third away: what lies at reference positions by type.
TEST(PointEditorOps, SelectAtFindsWhatLiesExactlyAtThePositions)
{
    ka::Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, -0.0f}, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}};
    mesh.faces.AddTriangle(0, 1, 2);
    mesh.faces.AddTriangle(4, 3, 2);
    mesh.faces.AddTriangle(5, 6, 7);
    const QVector<QVector3D> reference = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {std::nanf(""), 0, 0}};
    struct Case
    {
        int type;
        QVector<int> points, faces, edges;
    };
    const Case cases[] = {
        {0, {1, 2, 3, 4}, {}, {}},
        {1, {1, 2, 4, 3, 3, 2, 2, 4}, {}, {1, 2, 4, 3, 3, 2, 2, 4}},
        {2, {4, 3, 2}, {4, 3, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        QVector<QVector3D> positions{{9, 9, 9}};
        QVector<int> points{7}, faces{7}, edges{7};
        Ops::SelectAt(mesh, reference, c.type, positions, points, faces, edges);
        EXPECT_EQ(points, c.points);
        EXPECT_EQ(faces, c.faces);
        EXPECT_EQ(edges, c.edges);
        ASSERT_EQ(positions.size(), c.points.size());
        for (int k = 0; k < positions.size(); ++k)
            EXPECT_EQ(positions[k], mesh.vertices[c.points[k]]);
    }
    // The edge 1-2 of the first face has both ends at reference positions; 0 is not one.
    QVector<QVector3D> positions;
    QVector<int> points, faces, edges;
    Ops::SelectAt(mesh, {{1, 0, 0}, {0, 1, 0}}, 1, positions, points, faces, edges);
    EXPECT_EQ(edges, QVector<int>({1, 2, 2, 4}));
}

TEST(PointEditorOps, FacesToHideTakesTheSelectionOnceAndAddsEachFaceOnce)
{
    ka::Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    mesh.faces.AddTriangle(0, 1, 2);
    mesh.faces.AddTriangle(1, 3, 2);
    mesh.faces.AddTriangle(1, 4, 3);
    mesh.faces.AddFace({3, 4});
    // Points: every face with a selected corner, but face 0 is hidden already and face 3 is a line.
    EXPECT_EQ(Ops::FacesToHide(mesh, {3, 9}, {}, {0}, ka::DefaultProgress()), QVector<int>({1, 2}));
    EXPECT_EQ(Ops::FacesToHide(mesh, {0}, {}, {}, ka::DefaultProgress()), QVector<int>({0}));
    // Triangles, corners in any order, rule over the points.
    EXPECT_EQ(Ops::FacesToHide(mesh, {0, 1, 2, 3}, {3, 1, 4, 2, 0, 1}, {}, ka::DefaultProgress()),
              QVector<int>({0, 2}));
    EXPECT_EQ(Ops::AddHiddenFaces({4, 1}, {2, 1, -3, 2, 7}), QVector<int>({2, 7, 4, 1}));
    EXPECT_EQ(Ops::AddHiddenFaces({}, {}), QVector<int>());
}

} // namespace point_editor_ops_weld_test
