/*
 * Exercises PT::Apply and the helpers that prepare its input on small hand-made point lists. A
 * Step carries a mode, the values of that mode and optionally a centre, axes and a soft radius;
 * Apply turns it, with positions, indices and weights, into a list of moved points keyed by
 * vertex. SignedAngles and TypedStep make the values that go into a step, ShownAngles the angles
 * that a box displays. Expected values are worked out by hand or with the same rounding as the
 * code under test, so many comparisons are exact.
 */
#include "editors/points/PointTransforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace point_transforms_test {

namespace PT = ka::PointTransforms;

constexpr double kPi = 3.14159265358979323846;

void ExpectNear(const QVector3D& got, const QVector3D& expected, float tolerance)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], expected[k], tolerance) << "component " << k;
}

TEST(PointTransformsTest, SoftFalloffFollowsTheWeights)
{
    const QVector<QVector3D> positions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    const QVector<int> points = {0, 1, 2, 3};
    const QVector<float> weights = {0.0f, 0.5f, 1.0f, 0.3f};
    PT::Step step;
    step.first = QVector3D(10, -4, 0.1f);

    // Radius 0: the weights count for nothing.
    const ka::MovedPoints hard = PT::Apply(step, positions, points, weights);
    ASSERT_EQ(hard.size(), 4);
    for (int v : points)
        EXPECT_EQ(hard[v], positions[v] + step.first) << v;

    step.softRadius = 5.0f;
    const ka::MovedPoints soft = PT::Apply(step, positions, points, weights);
    ASSERT_EQ(soft.size(), 4);
    EXPECT_EQ(soft[0], positions[0] + step.first); // a picked point moves fully
    EXPECT_EQ(soft[2], positions[2]);              // a point at the radius stays
    // At weight 0.5 the factor is sin(pi/4), about 0.7071, so the step (10, -4, 0.1) shrinks to
    // about (7.07, -2.83, 0.07). The tolerance covers the rounding of subtracting positions.
    ExpectNear(soft[1] - positions[1], float(std::sin(kPi / 4)) * step.first, 1e-6f);
    for (int i = 0; i < 4; ++i) {
        // (1 - w) in single precision, times pi/2 in double, rounded to single, double sine.
        const float rest = 1.0f - weights[i];
        // The comparisons below are exact, so the casts must stay as they are: another order of
        // rounding could change the last bit. For weight 0.3 the angle is 0.7 * pi/2 and the
        // factor about 0.891.
        const double f = std::sin(double(float(double(rest) * (kPi / 2))));
        EXPECT_EQ(soft[i], positions[i] + float(f) * step.first) << i;
        EXPECT_EQ(PT::SoftFactor(weights[i]), f);
    }
}

TEST(PointTransformsTest, StillPointsEnterOnlyTheFinalStep)
{
    const QVector<QVector3D> positions = {{1, 2, 3}, {4, 5, 6}};
    PT::Step step;
    step.mode = PT::Scale;
    step.first = QVector3D(1, 1, 1);
    // A scale of 1 on the three axes, like the zero move below, changes nothing, so a live step
    // reports no points at all.
    EXPECT_TRUE(PT::Apply(step, positions, {0, 1}, {}).isEmpty());
    step.mode = PT::Move;
    step.first = QVector3D();
    EXPECT_TRUE(PT::Apply(step, positions, {0, 1}, {}).isEmpty());
    step.final = true;
    const ka::MovedPoints all = PT::Apply(step, positions, {0, 1, 7, -1}, {});
    ASSERT_EQ(all.Indices(), QVector<int>({0, 1})); // indices off the mesh are skipped
    EXPECT_EQ(all[0], positions[0]);
    EXPECT_EQ(all[1], positions[1]);
    // A later entry of a vertex (edge and face selections repeat them) moves it once.
    step.first = QVector3D(1, 0, 0);
    step.final = false;
    // One move of 1 takes x from 1 to 2; applying the three entries one after another would give
    // 4.
    EXPECT_EQ(PT::Apply(step, positions, {0, 0, 0}, {})[0], QVector3D(2, 2, 3));
    // Move point subtracts its delta; a curve step moves nothing here.
    step.mode = PT::MovePoint;
    EXPECT_EQ(PT::Apply(step, positions, {1}, {})[1], QVector3D(3, 5, 6));
    step.mode = PT::Curve;
    step.final = true;
    EXPECT_TRUE(PT::Apply(step, positions, {0, 1}, {}).isEmpty());
}

