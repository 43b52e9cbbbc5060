/*
 * Puts short lists of lines through DielineLayout and checks how they come out: cut at crossings,
 * joined over small gaps, freed of repeats, and told apart as outline, fold or loose line. A test
 * adds its lines to an Edges list, calls Build, which rewrites that list in place, and then reads
 * the list together with the layout's vertices and markers. The edges stay with the test, which
 * deletes them. The counters are shared between layouts, so they are set back before each test.
 */
#include "carton/editor/DielineLayout.h"

#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/DielineEdgeList.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointF>
#include <QStringList>

#include <algorithm>
#include <limits>

using ka::CartonEdgeItem;
using ka::DielineLayout;

namespace {

struct Line
{
    double x1, y1, x2, y2;
    // Rows that leave this out are cuts, so the tables below name a type just where a line is
    // something else.
    int type = CartonEdgeItem::EdgeCut;
};

// The edges of a list of one-line edges, owned by the test.
struct Edges
{
    QVector<CartonEdgeItem*> list;
    ~Edges() { qDeleteAll(list); }
};

void AddLines(Edges& edges, const QVector<Line>& lines)
{
    for (const Line& l : lines)
        ka::AddEdge(edges.list, {QLineF(l.x1, l.y1, l.x2, l.y2)}, CartonEdgeItem::PathLine, l.type);
}

QVector<Line> Square(double size, double overshoot = 0.0, int type = CartonEdgeItem::EdgeCut)
{
    // With size 10 and overshoot 0.05 the first side runs from -0.05 to 10.05, so neighbouring
    // sides cross near each corner in place of meeting there.
    const double o = overshoot;
    return {{-o, 0, size + o, 0, type}, {size, -o, size, size + o, type}, {size + o, size, -o, size, type},
            {0, size + o, 0, -o, type}};
}

int CountVertexDegree(const DielineLayout& layout, const QPointF& at, int degree)
{
    int n = 0;
    for (const ka::LayoutVertex* v : layout.layoutVertices) {
        if (std::abs(v->pos.x() - at.x()) < 1e-6 && std::abs(v->pos.y() - at.y()) < 1e-6 &&
            v->segments.size() == degree)
            ++n;
    }
    return n;
}

QStringList Segments(const QVector<CartonEdgeItem*>& edges)
{
    QStringList out;
    for (const CartonEdgeItem* e : edges) {
        // The end with the smaller x comes first, or the one with the smaller y when the x are
        // equal, so a line drawn from 10,20 to 10,0 reads 10,0-10,20.
        QPointF a = e->StartPoint(), b = e->EndPoint();
        if (b.x() < a.x() || (b.x() == a.x() && b.y() < a.y()))
            std::swap(a, b);
        out.append(QStringLiteral("%1,%2-%3,%4").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y()));
    }
    // This sorts text and not numbers: 10,0-15,0 comes before 5,0-10,0, and expected lists have to
    // follow that order.
    out.sort();
    return out;
}

// The tests use kind 1 for open ends and kind 2 for free lines. Markers are counted and not lines,
// so a single free line gives 2.
int CountMarkers(const DielineLayout& layout, int kind)
{
    return int(std::count_if(layout.markers.begin(), layout.markers.end(),
                             [kind](const DielineLayout::Marker& m) { return m.kind == kind; }));
}

} // namespace

class DielineLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override { DielineLayout::ResetCounters(); }
};

