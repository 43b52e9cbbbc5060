/*
 * Cuts small outlines with a straight line and checks the pieces, together with the helpers around
 * a cut: the test for points in front, the cleaning of an outline, the comparison of edge
 * directions and the step that keeps one piece for the next cut. Expected outlines are compared
 * point by point, so the starting point, the order and the closing point of a piece are part of
 * what is fixed here.
 */
#include "carton/engine/CartonCreate.h"

#include "model/core/Plane.h"

#include <gtest/gtest.h>

#include <QtMath>

#include <algorithm>

namespace {

using Points = QVector<QVector2D>;
using ka::Plane;

// The plane stands upright on the xy plane, so its trace there is the line; the side the normal
// points to is in front.
Plane LineThrough(const QVector2D& point, const QVector2D& normal)
{
    return Plane(QVector3D(normal, 0.0f), QVector3D(point, 0.0f));
}

const Points kClosedSquare{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
const Points kUShape{{0, 0}, {6, 0}, {6, 4}, {4, 4}, {4, 1}, {2, 1}, {2, 4}, {0, 4}, {0, 0}};

TEST(SplitPolygonByPlaneTest, Pieces)
{
    struct Case
    {
        const char* name;
        Points polygon;
        Plane line;
        ka::PolygonList pieces;
    };
    // The first piece starts at the polygon's first point and stays closed when the polygon was;
    // the pieces after it come open. Crossings are paired along the line: the U is crossed at x =
    // 6, 4, 2 and 0, giving the cuts 6 to 4 and 2 to 0 and none across the gap from 4 to 2.
    const Case cases[] = {
        {"square", kClosedSquare, LineThrough({2, 0}, {1, 0}),
         {{{0, 0}, {2, 0}, {2, 4}, {0, 4}, {0, 0}}, {{4, 0}, {4, 4}, {2, 4}, {2, 0}}}},
        {"U-shape", kUShape, LineThrough({0, 2}, {0, 1}),
         {{{0, 0}, {6, 0}, {6, 2}, {4, 2}, {4, 1}, {2, 1}, {2, 2}, {0, 2}, {0, 0}},
          {{6, 4}, {4, 4}, {4, 2}, {6, 2}},
          {{2, 4}, {0, 4}, {0, 2}, {2, 2}}}},
        {"line missing the polygon", kClosedSquare, LineThrough({9, 0}, {-1, 0}), {kClosedSquare}},
        {"line touching a vertex, the rest in front", {{0, 0}, {4, -2}, {4, 2}}, LineThrough({0, 0}, {1, 0}),
         {{{0, 0}, {4, -2}, {4, 2}}}},
        // The first two crossings coincide at the peak (2, 2): pairs still follow the line, so the
        // right arm comes out whole.
        {"first two crossings coincide", {{0, 0}, {2, 2}, {4, 0}, {10, 0}, {10, 4}, {6, 4}, {6, 1}, {0, 1}},
         LineThrough({0, 2}, {0, 1}),
         {{{0, 0}, {2, 2}, {2, 2}, {4, 0}, {10, 0}, {10, 2}, {6, 2}, {6, 1}, {0, 1}},
          {{2, 2}, {2, 2}, {2, 2}},
          {{10, 4}, {6, 4}, {6, 2}, {10, 2}}}},
    };
    for (const Case& c : cases) {
        ka::PolygonList pieces;
        ka::SplitPolygonByPlane(c.polygon, c.line, pieces);
        EXPECT_EQ(pieces, c.pieces) << c.name;
    }
    ka::PolygonList none;
    ka::SplitPolygonByPlane({}, LineThrough({0, 0}, {1, 0}), none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(SplitPolygonByPlaneTest, PointsInFrontAndCleaning)
{
    const Plane x2 = LineThrough({2, 0}, {1, 0});
    EXPECT_FALSE(ka::AnyPointInFront(x2, {{0, 0}, {2, 0}, {2, 4}, {0, 4}, {0, 0}}));
    EXPECT_TRUE(ka::AnyPointInFront(x2, {{4, 0}, {4, 4}, {2, 4}, {2, 0}}));
    const Plane y0 = LineThrough({0, 0}, {0, 1});
    // The limit is a distance of 0.001: a point at that height still counts as on the line, 0.0011
    // is in front.
    EXPECT_FALSE(ka::AnyPointInFront(y0, {{5, 0.001f}, {-3, -1}}));
    EXPECT_TRUE(ka::AnyPointInFront(y0, {{5, 0.0011f}}));

    struct Case
    {
        const char* name;
        Points points;
        Points cleaned;
    };
    // A point is measured against its neighbour in the list, not against the last point kept: in
    // the run up to 0.2 the steps are 0.05, so all but the first go, though 0.2 is well away from
    // 0. The closing point is added unless the last point is already within 0.1 of the first.
    const Case cases[] = {
        {"close neighbour dropped, then closed", {{0, 0}, {0.05f, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
        {"last within 0.1 of the first", {{0, 0}, {1, 0}, {1, 1}, {0, 0.05f}}, {{0, 0}, {1, 0}, {1, 1}, {0, 0.05f}}},
        {"a run of close points keeps its first", {{0, 0}, {0.05f, 0}, {0.1f, 0}, {0.15f, 0}, {0.2f, 0}}, {{0, 0}}},
        {"second piece of the square", {{4, 0}, {4, 4}, {2, 4}, {2, 0}}, {{4, 0}, {4, 4}, {2, 4}, {2, 0}, {4, 0}}},
        {"first piece of the square", {{0, 0}, {2, 0}, {2, 4}, {0, 4}, {0, 0}}, {{0, 0}, {2, 0}, {2, 4}, {0, 4}, {0, 0}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ka::CleanClosedOutline(c.points), c.cleaned) << c.name;
}

TEST(SplitPolygonByPlaneTest, NearlyParallelEdges)
{
    const auto at = [](float degrees) {
        return QVector2D(10 * std::cos(qDegreesToRadians(degrees)), 10 * std::sin(qDegreesToRadians(degrees)));
    };
    ka::DielineFace face;
    for (const Points& points : {Points{{0, 0}, {10, 0}}, Points{{0, 0}, at(40)}, Points{{0, 0}, at(45)},
                                 Points{{10, 0}, {0, 0}}, Points{{3, 3}}})
        face.edges.append(ka::DielineEdge{0, points});
    struct Case
    {
        int i, j;
        bool parallel;
    };
    // Edge 1 at 40 degrees still counts and edge 2 at 45 does not; edge 3 is edge 0 backwards, so
    // direction does not matter. An edge of one point and an index past the end give false.
    const Case cases[] = {{0, 1, true}, {0, 2, false}, {0, 3, true}, {0, 0, true}, {0, 4, false}, {0, 9, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ka::EdgesNearlyParallel(face, c.i, c.j), c.parallel) << c.i << " " << c.j;
}

TEST(CutPolygonStepTest, KeepRules)
{
    // The cuts in the table are vertical, so the x extent tells which piece was kept whatever its
    // starting point. The list must hold a point, as both iterators are read.
    const auto xRange = [](const Points& points) {
        const auto [low, high] = std::minmax_element(points.cbegin(), points.cend(),
                                                     [](const QVector2D& a, const QVector2D& b) { return a.x() < b.x(); });
        return QPair<float, float>(low->x(), high->x());
    };
    struct Case
    {
        const char* name;
        ka::CutKeepRule rule;
        Plane secondCut;
        QPair<float, float> afterFirst, afterSecond;
        int decision;
    };
    // The first cut (x = 2) puts the first piece behind the line. A rule decided once keeps the
    // same index at the second cut, whichever side that piece is on.
    const Case cases[] = {
        {"behind, once", ka::CutKeepRule::BehindOnce, LineThrough({1, 0}, {-1, 0}), {0, 2}, {0, 1}, 0},
        {"in front, once", ka::CutKeepRule::FrontOnce, LineThrough({3, 0}, {1, 0}), {2, 4}, {2, 3}, 1},
        {"in front, every cut", ka::CutKeepRule::FrontEachCut, LineThrough({3, 0}, {1, 0}), {2, 4}, {3, 4}, -1},
    };
    for (const Case& c : cases) {
        Points current = kClosedSquare;
        ka::PolygonList output;
        // -1 means undecided. The same variable goes through both steps: with BehindOnce the first
        // cut sets it to 0, and the second, whose front is x < 1, keeps piece 0 again although it
        // now lies in front.
        int decision = -1;
        ka::CutPolygonStep(current, LineThrough({2, 0}, {1, 0}), output, c.rule, decision);
        EXPECT_EQ(xRange(current), c.afterFirst) << c.name;
        ASSERT_EQ(output.size(), 1) << c.name;
        EXPECT_EQ(output.first().first(), output.first().last()) << c.name << ": cleaned and closed";
        ka::CutPolygonStep(current, c.secondCut, output, c.rule, decision);
        EXPECT_EQ(xRange(current), c.afterSecond) << c.name;
        EXPECT_EQ(output.size(), 2) << c.name;
        EXPECT_EQ(decision, c.decision) << c.name;
    }

    // Three pieces: the cut is skipped and decides nothing.
    Points current = kUShape;
    ka::PolygonList output;
    int decision = -1;
    ka::CutPolygonStep(current, LineThrough({0, 2}, {0, 1}), output, ka::CutKeepRule::BehindOnce, decision);
    EXPECT_EQ(current, kUShape);
    EXPECT_TRUE(output.isEmpty());
    EXPECT_EQ(decision, -1);
}

} // namespace
