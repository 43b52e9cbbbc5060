#include "formats/exporter/VertexGrid.h"
#include "geometry/primitives/GridCells.h"
#include "CubeListWeld.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QRandomGenerator>

#include <cmath>
#include <limits>

namespace {

using ka::VertexGrid;
using ka::WeldTolerances;
using ka::WeldVertex;

// The exporters' settings: box and squared distances from one tolerance, a normal threshold.
WeldTolerances Tolerances(float position, float normal, float texture = 0.001f)
{
    return {position, position, position, normal, texture, texture, texture, position, texture};
}

WeldVertex Vertex(const QVector3D& position, const QVector3D& normal, const QVector<QVector3D>& coords = {})
{
    return {position, normal, coords};
}

// The 24 corners of a cube of side 2 about the origin, four per face, with the face's normal or
// with the corner's own direction (smoothed).
QVector<WeldVertex> CubeCorners(bool smoothed)
{
    QVector<WeldVertex> corners;
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            QVector3D normal;
            normal[axis] = side;
            for (int k = 0; k < 4; ++k) {
                QVector3D p = normal;
                p[(axis + 1) % 3] = (k & 1) ? 1.0f : -1.0f;
                p[(axis + 2) % 3] = (k & 2) ? 1.0f : -1.0f;
                corners.append(Vertex(p, smoothed ? p.normalized() : normal));
            }
        }
    }
    return corners;
}

TEST(VertexGrid, CubeCornersWeldByNormal)
{
    for (bool smoothed : {false, true}) {
        SCOPED_TRACE(smoothed);
        VertexGrid grid(QVector3D(), Tolerances(0.001f, 0.98f));
        for (const WeldVertex& v : CubeCorners(smoothed))
            grid.Insert(v);
        EXPECT_EQ(grid.vertices.size(), smoothed ? 8 : 24);
        ASSERT_EQ(grid.indexMap.size(), 24);
        // Every vertex maps onto a kept one at its own place.
        const QVector<WeldVertex> corners = CubeCorners(smoothed);
        for (int i = 0; i < corners.size(); ++i)
            EXPECT_EQ(grid.vertices[grid.indexMap[i]].position, corners[i].position);
    }
}