TEST_F(DielineLayoutTest, SplitLinesTable)
{
    struct Case
    {
        const char* name;
        QVector<Line> lines;
        int segments;
        int openEnds;
        int freeLines;
    };
    const int fold = CartonEdgeItem::EdgeFold;
    QVector<Line> tJoin = Square(20);
    // The stem splits the side it touches at y 20 and is drawn out by 0.5 to split the one at y 0:
    // four sides, two splits and the stem make 7.
    tJoin.append({10, 20, 10, 0.5});
    QVector<Line> tGap = Square(20);
    // Stopping 1.5 short is too far to be joined, so just the side at y 20 is split: 4 + 1 + 1 =
    // 6, with one open end.
    tGap.append({10, 20, 10, 1.5});
    QVector<Line> freeLine = Square(20);
    freeLine.append({5, 10, 15, 10});
    QVector<Line> twice = Square(20);
    // Three copies, one of them backwards, must become one line; with the left and right sides
    // split at y 10 that makes 6 + 1 = 7.
    twice += {{0, 10, 20, 10, fold}, {0, 10, 20, 10, fold}, {20, 10, 0, 10, fold}};
    const QVector<Case> cases{
        {"corners overlapping by 0.05", Square(10, 0.05), 4, 0, 0},
        {"an X (four free arms)", {{0, 0, 10, 10}, {0, 10, 10, 0}}, 4, 0, 4},
        {"a T-gap of 0.5 is joined", tJoin, 7, 0, 0},
        {"a T-gap of 1.5 dangles", tGap, 6, 1, 0},
        {"colinear overlap (an open chain)", {{0, 0, 10, 0, fold}, {5, 0, 15, 0}}, 3, 4, 0},
        {"a line drawn twice and backwards", twice, 7, 0, 0},
        {"a free inner line", freeLine, 5, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so the counters are set back here for each row.
        DielineLayout::ResetCounters();
        Edges edges;
        AddLines(edges, c.lines);
        DielineLayout layout;
        layout.Build(edges.list);
        EXPECT_EQ(edges.list.size(), c.segments) << Segments(edges.list).join(' ').toStdString();
        EXPECT_EQ(CountMarkers(layout, 1), c.openEnds);
        EXPECT_EQ(CountMarkers(layout, 2), c.freeLines);
        for (const CartonEdgeItem* e : edges.list) {
            EXPECT_EQ(e->edgeLines.size(), 1);
            EXPECT_EQ(e->pathType, CartonEdgeItem::PathLine);
            EXPECT_EQ(qint64(e->index), qint64(e->sourceLineID));
            EXPECT_NE(e->edgeType, CartonEdgeItem::EdgeNone);
        }
    }
}

TEST_F(DielineLayoutTest, CaseDetails)
{
    {
        SCOPED_TRACE("the X meets at one vertex");
        Edges edges;
        AddLines(edges, {{0, 0, 10, 10}, {0, 10, 10, 0}});
        DielineLayout layout;
        layout.Build(edges.list);
        EXPECT_EQ(CountVertexDegree(layout, QPointF(5, 5), 4), 1);
    }
    {
        SCOPED_TRACE("corners snap within 0.1");
        Edges edges;
        AddLines(edges, Square(10, 0.05));
        DielineLayout layout;
        layout.Build(edges.list);
        // The tips that stick out by 0.05 must merge into the corners, so four vertices remain and
        // no stubs.
        EXPECT_EQ(layout.layoutVertices.size(), 4);
        for (const CartonEdgeItem* e : edges.list) {
            EXPECT_TRUE(e->isOutsideEdge);
            EXPECT_EQ(e->edgeType, CartonEdgeItem::EdgeCut);
            EXPECT_GE(e->startPointID, 1);
            EXPECT_GE(e->endPointID, 1);
        }
    }
    {
        SCOPED_TRACE("colinear pieces are all folds");
        Edges edges;
        AddLines(edges, {{0, 0, 10, 0, CartonEdgeItem::EdgeFold}, {5, 0, 15, 0}});
        DielineLayout layout;
        layout.Build(edges.list);
        EXPECT_EQ(Segments(edges.list), (QStringList{"0,0-5,0", "10,0-15,0", "5,0-10,0"}));
        // The stretch from 10 to 15 was drawn as a cut alone, yet it too must come out as a fold,
        // like the overlap from 5 to 10.
        for (const CartonEdgeItem* e : edges.list)
            EXPECT_EQ(e->edgeType, CartonEdgeItem::EdgeFold);
    }
    {
        SCOPED_TRACE("the joined T splits the side it meets");
        Edges edges;
        QVector<Line> lines = Square(20);
        lines.append({10, 20, 10, 0.5, CartonEdgeItem::EdgeFold});
        AddLines(edges, lines);
        DielineLayout layout;
        layout.Build(edges.list);
        // The stem's end has moved from y 0.5 to 0, where it meets the two halves of the side:
        // three segments.
        EXPECT_EQ(CountVertexDegree(layout, QPointF(10, 0), 3), 1);
        EXPECT_TRUE(Segments(edges.list).contains(QStringLiteral("10,0-10,20")));
    }
    {
        SCOPED_TRACE("the free line is left out of faces");
        Edges edges;
        QVector<Line> lines = Square(20);
        lines.append({5, 10, 15, 10, CartonEdgeItem::EdgeFold});
        AddLines(edges, lines);
        DielineLayout layout;
        layout.Build(edges.list);
        int free = 0;
        for (const CartonEdgeItem* e : edges.list) {
            if (e->dontUseInFace) {
                ++free;
                EXPECT_FALSE(e->isOutsideEdge);
            }
        }
        EXPECT_EQ(free, 1);
    }
}

TEST_F(DielineLayoutTest, NotchIsFollowedByTheOutline)
{
    // A square with a notch in its left side and a fold across.
    const QVector<QPointF> p{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 12}, {4, 12}, {4, 8}, {0, 8}};
    Edges edges;
    // The modulo joins the last point to the first. The sides are added without a type, so the
    // cuts found below were assigned by Build.
    for (int i = 0; i < p.size(); ++i)
        ka::AddEdge(edges.list, {QLineF(p[i], p[(i + 1) % p.size()])}, CartonEdgeItem::PathLine, CartonEdgeItem::EdgeNone);
    ka::AddEdge(edges.list, {QLineF(10, 0, 10, 20)}, CartonEdgeItem::PathLine, CartonEdgeItem::EdgeFold);
    DielineLayout layout;
    layout.Build(edges.list);
    int outside = 0;
    int folds = 0;
    for (const CartonEdgeItem* e : edges.list) {
        outside += e->isOutsideEdge ? 1 : 0;
        folds += e->edgeType == CartonEdgeItem::EdgeFold ? 1 : 0;
        EXPECT_NE(e->edgeType, CartonEdgeItem::EdgeNone);
        if (e->isOutsideEdge) {
            EXPECT_EQ(e->edgeType, CartonEdgeItem::EdgeCut);
        }
    }
    // Eight sides, two more from the fold splitting the sides at y 0 and y 20, and the fold itself
    // make 11.
    EXPECT_EQ(edges.list.size(), 11);
    EXPECT_EQ(outside, 10); // the eight sides, top and bottom split by the fold
    EXPECT_EQ(folds, 1);
    EXPECT_TRUE(layout.markers.isEmpty());
}

