/*
 * Checks how the loose edges of a face are joined into one closed outline, and how a single edge
 * is added to it. Hand-made squares and sample blanks go through BuildFaceOutline, and the points
 * it gives, with y negated, are compared with expected corners and with the sign of the shoelace
 * area. The optional starts, pairs of edge id and outline position, are checked by tracing each
 * run back to the edge it names. AppendEdgePoints is tested by itself for direction, for adding
 * rather than replacing, and for the last point it returns.
 */
#include "carton/engine/CartonCreate.h"

#include "carton/engine/DielineSamples.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ka::DielineEdge;
using ka::DielineFace;
using ka::EdgeStart;
using ka::EdgeStartList;
using Points = QVector<QVector2D>;

DielineEdge OutlineTestEdge(quint32 id, const Points& points)
{
    DielineEdge edge;
    edge.edgeID = id;
    edge.type = DielineEdge::Cut;
    edge.points = points;
    return edge;
}

// The order of edges matters: the walk is expected to begin with the first edge, in its stored
// direction.
DielineFace OutlineTestFace(const QVector<DielineEdge>& edges)
{
    DielineFace face;
    face.faceID = 1;
    face.edges = edges;
    return face;
}

/// Twice the shoelace area in the outline's own (y-up) frame.
double TwiceSignedArea(const Points& outline)
{
    // Positive means counter-clockwise. Callers use only the sign, which doubling leaves alone.
    return 2.0 * ka::testing::ShoelaceArea(outline);
}

/// Each start opens a run of the outline, up to the next start (the last closing onto position
/// 0), that is the edge's own polyline in (x, -y), walked one way or the other.
void ExpectStartsOpenTheirEdges(const DielineFace& face, const Points& outline, const EdgeStartList& starts,
                                const char* name)
{
    // Equal counts here and no repeated id below together mean one start per edge, provided the
    // ids in the face differ. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(starts.size(), face.edges.size()) << name;
    QVector<quint32> seen;
    for (int k = 0; k < starts.size(); ++k) {
        const int begin = starts.at(k).second;
        // The last run has no following start, so it ends at outline.size(), which the modulo
        // below turns into position 0. With four points and a last start of 3, i takes 3 and 4 and
        // reads points 3 and 0.
        const int end = k + 1 < starts.size() ? starts.at(k + 1).second : outline.size();
        const auto edge = std::find_if(face.edges.cbegin(), face.edges.cend(),
                                       [&](const DielineEdge& e) { return e.edgeID == starts.at(k).first; });
        ASSERT_NE(edge, face.edges.cend()) << name;
        seen.append(edge->edgeID);
        Points run;
        for (int i = begin; i <= end; ++i)
            run.append(outline.at(i % outline.size()));
        Points own;
        for (const QVector2D& p : edge->points)
            own.append(QVector2D(p.x(), -p.y()));
        Points reversed(own.crbegin(), own.crend());
        // Comparison is exact, so this helper suits only faces whose edges meet precisely. Where a
        // gap was bridged, the run would end on the next edge's point and match neither direction.
        EXPECT_TRUE(run == own || run == reversed) << name << ": edge " << edge->edgeID << " at " << begin;
    }
    // adjacent_find sees only neighbouring duplicates, hence the sort.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.cbegin(), seen.cend()), seen.cend()) << name << ": an edge started twice";
}

/// The square 0..10 of the die-line as four edges out of order and in mixed directions; the
/// walk goes counter-clockwise in the y-up frame.
DielineFace ScrambledSquare()
{
    // From edge 1, ending at (10, 10), the walk must take edge 3 backwards to (10, 0), then edges
    // 4 and 2 as stored.
    return OutlineTestFace({OutlineTestEdge(1, {{0, 10}, {10, 10}}), OutlineTestEdge(2, {{0, 0}, {0, 10}}),
                            OutlineTestEdge(3, {{10, 0}, {10, 10}}), OutlineTestEdge(4, {{10, 0}, {0, 0}})});
}

/// The same square walked clockwise.
DielineFace ClockwiseSquare()
{
    return OutlineTestFace({OutlineTestEdge(4, {{0, 0}, {10, 0}}), OutlineTestEdge(2, {{0, 10}, {0, 0}}),
                            OutlineTestEdge(3, {{10, 10}, {10, 0}}), OutlineTestEdge(1, {{10, 10}, {0, 10}})});
}

// Two edges run out and back over one segment, so the outline closes with two points and zero
// area, and its sign gives no orientation.
DielineFace FlatFace()
{
    return OutlineTestFace({OutlineTestEdge(1, {{0, 0}, {10, 0}}), OutlineTestEdge(2, {{10, 0}, {0, 0}})});
}

