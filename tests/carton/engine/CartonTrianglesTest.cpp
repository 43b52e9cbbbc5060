/*
 * Follows a flat face from outlines to triangles and back to outlines: tessellation, joining of
 * vertices, merging across cut pieces, dropping of bad triangles, then chains of the edges that a
 * single triangle uses. Area sums stand in for exact triangle lists where the choice of diagonals
 * belongs to the tessellator. Some functions append to the lists they are given while others
 * replace them, so several tests start from lists that already hold something.
 */
#include "carton/engine/CartonCreate.h"

#include "geometry/Tessellation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using Points = QVector<QVector2D>;
using Indexes = QVector<uint>;

/// Signed area of each triangle in the xy plane, positive when it faces +z.
QVector<double> TriangleAreas(const Points& vertices, const Indexes& triangles)
{
    QVector<double> areas;
    for (int t = 0; t + 2 < triangles.size(); t += 3) {
        const QVector2D a = vertices.at(int(triangles.at(t))), b = vertices.at(int(triangles.at(t + 1))),
                        c = vertices.at(int(triangles.at(t + 2)));
        // Half the cross product of two sides, multiplied in double: (0,0), (4,0), (4,4) gives 0.5
        // * (4 * 4 - 4 * 0) = 8, and the reverse order gives -8.
        areas.append(0.5 * (double(b.x() - a.x()) * (c.y() - a.y()) - double(c.x() - a.x()) * (b.y() - a.y())));
    }
    return areas;
}

// Adds the areas and also expects each one to be positive, so a flipped or empty triangle cannot
// be hidden by the sum.
double TotalArea(const Points& vertices, const Indexes& triangles)
{
    double sum = 0.0;
    for (double area : TriangleAreas(vertices, triangles)) {
        EXPECT_GT(area, 0.0);
        sum += area;
    }
    return sum;
}