TEST_F(DielineLayoutTest, CrushFoldsLinksAndAnglesSurvive)
{
    Edges edges;
    AddLines(edges, Square(20));
    // A crush fold across, cut by a linked pair of folds with an angle.
    AddLines(edges, {{10, 0, 10, 20, CartonEdgeItem::EdgeCrushFold}, {0, 10, 20, 10, CartonEdgeItem::EdgeFold}});
    ka::AddEdge(edges.list, {QLineF(0, 5, 5, 5)}, CartonEdgeItem::PathLine, CartonEdgeItem::EdgeFold);
    // Positions 0 to 3 are the square, 4 the crush fold, 5 the long fold and 6 the short one.
    edges.list[5]->foldAngle = 90.0f;
    for (int i : {5, 6}) {
        edges.list[i]->linkFold = true;
        // linkEdges holds positions in the list, and each edge names itself as well. Splitting
        // edges shifts positions, so Build has to rewrite these numbers.
        edges.list[i]->linkEdges = {5, 6};
    }
    DielineLayout layout;
    layout.Build(edges.list);
    int crush = 0;
    QVector<int> linked;
    for (int i = 0; i < edges.list.size(); ++i) {
        const CartonEdgeItem* e = edges.list[i];
        if (e->edgeType == CartonEdgeItem::EdgeCrushFold)
            ++crush;
        if (e->linkFold)
            linked.append(i);
        if (e->edgeType == CartonEdgeItem::EdgeFold && std::abs(e->StartPoint().y() - 10) < 1e-9) {
            EXPECT_FLOAT_EQ(e->foldAngle, 90.0f);
        }
    }
    EXPECT_EQ(crush, 2);
    // Both halves of the long fold and the short fold, all naming the same three positions.
    ASSERT_EQ(linked.size(), 3);
    for (int i : linked)
        EXPECT_EQ(edges.list[i]->linkEdges, linked);
}

