#include "carton/engine/CartonCreate.h"
#include "carton/engine/CartonException.h"
#include "carton/engine/DielineSamples.h"

#include <gtest/gtest.h>

namespace {

using ka::DielineEdge;
using ka::DielineFace;
using Points = QVector<QVector2D>;

DielineEdge Edge(quint32 id, const Points& points, int type)
{
    DielineEdge edge;
    edge.edgeID = id;
    edge.points = points;
    edge.type = type;
    return edge;
}

/// The square 0..10 (die-line y down) with edges 1 top, 2 right, 3 bottom, 4 left, of the types.
DielineFace Square(const QVector<int>& types)
{
    DielineFace face;
    face.faceID = 3;
    const Points corners = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; ++i)
        face.edges.append(Edge(quint32(i + 1), {corners[i], corners[(i + 1) % 4]}, types[i]));
    return face;
}

TEST(FaceFoldVector, OpposesTheOutlineAlongTheEdge)
{
    // Counter-clockwise in the flipped frame; the edge from (10, 0) to (10, -10) in die-line terms
    // is the outline's run from position 1 to 2.
    const Points outline = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    QPair<int, int> ends;
    EXPECT_EQ(ka::OutlineEdgeDirection(Edge(1, {{10, 0}, {10, -10}}, 0), outline, &ends), QVector3D(0, -1, 0));
    EXPECT_EQ(ends, qMakePair(1, 0));
    EXPECT_EQ(ka::OutlineEdgeDirection(Edge(1, {{10, -10}, {10, 0}}, 0), outline, &ends), QVector3D(0, -1, 0));
    EXPECT_EQ(ends, qMakePair(0, 1));
    // Found nowhere: the edge's own direction, ends as they are.
    EXPECT_EQ(ka::OutlineEdgeDirection(Edge(1, {{50, 0}, {50, -5}, {50, -20}}, 0), outline, &ends),
              QVector3D(0, 1, 0));
    EXPECT_EQ(ends, qMakePair(0, 2));

    // The two panels of a fold get opposite vectors along it: the left panel's outline runs up the
    // fold, the right one's down.
    const ka::DielineFaceList blank = ka::testing::TwoPanelBlank();
    quint32 fold = 0;
    for (const DielineEdge& edge : blank[0].edges) {
        if (edge.type == DielineEdge::Fold)
            fold = edge.edgeID;
    }
    EXPECT_EQ(ka::FaceFoldVector(blank[0], int(fold)), QVector3D(0, -1, 0));
    EXPECT_EQ(ka::FaceFoldVector(blank[1], int(fold)), QVector3D(0, 1, 0));
}

TEST(FaceFoldVector, RefusesMissingEdgesAndOpenOutlines)
{
    struct Row {
        DielineFace face;
        int edge;
        QString message;
    };
    DielineFace open = Square({1, 1, 1, 1});
    open.edges.removeLast();
    const Row rows[] = {{Square({0, 1, 1, 1}), 7, "Unable to find Edge 7, inf face 3"},
                        {open, 2, "Incomplete edge in face 3"}};
    for (const Row& row : rows) {
        try {
            ka::FaceFoldVector(row.face, row.edge);
            ADD_FAILURE() << "no exception for " << row.message.toStdString();
        } catch (const ka::CartonException& e) {
            EXPECT_EQ(e.Message().section(QLatin1Char('\n'), 0, 0), row.message);
            EXPECT_EQ(e.Code(), ka::CartonException::IncompleteFace);
            EXPECT_EQ(e.faceIDs, QVector<int>{3});
            EXPECT_EQ(e.edgeIDs, QVector<int>{row.edge});
            EXPECT_EQ(e.highlight, QRectF(0, 0, 10, 10));
        }
    }
}

TEST(FaceSideRuns, FollowTheCutsBetweenFolds)
{
    // Runs in the flipped frame; the clockwise outline starts at the first edge's first point.
    struct Row {
        QVector<int> types;
        QVector<Points> runs;
    };
    const Row rows[] = {
        {{0, 0, 0, 0}, {}},
        {{0, 2, 0, 2}, {}},
        // Fold first: one run over the three cuts.
        {{0, 1, 1, 1}, {{{10, 0}, {10, -10}, {0, -10}, {0, 0}}}},
        // Starting on the middle cut: up to the fold, then from its far end to the first point.
        {{1, 0, 1, 1}, {{{0, 0}, {10, 0}}, {{10, -10}, {0, -10}, {0, 0}}}},
        {{1, 0, 1, 0}, {{{0, 0}, {10, 0}}, {{10, -10}, {0, -10}}}},
    };
    for (const Row& row : rows) {
        QVector<Points> runs = {{{99, 99}}};
        ka::FaceSideRuns(Square(row.types), runs);
        ASSERT_FALSE(runs.isEmpty());
        EXPECT_EQ(runs.first(), (Points{{99, 99}})) << "earlier runs stay";
        runs.removeFirst();
        EXPECT_EQ(runs, row.runs) << row.types[0] << row.types[1] << row.types[2] << row.types[3];
    }
    DielineFace open = Square({0, 1, 1, 1});
    open.edges.removeLast();
    QVector<Points> runs;
    ka::FaceSideRuns(open, runs);
    EXPECT_TRUE(runs.isEmpty());
}

} // namespace
