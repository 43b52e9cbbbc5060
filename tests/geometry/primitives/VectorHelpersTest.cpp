/*
 * Checks the vector and angle functions of ka against hand-worked tables and against properties
 * that must hold for random directions. The tables fix choices that a property leaves open, such
 * as signs, ties, multiples of 360 and values that are not finite. RandomUnitVector supplies
 * directions from generators with fixed seeds, and ExpectNearVector compares results component by
 * component. The tests share no state.
 */
#include "geometry/primitives/VectorHelpers.h"

#include "support/ResourceCost.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void ExpectNearVector(const QVector3D& actual, const QVector3D& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << "x";
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << "y";
    EXPECT_NEAR(actual.z(), expected.z(), tolerance) << "z";
}

// Redraws points from the cube -1 to 1 until one lies inside the unit ball, so that directions do
// not bunch toward the cube's corners. Squared lengths below 0.01 are redrawn too, which keeps
// near-zero vectors out of normalized().
QVector3D RandomUnitVector(QRandomGenerator& random)
{
    QVector3D v;
    do {
        v = QVector3D(float(random.generateDouble() * 2 - 1), float(random.generateDouble() * 2 - 1),
                      float(random.generateDouble() * 2 - 1));
    } while (v.lengthSquared() < 0.01f || v.lengthSquared() > 1.0f);
    return v.normalized();
}

TEST(VectorHelpersTest, RotationBetweenSpecialDirections)
{
    struct Case
    {
        QVector3D from, to;
        // The scalar part is the cosine of half the turn: sqrt(0.5) = cos 45 degrees for the
        // quarter turn, 0 for a half turn.
        float scalar;
        QVector3D vector;
    };
    const Case cases[] = {
        {{0, 1, 0}, {0, 1, 0}, 1, {0, 0, 0}},                   // identity
        {{0, 0, 1}, {0, 0, -1}, 0, {0, -1, 0}},                 // half turn about (1, 0, 0) x from
        {{1, 0, 0}, {-1, 0, 0}, 0, {0, 0, -1}},                 // that axis is zero: (0, 1, 0) x from
        {{1, 0, 0}, {0, 1, 0}, std::sqrt(0.5f), {0, 0, std::sqrt(0.5f)}}, // quarter turn about +z
    };
    for (const Case& c : cases) {
        const QQuaternion q = ka::RotationBetween(c.from, c.to);
        EXPECT_NEAR(q.scalar(), c.scalar, 1e-6f);
        ExpectNearVector(q.vector(), c.vector, 1e-6f);
        ExpectNearVector(q.rotatedVector(c.from), c.to);
    }
}

TEST(VectorHelpersTest, RotationBetweenTurnsFromOntoTo)
{
    QRandomGenerator random(7);
    for (int i = 0; i < 200; ++i) {
        const QVector3D from = RandomUnitVector(random);
        // Every tenth pair is exactly opposite. The cross product of such a pair vanishes, so it
        // gives no axis to turn about.
        const QVector3D to = i % 10 == 0 ? -from : RandomUnitVector(random);
        const QQuaternion q = ka::RotationBetween(from, to);
        EXPECT_NEAR(q.length(), 1.0f, 1e-5f);
        ExpectNearVector(q.rotatedVector(from), to, 2e-4f);
    }
}

TEST(VectorHelpersTest, PerpendicularBasis)
{
    struct Case
    {
        QVector3D n, u, v;
    };
    // In these rows u x v = n, for example (0, 0, -1) x (0, 1, 0) = (1, 0, 0). The random loop
    // below checks right angles and unit lengths only, so the handedness is held here.
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, // t = (0, n.z, -n.y)
    };
    for (const Case& c : cases) {
        QVector3D u, v;
        ka::PerpendicularBasis(c.n, u, v);
        ExpectNearVector(u, c.u);
        ExpectNearVector(v, c.v);
    }
    QRandomGenerator random(11);
    for (int i = 0; i < 100; ++i) {
        const QVector3D n = RandomUnitVector(random);
        QVector3D u, v;
        ka::PerpendicularBasis(n, u, v);
        EXPECT_NEAR(QVector3D::dotProduct(u, n), 0.0f, 1e-5f);
        EXPECT_NEAR(QVector3D::dotProduct(v, n), 0.0f, 1e-5f);
        EXPECT_NEAR(QVector3D::dotProduct(u, v), 0.0f, 1e-5f);
        EXPECT_NEAR(u.length(), 1.0f, 1e-5f);
        EXPECT_NEAR(v.length(), 1.0f, 1e-5f);
    }
}

TEST(VectorHelpersTest, NearestAxis)
{
    struct Case
    {
        QVector3D direction, axis;
    };
    // The zero vector counts as a tie and comes to +x, while a NaN in x gives the zero vector
    // although y is 1.
    const Case cases[] = {
        {{0.6f, 0.8f, 0}, {0, 1, 0}},  {{-1, 0, 0}, {-1, 0, 0}}, {{1, 1, 0}, {1, 0, 0}}, // tie: first tested
        {{0, -3, 0.5f}, {0, -1, 0}},   {{0.1f, 0.2f, -9}, {0, 0, -1}},                  //
        {{0, 0, 0}, {1, 0, 0}},        {{kNaN, 1, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ka::NearestAxis(c.direction), c.axis)
            << c.direction.x() << ", " << c.direction.y() << ", " << c.direction.z();
}

TEST(VectorHelpersTest, WrapAngle360)
{
    struct Case
    {
        float degrees, expected;
    };
    // 2^40 = 3054198966 x 360 + 16, hence 16, and 360 - 16 = 344 for its negative. Neighbouring
    // floats there are 131072 apart, so subtracting 360 leaves the value unchanged.
    const Case cases[] = {
        {-30, 330},
        {725, 5},
        {360, 360},
        {0, 0},
        {720, 360},   // positive multiples stay at 360
        {-360, 0},    // negative ones come to 0
        {-725, 355},
        {359.5f, 359.5f},
        {1099511627776.0f, 16},   // 2^40, far beyond where steps of 360 change a float
        {-1099511627776.0f, 344},
        {FLT_MAX, 360},           // FLT_MAX is a multiple of 360
        {-FLT_MAX, 0},
        {kInf, 0},
        {-kInf, 0},
        {kNaN, 0},
    };
    const qint64 start = ka::testing::ProcessorMs();
    for (const Case& c : cases)
        EXPECT_EQ(ka::WrapAngle360(c.degrees), c.expected) << c.degrees;
    EXPECT_LT(ka::testing::ProcessorMs() - start, 1000);
}

TEST(VectorHelpersTest, ShortestAngleDelta)
{
    struct Case
    {
        float from, to, expected;
    };
    // From 100 to 300 is +200, which is shorter as 200 - 360 = -160. An exact half turn keeps the
    // sign of to - from, hence both 180 and -180.
    const Case cases[] = {
        {350, 10, 20}, {10, 350, -20}, {100, 300, -160}, {170, 200, 30}, {0, 180, 180}, {180, 0, -180},
        {200, 10, 170}, {45, 45, 0},   {359, 1, 2},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ka::ShortestAngleDelta(c.from, c.to), c.expected) << c.from << " -> " << c.to;
}

TEST(VectorHelpersTest, Log2)
{
    EXPECT_DOUBLE_EQ(ka::Log2(8.0), 3.0);
    EXPECT_DOUBLE_EQ(ka::Log2(0.5), -1.0);
    EXPECT_TRUE(std::isinf(ka::Log2(0.0)));
}

} // namespace
