/*
 * Checks storage, identity, normal flipping and vertex-limit splitting of Mesh. Three builders
 * give the main inputs: a closed cube for winding, a strip with shared vertices for splitting, and
 * a mesh with many lists filled for storage and comparison. The strip's split is compared by
 * triangle positions and not by index, since parts number their vertices anew; TrianglesByPosition
 * and SortTriangles make both sides comparable whatever order the parts come in.
 */
#include "RecordTestUtil.h"

#include "model/core/Exception.h"
#include "model/Mesh.h"

#include <gtest/gtest.h>


#include <algorithm>

namespace {

using ka::Mesh;
using namespace ka::testing;

// A closed unit cube around the origin: 8 corners, 12 triangles wound counter-clockwise seen from
// outside, and corner normals pointing outwards.
Mesh CubeMesh()
{
    Mesh cube(0);
    cube.primitiveTypes = 4;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the signs of x, y and z: i = 5 is binary 101 and gives (1, -1, 1).
        // The triangle table below relies on this numbering.
        const QVector3D corner(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        cube.vertices.append(corner);
        cube.normals.append(corner.normalized());
    }
    const uint triangles[] = {
        0, 2, 1, 1, 2, 3, // -z
        4, 5, 6, 5, 7, 6, // +z
        0, 1, 4, 1, 5, 4, // -y
        2, 6, 3, 3, 6, 7, // +y
        0, 4, 2, 2, 4, 6, // -x
        1, 3, 5, 3, 7, 5, // +x
    };
    cube.faces.SetTriangles(triangles, 12);
    return cube;
}

// Two rows of points joined by a strip of triangles that share vertices with their neighbours.
Mesh StripMesh(int columns)
{
    // Vertex 2 * column + row sits at (column, row, 0), and its weight and colour are made from
    // that number, so a copied vertex can be traced back to its source. Red holds at most 255,
    // which limits the strip to 128 columns.
    Mesh strip(0);
    strip.primitiveTypes = 4;
    strip.materialIndex = 3;
    strip.textureCoords.append(QVector<QVector3D>());
    strip.colors.append(QVector<QColor>());
    for (int i = 0; i < columns; ++i) {
        for (int row = 0; row < 2; ++row) {
            const int v = strip.vertices.size();
            strip.vertices.append(QVector3D(i, row, 0));
            strip.normals.append(QVector3D(0, 0, 1));
            strip.weights.append(float(v));
            strip.textureCoords[0].append(QVector3D(i * 0.1f, row, 0));
            strip.colors[0].append(QColor(v, 0, 255 - v));
        }
    }
    // Adding 1 to i, instead of subtracting 1 from the unsigned count, avoids a wrap to a huge
    // bound when columns is 0.
    for (uint i = 0; i + 1 < uint(columns); ++i) {
        strip.faces.AddTriangle(2 * i, 2 * i + 1, 2 * i + 2);
        strip.faces.AddTriangle(2 * i + 1, 2 * i + 3, 2 * i + 2);
    }
    return strip;
}

bool PositionBefore(const QVector3D& p, const QVector3D& q)
{
    if (p.x() != q.x())
        return p.x() < q.x();
    if (p.y() != q.y())
        return p.y() < q.y();
    return p.z() < q.z();
}

// Changes the order of the triangles but not of the corners within one, so a reversed winding
// still counts as a difference.
void SortTriangles(QVector<QVector<QVector3D>>& triangles)
{
    std::sort(triangles.begin(), triangles.end(), [](const QVector<QVector3D>& a, const QVector<QVector3D>& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), PositionBefore);
    });
}

// Every triangle of a mesh as its three corner positions in winding order, sorted.
QVector<QVector<QVector3D>> TrianglesByPosition(const Mesh& mesh)
{
    // Three corners are read per face, so the mesh must hold triangles alone. A triangle stored
    // from another starting corner compares as different.
    QVector<QVector<QVector3D>> triangles;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* face = mesh.faces.Face(f);
        triangles.append({mesh.vertices[int(face[0])], mesh.vertices[int(face[1])], mesh.vertices[int(face[2])]});
    }
    SortTriangles(triangles);
    return triangles;
}