// The corners run counter-clockwise with y up, and the last does not repeat the first. Holes are
// given in the opposite direction, hence the flag.
Points Square(float x, float y, float size, bool clockwise = false)
{
    Points p{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    if (clockwise)
        std::reverse(p.begin(), p.end());
    return p;
}

TEST(CartonTrianglesTest, ReverseAndTessellate)
{
    EXPECT_TRUE(ka::ReversedOutline({}).isEmpty());
    EXPECT_EQ(ka::ReversedOutline({{1, 0}, {2, 0}, {3, 0}}), (Points{{3, 0}, {2, 0}, {1, 0}}));

    // Two copies of one square: two blocks, nothing shared.
    Points vertices{{9, 9}};
    // One vertex and one dummy triangle stand in front, to show that the new blocks are appended
    // with their indexes raised by 1.
    Indexes indices{0, 0, 0};
    ka::TessellateOutlines({Square(0, 0, 4), Square(0, 0, 4)}, {}, vertices, indices);
    ASSERT_EQ(vertices.size(), 9);
    ASSERT_EQ(indices.size(), 3 + 12);
    for (int i = 3; i < 9; ++i)
        EXPECT_TRUE(indices.at(i) >= 1 && indices.at(i) < 5) << i;
    for (int i = 9; i < 15; ++i)
        EXPECT_TRUE(indices.at(i) >= 5 && indices.at(i) < 9) << i;
    // mid(3) skips the dummy triangle, whose zero area TotalArea would reject. The copies overlap
    // but count separately: 2 * 16 = 32.
    EXPECT_NEAR(TotalArea(vertices, indices.mid(3)), 32.0, 1e-9);

    // A clockwise hole is cut out of every outline.
    Points holed;
    Indexes holedIndices;
    ka::TessellateOutlines({Square(0, 0, 4), Square(10, 0, 4)}, {Square(1, 1, 1, true)}, holed, holedIndices);
    // The hole lies inside the first square alone, so that one loses area, 16 - 1 = 15, and the
    // other keeps its 16.
    EXPECT_NEAR(TotalArea(holed, holedIndices), 15.0 + 16.0, 1e-9);

    ka::TessellateOutlines({}, {}, vertices, indices);
    EXPECT_EQ(vertices.size(), 9);
    EXPECT_EQ(indices.size(), 15);
}

TEST(CartonTrianglesTest, WeldAppend)
{
    const Points six{{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    const Indexes sequential{0, 1, 2, 3, 4, 5};
    struct Case
    {
        const char* name;
        // Length of both lists before the call; the appended indexes must be raised by it.
        int existing;
        Points vertices;
        Indexes indices;
        Points appended;
        Indexes appendedIndices;
    };
    // Only equal points are joined: 0.1234567 and 0.1234568 are different floats and stay apart.
    // In the last case triangle 1, 2, 9 points past the four vertices and the final 3 has no
    // partners; vertex 0 is used by nothing, so 1, 2, 3 become 0, 1, 2.
    const Case cases[] = {
        {"two triangles", 0, six, sequential, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 1, 2, 0, 2, 3}},
        {"onto ten vertices", 10, six, sequential, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {10, 11, 12, 10, 12, 13}},
        {"seventh decimal not welded", 0, {{0.1234567f, 0}, {1, 0}, {1, 1}, {0.1234568f, 0}}, {0, 1, 2, 3, 1, 2},
         {{0.1234567f, 0}, {1, 0}, {1, 1}, {0.1234568f, 0}}, {0, 1, 2, 3, 1, 2}},
        {"unused vertices dropped, bad triangle skipped", 0, {{5, 5}, {0, 0}, {1, 0}, {1, 1}}, {1, 2, 3, 1, 2, 9, 3},
         {{0, 0}, {1, 0}, {1, 1}}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        // Marker values, so that a write into the existing part shows up below.
        Points outVertices(c.existing, QVector2D(-1, -1));
        Indexes outIndices(c.existing, 77u);
        ka::WeldAppend(c.vertices, c.indices, outVertices, outIndices);
        EXPECT_EQ(outVertices.mid(c.existing), c.appended) << c.name;
        EXPECT_EQ(outIndices.mid(c.existing), c.appendedIndices) << c.name;
        EXPECT_EQ(outVertices.mid(0, c.existing), Points(c.existing, QVector2D(-1, -1))) << c.name;
        EXPECT_EQ(outIndices.mid(0, c.existing), Indexes(c.existing, 77u)) << c.name;
    }
}

/// Indexes of the vertices at the point, within 1e-5.
QVector<int> VerticesAt(const Points& vertices, const QVector2D& p)
{
    // Collects all matches, so a caller can tell a merge that did not happen (two) from a vertex
    // in the wrong place (none).
    QVector<int> found;
    for (int i = 0; i < vertices.size(); ++i) {
        if ((vertices.at(i) - p).length() < 1e-5f)
            found.append(i);
    }
    return found;
}

TEST(TriangulateFacePolygonsTest, MergesWithinATenth)
{
    const Points left{{0, 0}, {2, 0}, {2, 4}, {0, 4}}, right{{2, 0}, {4, 0}, {4, 4}, {2, 4}};
    struct Case
    {
        const char* name;
        ka::PolygonList polygons;
        int vertexCount;
        QVector<QVector2D> mergedAt;
    };
    // Merging lowers the vertex count: 4 + 4 - 2 = 6 for the two rectangles, 9 - 2 = 7 for the
    // three triangles. There x runs from 10 to 10.06 and y from 0 to 0.08, so the box centre is
    // (10.03, 0.04), while the mean of the points would be about (10.027, 0.027).
    const Case cases[] = {
        {"a face cut in two", {left, right}, 6, {{2, 0}, {2, 4}}},
        {"0.05 apart: the midpoint", {{{0, 0}, {10, 0}, {5, 5}}, {{10.05f, 0}, {20, 0}, {15, 5}}}, 5, {{10.025f, 0}}},
        {"0.15 apart: kept", {{{0, 0}, {10, 0}, {5, 5}}, {{10.15f, 0}, {20, 0}, {15, 5}}}, 6, {}},
        {"three: the centre of their box",
         {{{0, 0}, {10, 0}, {5, 5}}, {{10.06f, 0}, {20, 0}, {15, 5}}, {{10.02f, 0.08f}, {15, 10}, {5, 10}}}, 7,
         {{10.03f, 0.04f}}},
        {"across a cell border of a wide face", {{{0, 0}, {14.98f, 0}, {7, 5}}, {{15.03f, 0}, {30, 0}, {22, 5}}}, 5,
         {{15.005f, 0}}},
    };
    for (const Case& c : cases) {
        // The vertex and triangle lists are replaced, while raw is appended to: the counts below
        // include the old entry of raw alone.
        Points vertices{{99, 99}};
        Indexes triangles{7};
        ka::PolygonList raw{{{1, 1}}};
        ka::TriangulateFacePolygons(c.polygons, {}, vertices, triangles, raw);
        EXPECT_EQ(vertices.size(), c.vertexCount) << c.name;
        EXPECT_EQ(raw.size(), 1 + c.polygons.size()) << c.name;
        double polygonArea = 0.0;
        for (const Points& polygon : c.polygons) {
            Points v;
            Indexes t;
            ka::TessellatePolygon(polygon, {}, v, t);
            polygonArea += TotalArea(v, t);
        }
        // A merged vertex moves by at most 0.05, across triangles at most 10 high.
        EXPECT_NEAR(TotalArea(vertices, triangles), polygonArea, 0.3) << c.name;
        for (uint index : triangles)
            EXPECT_LT(index, uint(vertices.size())) << c.name;
        for (const QVector2D& p : c.mergedAt) {
            const QVector<int> at = VerticesAt(vertices, p);
            ASSERT_EQ(at.size(), 1) << c.name;
            // Every polygon has a triangle on the merged vertex.
            EXPECT_GE(std::count(triangles.cbegin(), triangles.cend(), uint(at.first())), int(c.polygons.size()))
                << c.name;
        }
    }
}

TEST(TriangulateFacePolygonsTest, Passthrough)
{
    // One polygon with a hole and no coincident points: the tessellator's own lists.
    const Points outline = Square(0, 0, 10);
    const ka::PolygonList holes{Square(3, 3, 2, true)};
    Points expectedVertices;
    Indexes expectedTriangles;
    ka::TessellatePolygon(outline, holes, expectedVertices, expectedTriangles);
    Points vertices;
    Indexes triangles;
    ka::PolygonList raw;
    ka::TriangulateFacePolygons({outline}, holes, vertices, triangles, raw);
    EXPECT_EQ(vertices, expectedVertices);
    EXPECT_EQ(triangles, expectedTriangles);
    EXPECT_EQ(raw, ka::PolygonList{expectedVertices});

    // A polygon that gives no triangles still leaves its (empty) raw piece.
    ka::TriangulateFacePolygons({{}, outline}, {}, vertices, triangles, raw);
    ASSERT_EQ(raw.size(), 3);
    EXPECT_TRUE(raw.at(1).isEmpty());
    EXPECT_NEAR(TotalArea(vertices, triangles), 100.0, 1e-9);

    vertices = {{1, 1}};
    triangles = {0, 0, 0};
    ka::PolygonList none;
    ka::TriangulateFacePolygons({}, {}, vertices, triangles, none);
    EXPECT_TRUE(vertices.isEmpty());
    EXPECT_TRUE(triangles.isEmpty());
    EXPECT_TRUE(none.isEmpty());
}

TEST(CleanFaceTrianglesTest, DropsAndWelds)
{
    struct Case
    {
        const char* name;
        Points vertices;
        Indexes triangles;
        Points cleanVertices;
        Indexes cleanTriangles;
    };
    // The limit lies between 0.0005 and 0.002. Welding 3 into 2 also renumbers what follows, so 0,
    // 3, 4 becomes 0, 2, 3. A triangle with the same three corners counts as a repeat from
    // whichever corner it starts, and a vertex that no kept triangle uses, such as (7,7), goes
    // too.
    const Case cases[] = {
        {"0.0005 apart welded", {{0, 0}, {1, 0}, {1, 1}, {1.0005f, 1}, {0, 1}}, {0, 1, 2, 0, 3, 4},
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 1, 2, 0, 2, 3}},
        {"0.002 apart kept", {{0, 0}, {1, 0}, {1, 1}, {1.002f, 1}, {0, 1}}, {0, 1, 2, 0, 3, 4},
         {{0, 0}, {1, 0}, {1, 1}, {1.002f, 1}, {0, 1}}, {0, 1, 2, 0, 3, 4}},
        {"repeat in another corner order", {{0, 0}, {1, 0}, {1, 1}}, {0, 1, 2, 2, 0, 1}, {{0, 0}, {1, 0}, {1, 1}},
         {0, 1, 2}},
        {"repeated corner drops the whole triangle", {{0, 0}, {1, 0}, {1, 1}, {7, 7}}, {3, 3, 1, 0, 1, 2},
         {{0, 0}, {1, 0}, {1, 1}}, {0, 1, 2}},
        {"made degenerate by welding, held by an earlier one", {{0, 0}, {1, 0}, {1, 1}, {1.0001f, 1}},
         {0, 1, 2, 1, 2, 3}, {{0, 0}, {1, 0}, {1, 1}}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        Points vertices = c.vertices;
        Indexes triangles = c.triangles;
        ka::CleanFaceTriangles(vertices, triangles);
        EXPECT_EQ(vertices, c.cleanVertices) << c.name;
        EXPECT_EQ(triangles, c.cleanTriangles) << c.name;
    }
}

TEST(CleanFaceTrianglesTest, MatchesPoints)
{
    // (4,0) is 4 from vertex 0 and 6 from vertex 1, so it takes 0; (9.5, 9.6) takes vertex 2 from
    // about 0.64 away.
    const Points vertices{{0, 0}, {10, 0}, {10, 10}};
    EXPECT_EQ(ka::MatchPointsToVertices({{10.05f, 0}, {9.5f, 9.6f}, {0, 0}, {4, 0}}, vertices),
              (QVector<int>{1, 2, 0, 0}));
    // Equal in single precision though 0.5 apart, before a nearer vertex is considered.
    EXPECT_EQ(ka::MatchPointsToVertices({{100000.5f, 0}}, {{100000.4f, 0}, {100000, 0}}), QVector<int>{0});
    // Index 0 is also the answer when there is nothing to match, so it does not prove that a
    // vertex exists.
    EXPECT_EQ(ka::MatchPointsToVertices({{1, 1}}, {}), QVector<int>{0});
    // Vertex 1 is nearer by 1, yet a point this far off gets 0.
    EXPECT_EQ(ka::MatchPointsToVertices({{1e6f, 0}}, {{0, 0}, {1, 0}}), QVector<int>{0});
}

/// Every edge's second vertex is the next one's first.
void ExpectChained(const ka::EdgeChain& chain)
{
    for (int i = 0; i + 1 < chain.size(); ++i)
        EXPECT_EQ(chain.at(i).second, chain.at(i + 1).first);
}

TEST(FreeEdgeChainsTest, Chains)
{
    // The rectangle 0 (0,0), 1 (4,0), 2 (4,2), 3 (0,2) as two counter-clockwise triangles.
    const Indexes rectangle{0, 1, 2, 0, 2, 3};
    struct Case
    {
        const char* name;
        Indexes triangles;
        QVector<QVector<int>> folds;
        QVector<QVector<int>> lists;
    };
    // The diagonal belongs to both triangles and drops out; the four sides remain and are listed
    // against the triangles' counter-clockwise order. A closed chain repeats its first vertex at
    // the end. With side 1-2 taken as a fold the chain starts at one of its ends and finishes at
    // the other: 1, 0, 3, 2.
    const Case cases[] = {
        {"shared edge cancels", rectangle, {}, {{3, 2, 1, 0, 3}}},
        {"a fold on the shared edge changes nothing", rectangle, {{0, 2}}, {{3, 2, 1, 0, 3}}},
        {"a fold on a side opens the chain at its ends", rectangle, {{1, 2}}, {{1, 0, 3, 2}}},
        {"degenerate triangles are ignored", rectangle + Indexes{1, 1, 2}, {}, {{3, 2, 1, 0, 3}}},
    };
    for (const Case& c : cases) {
        const QVector<ka::EdgeChain> chains = ka::FreeEdgeChains(c.triangles, c.folds);
        for (const ka::EdgeChain& chain : chains)
            ExpectChained(chain);
        EXPECT_EQ(ka::ChainVertexIndexes(chains, 0), c.lists) << c.name;
    }
    const QVector<ka::EdgeChain> open = ka::FreeEdgeChains(rectangle, {{1, 2}});
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first().size(), 3);
    // The second argument is added to each index, and three edges give four vertices.
    EXPECT_EQ(ka::ChainVertexIndexes(open, 100), (QVector<QVector<int>>{{101, 100, 103, 102}}));
    EXPECT_TRUE(ka::FreeEdgeChains({}, {}).isEmpty());
}

TEST(FreeEdgeChainsTest, FaceWithAWindow)
{
    // A square with a square hole: one closed chain round each loop.
    Points vertices;
    Indexes triangles;
    ASSERT_TRUE(ka::TessellatePolygon(Square(0, 0, 10), {Square(3, 3, 4, true)}, vertices, triangles));
    // Edges are matched by vertex number, so vertices at the same place must be joined before the
    // free edges are looked for.
    ka::CleanFaceTriangles(vertices, triangles);
    const QVector<QVector<int>> lists = ka::ChainVertexIndexes(ka::FreeEdgeChains(triangles, {}), 0);
    ASSERT_EQ(lists.size(), 2);
    QVector<int> sizes;
    for (const QVector<int>& list : lists) {
        EXPECT_EQ(list.first(), list.last());
        sizes.append(list.size());
    }
    // The order of the two loops is left open; each has four corners and the repeated first one,
    // so 5.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (QVector<int>{5, 5}));
}

} // namespace