TEST(VertexGrid, BoxesAcrossCellBordersFindTheirPartners)
{
    struct Case
    {
        const char* name;
        QVector3D origin;
        QVector3D first;
        QVector3D second;
    };
    const Case cases[] = {
        // The centre plane of a mesh lies at the grid origin, between cells -1 and 0 on x.
        {"grid origin", QVector3D(), QVector3D(-0.0004f, 1, 1), QVector3D(0.0004f, 1, 1)},
        {"grid origin, all axes", QVector3D(), QVector3D(-0.0004f, -0.0004f, -0.0004f),
         QVector3D(0.0004f, 0.0004f, 0.0004f)},
        {"on a cell border", QVector3D(), QVector3D(5.0f, 2, 2), QVector3D(4.9995f, 2, 2)},
        {"border below the origin", QVector3D(1, 1, 1), QVector3D(-4.0f, 3, 3), QVector3D(-3.9995f, 3, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VertexGrid grid(c.origin, Tolerances(0.001f, 0.98f));
        EXPECT_EQ(grid.Insert(Vertex(c.first, QVector3D(0, 0, 1))), 0);
        EXPECT_EQ(grid.Insert(Vertex(c.second, QVector3D(0, 0, 1))), 0);
        EXPECT_EQ(grid.vertices.size(), 1);
        EXPECT_EQ(grid.indexMap, QVector<int>({0, 0}));
    }
    // The two really lie in different cells.
    EXPECT_EQ(ka::GridCell(-0.0004f, 0.0f, VertexGrid::kCellSize), -1);
    EXPECT_EQ(ka::GridCell(0.0004f, 0.0f, VertexGrid::kCellSize), 0);
    EXPECT_EQ(ka::GridCell(4.9995f, 0.0f, VertexGrid::kCellSize), 0);
    EXPECT_EQ(ka::GridCell(5.0f, 0.0f, VertexGrid::kCellSize), 1);
}

TEST(VertexGrid, OppositeNormalsStayApartAboveMinusOne)
{
    for (float threshold : {0.98f, 0.0f, -0.5f, -0.999f, -1.0f}) {
        SCOPED_TRACE(threshold);
        VertexGrid grid(QVector3D(), Tolerances(0.001f, threshold));
        grid.Insert(Vertex(QVector3D(1, 2, 3), QVector3D(0, 1, 0)));
        grid.Insert(Vertex(QVector3D(1, 2, 3), QVector3D(0, -1, 0)));
        EXPECT_EQ(grid.vertices.size(), threshold > -1.0f ? 2 : 1);
    }
}

TEST(VertexGrid, FirstMatchByCellThenInsertionOrder)
{
    // Kept vertices a few ten-thousandths apart that do not weld with each other (their normals
    // are 90 degrees apart) but both match a candidate whose normal lies between.
    const QVector3D x(1, 0, 0), y(0, 1, 0), between = QVector3D(1, 1, 0).normalized();
    {
        VertexGrid grid(QVector3D(), Tolerances(0.001f, 0.5f));
        EXPECT_EQ(grid.Insert(Vertex(QVector3D(2, 2, 2), x)), 0);
        EXPECT_EQ(grid.Insert(Vertex(QVector3D(2.0002f, 2, 2), y)), 1);
        EXPECT_EQ(grid.Find(Vertex(QVector3D(2.0001f, 2, 2), between)), 0);
    }
    {
        // Across a border the lower cell comes first on x, whatever the insertion order.
        VertexGrid grid(QVector3D(), Tolerances(0.001f, 0.5f));
        EXPECT_EQ(grid.Insert(Vertex(QVector3D(5.0002f, 2, 2), x)), 0);
        EXPECT_EQ(grid.Insert(Vertex(QVector3D(4.9998f, 2, 2), y)), 1);
        EXPECT_EQ(grid.Find(Vertex(QVector3D(5.0f, 2, 2), between)), 1);
        EXPECT_EQ(grid.Insert(Vertex(QVector3D(5.0f, 2, 2), between)), 1);
        EXPECT_EQ(grid.indexMap, QVector<int>({0, 1, 1}));
    }
    {
        // A tolerance box wider than the grid has cells takes the same order through its
        // filled cells.
        VertexGrid grid(QVector3D(), {30, 30, 30, 0.5f, 0, 0, 0, 1000, 0});
        grid.Insert(Vertex(QVector3D(7, 0, 0), x));
        grid.Insert(Vertex(QVector3D(-12, 0, 0), y));
        EXPECT_EQ(grid.Find(Vertex(QVector3D(0, 0, 0), between)), 1);
        EXPECT_EQ(grid.Find(Vertex(QVector3D(0, 0, 0), QVector3D(0, 0, 1))), -1);
    }
}

// Fine cells change no weld: dense clouds with near copies at and around the tolerance, across
// cube borders, far off and not finite, under the exporters' tolerances and others, weld exactly as
// the cube lists did.
TEST(VertexGrid, FineCellsWeldExactlyAsTheCubeListsDid)
{
    QRandomGenerator rng(181);
    auto uniform = [&rng](double from, double to) { return float(from + (to - from) * rng.generateDouble()); };
    const QVector3D normals[] = {{0, 0, 1}, {1, 0, 0}, QVector3D(1, 1, 1).normalized(), {0, 0, -1}};
    QVector<WeldVertex> cloud;
    for (int i = 0; i < 2500; ++i) {
        // Positions in a 12-unit box straddling cube borders, on a 0.01 lattice so copies meet.
        QVector3D p(std::round(uniform(-6, 6) * 100) / 100, std::round(uniform(3, 7) * 100) / 100,
                    std::round(uniform(-1, 1) * 100) / 100);
        const QVector3D uv(uniform(0, 1), uniform(0, 1), 0);
        for (int copy = 0, copies = 1 + int(rng.bounded(3)); copy < copies; ++copy) {
            const float jitter = copy == 0 ? 0.0f : std::pow(10.0f, uniform(-6, -1));
            const QVector3D q = p + QVector3D(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)) * jitter;
            cloud.append(Vertex(q, normals[rng.bounded(4)], {uv + QVector3D(jitter, 0, 0)}));
        }
    }
    // Exactly on the borders, far off, and not finite.
    for (float border : {-5.0f, 0.0f, 5.0f, 4.99999f, 5.00001f})
        for (int k = 0; k < 3; ++k)
            cloud.append(Vertex(QVector3D(border, 5.0f, 0.0f), normals[k % 2], {QVector3D()}));
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const QVector3D& odd : {QVector3D(1e12f, 0, 0), QVector3D(1e12f, 0, 0), QVector3D(-3e38f, 2, 2),
                                 QVector3D(inf, 0, 0), QVector3D(nan, 5, 0), QVector3D(1, 5, nan)}) {
        cloud.insert(int(rng.bounded(cloud.size())), Vertex(odd, normals[0], {QVector3D()}));
        cloud.append(Vertex(odd, normals[0], {QVector3D()}));
    }
    const struct
    {
        const char* name;
        WeldTolerances tolerances;
    } cases[] = {
        {"export", Tolerances(0.001f, 0.98f)},
        {"tangent frames", {0.0001f, 0.0001f, 0.0001f, 0.98f, 0.001f, 0.001f, 0.001f, 0.0001f, 0.001f}},
        {"exact", {0, 0, 0, -1, 0, 0, 0, 0, 0}},
        {"box wider than the distance", {0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 1e-6f, 0.01f}},
        {"distance wider than the box", {0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0.04f, 1.0f}},
        {"negative distance", {0.01f, 0.01f, 0.01f, -1, 0, 0, 0, -1, 1}},
        {"a quarter cube", {0.3f, 0.3f, 0.3f, 0.9f, 0, 0, 0, 1.2f, 1}},
    };
    int welded = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QVector3D& origin : {QVector3D(), QVector3D(0.37f, -2.5f, 1.0f)}) {
            VertexGrid grid(origin, c.tolerances);
            for (const WeldVertex& v : cloud)
                grid.Insert(v);
            const QVector<int> expected = ka::testing::CubeListWeld(cloud, origin, c.tolerances);
            EXPECT_TRUE(grid.indexMap == expected);
            welded += cloud.size() - grid.vertices.size();
        }
    }
    EXPECT_GT(welded, 5000); // the clouds really weld
}