Mesh FullTestMesh()
{
    Mesh mesh(0x40);
    mesh.name = QStringLiteral("Lid");
    mesh.primitiveTypes = 4;
    mesh.materialIndex = 2;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5f}};
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0.6f, 0.8f}};
    mesh.tangents = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    mesh.bitangents = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    mesh.colors = {{Qt::red, Qt::green, Qt::blue, QColor(1, 2, 3, 4)}, {Qt::white, Qt::white, Qt::black, Qt::gray}};
    mesh.textureCoords = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.25f}}};
    mesh.numUVComponents = {2};
    mesh.uvqflags = {5};
    mesh.weights = {0.5f, 1, 1, 0.125f};
    mesh.faces.AddTriangle(0, 1, 2);
    mesh.faces.AddFace({1, 3, 2});
    ka::PhysicsConstraint link(QVector3D(0, 0, 0), QVector3D(1, 1, 0.5f));
    link.pointAIndexes = {0};
    link.pointBIndexes = {3, 1};
    mesh.constraints = {link};
    mesh.facesHD.AddFace({0, 1, 3, 2});
    mesh.isFillMesh = true;
    return mesh;
}

TEST(MeshTest, RoundTrips)
{
    const Mesh meshes[] = {Mesh(0), FullTestMesh()};
    for (const Mesh& mesh : meshes) {
        const Mesh back = RoundTripRecord(mesh);
        EXPECT_EQ(back, mesh) << qPrintable(mesh.name);
        // Equality leaves constraints out, so they are compared separately.
        EXPECT_EQ(back.constraints, mesh.constraints) << qPrintable(mesh.name);
        // Qt treats a null and an empty string as equal, so nullness needs a check of its own.
        EXPECT_EQ(back.name.isNull(), mesh.name.isNull());
        EXPECT_EQ(back.faces.HighestIndex(), mesh.faces.HighestIndex());
        EXPECT_NE(back.Id(), mesh.Id()) << "a mesh read from a file has an id of its own";
    }
}

// Files may hold older keys. A uvflags list that is not empty replaces uvqflags, even if uvqflags
// comes later in the file, and deleted = true sets bit 0 of the flags, so 0x40 becomes 0x41.
TEST(MeshTest, OlderKeys)
{
    struct Case
    {
        const char* name;
        std::function<void(ka::DocumentWriter&)> write;
        QVector<qint32> uvqflags;
        qint32 flags;
    };
    const Case cases[] = {
        {"uvflags win over uvqflags",
         [](ka::DocumentWriter& w) {
             // The stored values are unsigned while the member is signed; 0x80000002 keeps its
             // bits and becomes negative.
             w.WriteValue(QStringLiteral("uvflags"), QVector<quint32>({1, 0x80000002u}));
             w.WriteValue(QStringLiteral("uvqflags"), QVector<qint32>({9}));
         },
         {1, qint32(0x80000002u)}, 0},
        {"empty uvflags leave uvqflags",
         [](ka::DocumentWriter& w) {
             w.WriteValue(QStringLiteral("uvflags"), QVector<quint32>());
             w.WriteValue(QStringLiteral("uvqflags"), QVector<qint32>({9}));
         },
         {9}, 0},
        {"deleted sets bit 0 after the flags",
         [](ka::DocumentWriter& w) {
             w.WriteValue(QStringLiteral("flags"), qint32(0x40));
             w.WriteValue(QStringLiteral("deleted"), true);
         },
         {}, 0x41},
        {"deleted false keeps the flags",
         [](ka::DocumentWriter& w) {
             w.WriteValue(QStringLiteral("flags"), qint32(0x40));
             w.WriteValue(QStringLiteral("deleted"), false);
         },
         {}, 0x40},
        {"deleted alone", [](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("deleted"), true); }, {}, 0x01},
    };
    for (const Case& c : cases) {
        const Mesh mesh = LoadRecordFile<Mesh>(SaveWrittenFile(c.write));
        EXPECT_EQ(mesh.uvqflags, c.uvqflags) << c.name;
        EXPECT_EQ(mesh.flags, c.flags) << c.name;
    }

    // What this program writes carries neither older key.
    bool sawOlderKey = true;
    // sawOlderKey starts as true, so the test also fails when the callback is not run.
    ReadRecordFile(SaveRecordFile(FullTestMesh()), [&](ka::DocumentReader& reader) {
        QVector<quint32> uvflags;
        bool deleted = false;
        sawOlderKey = reader.ReadValue(QStringLiteral("uvflags"), uvflags)
                   || reader.ReadValue(QStringLiteral("deleted"), deleted);
    });
    EXPECT_FALSE(sawOlderKey);
}

