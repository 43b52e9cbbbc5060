#include "templates/interior/InteriorBuilder.h"
#include "templates/interior/InteriorFixtures.h"

#include "support/ResourceCost.h"

#include <gtest/gtest.h>


#include <cmath>

using namespace ka;
using namespace ka::testing;

namespace {

InteriorParameters Flat(float wall = 2.0f)
{
    InteriorParameters p;
    p.wallThickness = wall;
    p.cornerStyle = CornerFlat;
    return p;
}

InteriorBuilder::Ring Slice(Model& model, const InteriorParameters& p, float height, AABoundingBox* box = nullptr)
{
    Model working = model;
    InteriorBuilder builder(model, working, p);
    InteriorBuilder::Ring ring;
    const AABoundingBox b = builder.SliceContainer(height, ring, true);
    if (box)
        *box = b;
    return ring;
}

/// Twice the signed area in (x, z) with z as the second axis: negative for a clockwise ring.
double SignedArea2(const InteriorBuilder::Ring& ring)
{
    double sum = 0.0;
    for (int i = 1; i < ring.size(); ++i)
        sum += double(ring[i - 1].x()) * ring[i].y() - double(ring[i].x()) * ring[i - 1].y();
    return sum;
}

} // namespace

TEST(InteriorSliceTest, CylinderGivesClosedClockwiseRingAtTheInnerRadius)
{
    Model model = ContainerModel({CylinderMesh({})});
    AABoundingBox box;
    const auto ring = Slice(model, Flat(), 50.0f, &box);
    ASSERT_EQ(ring.size(), 361);
    for (int a = 0; a < ring.size(); ++a)
        EXPECT_NEAR(ring[a].length(), 28.0, 1e-3) << a;
    EXPECT_EQ(ring.first(), ring.last());
    EXPECT_LT(SignedArea2(ring), 0.0);
    // Ray 90 points to -z.
    EXPECT_NEAR(ring[90].y(), -28.0, 1e-3);
    EXPECT_TRUE(box.valid);
    EXPECT_NEAR(box.maxima.x() - box.minima.x(), 56.0, 1e-3);
}

TEST(InteriorSliceTest, MovedContainerIsSlicedAboutItsOwnCentre)
{
    Model unmoved = ContainerModel({CylinderMesh({})});
    Model moved = ContainerModel({CylinderMesh({})}, QVector3D(40000, 0, -35000));
    const auto a = Slice(unmoved, Flat(), 50.0f);
    const auto b = Slice(moved, Flat(), 50.0f);
    ASSERT_EQ(a.size(), 361);
    ASSERT_EQ(b.size(), 361);
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(b[i].x(), a[i].x() + 40000.0, 0.01) << i;
        EXPECT_NEAR(b[i].y(), a[i].y() - 35000.0, 0.01) << i;
    }
}

TEST(InteriorSliceTest, OuterWallIsChosenWhateverTheOrderOfTheMeshes)
{
    // A double-walled glass as two nested closed vessels; the ray meets both.
    CylinderShape inner;
    inner.radius = 20.0f;
    for (bool innerFirst : {true, false}) {
        SCOPED_TRACE(innerFirst);
        Model model = innerFirst ? ContainerModel({CylinderMesh(inner), CylinderMesh({})})
                                 : ContainerModel({CylinderMesh({}), CylinderMesh(inner)});
        for (int style : {int(CornerFlat), int(CornerContoured)}) {
            InteriorParameters p = Flat();
            p.cornerStyle = style;
            const auto ring = Slice(model, p, 50.0f);
            ASSERT_EQ(ring.size(), 361);
            for (int a = 0; a < ring.size(); a += 7)
                EXPECT_NEAR(ring[a].length(), 28.0, 1e-3) << style << " " << a;
        }
    }
}

TEST(InteriorSliceTest, SkinHoleIsFilledWithProgressiveMidpoints)
{
    CylinderShape shape;
    for (int k = 100; k < 110; ++k)
        shape.holes.insert(k); // rays 100 to 109 miss (segment k spans k - 0.5 .. k + 0.5)
    Model model = ContainerModel({CylinderMesh(shape)});
    const auto ring = Slice(model, Flat(), 50.0f);
    ASSERT_EQ(ring.size(), 361);
    const QVector2D next = ring[110];
    EXPECT_NEAR(ring[99].length(), 28.0, 1e-3);
    EXPECT_NEAR(next.length(), 28.0, 1e-3);
    QVector2D previous = ring[99];
    for (int a = 100; a < 110; ++a) {
        const QVector2D expected = previous + (next - previous) * 0.5f;
        EXPECT_NEAR(ring[a].x(), expected.x(), 1e-4) << a;
        EXPECT_NEAR(ring[a].y(), expected.y(), 1e-4) << a;
        previous = ring[a];
    }
}

TEST(InteriorSliceTest, SliceAboveTheContainerIsNoSection)
{
    Model model = ContainerModel({CylinderMesh({})});
    const qint64 start = ka::testing::ProcessorMs();
    AABoundingBox box;
    const auto ring = Slice(model, Flat(), 150.0f, &box);
    EXPECT_TRUE(ring.isEmpty());
    EXPECT_FALSE(box.valid);
    EXPECT_LT(ka::testing::ProcessorMs() - start, 20000);
}

TEST(InteriorSliceTest, WallThickerThanTheRadiusStopsAtTheAxis)
{
    CylinderShape shape;
    shape.radius = 10.0f;
    Model model = ContainerModel({CylinderMesh(shape)});
    const auto ring = Slice(model, Flat(20.0f), 50.0f);
    ASSERT_EQ(ring.size(), 361);
    for (int a = 0; a < ring.size(); ++a) {
        const QVector3D d = RayDirection(a);
        EXPECT_GE(ring[a].x() * d.x() + ring[a].y() * d.z(), -1e-4) << a;
        EXPECT_LE(ring[a].length(), 1e-3) << a;
    }
}