TEST(BuildFaceOutlineTest, WalksAndOrients)
{
    const Points squareCcw{{0, -10}, {10, -10}, {10, 0}, {0, 0}};
    const EdgeStartList squareCcwStarts{{1, 0}, {3, 1}, {4, 2}, {2, 3}};
    struct Case
    {
        const char* name;
        DielineFace face;
        int orientation;
        Points outline;
        EdgeStartList starts;
        // 1 for counter-clockwise, -1 for clockwise, 0 for no area.
        int areaSign;
    };
    // A reversal that reports starts keeps the first point and turns the rest round: (0, -10),
    // (10, -10), (10, 0), (0, 0) becomes (0, -10), (0, 0), (10, 0), (10, -10). The edge walked
    // last now comes first, so edge 2 opens at 0 and edge 1 at 3.
    const Case cases[] = {
        {"counter-clockwise kept", ScrambledSquare(), ka::OutlineCounterClockwise, squareCcw, squareCcwStarts, 1},
        {"as walked", ScrambledSquare(), ka::OutlineAsWalked, squareCcw, squareCcwStarts, 1},
        {"clockwise reverses the walk", ScrambledSquare(), ka::OutlineClockwise,
         {{0, -10}, {0, 0}, {10, 0}, {10, -10}}, {{2, 0}, {4, 1}, {3, 2}, {1, 3}}, -1},
        {"clockwise walk made counter-clockwise", ClockwiseSquare(), ka::OutlineCounterClockwise,
         {{0, 0}, {0, -10}, {10, -10}, {10, 0}}, {{2, 0}, {1, 1}, {3, 2}, {4, 3}}, 1},
        {"clockwise walk as walked", ClockwiseSquare(), ka::OutlineAsWalked,
         {{0, 0}, {10, 0}, {10, -10}, {0, -10}}, {{4, 0}, {3, 1}, {1, 2}, {2, 3}}, -1},
        {"zero area counts as counter-clockwise", FlatFace(), ka::OutlineCounterClockwise, {{0, 0}, {10, 0}},
         {{1, 0}, {2, 1}}, 0},
        {"zero area reversed for clockwise", FlatFace(), ka::OutlineClockwise, {{0, 0}, {10, 0}}, {{2, 0}, {1, 1}}, 0},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so the test fails if old contents are kept instead of replaced.
        Points outline{{99, 99}};
        EdgeStartList starts{{99, 99}};
        ASSERT_TRUE(ka::BuildFaceOutline(c.face, c.orientation, outline, &starts)) << c.name;
        EXPECT_EQ(outline, c.outline) << c.name;
        EXPECT_EQ(starts, c.starts) << c.name;
        const double area = TwiceSignedArea(outline);
        EXPECT_EQ((area > 0) - (area < 0), c.areaSign) << c.name;
        ExpectStartsOpenTheirEdges(c.face, outline, starts, c.name);

        // Without starts a reversal simply reads the walk backwards.
        Points plain;
        ASSERT_TRUE(ka::BuildFaceOutline(c.face, c.orientation, plain)) << c.name;
        Points walked;
        ASSERT_TRUE(ka::BuildFaceOutline(c.face, ka::OutlineAsWalked, walked)) << c.name;
        // For the scrambled square this begins at (0, 0), while the reversal with starts begins at
        // (0, -10). Positions in starts therefore fit only the outline built in the same call.
        const Points backwards(walked.crbegin(), walked.crend());
        // A walk kept as it is opens with the first listed edge, a reversed one with the edge
        // walked last, so the first id tells them apart.
        const bool reversed = c.starts.first().first != c.face.edges.first().edgeID;
        EXPECT_EQ(plain, reversed ? backwards : walked) << c.name;
    }
}

TEST(BuildFaceOutlineTest, JoinsWithinATenth)
{
    // The square with the end of its top edge moved off the corner by offset along x.
    const auto squareWithGap = [](float origin, float offset) {
        // After edge 1 and edge 2 backwards the walk stands at (b, a), while edge 3 offers (b +
        // offset, a), so the distance to bridge is exactly offset.
        const float a = origin, b = origin + 10;
        return OutlineTestFace({OutlineTestEdge(1, {{a, b}, {b, b}}), OutlineTestEdge(2, {{b, a}, {b, b}}),
                                OutlineTestEdge(3, {{a, a}, {b + offset, a}}), OutlineTestEdge(4, {{a, a}, {a, b}})});
    };
    struct Case
    {
        const char* name;
        DielineFace face;
        bool closes;
    };
    // Near the origin 0.09 joins and 0.11 does not. At 100000 neighbouring floats are 1/128 apart,
    // so 0.5 remains a real gap in the data, yet it must join: the allowed distance depends on the
    // size of the coordinates. A loop must also use up its edges: edges 1 and 2 can close by
    // themselves, but the leftover edge 3 makes the call return false.
    const Case cases[] = {
        {"0.09 apart", squareWithGap(0, 0.09f), true},
        {"0.11 apart", squareWithGap(0, 0.11f), false},
        {"0.5 apart at 100000, equal in single precision", squareWithGap(100000, 0.5f), true},
        {"last edge ends away from the start",
         OutlineTestFace({OutlineTestEdge(1, {{0, 0}, {10, 0}}), OutlineTestEdge(2, {{10, 0}, {10, 10}}),
                          OutlineTestEdge(3, {{10, 10}, {0, 10}})}),
         false},
        {"edge that joins nothing",
         OutlineTestFace({OutlineTestEdge(1, {{0, 0}, {10, 0}}), OutlineTestEdge(2, {{10, 0}, {0, 0}}),
                          OutlineTestEdge(3, {{50, 50}, {60, 60}})}),
         false},
        {"no edges", OutlineTestFace({}), false},
        {"edge without points", OutlineTestFace({OutlineTestEdge(1, {{0, 0}, {10, 0}}), OutlineTestEdge(2, {})}), false},
    };
    for (const Case& c : cases) {
        Points outline;
        EdgeStartList starts;
        EXPECT_EQ(ka::BuildFaceOutline(c.face, ka::OutlineCounterClockwise, outline, &starts), c.closes) << c.name;
        // After a failure nothing is expected of outline or starts. After success four two-point
        // edges give four points, because shared corners are stored once.
        if (c.closes) {
            EXPECT_EQ(outline.size(), 4) << c.name;
            EXPECT_GT(TwiceSignedArea(outline), 0.0) << c.name;
        }
    }
}