// Three vertices allow indices 0 to 2, so loading a face with index 5 has to throw, for the
// ordinary and the detailed list alike. ADD_FAILURE is reached when nothing is thrown.
TEST(MeshTest, FacesUsingMissingVerticesFail)
{
    const QString keys[] = {QStringLiteral("faces"), QStringLiteral("facesHD")};
    for (const QString& key : keys) {
        const QString path = SaveWrittenFile([key](ka::DocumentWriter& w) {
            w.WriteValue(QStringLiteral("vertices"), QVector<QVector3D>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
            ka::FaceArray faces;
            faces.AddTriangle(0, 1, 5);
            w.WriteValue(key, faces);
        });
        Mesh mesh(0);
        try {
            LoadSingleObject(path, mesh);
            ADD_FAILURE() << qPrintable(key);
        } catch (const ka::Exception& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("vertex 5"))) << qPrintable(e.Message());
        }
    }
}

TEST(MeshTest, IdentityAndEquality)
{
    Mesh source = FullTestMesh();
    source.flags = 0x43;
    const Mesh copy(source);
    EXPECT_EQ(copy.Id(), source.Id());
    EXPECT_EQ(copy.flags, 0x43);

    Mesh fresh(0);
    // AssignAsNew copies the content under a new id and clears bit 0 of the flags: 0x43 becomes
    // 0x42.
    fresh.AssignAsNew(source);
    EXPECT_NE(fresh.Id(), source.Id());
    EXPECT_EQ(fresh.flags, 0x42);
    fresh.flags = source.flags;
    // With the flags made equal the meshes compare equal although their ids differ, so the id
    // takes no part in the comparison.
    EXPECT_EQ(fresh, source);

    const int idBefore = fresh.Id();
    // Assigning a mesh to itself must not give it a new id.
    fresh.AssignAsNew(fresh);
    EXPECT_EQ(fresh.Id(), idBefore);

    Mesh other = source;
    other.constraints.clear();
    EXPECT_EQ(other, source) << "constraints are not compared";
    other.weights[0] = 0.25f;
    EXPECT_NE(other, source);
}

// InvertNormals flips the normals and reverses the winding where it would disagree with them
// afterwards. The cube's outward winding disagrees with inward normals, so both turn, and a second
// call gives back the start exactly.
TEST(MeshTest, InvertNormals)
{
    const Mesh cube = CubeMesh();
    Mesh once = cube;
    once.InvertNormals();
    for (int i = 0; i < cube.normals.size(); ++i)
        EXPECT_EQ(once.normals[i], -cube.normals[i]);
    EXPECT_EQ(once.faces, cube.faces.Reversed());
    Mesh twice = once;
    twice.InvertNormals();
    EXPECT_EQ(twice, cube);

    // Winding that already disagrees with the normals agrees once they are flipped: kept.
    Mesh inward = cube;
    inward.faces.Reverse();
    Mesh flipped = inward;
    flipped.InvertNormals();
    EXPECT_EQ(flipped.faces, inward.faces);

    Mesh noFaces = cube;
    noFaces.faces = ka::FaceArray();
    noFaces.InvertNormals();
    EXPECT_EQ(noFaces.normals[7], -cube.normals[7]);

    // Without normals only the winding tells which way the faces point: it flips.
    Mesh noNormals = cube;
    noNormals.normals.clear();
    noNormals.InvertNormals();
    EXPECT_EQ(noNormals.faces, cube.faces.Reversed());
}

