/*
 * Checks how a face bounded by curved folds is cut into smaller polygons. Faces are put together
 * from straight edges and sampled bows, joined by BuildFaceOutline and closed by repeating the
 * first point. They then go with their edge starts to SplitCurvedFoldFace, which changes the
 * polygon list in place and reports a type and a single flag. Splits are judged mainly by piece
 * count, total area and turning direction, not by exact corners. SplitBetweenTwoCurves is also
 * called directly on a small outline.
 */
#include "carton/engine/CartonCreate.h"

#include "carton/engine/DielineSamples.h"

#include <gtest/gtest.h>

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

using ka::DielineEdge;
using ka::DielineFace;
using Points = QVector<QVector2D>;
using ka::testing::ShoelaceArea;

/// n die-line points from a to b, pushed sideways (to the left of a -> b as drawn) by up to bow.
Points Bowed(const QVector2D& a, const QVector2D& b, int n, float bow)
{
    // n must be at least 2, since the step below divides by n - 1.
    const QVector2D d = (b - a).normalized();
    const QVector2D side(-d.y(), d.x());
    Points points;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n - 1);
        // The sine is zero at both ends, so the curve meets a and b up to float rounding, which
        // the outline's join tolerance absorbs. With 12 points the highest samples are i = 5 and
        // 6, where the sine is about 0.99, so a bow of 10 reaches about 9.9.
        points.append(a + t * (b - a) + bow * std::sin(float(M_PI) * t) * side);
    }
    return points;
}

struct SplitTestEdge
{
    int type;
    Points points;
};

DielineFace SplitTestFace(const QVector<SplitTestEdge>& edges)
{
    DielineFace face;
    face.faceID = 1;
    // Ids follow list order: the first edge is 10, the second 11, and so on.
    quint32 id = 10;
    for (const SplitTestEdge& e : edges) {
        DielineEdge edge;
        edge.edgeID = id++;
        edge.type = e.type;
        edge.points = e.points;
        face.edges.append(edge);
    }
    return face;
}

constexpr int F = DielineEdge::Fold;
constexpr int K = DielineEdge::Cut;

