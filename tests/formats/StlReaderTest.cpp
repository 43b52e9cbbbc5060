/*
 * Checks the STL reader on small files that the tests write themselves. Facets go through
 * WriteBinary, or through AsciiFacet and WriteText, into one temporary folder, and the path that
 * comes back goes to a StlReader, whose second argument turns welding on. The tests then look at
 * the format found, the error text and the vertex, normal and index lists of a solid. Welding is
 * checked on hinges with known angles and gaps, and on a dense surface against CubeListStlWeld.
 * The last test follows two solids into a Model.
 */
#include "formats/StlReader.h"

#include "StlWeldReference.h"
#include "model/Model.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

using ka::StlReader;

// The normal is held apart from the corners, so a test can store one that is zero. The order of
// the fields is the order in a binary record.
struct Facet
{
    QVector3D normal;
    QVector3D a, b, c;
};

// The folder is made at the first call and shared from then on, so a name used twice overwrites
// the earlier file.
QString StlPath(const QString& name)
{
    static const QString folder = ka::testing::MakeTempFolder(QStringLiteral("stl"));
    return folder + QLatin1Char('/') + name;
}

void AppendFloat(QByteArray& bytes, float value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

// A binary file: header, count (the facets' unless given), 50 bytes a facet.
QString WriteBinary(const QString& name, const QVector<Facet>& facets, const QByteArray& header = QByteArray(),
                    qint64 count = -1)
{
    // A longer header is cut and a shorter one filled with zeros, so the count starts at byte 80
    // and the facets at byte 84.
    QByteArray bytes = header.left(80);
    bytes.append(QByteArray(80 - bytes.size(), '\0'));
    char raw[4];
    qToLittleEndian(quint32(count < 0 ? facets.size() : count), raw);
    bytes.append(raw, 4);
    for (const Facet& f : facets) {
        for (const QVector3D& v : {f.normal, f.a, f.b, f.c}) {
            for (int i = 0; i < 3; ++i)
                AppendFloat(bytes, v[i]);
        }
        // Two attribute bytes end a record: 12 floats of 4 bytes and these 2 make 50.
        bytes.append(2, '\0');
    }
    const QString path = StlPath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QString WriteText(const QString& name, const QByteArray& text)
{
    const QString path = StlPath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

QByteArray AsciiFacet(const Facet& f)
{
    QByteArray text = QStringLiteral("  facet normal %1 %2 %3\n    outer loop\n")
                          .arg(f.normal.x()).arg(f.normal.y()).arg(f.normal.z()).toLatin1();
    for (const QVector3D& v : {f.a, f.b, f.c})
        text += QStringLiteral("      vertex %1 %2 %3\n").arg(v.x()).arg(v.y()).arg(v.z()).toLatin1();
    return text + "    endloop\n  endfacet\n";
}

// Two facets on the edge (0,0,0)-(0,1,0): one in the z = 0 plane, one turned about the edge.
QVector<Facet> Hinge(float degrees, float gap = 0.0f)
{
    const float r = degrees * float(M_PI) / 180.0f;
    // The turned facet's third corner is minus this, so at 0 degrees both lie flat side by side,
    // and the angle is also the one between their normals. At 30 degrees the normals are (0, 0, 1)
    // and (-0.5, 0, 0.866).
    const QVector3D far(std::cos(r), 0.0f, std::sin(r));
    const QVector3D shift(gap, 0.0f, 0.0f);
    Facet flat{QVector3D(0, 0, -1), QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 1, 0)};
    Facet turned{QVector3D::normal(shift, shift + QVector3D(0, 1, 0), shift - far), shift, shift + QVector3D(0, 1, 0),
                 shift - far};
    flat.normal = QVector3D::normal(flat.a, flat.b, flat.c);
    return {flat, turned};
}

TEST(StlReader, FormatsAndRejections)
{
    const Facet triangle{QVector3D(0, 0, 1), QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 1, 0)};
    const Facet degenerate{QVector3D(0, 0, 1), QVector3D(0, 0, 0), QVector3D(0, 0, 0), QVector3D(0, 1, 0)};
    struct Row
    {
        const char* what;
        QString path;
        int format;
        int triangles; // -1: refused
    };
    // A header that says "solid" doesn't make a file ASCII. A count of 3 needs 84 + 150 = 234
    // bytes and the file has 134. The last row is recognised as ASCII and still refused, so the
    // format and the error are separate answers.
    const Row rows[] = {
        {"binary", WriteBinary("plain.stl", {triangle, triangle}), StlReader::BinaryFormat, 2},
        {"binary whose header says solid", WriteBinary("solid.stl", {triangle}, "solid box"), StlReader::BinaryFormat, 1},
        {"degenerate triangle dropped", WriteBinary("degenerate.stl", {triangle, degenerate, triangle}),
         StlReader::BinaryFormat, 2},
        // 84 + 50 * (2^31 + 1) wraps to 134 in 32 bits, the size of this file.
        {"count that wraps", WriteBinary("wrap.stl", {triangle}, QByteArray(), 2147483649LL), StlReader::NotRecognised, -1},
        {"count beyond the file", WriteBinary("short.stl", {triangle}, QByteArray(), 3), StlReader::NotRecognised, -1},
        {"too small", WriteText("tiny.stl", "solid x\n"), StlReader::NotRecognised, -1},
        {"ascii", WriteText("ascii.stl", "solid part\n" + AsciiFacet(triangle) + "endsolid part\n"), StlReader::AsciiFormat, 1},
        // Nameless solid lines, and a file that ends without "endsolid", still give their triangles.
        {"ascii nameless", WriteText("nameless.stl", "solid \n" + AsciiFacet(triangle) + AsciiFacet(triangle) + "endsolid\n"),
         StlReader::AsciiFormat, 2},
        {"ascii unclosed", WriteText("open.stl", "solid part\n" + AsciiFacet(triangle)), StlReader::AsciiFormat, 1},
        {"ascii without facets", WriteText("empty.stl", "solid part\n  facet normal 0 0 1\nendsolid part\n"),
         StlReader::AsciiFormat, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const StlReader reader(row.path, false);
        EXPECT_EQ(reader.FormatFound(), row.format);
        if (row.triangles < 0) {
            EXPECT_FALSE(reader.ErrorText().isEmpty());
            EXPECT_EQ(reader.SolidCount(), 0);
            continue;
        }
        EXPECT_TRUE(reader.ErrorText().isEmpty()) << reader.ErrorText().toStdString();
        ASSERT_EQ(reader.SolidCount(), 1);
        EXPECT_EQ(reader.SolidIndices(0).size(), 3 * row.triangles);
    }
}

TEST(StlReader, WeldingSmoothsOnlyGentleEdges)
{
    struct Row
    {
        const char* what;
        QVector<Facet> facets;
        int vertices; // after welding
    };
    // Six corners become four when both ends of the shared edge weld. The limits are 45 degrees
    // and 0.001, so 30 and 0.0009 pass while 60 and 0.002 don't; the gap rows use 10 degrees to
    // keep the angle out of it.
    const Row rows[] = {
        {"30 degrees", Hinge(30.0f), 4},
        {"60 degrees", Hinge(60.0f), 6},
        {"0.0009 apart", Hinge(10.0f, 0.0009f), 4},
        {"0.002 apart", Hinge(10.0f, 0.002f), 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const StlReader reader(WriteBinary("hinge.stl", row.facets), true);
        ASSERT_EQ(reader.SolidCount(), 1);
        EXPECT_EQ(reader.SolidVertices(0).size(), row.vertices);
        EXPECT_EQ(reader.SolidIndices(0).size(), 6);
        for (const QVector3D& n : reader.SolidNormals(0))
            EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
    }
    // The shared edge's normal lies between the two facets'.
    const QVector<Facet> hinge = Hinge(30.0f);
    const StlReader reader(WriteBinary("hinge30.stl", hinge), true);
    // The first vertex is the corner (0, 0, 0) on the shared edge, and the normalised sum of two
    // unit normals lies halfway, 15 degrees from each.
    const QVector3D expected = (hinge[0].normal + hinge[1].normal).normalized();
    EXPECT_LT((reader.SolidNormals(0)[0] - expected).length(), 1e-5f);

    // Zero stored normals are taken from the facets, so such files weld and shade.
    QVector<Facet> unnormalled = Hinge(30.0f);
    for (Facet& f : unnormalled)
        f.normal = QVector3D();
    const StlReader zero(WriteBinary("zero.stl", unnormalled), true);
    EXPECT_EQ(zero.SolidVertices(0).size(), 4);

    // A weld across the grid's origin plane (the box centre) and a cell boundary 5 units off it.
    for (float x : {0.0f, 5.0f}) {
        SCOPED_TRACE(x);
        // 0.0008 apart, one on each side of x: near enough to weld, yet in different cells, so a
        // search of the corner's own cell would miss it.
        const QVector3D a(x - 0.0004f, 0, 0), b(x + 0.0004f, 0, 0);
        const QVector<Facet> pair = {{QVector3D(0, 0, 1), a, a + QVector3D(0, 1, 0), a - QVector3D(1, 0, 0)},
                                     {QVector3D(0, 0, 1), b, b + QVector3D(1, 0, 0), b + QVector3D(0, 1, 0)},
                                     // Corners that put the box centre at x = 0.
                                     {QVector3D(0, 0, 1), QVector3D(-20, 5, 0), QVector3D(-20, 6, 0), QVector3D(-19, 5, 0)},
                                     {QVector3D(0, 0, 1), QVector3D(20, 5, 0), QVector3D(20, 6, 0), QVector3D(19, 5, 0)}};
        const StlReader welded(WriteBinary("origin.stl", pair), true);
        // Both ends of the edge across the boundary weld: 12 corners, 10 vertices.
        EXPECT_EQ(welded.SolidVertices(0).size(), 10);
    }
}

// A dense scan-like surface (a waved grid, corners shared exactly, a few moved by up to 0.002,
// creases and cube borders): the reader's weld is exactly the weld the cube lists give.
TEST(StlReader, DenseWeldIsExactlyTheCubeListWeld)
{
    QRandomGenerator rng(7);
    constexpr int kSide = 60;
    auto corner = [&](int x, int y) {
        // The height climbs 0.3 a step and then drops, from 2.1 at x = 7 to -2.4 at x = 8 where y
        // is 0, which makes the creases. It depends on x and y alone, so neighbouring squares get
        // the same corner bit for bit.
        const float h = (x % 17 < 8 ? 0.3f : -0.3f) * float(x % 17) + 0.2f * std::sin(float(y) * 0.3f);
        return QVector3D(float(x) * 0.25f - 4.0f, float(y) * 0.25f + 2.5f, h);
    };
    QVector<Facet> facets;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            QVector3D a = corner(x, y), b = corner(x + 1, y), c = corner(x + 1, y + 1), d = corner(x, y + 1);
            // Only this square's copy of the corner moves, by at most 0.5 * 0.004 = 0.002 along x
            // and y, so it can land within the weld distance of its neighbours' copies or beyond
            // it.
            if (rng.bounded(10) == 0)
                a += QVector3D(float(rng.generateDouble() - 0.5), float(rng.generateDouble() - 0.5), 0) * 0.004f;
            for (const auto& t : {std::array<QVector3D, 3>{a, b, c}, std::array<QVector3D, 3>{a, c, d}})
                facets.append({QVector3D::crossProduct(t[1] - t[0], t[2] - t[0]).normalized(), t[0], t[1], t[2]});
        }
    const QString path = WriteBinary("dense.stl", facets);
    // Read without welding, the file gives the reference the very floats the reader works on, and
    // in the same order.
    const StlReader raw(path, false);
    const StlReader welded(path, true);
    ASSERT_EQ(raw.SolidCount(), 1);
    ASSERT_EQ(welded.SolidCount(), 1);
    QVector<QVector3D> vertices, normals;
    QVector<quint32> indices;
    ka::testing::CubeListStlWeld(raw.SolidVertices(0), raw.SolidNormals(0), vertices, normals, indices);
    // 7200 facets have 21600 corners, so fewer than 7200 vertices may remain; the grid has only 61
    // * 61 = 3721 points.
    EXPECT_LT(vertices.size(), raw.SolidVertices(0).size() / 3); // it really welds
    // Exact comparison without tolerance: the order in which vertices are added must match too.
    EXPECT_TRUE(welded.SolidVertices(0) == vertices);
    EXPECT_TRUE(welded.SolidNormals(0) == normals);
    EXPECT_TRUE(welded.SolidIndices(0) == indices);
}

TEST(StlReader, ModelOfTwoSolids)
{
    const Facet triangle{QVector3D(0, 0, 1), QVector3D(0, 0, 0), QVector3D(10, 0, 0), QVector3D(0, 10, 0)};
    const QString path = WriteText("two.stl", "solid lid\n" + AsciiFacet(triangle) + "endsolid lid\nsolid base\n" +
                                                  AsciiFacet(triangle) + AsciiFacet(triangle) + "endsolid base\n");
    const StlReader reader(path, true);
    const std::unique_ptr<ka::Model> model = reader.ToModel();
    ASSERT_TRUE(model);
    // The first solid names the model. Node 0 is the root, and each solid gets its own node after
    // it, so mesh 1 hangs on node 2.
    EXPECT_EQ(model->metadata.name, QStringLiteral("lid"));
    EXPECT_EQ(model->metadata.filename, path);
    ASSERT_EQ(model->meshes.size(), 2);
    ASSERT_EQ(model->nodes.size(), 3);
    EXPECT_EQ(model->nodes[0].children, (QVector<quint32>{1, 2}));
    EXPECT_EQ(model->nodes[2].name, QStringLiteral("base"));
    EXPECT_EQ(model->nodes[2].meshes, QVector<quint32>{1});
    ASSERT_EQ(model->materials.size(), 1);
    EXPECT_EQ(model->materials[0].Source(0).colour, QColor(255, 255, 255, 255));
    for (const ka::Mesh& mesh : model->meshes) {
        EXPECT_EQ(mesh.primitiveTypes, 4u);
        ASSERT_FALSE(mesh.textureCoords.isEmpty());
        EXPECT_EQ(mesh.textureCoords[0].size(), mesh.vertices.size());
        EXPECT_EQ(mesh.tangents.size(), mesh.vertices.size());
    }

    // assimp's own STL importer, run as a separate program, counts what the reader reads.
    if (!ka::testing::HaveTool(QStringLiteral("assimp")))
        GTEST_SKIP() << "assimp (assimp-utils) is missing";
    // From here on assimp is needed; without it the test ends as skipped, after the checks above
    // have run.
    const Facet other{QVector3D(0, 0, 1), QVector3D(10, 0, 0), QVector3D(10, 10, 0), QVector3D(0, 10, 0)};
    const QString binary = WriteBinary("three.stl", {triangle, other, triangle});
    const StlReader binaryReader(binary, true);
    ASSERT_EQ(binaryReader.SolidCount(), 1);
    // The third facet repeats the first and still counts: 3 * 3 = 9.
    EXPECT_EQ(binaryReader.SolidIndices(0).size(), 9);
    QString output;
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("assimp"), {QStringLiteral("info"), binary}, &output), 0)
        << output.toStdString();
    // The line end in the pattern keeps 30 or 31 from matching.
    EXPECT_TRUE(output.contains(QRegularExpression(QStringLiteral("Faces:\\s*3\\n")))) << output.toStdString();
}

} // namespace
