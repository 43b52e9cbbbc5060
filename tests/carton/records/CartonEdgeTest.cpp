/*
 * Tests CartonEdge from construction and copying through segment editing and picking to storing
 * and loading. Identities come from a counter shared by all edges, so expected values are taken
 * relative to another edge or to LastIssuedId(), never as fixed numbers.
 */
#include "carton/records/CartonEdge.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/SingleObjectFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

namespace {

using ka::CartonEdge;

// The caller owns the returned edge; the tests put it straight into a unique_ptr.
CartonEdge* Edge(const QVector<QLineF>& lines, int type = CartonEdge::EdgeCut)
{
    auto* edge = new CartonEdge(0);
    edge->SetEdgeLines(lines);
    edge->edgeType = type;
    return edge;
}

TEST(CartonEdgeTest, IdentitiesComeFromOneCounter)
{
    CartonEdge a;
    CartonEdge b(7);
    EXPECT_EQ(b.iD, a.iD + 1);
    EXPECT_EQ(a.index, 0xFFFFFFFFu);
    EXPECT_EQ(b.index, 7u);
    EXPECT_EQ(b.pathType, CartonEdge::PathNone);
    EXPECT_EQ(b.edgeType, CartonEdge::EdgeNone);
    EXPECT_EQ(b.colour, QColor(0, 0, 0, 255));

    b.AppendLine(QLineF(0, 0, 5, 0));
    b.colour = Qt::red;
    b.showDebug = true;
    b.sourceLineID = 4;
    // Copying takes over the identity and draws none from the counter, which is why LastIssuedId()
    // still equals b's at the end.
    const CartonEdge copy(b);
    EXPECT_EQ(copy.iD, b.iD);
    EXPECT_EQ(copy.edgeLines, b.edgeLines);
    EXPECT_EQ(copy.colour, b.colour);
    EXPECT_TRUE(copy.showDebug);
    EXPECT_EQ(copy.sourceLineID, 4);
    EXPECT_TRUE(copy.path().isEmpty()) << "a copy draws nothing until its path is rebuilt";
    EXPECT_EQ(CartonEdge::LastIssuedId(), b.iD);
}

TEST(CartonEdgeTest, SegmentsAndPath)
{
    CartonEdge edge;
    EXPECT_EQ(edge.StartPoint(), QPointF(0, 0));
    EXPECT_EQ(edge.EndPoint(), QPointF(0, 0));
    // The start point belongs to the first segment, so with no segments there is nothing to move
    // and none is created.
    edge.SetStartPoint(QPointF(3, 3));
    EXPECT_TRUE(edge.edgeLines.isEmpty());

    edge.SetEdgeLines({QLineF(0, 0, 10, 0), QLineF(10, 0, 10, 10)});
    edge.SetStartPoint(QPointF(-1, 0));
    edge.SetEndPoint(QPointF(10, 11));
    // With true, the start of segment 1 moves from (10, 0) to (9, 0), while segment 0 still ends
    // at (10, 0). The path has three elements all the same, one start and one per segment, so the
    // gap does not begin a new subpath.
    edge.SetLinePoint(QPointF(9, 0), 1, true);
    edge.SetLinePoint(QPointF(99, 99), 2, true); // no such segment
    EXPECT_EQ(edge.edgeLines, (QVector<QLineF>{QLineF(-1, 0, 10, 0), QLineF(9, 0, 10, 11)}));
    EXPECT_EQ(edge.path().elementCount(), 3);
    EXPECT_EQ(QPointF(edge.path().elementAt(2)), QPointF(10, 11));

    // Emptied segments leave the drawn path as it was.
    edge.edgeLines.clear();
    edge.RebuildPath();
    EXPECT_EQ(edge.path().elementCount(), 3);

    for (const auto& [given, kept] :
         {std::pair{250.0f, 180.0f}, std::pair{-181.0f, -180.0f}, std::pair{45.5f, 45.5f}}) {
        // Angles are held to -180 to 180: 250 becomes 180 rather than wrapping round to -110.
        edge.SetFoldAngle(given);
        EXPECT_EQ(edge.foldAngle, kept);
    }

    edge.colour = QColor(1, 2, 3);
    edge.SetTypeFromColour(QColor(1, 2, 3), QColor(1, 2, 3));
    EXPECT_EQ(edge.edgeType, CartonEdge::EdgeFold) << "equal colours make a fold";
}

TEST(CartonEdgeTest, PickingWithinTwoSceneUnits)
{
    const std::unique_ptr<CartonEdge> edge(Edge({QLineF(0, 0, 10, 0)}));
    float distance = 0.0f;
    EXPECT_TRUE(edge->DistanceToPoint(QPointF(5, 1.9), distance));
    EXPECT_NEAR(distance, 1.9f, 1e-5f);
    // The limit is strict: 1.9 units away is a hit and exactly 2 is a miss. A miss also overwrites
    // distance with 100000, so the value of the earlier hit is lost.
    EXPECT_FALSE(edge->DistanceToPoint(QPointF(5, 2.0), distance));
    EXPECT_EQ(distance, 100000.0f);
    EXPECT_TRUE(edge->DistanceToPoint(QPointF(10, -1), distance)) << "the end point is sampled";
    // This rectangle covers y from -1 to 0 and touches the edge with its border alone. The next
    // one starts at y = 1 and misses, so the two-unit reach of point picking does not apply to
    // rectangles.
    EXPECT_TRUE(edge->IntersectsRect(QRectF(4, -1, 1, 1))) << "the border counts";
    EXPECT_FALSE(edge->IntersectsRect(QRectF(4, 1, 1, 1)));

    // A very long edge is sampled in bounded time.
    const std::unique_ptr<CartonEdge> longEdge(Edge({QLineF(0, 0, 1e8, 0)}));
    EXPECT_TRUE(longEdge->DistanceToPoint(QPointF(5e7, 1), distance));
}

// Writes only the identity, so that reading it shows which fields keep their values.
class IdOnly : public ka::Serialise
{
public:
    // The type is only ever saved here, so reading has nothing to do.
    void Read(ka::DocumentReader&) override {}
    void Write(ka::DocumentWriter& writer) const override { writer.WriteValue(QStringLiteral("iD"), id); }
    quint32 id = 0;
};

TEST(CartonEdgeTest, StoredRecordRoundTrip)
{
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("edge"));
    CartonEdge edge(3);
    // The identity is put far ahead of the counter so that the check on the fresh edge below means
    // something. If the last issued identity is 20, the record holds 1020, and a new edge gets
    // 1021 only if loading moved the counter forward.
    edge.iD = CartonEdge::LastIssuedId() + 1000; // as read from another session's file
    edge.pathType = CartonEdge::PathArc;
    edge.edgeType = CartonEdge::EdgeCrushFold;
    edge.pathPoints = {{1.5, 2.5}, {3, 4}};
    edge.SetEdgeLines({QLineF(0, 0, 1, 1), QLineF(1, 1, 2, 0.25)});
    edge.SetFoldAngle(-90.5f);
    edge.linkFold = true;
    edge.linkEdges = {3, 8};
    // Four flags are set and two are left false, so a flag stored or read under another's key
    // would be noticed.
    edge.dontUseInFace = edge.isCutOutEdge = edge.isOutsideEdge = edge.curveGroupEdge = true;
    edge.groupMasterID = 77;
    edge.curveGroupPostion = 2;
    edge.colour = Qt::blue;
    ka::SaveSingleObject(folder + QStringLiteral("/edge.rec"), edge);