TEST_F(DielineLayoutTest, CurvesSplitAtCornersAndTinyStepsResample)
{
    Edges edges;
    // Four lines with a right-angled turn at (10, 0), halfway, so the split gives two pieces of
    // two lines each; the second comes out as a spline though the edge was an arc.
    ka::AddEdge(edges.list, {QLineF(0, 0, 5, 0), QLineF(5, 0, 10, 0), QLineF(10, 0, 10, 5), QLineF(10, 5, 10, 10)},
                CartonEdgeItem::PathArc, CartonEdgeItem::EdgeCut);
    DielineLayout::SplitCurvesAtCorners(edges.list);
    ASSERT_EQ(edges.list.size(), 2);
    EXPECT_EQ(edges.list[0]->edgeLines.size(), 2);
    EXPECT_EQ(edges.list[1]->edgeLines.size(), 2);
    EXPECT_EQ(edges.list[1]->pathType, CartonEdgeItem::PathSpline);

    QVector<QLineF> tiny;
    // Twenty steps of 0.05 make a curve 1.0 long. At most 10 equal steps may remain, so none of
    // them is shorter than 0.1.
    for (int i = 0; i < 20; ++i)
        tiny.append(QLineF(i * 0.05, 0, (i + 1) * 0.05, 0));
    ka::AddEdge(edges.list, tiny, CartonEdgeItem::PathSpline, CartonEdgeItem::EdgeCut);
    ka::AddEdge(edges.list, {QLineF(0, 0, 0, 0)}, CartonEdgeItem::PathLine, CartonEdgeItem::EdgeCut);
    DielineLayout::RemoveZeroLengthLines(edges.list);
    ASSERT_EQ(edges.list.size(), 3);
    DielineLayout::MergeTinyCurveSegments(edges.list);
    const QVector<QLineF>& resampled = edges.list[2]->edgeLines;
    ASSERT_GE(resampled.size(), 1);
    EXPECT_LE(resampled.size(), 10);
    for (const QLineF& l : resampled)
        EXPECT_NEAR(l.length(), 1.0 / resampled.size(), 1e-6);
}

TEST_F(DielineLayoutTest, IntersectSegmentsTellsEnds)
{
    struct Case
    {
        QLineF a, b;
        bool hit;
        int end1, end2;
    };
    // Code 1 is a hit within the segment and 2 a hit at its first point: the second pair meets at
    // (0, 0), where a starts and which lies inside b. In the last pair b begins 0.5 short of a,
    // and that still counts as a hit.
    const QVector<Case> cases{
        {QLineF(0, 0, 10, 0), QLineF(5, -5, 5, 5), true, 1, 1},
        {QLineF(0, 0, 10, 0), QLineF(0, -5, 0, 5), true, 2, 1},
        {QLineF(0, 0, 10, 0), QLineF(0, 50, 10, 50), false, 0, 0},
        {QLineF(0, 0, 10, 0), QLineF(5, 0.5, 5, 5), true, 0, 0},
    };
    for (const Case& c : cases) {
        int end1 = 0, end2 = 0;
        QPointF p;
        bool extended = false, tried = false;
        EXPECT_EQ(DielineLayout::IntersectSegments(c.a, c.b, end1, end2, p, extended, tried), c.hit);
        if (c.hit && !tried) {
            EXPECT_EQ(end1, c.end1);
            EXPECT_EQ(end2, c.end2);
        }
    }
}

