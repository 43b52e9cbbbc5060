#include "geometry/ConvexHullComputer.h"

#include "model/SpatialTestMeshes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>

#include <array>
#include <cmath>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace {

using ka::ConvexHullComputer;
using Key = std::array<float, 3>;

float Compute(ConvexHullComputer& hull, const QVector<QVector3D>& points, float shrink = 0.0f, float clamp = 0.0f)
{
    return hull.Compute(points.constData(), false, int(sizeof(QVector3D)), points.size(), shrink, clamp);
}

std::set<Key> VertexSet(const QVector<QVector3D>& points)
{
    std::set<Key> keys;
    for (const QVector3D& p : points)
        keys.insert({p.x(), p.y(), p.z()});
    return keys;
}

/// Vertex counts of the faces, after checking that the half-edges form a closed surface: pairs
/// reverse each other, rings around a vertex share their source, face walks close, and every
/// half-edge belongs to exactly one face. Appends a description of each fault to faults.
std::vector<int> FaceSizes(const ConvexHullComputer& hull, std::vector<std::string>& faults)
{
    const int e = hull.edges.size();
    const ConvexHullComputer::Edge* base = hull.edges.constData();
    for (int i = 0; i < e; ++i) {
        const ConvexHullComputer::Edge& edge = hull.edges[i];
        if (edge.reverse != (i % 2 == 0 ? 1 : -1) || edge.ReverseEdge()->ReverseEdge() != &edge)
            faults.push_back("reverse of edge " + std::to_string(i));
        if (edge.SourceVertex() == edge.TargetVertex())
            faults.push_back("loop at edge " + std::to_string(i));
        if (edge.NextEdgeOfVertex()->SourceVertex() != edge.SourceVertex())
            faults.push_back("ring of edge " + std::to_string(i));
    }
    std::vector<int> owner(size_t(e), -1), sizes;
    for (int f = 0; f < hull.faces.size(); ++f) {
        const ConvexHullComputer::Edge* start = base + hull.faces[f];
        const ConvexHullComputer::Edge* edge = start;
        int n = 0;
        do {
            const size_t index = size_t(edge - base);
            if (owner[index] >= 0 || n > e) {
                faults.push_back("face " + std::to_string(f) + " does not close");
                break;
            }
            owner[index] = f;
            ++n;
            edge = edge->NextEdgeOfFace();
        } while (edge != start);
        sizes.push_back(n);
    }
    for (int i = 0; i < e; ++i)
        if (owner[size_t(i)] < 0)
            faults.push_back("edge " + std::to_string(i) + " is in no face");
    return sizes;
}

void ExpectEuler(const ConvexHullComputer& hull, const char* what)
{
    std::vector<std::string> faults;
    FaceSizes(hull, faults);
    EXPECT_TRUE(faults.empty()) << what << ": " << (faults.empty() ? "" : faults.front());
    EXPECT_EQ(hull.vertices.size() - hull.edges.size() / 2 + hull.faces.size(), 2) << what;
}