TEST(PointTransformsTest, RotationTurnsAboutOneGizmoAxis)
{
    // The payload holds the angles before SignedAngles; axes are the gizmo's directions in the
    // order x, y, z, so the payload's z turns about axes[2].
    struct Case
    {
        const char* name;
        QVector3D point, centre, payload;
        QVector3D axes[3];
        QVector3D expected;
    };
    const QVector3D X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    const Case cases[] = {
        // 270 counts as -90, and the step turns by its negation: +90 about Z.
        {"270 about Z", {1, 0, 0}, {0, 0, 0}, {0, 0, 270}, {X, Y, Z}, {0, 1, 0}},
        {"about the centre", {2, 1, 0}, {1, 1, 0}, {0, 0, 270}, {X, Y, Z}, {1, 2, 0}},
        // Only x is used when it is non-zero: -10 degrees about X.
        {"x before y", {0, 1, 0}, {0, 0, 0}, {10, 20, 0}, {X, Y, Z},
         {0, float(std::cos(-10 * kPi / 180)), float(std::sin(-10 * kPi / 180))}},
        {"y alone", {1, 0, 0}, {0, 0, 0}, {0, 90, 0}, {X, Y, Z}, {0, 0, 1}},
        // The gizmo of a top face: its "Z" is the face normal +Y.
        {"local axes", {1, 0, 0}, {0, 0, 0}, {0, 0, 90}, {Z, X, Y}, {0, 0, 1}},
        {"no angle", {1, 2, 3}, {5, 5, 5}, {0, 0, 0}, {X, Y, Z}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PT::Step step;
        step.mode = PT::Rotate;
        step.final = true;
        step.centre = c.centre;
        step.angles = PT::SignedAngles(c.payload);
        for (int k = 0; k < 3; ++k)
            step.axes[k] = c.axes[k];
        // The tolerance is needed because a quarter turn through sine and cosine does not land
        // exactly on 0 and 1.
        ExpectNear(PT::Apply(step, {c.point}, {0}, {})[0], c.expected, 1e-5f);
    }
    // Above 180 a full turn is taken off: 181 becomes -179 and 330 becomes -30, while 180 itself
    // stays. The display goes the other way, -30 to 330, and shows 360 as 0.
    EXPECT_EQ(PT::SignedAngles({181, 180, 330}), QVector3D(-179, 180, -30));
    EXPECT_EQ(PT::ShownAngles({-30, 360, 45}), QVector3D(330, 0, 45));
}

TEST(PointTransformsTest, ScaleAboutTheCentreAndAllTogether)
{
    struct Uniform
    {
        QVector3D in, out;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The first finite factor that differs clearly from 1 fills all three: row one passes over
    // 1.00005 and takes 2, the last row passes over infinity and takes 3. With no such factor the
    // input comes back unchanged.
    const Uniform uniform[] = {{{1, 1.00005f, 2}, {2, 2, 2}},
                               {{1.5f, 2, 3}, {1.5f, 1.5f, 1.5f}},
                               {{1, 1, 1}, {1, 1, 1}},
                               {{1, 1.00005f, 1}, {1, 1.00005f, 1}},
                               {{inf, 3, 1}, {3, 3, 3}}};
    for (const Uniform& u : uniform)
        EXPECT_EQ(PT::UniformScale(u.in), u.out) << u.in.x() << " " << u.in.y() << " " << u.in.z();

    PT::Step step;
    step.mode = PT::Scale;
    step.centre = QVector3D(1, 1, 0);
    step.first = QVector3D(2, 3, 0.5f);
    // Measured from the centre (1, 1, 0) the point is (1, 1, 2); scaled it is (2, 3, 1), and
    // adding the centre gives (3, 4, 1).
    EXPECT_EQ(PT::Apply(step, {{2, 2, 2}}, {0}, {})[0], QVector3D(3, 4, 1));

    // A typed scale on a flat selection (all z = 0), even with a factor that is no number, stays finite.
    QVector3D first, second;
    ASSERT_TRUE(PT::TypedStep(PT::Scale, QVector3D(3, 1, 0), QVector3D(), QVector3D(), QVector3D(1, 1, 1), first,
                              second));
    EXPECT_EQ(first, QVector3D(3, 1, 0));
    step.first = QVector3D(std::nanf(""), inf, 0);
    step.centre = QVector3D(0, 0, 0);
    const ka::MovedPoints flat = PT::Apply(step, {{1, 2, 0}, {-3, 4, 0}}, {0, 1}, {});
    for (const QVector3D& q : flat.Positions())
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(std::isfinite(q[k]));
}

TEST(PointTransformsTest, TypedValuesMoveByTheDifference)
{
    struct Case
    {
        const char* name;
        int mode;
        QVector3D typed, shownTranslation, shownRotation, shownScale;
        QVector3D first, second;
    };
    // A typed scale is also a difference, put on top of 1: typed 2 over a shown 1.5 gives 1 + 0.5
    // = 1.5, not the quotient. For rotation 10 - 40 = -30, which is handed on as 330 in the second
    // value.
    const Case cases[] = {
        {"move 4 to 10", PT::Move, {10, 0, 0}, {4, 0, 0}, {}, {1, 1, 1}, {6, 0, 0}, {}},
        {"move point", PT::MovePoint, {1, 2, 3}, {1, 0, 0}, {}, {1, 1, 1}, {0, 2, 3}, {}},
        {"rotate -30", PT::Rotate, {-30, 0, 0}, {}, {}, {1, 1, 1}, {}, {330, 0, 0}},
        {"rotate 10 from 40", PT::Rotate, {0, 10, 0}, {}, {0, 40, 0}, {1, 1, 1}, {}, {0, 330, 0}},
        {"scale", PT::Scale, {2, 1, 1}, {}, {}, {1.5f, 1, 1}, {1.5f, 1, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVector3D first, second;
        ASSERT_TRUE(PT::TypedStep(c.mode, c.typed, c.shownTranslation, c.shownRotation, c.shownScale, first, second));
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
    QVector3D first, second;
    // A curve has no typed form, so the call reports false.
    EXPECT_FALSE(PT::TypedStep(PT::Curve, {1, 2, 3}, {}, {}, {1, 1, 1}, first, second));
}

} // namespace point_transforms_test