// A sheet of panels whose lines cross, overlap, stop short and lie twice, cleaned through the
// grids and by walking the whole lists: the same layout, segment for segment, and the status
// repainted at most every 100 ms.
TEST_F(DielineLayoutTest, GridsDecideAsTheWholeListsAndStatusIsThrottled)
{
    QVector<Line> lines;
    // The offsets run to 21 * 23 = 483, short of the 500 and 520.3 where the long lines end, so
    // each of the 22 upright lines crosses each of the 22 nearly level ones.
    for (int i = 0; i < 22; ++i) {
        const double o = i * 23.0;
        lines += {{o, -1, o, 520.3}, {-0.05, o, 500, o + 0.02}, {o + 5, o + 0.5, o + 5, o + 10, CartonEdgeItem::EdgeFold},
                  {o + 2, o + 12, o + 20, o + 12}, {o + 10, o + 12, o + 30, o + 12, CartonEdgeItem::EdgeFold},
                  {o + 2, o + 12, o + 20, o + 12}};
    }
    QStringList results[2];
    for (int exhaustive = 0; exhaustive < 2; ++exhaustive) {
        DielineLayout::ResetCounters();
        Edges edges;
        AddLines(edges, lines);
        DielineLayout layout;
        layout.SetExhaustiveSearch(exhaustive == 1);
        QElapsedTimer clock;
        clock.start();
        QVector<qint64> times;
        QStringList texts;
        layout.SetStatusFunction([&](const QString& text) {
            times.append(clock.elapsed());
            texts.append(text);
        });
        layout.Build(edges.list);
        // The edges go in as Build leaves them, unsorted, so both searches must agree on the order
        // as well as on the pieces, types and flags.
        for (const CartonEdgeItem* e : edges.list)
            results[exhaustive].append(QStringLiteral("%1 %2 %3 %4").arg(Segments({const_cast<CartonEdgeItem*>(e)}).first())
                                           .arg(e->edgeType).arg(e->isOutsideEdge).arg(e->dontUseInFace));
        for (const DielineLayout::Marker& m : layout.markers)
            results[exhaustive].append(QStringLiteral("marker %1 %2,%3").arg(m.kind).arg(m.vertex->pos.x()).arg(m.vertex->pos.y()));
        ASSERT_GE(texts.size(), 2);
        EXPECT_EQ(texts.first(), QStringLiteral("Building Carton Layout. Please Wait..."));
        EXPECT_TRUE(texts.last().isEmpty());
        // Walking the whole lists takes long enough (about a second under the sanitizers) to have
        // repainted in between; the grids may finish within one 100 ms interval.
        if (exhaustive == 1) {
            EXPECT_GE(texts.size(), 3) << clock.elapsed() << " ms";
        }
        // The last text, which clears the status, may follow at once and is left out; with three
        // texts just the gap between the first two is checked.
        for (int i = 1; i + 1 < times.size(); ++i)
            EXPECT_GE(times[i] - times[i - 1], 100) << texts[i].toStdString();
    }
    // Two empty lists would also compare equal, so this makes sure there was something to compare.
    EXPECT_GT(results[0].size(), 100);
    EXPECT_EQ(results[0], results[1]);
}

// Damaged drawings (coordinates not numbers, or far beyond any sheet, lines piled on one another)
// clean up without hanging, and every edge that comes out has one line.
TEST_F(DielineLayoutTest, DamagedCoordinatesFinish)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QVector<Line> lines = Square(10);
    lines += {{nan, 0, 5, 5}, {0, inf, 5, 5}, {-1e30, 0, 1e30, 0}, {0, -1e30, 0, 1e30}, {1e15, 1e15, 1e15 + 1, 1e15}};
    // The fifty folds start at one point and their far ends spread over 0.049, from y 5 to 5.049,
    // so they nearly cover one another.
    for (int i = 0; i < 50; ++i)
        lines.append({0, 5, 10, 5 + i * 1e-3, CartonEdgeItem::EdgeFold});
    Edges edges;
    AddLines(edges, lines);
    DielineLayout layout;
    layout.Build(edges.list);
    EXPECT_FALSE(edges.list.isEmpty());
    for (const CartonEdgeItem* e : edges.list)
        EXPECT_EQ(e->edgeLines.size(), 1);
}