/// For hulls of integer points: every face is planar and strictly convex, its normal taken
/// counter-clockwise points away from every other vertex. Exact in 64-bit integers.
int ConvexityFaults(const ConvexHullComputer& hull)
{
    using P = std::array<qint64, 3>;
    auto at = [&](int v) {
        const QVector3D& p = hull.vertices[v];
        return P{qint64(p.x()), qint64(p.y()), qint64(p.z())};
    };
    auto sub = [](const P& a, const P& b) { return P{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    auto cross = [](const P& a, const P& b) {
        return P{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    auto dot = [](const P& a, const P& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    int faults = 0;
    for (int f = 0; f < hull.faces.size(); ++f) {
        std::vector<int> ring;
        const ConvexHullComputer::Edge* start = hull.edges.constData() + hull.faces[f];
        const ConvexHullComputer::Edge* edge = start;
        do {
            ring.push_back(edge->SourceVertex());
            edge = edge->NextEdgeOfFace();
        } while (edge != start && ring.size() <= size_t(hull.edges.size()));
        const size_t n = ring.size();
        const P normal = cross(sub(at(ring[1]), at(ring[0])), sub(at(ring[2]), at(ring[1])));
        const qint64 d = dot(normal, at(ring[0]));
        for (size_t i = 0; i < n; ++i) {
            const P turn = cross(sub(at(ring[(i + 1) % n]), at(ring[i])), sub(at(ring[(i + 2) % n]), at(ring[(i + 1) % n])));
            if (dot(turn, normal) <= 0 || dot(normal, at(ring[i])) != d)
                ++faults;
        }
        for (int v = 0; v < hull.vertices.size(); ++v)
            if (dot(normal, at(v)) > d)
                ++faults;
    }
    return faults;
}

QVector<QVector3D> CubeGrid(int steps, float size)
{
    QVector<QVector3D> points;
    for (int i = 0; i <= steps; ++i)
        for (int j = 0; j <= steps; ++j)
            for (int k = 0; k <= steps; ++k)
                points.append(QVector3D(float(i), float(j), float(k)) * (size / float(steps)));
    return points;
}

TEST(ConvexHullComputerTest, Tetrahedron)
{
    const QVector<QVector3D> corners{{0, 0, 0}, {10216, 0, 0}, {0, 10216, 0}, {0, 0, 10216}};
    ConvexHullComputer hull;
    EXPECT_EQ(Compute(hull, corners), 0.0f);
    EXPECT_EQ(VertexSet(hull.vertices), VertexSet(corners));
    EXPECT_EQ(hull.edges.size(), 12);
    std::vector<std::string> faults;
    EXPECT_EQ(FaceSizes(hull, faults), (std::vector<int>{3, 3, 3, 3}));
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_EQ(ConvexityFaults(hull), 0) << "faces run counter-clockwise seen from outside";
}

TEST(ConvexHullComputerTest, RandomCloudMatchesQconvex)
{
    if (!ka::testing::HaveTool(QStringLiteral("qconvex")))
        GTEST_SKIP() << "qconvex (Debian qhull-bin) is not installed";
    const QVector<QVector3D> points = ka::testing::IntegerBallCloud(20000, 99);
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("hull")) + QStringLiteral("/cloud.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream out(&file);
        out << "3\n" << points.size() << "\n";
        for (const QVector3D& p : points)
            out << qint64(p.x()) << ' ' << qint64(p.y()) << ' ' << qint64(p.z()) << '\n';
    }
    QString output;
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("qconvex"), {QStringLiteral("TI"), path, QStringLiteral("Fx")},
                                      &output),
              0)
        << output.toStdString();
    QTextStream in(&output);
    int count = 0;
    in >> count;
    std::set<Key> expected;
    for (int i = 0; i < count; ++i) {
        int index = -1;
        in >> index;
        ASSERT_TRUE(index >= 0 && index < points.size());
        const QVector3D& p = points[index];
        expected.insert({p.x(), p.y(), p.z()});
    }
    ASSERT_GT(count, 100);

    ConvexHullComputer hull;
    Compute(hull, points);
    EXPECT_EQ(hull.vertices.size(), count);
    EXPECT_EQ(VertexSet(hull.vertices), expected);
    ExpectEuler(hull, "ball cloud");
    EXPECT_EQ(ConvexityFaults(hull), 0);

    // The same points as doubles, with other data between them.
    struct Record
    {
        double xyz[3];
        int tag;
        double weight;
    };
    std::vector<Record> records;
    for (const QVector3D& p : points)
        records.push_back({{p.x(), p.y(), p.z()}, 1, 0.5});
    ConvexHullComputer fromDoubles;
    fromDoubles.Compute(records.data(), true, int(sizeof(Record)), int(records.size()), 0.0f, 0.0f);
    EXPECT_EQ(VertexSet(fromDoubles.vertices), expected);
}

TEST(ConvexHullComputerTest, PointsOnFacesEdgesAndInsideAreNotVertices)
{
    const QVector<QVector3D> corners = CubeGrid(1, 300.0f);
    QVector<QVector3D> cloud = CubeGrid(6, 300.0f); // corners, edge, face and inner points
    cloud += corners; // duplicates
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> inside(1.0f, 299.0f);
    for (int i = 0; i < 500; ++i)
        cloud.append(QVector3D(inside(rng), inside(rng), inside(rng)));

    ConvexHullComputer hull;
    Compute(hull, cloud);
    EXPECT_EQ(VertexSet(hull.vertices), VertexSet(corners));
    std::vector<std::string> faults;
    EXPECT_EQ(FaceSizes(hull, faults), std::vector<int>(6, 4)) << "coplanar triangles make one face";
    EXPECT_TRUE(faults.empty());
    EXPECT_EQ(hull.edges.size(), 24);
}

TEST(ConvexHullComputerTest, FlatLineAndSinglePoints)
{
    struct Case
    {
        const char* name;
        QVector<QVector3D> points;
        int vertices, halfEdges, faces;
    };
    QVector<QVector3D> flat;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            flat.append(QVector3D(float(i), float(j) * 2.0f, 7.0f));
    QVector<QVector3D> line;
    for (int i = 0; i < 9; ++i)
        line.append(QVector3D(1, 2, 3) + QVector3D(2, 1, -1) * float(i));
    const Case cases[] = {
        {"flat grid", flat, 4, 8, 2},
        {"line", line, 2, 2, 1},
        {"one point", {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        ConvexHullComputer hull;
        EXPECT_EQ(Compute(hull, c.points, 1.0f, 0.0f), 0.0f) << c.name << ": nothing to shrink without volume";
        EXPECT_EQ(hull.vertices.size(), c.vertices) << c.name;
        EXPECT_EQ(hull.edges.size(), c.halfEdges) << c.name;
        EXPECT_EQ(hull.faces.size(), c.faces) << c.name;
        if (c.faces > 0)
            ExpectEuler(hull, c.name);
    }
    ConvexHullComputer hull;
    Compute(hull, flat);
    EXPECT_EQ(VertexSet(hull.vertices), VertexSet({{0, 0, 7}, {4, 0, 7}, {0, 8, 7}, {4, 8, 7}}));
    EXPECT_EQ(hull.Compute(flat.constData(), false, 12, 0, 0.0f, 0.0f), 0.0f);
    EXPECT_TRUE(hull.vertices.isEmpty() && hull.edges.isEmpty() && hull.faces.isEmpty());
}

TEST(ConvexHullComputerTest, Shrinking)
{
    const QVector<QVector3D> cube = CubeGrid(1, 10216.0f);
    ConvexHullComputer hull;
    EXPECT_EQ(Compute(hull, cube, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(Compute(hull, cube, -5.0f, 0.0f), 0.0f);
    EXPECT_EQ(VertexSet(hull.vertices), VertexSet(cube));

    struct Case
    {
        float shrink, clamp, result, low, high;
    };
    const Case cases[] = {{100.0f, 0.0f, 100.0f, 100.0f, 10116.0f}, {3000.0f, 0.5f, 2554.0f, 2554.0f, 7662.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(Compute(hull, cube, c.shrink, c.clamp), c.result);
        QVector<QVector3D> expected;
        for (int i = 0; i < 8; ++i)
            expected.append(QVector3D(i & 1 ? c.high : c.low, i & 2 ? c.high : c.low, i & 4 ? c.high : c.low));
        EXPECT_EQ(VertexSet(hull.vertices), VertexSet(expected)) << "shrink " << c.shrink;
        ExpectEuler(hull, "shrunk cube");
    }
    EXPECT_EQ(Compute(hull, cube, 6000.0f, 0.0f), -6000.0f) << "more than the half width leaves nothing";
    EXPECT_TRUE(hull.vertices.isEmpty() && hull.edges.isEmpty() && hull.faces.isEmpty());

    // A cloud with many faces: every shrunk vertex lies at least the distance inside every face.
    const QVector<QVector3D> cloud = ka::testing::IntegerBallCloud(3000, 17);
    ConvexHullComputer original;
    Compute(original, cloud);
    EXPECT_EQ(Compute(hull, cloud, 150.0f, 0.0f), 150.0f);
    ExpectEuler(hull, "shrunk cloud");
    EXPECT_GT(hull.faces.size(), original.faces.size() / 2);
    for (int f = 0; f < original.faces.size(); ++f) {
        const ConvexHullComputer::Edge* e = original.edges.constData() + original.faces[f];
        const QVector3D a = original.vertices[e->SourceVertex()];
        const QVector3D b = original.vertices[e->TargetVertex()];
        const QVector3D c = original.vertices[e->NextEdgeOfFace()->TargetVertex()];
        // The face planes are moved by a whole number of grid units along their integer normals
        // (the grid step is 1 here): up to half a unit over the normal's length either way.
        const qint64 u[3] = {qint64(b.x() - a.x()), qint64(b.y() - a.y()), qint64(b.z() - a.z())};
        const qint64 w[3] = {qint64(c.x() - b.x()), qint64(c.y() - b.y()), qint64(c.z() - b.z())};
        const qint64 n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const double g = double(std::gcd(std::gcd(n[0], n[1]), n[2]));
        const double length = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
        const float slack = float(0.5 / (length / g)) + 0.02f;
        const QVector3D normal = QVector3D(float(n[0] / g), float(n[1] / g), float(n[2] / g)).normalized();
        for (const QVector3D& v : hull.vertices)
            ASSERT_LE(QVector3D::dotProduct(normal, v - a), -150.0f + slack) << "face " << f;
    }
}

} // namespace