TEST(MeshTest, SplitByVertexLimit)
{
    const Mesh strip = StripMesh(20);
    // At a limit equal to the vertex count nothing is cut, and the one part keeps the id.
    const QVector<Mesh> whole = Mesh::SplitByVertexLimit(strip, strip.vertices.size());
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(whole[0].Id(), strip.Id());
    EXPECT_EQ(whole[0], strip);

    // Strip positions are whole numbers (column, row): vertex 2 * column + row.
    const auto sourceIndex = [&strip](const QVector3D& p) {
        const int v = int(p.x()) * 2 + int(p.y());
        // The range is checked before indexing, and -1 reports a point that is no strip vertex.
        // For instance, (3, 1) gives 7.
        return v >= 0 && v < strip.vertices.size() && strip.vertices[v] == p ? v : -1;
    };

    // 3 is the smallest limit that can hold a triangle; 39 is one below the strip's 40 vertices
    // and so still forces a cut.
    for (int limit : {3, 4, 7, 16, 39}) {
        const QVector<Mesh> parts = Mesh::SplitByVertexLimit(strip, limit);
        QVector<QVector<QVector3D>> triangles;
        QSet<int> ids;
        for (const Mesh& part : parts) {
            EXPECT_LE(part.vertices.size(), limit);
            EXPECT_EQ(part.materialIndex, strip.materialIndex);
            EXPECT_EQ(part.flags, 0);
            ids.insert(part.Id());
            ASSERT_EQ(part.normals.size(), part.vertices.size());
            ASSERT_EQ(part.weights.size(), part.vertices.size());
            ASSERT_EQ(part.textureCoords.size(), 1);
            ASSERT_EQ(part.textureCoords[0].size(), part.vertices.size());
            ASSERT_EQ(part.colors[0].size(), part.vertices.size());
            for (int v = 0; v < part.vertices.size(); ++v) {
                const int s = sourceIndex(part.vertices[v]);
                ASSERT_GE(s, 0);
                EXPECT_EQ(part.weights[v], strip.weights[s]);
                EXPECT_EQ(part.textureCoords[0][v], strip.textureCoords[0][s]);
                EXPECT_EQ(part.colors[0][v], strip.colors[0][s]);
            }
            triangles += TrianglesByPosition(part);
        }
        EXPECT_EQ(ids.size(), parts.size()) << limit;
        EXPECT_FALSE(ids.contains(strip.Id()));
        SortTriangles(triangles);
        // Sorting keeps duplicates, so a triangle lost, doubled or turned over by the split
        // changes the list.
        EXPECT_EQ(triangles, TrianglesByPosition(strip)) << "limit " << limit;
    }
}

TEST(MeshTest, SplitWithoutSharedVerticesCutsEvenChunks)
{
    // Four separate triangles: nothing is copied, so every chunk holds exactly the limit.
    Mesh pieces(0);
    for (uint t = 0; t < 4; ++t) {
        for (int k = 0; k < 3; ++k)
            pieces.vertices.append(QVector3D(t, k, 0));
        pieces.faces.AddTriangle(3 * t, 3 * t + 1, 3 * t + 2);
    }
    const QVector<Mesh> parts = Mesh::SplitByVertexLimit(pieces, 6);
    ASSERT_EQ(parts.size(), 2);
    for (const Mesh& part : parts) {
        EXPECT_EQ(part.vertices.size(), 6);
        // Each face is stored as its corner count followed by its indices, and the indices start
        // again at 0 in each part.
        EXPECT_EQ(part.faces.Stream(), QVector<uint>({3, 0, 1, 2, 3, 3, 4, 5}));
    }
    // The second part starts with source vertex 6, the first corner of triangle 2.
    EXPECT_EQ(parts[1].vertices[0], QVector3D(2, 0, 0));
}

} // namespace