    CartonEdge read;
    ka::LoadSingleObject(folder + QStringLiteral("/edge.rec"), read);
    EXPECT_EQ(read.iD, edge.iD);
    EXPECT_EQ(read.index, 3u);
    EXPECT_EQ(read.pathType, CartonEdge::PathArc);
    EXPECT_EQ(read.edgeType, CartonEdge::EdgeCrushFold);
    EXPECT_EQ(read.pathPoints, edge.pathPoints);
    EXPECT_EQ(read.edgeLines, edge.edgeLines);
    // The path is ready after loading, with no call to RebuildPath() here: one start and two
    // segments make three elements.
    EXPECT_EQ(read.path().elementCount(), 3);
    EXPECT_EQ(read.foldAngle, -90.5f);
    EXPECT_TRUE(read.linkFold);
    EXPECT_EQ(read.linkEdges, (QVector<int>{3, 8}));
    EXPECT_TRUE(read.dontUseInFace && read.isCutOutEdge && read.isOutsideEdge && read.curveGroupEdge);
    EXPECT_FALSE(read.isInsideEdge || read.curveGroupMaster);
    EXPECT_EQ(read.groupMasterID, 77u);
    EXPECT_EQ(read.curveGroupPostion, 2);
    EXPECT_EQ(read.colour, QColor(Qt::black)) << "the colour is not stored";

    // Edges made after reading never reuse a stored identity.
    const CartonEdge fresh;
    EXPECT_EQ(fresh.iD, edge.iD + 1);

    // Keys absent from the record leave the fields as they were.
    IdOnly partial;
    partial.id = 5;
    ka::SaveSingleObject(folder + QStringLiteral("/partial.rec"), partial);
    CartonEdge kept;
    // These values differ from those of a new edge, so a load that reset the absent fields would
    // be noticed.
    kept.pathType = CartonEdge::PathLine;
    kept.SetEdgeLines({QLineF(0, 0, 4, 4)});
    ka::LoadSingleObject(folder + QStringLiteral("/partial.rec"), kept);
    EXPECT_EQ(kept.iD, 5u);
    EXPECT_EQ(kept.pathType, CartonEdge::PathLine);
    EXPECT_EQ(kept.edgeLines, (QVector<QLineF>{QLineF(0, 0, 4, 4)}));
}

} // namespace