TEST(VertexGrid, TextureChannelsUpToTheKeptVertexCount)
{
    const QVector3D n(0, 0, 1);
    struct Case
    {
        const char* name;
        QVector<QVector3D> kept;
        QVector<QVector3D> candidate;
        bool matches;
    };
    const Case cases[] = {
        {"same", {{0.5f, 0.5f, 0}}, {{0.5f, 0.5f, 0}}, true},
        {"within the squared tolerance", {{0.5f, 0.5f, 0}}, {{0.52f, 0.5f, 0}}, true},
        {"beyond it", {{0.5f, 0.5f, 0}}, {{0.55f, 0.5f, 0}}, false},
        {"candidate's extra channel not compared", {{0.5f, 0.5f, 0}}, {{0.5f, 0.5f, 0}, {9, 9, 9}}, true},
        {"second channel differs", {{0.5f, 0.5f, 0}, {0, 0, 0}}, {{0.5f, 0.5f, 0}, {1, 0, 0}}, false},
        {"candidate lacks a kept channel", {{0.5f, 0.5f, 0}, {0, 0, 0}}, {{0.5f, 0.5f, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VertexGrid::Matches(Vertex(QVector3D(), n, c.kept), Vertex(QVector3D(), n, c.candidate),
                                      Tolerances(0.001f, 0.98f)),
                  c.matches);
    }
    // Positions: inside the box but beyond the squared distance.
    EXPECT_FALSE(VertexGrid::Matches(Vertex(QVector3D(), n), Vertex(QVector3D(0.1f, 0.1f, 0), n),
                                     {1, 1, 1, 0.98f, 0, 0, 0, 0.01f, 0}));
    EXPECT_TRUE(VertexGrid::Matches(Vertex(QVector3D(), n), Vertex(QVector3D(0.07f, 0.07f, 0), n),
                                    {1, 1, 1, 0.98f, 0, 0, 0, 0.01f, 0}));
}

TEST(VertexGrid, TangentFrameRidesAlong)
{
    ka::TangentVertexGrid grid(QVector3D(), Tolerances(0.001f, 0.98f));
    ka::TangentWeldVertex a;
    a.position = QVector3D(1, 1, 1);
    a.normal = QVector3D(0, 0, 1);
    a.tangent = QVector3D(1, 0, 0);
    ka::TangentWeldVertex b = a;
    // A different frame does not keep vertices apart; the first one's is kept.
    b.tangent = QVector3D(0, 1, 0);
    EXPECT_EQ(grid.Insert(a), 0);
    EXPECT_EQ(grid.Insert(b), 0);
    ASSERT_EQ(grid.vertices.size(), 1);
    EXPECT_EQ(grid.vertices[0].tangent, QVector3D(1, 0, 0));
}

} // namespace
