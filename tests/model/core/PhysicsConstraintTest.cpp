#include "model/RecordTestUtil.h"

#include "model/core/PhysicsConstraint.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using ka::PhysicsConstraint;
using namespace ka::testing;

PhysicsConstraint TestLink()
{
    PhysicsConstraint link(QVector3D(1, 2, 3), QVector3D(-1, 0.5f, 4));
    link.pointAIndexes = {4, 2, 9};
    link.pointBIndexes = {0};
    link.pA_to_pB = QVector3D(-2, -1.5f, 1);
    return link;
}

TEST(PhysicsConstraintTest, Equality)
{
    const PhysicsConstraint link = TestLink();
    EXPECT_EQ(PhysicsConstraint(QVector3D(1, 2, 3), QVector3D(4, 5, 6)).pointAIndexes, QVector<int>());
    PhysicsConstraint reordered = link;
    reordered.pointAIndexes = {2, 4, 9};
    EXPECT_NE(reordered, link);
    PhysicsConstraint offset = link;
    offset.pA_to_pB.setZ(1.0001f);
    EXPECT_NE(offset, link);
    PhysicsConstraint notANumber = link;
    notANumber.point3DA.setX(std::numeric_limits<float>::quiet_NaN());
    EXPECT_NE(notANumber, notANumber);
}

TEST(PhysicsConstraintTest, RoundTrips)
{
    for (const PhysicsConstraint& link : {PhysicsConstraint(), TestLink()})
        EXPECT_EQ(RoundTripRecord(link), link);

    // A file that holds only some keys leaves the others as they were.
    const PhysicsConstraint partial = LoadRecordFile(SaveWrittenFile([](ka::DocumentWriter& w) {
        w.WriteValue(QStringLiteral("pointBIndexes"), QVector<int>({7, 7}));
    }), TestLink());
    PhysicsConstraint expected = TestLink();
    expected.pointBIndexes = {7, 7};
    EXPECT_EQ(partial, expected);
}

} // namespace
