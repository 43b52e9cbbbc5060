/*
 * Builds curves from a definition that carries a kind and a point list, partly through the
 * factory, which picks the class by kind, and partly by direct construction. Kind 0 is compared
 * with SciPy and with closed forms, kinds 1 and 2 with values worked out by hand. Evaluate returns
 * whether the curve has a value at x and writes that value through a pointer, so the tests look at
 * the result before they compare the number.
 */
#include "geometry/aaCubicSpline.h"
#include "geometry/aaCurve.h"
#include "geometry/aaLinearSpline.h"
#include "geometry/aaQuadraticSpline.h"

#include "geometry/ScipySpline.h"

#include <gtest/gtest.h>

namespace {

using ka::aaAaa::aaCubicSpline;
using ka::aaAaa::aaCurve;
using ka::aaAaa::aaCurveDefinition;
using ka::aaAaa::aaLinearSpline;
using ka::aaAaa::aaQuadraticSpline;

aaCurveDefinition CurveDefinition(int kind, std::vector<std::pair<float, float>> points)
{
    aaCurveDefinition definition;
    definition.kind = kind;
    definition.name = "Curve";
    definition.points = std::move(points);
    return definition;
}

// A tone curve as the lighting editor builds it: four ascending points on a 0 to 255 scale.
TEST(aaCurveTest, CubicToneCurveMatchesScipyNaturalSpline)
{
    if (ka::testing::ScipyPython().isEmpty())
        GTEST_SKIP() << "no python3 with scipy (python3-scipy)";
    // The fractional coordinates are exact in binary, so widening these floats to double below
    // hands SciPy the same points that the curve holds.
    const std::vector<std::pair<float, float>> points = {{0, 0}, {64.5f, 90.25f}, {190, 170}, {255, 255}};
    const std::unique_ptr<aaCurve> curve = aaCurve::Create(CurveDefinition(0, points));
    ASSERT_TRUE(dynamic_cast<aaCubicSpline*>(curve.get()));
    EXPECT_EQ(curve->Name(), "Curve");
    EXPECT_EQ(curve->Count(), 4);
    ASSERT_TRUE(curve->IsValid());

    std::vector<double> x, y, at;
    for (const auto& p : points) {
        x.push_back(p.first);
        y.push_back(p.second);
    }
    // The samples run ten units past both end points, so extrapolation is compared with SciPy as
    // well as the inside of the curve.
    for (int i = -10; i <= 265; ++i)
        at.push_back(i);
    std::vector<ka::testing::SplineSample> expected;
    QString error;
    ASSERT_TRUE(ka::testing::ScipyCubicSpline(x, y, at, QStringLiteral("'natural'"), expected, &error))
        << error.toStdString();
    for (size_t k = 0; k < at.size(); ++k) {
        double value = 0;
        ASSERT_TRUE(curve->Evaluate(at[k], &value));
        EXPECT_NEAR(value, expected[k].value, 1e-9) << "at " << at[k];
    }
}

TEST(aaCurveTest, CubicWithFewPointsIsLineOrParabola)
{
    // Two points give the line y = 2x and three give y = x^2. The samples -5 and 10 lie outside
    // both point ranges, so the same formula has to continue beyond the ends.
    const aaCubicSpline line(CurveDefinition(0, {{1, 2}, {3, 6}}));
    const aaCubicSpline parabola(CurveDefinition(0, {{-1, 1}, {0, 0}, {2, 4}}));
    for (double at : {-5.0, -1.0, 0.5, 2.0, 3.0, 10.0}) {
        double value = 0;
        ASSERT_TRUE(line.Evaluate(at, &value)) << at;
        EXPECT_NEAR(value, 2.0 * at, 1e-12) << at;
        ASSERT_TRUE(parabola.Evaluate(at, &value)) << at;
        EXPECT_NEAR(value, at * at, 1e-12) << at;
    }
}

TEST(aaCurveTest, NaturalCubicThroughALineIsTheLine)
{
    // All five points lie on y = 10 + x / 2, for example 10 + 127.5 = 137.5 at 255. A straight
    // line has zero second derivative, which is what natural ends ask for, so the spline must
    // reproduce it.
    const aaCubicSpline curve(CurveDefinition(0, {{0, 10}, {40, 30}, {100, 60}, {180, 100}, {255, 137.5f}}));
    for (double at : {-20.0, 0.0, 17.0, 100.0, 250.0, 300.0}) {
        double value = 0;
        ASSERT_TRUE(curve.Evaluate(at, &value));
        EXPECT_NEAR(value, 10.0 + 0.5 * at, 1e-9) << at;
    }
}

TEST(aaCurveTest, PointsThatCannotBeFollowedGiveNoValue)
{
    struct Case
    {
        const char* what;
        int kind;
        std::vector<std::pair<float, float>> points;
        // The result expected from IsValid, which is a weaker promise than having a value: one
        // point or repeated x still counts as valid here, although Evaluate fails.
        bool valid;
    };
    const Case cases[] = {
        {"cubic, no points", 0, {}, false},
        {"cubic, one point", 0, {{1, 1}}, true},
        {"cubic, equal x among four", 0, {{0, 0}, {1, 1}, {1, 2}, {3, 3}}, true},
        {"cubic, descending five", 0, {{4, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 4}}, true},
        {"cubic, three points not ascending", 0, {{0, 0}, {2, 1}, {1, 2}}, true},
        {"cubic, two points at one x", 0, {{2, 0}, {2, 1}}, true},
        {"quadratic, four points", 1, {{0, 0}, {1, 1}, {2, 4}, {3, 9}}, true},
        {"quadratic, repeated x", 1, {{0, 0}, {0, 1}, {2, 4}}, true},
        {"quadratic, one point", 1, {{0, 0}}, true},
        {"linear, no points", 2, {}, false},
        {"linear, one point", 2, {{0, 0}}, true},
        {"linear, two points at one x", 2, {{5, 0}, {5, 1}}, true},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        // Standard output is captured around the construction, which keeps whatever Create prints
        // for these lists out of the test log.
        const std::unique_ptr<aaCurve> curve = aaCurve::Create(CurveDefinition(c.kind, c.points));
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(curve) << c.what;
        EXPECT_EQ(curve->IsValid(), c.valid) << c.what;
        // A marker value: a failing Evaluate must leave the caller's variable untouched.
        double value = 42;
        EXPECT_FALSE(curve->Evaluate(1.5, &value)) << c.what;
        EXPECT_EQ(value, 42) << c.what;
    }
}

TEST(aaCurveTest, QuadraticKindFollowsItsTriples)
{
    // y = x^2 through the first triple, y = 4 + (x - 2) (1 + 2 (x - 3)) through (2, 4), (3, 5), (4, 10).
    const aaQuadraticSpline curve(CurveDefinition(1, {{0, 0}, {1, 1}, {2, 4}, {3, 5}, {4, 10}}));
    struct Case
    {
        double at, value;
    };
    // Neighbouring triples share an end point, here (2, 4), and the outer parabolas continue past
    // the ends. At 5 the second one gives 4 + 3 * (1 + 2 * 2) = 19, and at -1 the first gives 1.
    for (const Case& c : {Case{-1, 1}, Case{0.5, 0.25}, Case{1.5, 2.25}, Case{2, 4}, Case{2.5, 4}, Case{3, 5},
                          Case{5, 19}}) {
        double value = 0;
        ASSERT_TRUE(curve.Evaluate(c.at, &value)) << c.at;
        EXPECT_NEAR(value, c.value, 1e-12) << c.at;
    }
    const aaQuadraticSpline line(CurveDefinition(1, {{0, 1}, {2, 5}}));
    double value = 0;
    ASSERT_TRUE(line.Evaluate(3, &value));
    EXPECT_DOUBLE_EQ(value, 7);
}

TEST(aaCurveTest, LinearKindHoldsItsEndValues)
{
    // Only the first two points count.
    const std::unique_ptr<aaCurve> curve = aaCurve::Create(CurveDefinition(2, {{10, 100}, {20, 200}, {30, -50}}));
    ASSERT_TRUE(dynamic_cast<aaLinearSpline*>(curve.get()));
    struct Case
    {
        double at, value;
    };
    // Between the two points the slope is 10, so 12.5 gives 100 + 2.5 * 10 = 125. Outside them the
    // nearer end value is held, unlike the other two kinds, which extrapolate.
    for (const Case& c : {Case{0, 100}, Case{10, 100}, Case{12.5, 125}, Case{20, 200}, Case{25, 200}, Case{40, 200}}) {
        double value = 0;
        ASSERT_TRUE(curve->Evaluate(c.at, &value)) << c.at;
        EXPECT_DOUBLE_EQ(value, c.value) << c.at;
    }
}

TEST(aaCurveTest, UnknownKindBuildsNothing)
{
    // One point is enough for the factory to build the object. The temporary owner lives until the
    // end of the full expression, so the cast pointer is still good when it is tested.
    EXPECT_TRUE(dynamic_cast<aaQuadraticSpline*>(aaCurve::Create(CurveDefinition(1, {{0, 0}})).get()));
    EXPECT_FALSE(aaCurve::Create(CurveDefinition(3, {{0, 0}, {1, 1}})));
    EXPECT_FALSE(aaCurve::Create(CurveDefinition(-1, {{0, 0}, {1, 1}})));
}

} // namespace