TEST(BuildFaceOutlineTest, CurvedEdgeGivesElevenPoints)
{
    const DielineFace face = ka::testing::CurvedFoldPanel().at(0);
    ASSERT_EQ(face.edges.at(1).points.size(), 12);
    for (int orientation : {ka::OutlineCounterClockwise, ka::OutlineClockwise}) {
        Points outline;
        EdgeStartList starts;
        ASSERT_TRUE(ka::BuildFaceOutline(face, orientation, outline, &starts));
        // The 12-point edge supplies 11 points, its last being the next edge's first, and the
        // other edges supply the remaining 3.
        EXPECT_EQ(outline.size(), 14);
        // Pins the reserved memory too: storage that grew in steps past 14 would fail.
        EXPECT_EQ(outline.capacity(), 14);
        const auto curved = std::find_if(starts.cbegin(), starts.cend(), [](const EdgeStart& s) { return s.first == 101; });
        ASSERT_NE(curved, starts.cend());
        // Reversal changes where the curve stands in starts. If it comes last, its run ends at the
        // end of the outline.
        const int next = curved + 1 == starts.cend() ? outline.size() : (curved + 1)->second;
        EXPECT_EQ(next - curved->second, 11) << orientation;
        EXPECT_EQ(TwiceSignedArea(outline) > 0, orientation == ka::OutlineCounterClockwise);
        ExpectStartsOpenTheirEdges(face, outline, starts, "curved");
    }
}

TEST(BuildFaceOutlineTest, SampleFacesClose)
{
    const QVector<QPair<const char*, ka::DielineFaceList>> samples{
        {"two panels", ka::testing::TwoPanelBlank()},
        {"tuck-end box", ka::testing::TuckEndBox()},
        {"curved fold", ka::testing::CurvedFoldPanel()},
        {"window with flap", ka::testing::WindowWithFlap()},
    };
    for (const auto& sample : samples) {
        // Separate from sample.second, which is being iterated while children are added here. Only
        // direct children are included, not deeper levels.
        QVector<DielineFace> faces = sample.second;
        for (const DielineFace& face : sample.second)
            faces += face.children;
        for (const DielineFace& face : faces) {
            Points outline;
            EdgeStartList starts;
            ASSERT_TRUE(ka::BuildFaceOutline(face, ka::OutlineCounterClockwise, outline, &starts))
                << sample.first << " face " << face.faceID;
            EXPECT_GT(TwiceSignedArea(outline), 0.0) << sample.first << " face " << face.faceID;
            ExpectStartsOpenTheirEdges(face, outline, starts, sample.first);
        }
    }
    // The loop would pass on fewer faces as well, so the number of top-level faces is fixed here.
    EXPECT_EQ(ka::testing::TuckEndBox().size(), 13);
}

TEST(AppendEdgePointsTest, Directions)
{
    const Points points{{1, 2}, {3, 4}, {5, 6}};
    struct Case
    {
        const char* name;
        Points points;
        int direction;
        Points appended;
        QVector2D last;
    };
    // Zero walks forward and any other value backward. The final point is returned, not appended:
    // (1, 2), (3, 4), (5, 6) adds (1, -2), (3, -4) and returns (5, -6). A single point is thus
    // returned and nothing is added.
    const Case cases[] = {
        {"forward", points, 0, {{1, -2}, {3, -4}}, {5, -6}},
        {"backward", points, 1, {{5, -6}, {3, -4}}, {1, -2}},
        {"any other value is backward", points, -3, {{5, -6}, {3, -4}}, {1, -2}},
        {"one point", {{7, 8}}, 0, {}, {7, -8}},
    };
    for (const Case& c : cases) {
        // The point already present must survive in front of the appended ones.
        Points outline{{0, 0}};
        EXPECT_EQ(ka::AppendEdgePoints(c.points, c.direction, outline), c.last) << c.name;
        EXPECT_EQ(outline, (Points{{0, 0}} + c.appended)) << c.name;
    }
}

} // namespace