TEST(SplitCurvedFoldFaceTest, TypesAndLayouts)
{
    // The outline negates y, so this point appears there as (50, 80), the value the fan check
    // looks for.
    const QVector2D apex(50, -80);
    // 100 * sqrt(3) / 2 is about 86.6, which makes an equilateral triangle with (0, 0) and (100,
    // 0), its chords 60 degrees apart.
    const QVector2D top(50, 86.6f);
    struct Case
    {
        const char* name;
        DielineFace face;
        // A non-zero type does not imply a split: three curves with none parallel give 6 and leave
        // the outline whole.
        int type;
        // In this table true only for faces of type 1 that really are split.
        bool single;
        int pieces; // -1: the outline stays as it is
        // Makes the edge ids in starts unknown, so the type is still found but the curve cannot be
        // located on the outline.
        bool dropCurveStart = false;
    };
    // A curve of 12 points has 11 segments, and each yields one strip or one fan triangle. Where
    // two directions of cuts cross, the counts multiply: 11 * 11 = 121, or 5 * 5 = 25 for curves
    // of 6 points. Facing curves are paired point by point, so 12 against 6 gives type 0 and no
    // split.
    const Case cases[] = {
        {"one curve and three cuts: strips across the chord",
         SplitTestFace({{K, {{0, 0}, {100, 0}}}, {F, Bowed({100, 0}, {100, 100}, 12, 10)},
                        {K, {{100, 100}, {0, 100}}}, {K, {{0, 100}, {0, 0}}}}),
         1, true, 11},
        {"triangle of a curve and two cuts: a fan",
         SplitTestFace({{F, Bowed({0, 0}, {100, 0}, 12, 10)}, {K, {{100, 0}, apex}}, {K, {apex, {0, 0}}}}), 1, true,
         11},
        {"the same fan with the outline starting at the apex",
         SplitTestFace({{K, {apex, {0, 0}}}, {F, Bowed({0, 0}, {100, 0}, 12, 10)}, {K, {{100, 0}, apex}}}), 1, true,
         11},
        {"curve with a parallel straight fold apart",
         SplitTestFace({{F, Bowed({0, 100}, {0, 0}, 12, 10)}, {K, {{0, 0}, {60, 0}}}, {F, {{60, 0}, {60, 100}}},
                        {K, {{60, 100}, {0, 100}}}}),
         3, false, 11},
        {"curve, straight fold at its end and a cut: a fan",
         SplitTestFace({{F, Bowed({0, 0}, {100, 0}, 12, 10)}, {F, {{100, 0}, apex}}, {K, {apex, {0, 0}}}}), 3, false,
         11},
        {"curve and a straight fold sharing ends, no cut",
         SplitTestFace({{F, Bowed({0, 0}, {100, 0}, 12, 10)}, {F, {{100, 0}, {0, 0}}}}), 1, true, 11},
        {"curve missing from the edge starts",
         SplitTestFace({{K, {{0, 0}, {100, 0}}}, {F, Bowed({100, 0}, {100, 100}, 12, 10)},
                        {K, {{100, 100}, {0, 100}}}, {K, {{0, 100}, {0, 0}}}}),
         1, false, -1, true},
        {"two curves at 60 degrees",
         SplitTestFace({{F, Bowed({0, 0}, {100, 0}, 12, 5)}, {F, Bowed({100, 0}, top, 12, 5)}, {K, {top, {0, 0}}}}), 0,
         false, -1},
        {"two curves, one straight fold, no cut",
         SplitTestFace({{F, Bowed({0, 0}, {0, 100}, 12, 5)}, {F, {{0, 100}, {60, 100}}},
                        {F, Bowed({60, 100}, {0, 0}, 12, 5)}}),
         5, false, 11},
        {"two parallel curves across a four-sided face",
         SplitTestFace({{F, Bowed({0, 100}, {0, 0}, 12, 5)}, {F, {{0, 0}, {60, 0}}}, {F, Bowed({60, 0}, {60, 100}, 12, 5)},
                        {K, {{60, 100}, {0, 100}}}}),
         2, false, 11},
        {"curves of 12 and 6 points",
         SplitTestFace({{F, Bowed({0, 100}, {0, 0}, 12, 5)}, {K, {{0, 0}, {60, 0}}}, {F, Bowed({60, 0}, {60, 100}, 6, 5)},
                        {K, {{60, 100}, {0, 100}}}}),
         0, false, -1},
        {"four 12-point curves",
         SplitTestFace({{F, Bowed({0, 0}, {100, 0}, 12, 3)}, {F, Bowed({100, 0}, {100, 100}, 12, 3)},
                        {F, Bowed({100, 100}, {0, 100}, 12, 3)}, {F, Bowed({0, 100}, {0, 0}, 12, 3)}}),
         4, false, 121},
        {"four 6-point curves",
         SplitTestFace({{F, Bowed({0, 0}, {100, 0}, 6, 3)}, {F, Bowed({100, 0}, {100, 100}, 6, 3)},
                        {F, Bowed({100, 100}, {0, 100}, 6, 3)}, {F, Bowed({0, 100}, {0, 0}, 6, 3)}}),
         4, false, 25},
        {"four curves of unequal counts",
         SplitTestFace({{F, Bowed({0, 0}, {100, 0}, 12, 3)}, {F, Bowed({100, 0}, {100, 100}, 6, 3)},
                        {F, Bowed({100, 100}, {0, 100}, 12, 3)}, {F, Bowed({0, 100}, {0, 0}, 12, 3)}}),
         0, false, -1},
        {"three curves, none parallel",
         SplitTestFace({{F, Bowed({0, 0}, {100, 0}, 12, 5)}, {F, Bowed({100, 0}, top, 12, 5)},
                        {F, Bowed(top, {0, 0}, 12, 5)}}),
         6, false, -1},
        {"three curves, two parallel",
         SplitTestFace({{F, Bowed({0, 100}, {0, 0}, 12, 3)}, {F, Bowed({0, 0}, {100, 0}, 12, 3)},
                        {F, Bowed({100, 0}, {100, 100}, 12, 3)}, {K, {{100, 100}, {0, 100}}}}),
         6, false, 121},
        {"three curves and a straight fold",
         SplitTestFace({{F, Bowed({0, 100}, {0, 0}, 12, 3)}, {F, Bowed({0, 0}, {100, 0}, 12, 3)},
                        {F, Bowed({100, 0}, {100, 100}, 12, 3)}, {F, {{100, 100}, {0, 100}}}}),
         7, false, 121},
    };
    for (const Case& c : cases) {
        Points outline;
        ka::EdgeStartList starts;
        ASSERT_TRUE(ka::BuildFaceOutline(c.face, ka::OutlineCounterClockwise, outline, &starts)) << c.name;
        // The split takes a closed polygon, while BuildFaceOutline returns an open one. Adding the
        // point at the end keeps the positions in starts valid.
        outline.append(outline.first());
        if (c.dropCurveStart) {
            // Ids 10 to 13 become 1010 to 1013, matching no edge of the face, while the positions
            // stay correct.
            for (ka::EdgeStart& start : starts)
                start.first += 1000;
        }
        ka::PolygonList polygons{outline};
        // Goes in as true, so a false result must have been set by the call.
        bool single = true;
        int type = 0;
        ka::SplitCurvedFoldFace(c.face, polygons, starts, single, type);
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(single, c.single) << c.name;
        if (c.pieces < 0) {
            EXPECT_EQ(polygons, ka::PolygonList{outline}) << c.name;
            continue;
        }
        EXPECT_EQ(polygons.size(), c.pieces) << c.name;
        // The pieces cover the face once, all turning the same way.
        const double area = ShoelaceArea(outline);
        // Absolute areas are added, so overlapping pieces push the sum above the face's area and
        // gaps pull it below.
        double sum = 0.0;
        int positive = 0;
        for (const Points& piece : polygons) {
            const double a = ShoelaceArea(piece);
            sum += std::fabs(a);
            // A piece of zero area counts as not positive, so it fails the direction check as soon
            // as another piece is positive.
            positive += a > 0 ? 1 : 0;
        }
        EXPECT_NEAR(sum, area, 1e-3 * area) << c.name;
        EXPECT_TRUE(positive == 0 || positive == polygons.size()) << c.name << ": " << positive;
        if (c.type == 4) {
            for (const Points& cell : polygons)
                EXPECT_EQ(cell.size(), 4) << c.name;
        }
        // Selects the fan listed as curve, cut, cut. The fan that starts at the apex has its curve
        // at index 1 and is judged by count, area and direction alone.
        if (c.type == 1 && c.face.edges.size() == 3 && c.face.edges.at(1).type == K) {
            // Every triangle of the fan reaches the apex.
            for (const Points& piece : polygons) {
                EXPECT_TRUE(std::any_of(piece.cbegin(), piece.cend(),
                                        [](const QVector2D& p) { return (p - QVector2D(50, 80)).length() < 1e-3f; }))
                    << c.name;
            }
        }
    }
}

TEST(SplitBetweenCurvesTest, TwoCurveEdgeCases)
{
    // A curve of 3 points makes one cut and two polygons.
    Points outline{{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}, {0, 5}, {0, 0}};
    ka::PolygonList polygons{outline};
    // Positions 1 to 3 are the right side and 4 to 6 the left, where position 6 is the repeated
    // first point. The only inner pair is (10, 5) and (0, 5), hence one cut; in the same way 12
    // points give 10 cuts and 11 polygons.
    ka::SplitBetweenTwoCurves(polygons, 1, 3, 4, 3);
    EXPECT_EQ(polygons.size(), 2);
    // Curves that do not lie on the outline leave it as it is.
    polygons = {outline};
    // Twelve points from position 5 would run past the seven in the outline, so the call must
    // change nothing.
    ka::SplitBetweenTwoCurves(polygons, 1, 3, 5, 12);
    EXPECT_EQ(polygons, ka::PolygonList{outline});
}

} // namespace
