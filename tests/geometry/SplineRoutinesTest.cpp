/*
 * Checks spline set-up and evaluation against SciPy, against cases worked out by hand and against
 * the text printed on rejection. cubic_spline_setup turns knots, values and end conditions into
 * second derivatives, and cubic_spline_value needs that result together with the same knots and
 * values. Failure has two forms: set-up and tridiagonal_solve return an empty vector, while the
 * linear and quadratic evaluators return false and leave their outputs alone. The SciPy
 * comparisons are skipped where no suitable Python is found; the other checks do not depend on it.
 */
#include "geometry/SplineRoutines.h"

#include "geometry/ScipySpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using ka::cubic_spline_setup;
using ka::cubic_spline_value;
using ka::linear_spline_value;
using ka::quadratic_spline_value;
using ka::tridiagonal_solve;
using ka::testing::SplineSample;

// Unevenly spaced on purpose, with a gap of only 0.05 between 3.0 and 3.05, so that a mistake in
// the interval widths shows up.
const std::vector<double> kSplineKnots = {-2.0, -1.25, 0.0, 0.4, 1.9, 3.0, 3.05, 5.5, 8.0};
const std::vector<double> kSplineValues = {3.0, -1.0, 0.5, 2.25, 2.0, -4.0, -3.5, 1.0, 0.0};

// Abscissas across the whole range and past both ends, knots included.
std::vector<double> SplineSampleAbscissas()
{
    std::vector<double> at;
    // Steps of 0.1 from -3 to 9, one unit past each end knot, so extrapolation is compared as
    // well.
    for (int i = 0; i <= 120; ++i)
        at.push_back(-3.0 + 12.0 * i / 120.0);
    // The even steps miss knots such as -1.25 and 3.05, so the knots are added exactly. There the
    // choice of interval matters.
    at.insert(at.end(), kSplineKnots.begin(), kSplineKnots.end());
    return at;
}

// bcType is Python text for SciPy's boundary condition and must describe the same end conditions
// that produced ypp. The skip and the fatal assertions return from this helper only, so the caller
// carries on with its next statement.
void ExpectSplineMatchesScipy(const std::vector<double>& ypp, const QString& bcType)
{
    if (ka::testing::ScipyPython().isEmpty())
        GTEST_SKIP() << "no python3 with scipy (python3-scipy)";
    const int n = int(kSplineKnots.size());
    ASSERT_EQ(ypp.size(), kSplineKnots.size());
    const std::vector<double> at = SplineSampleAbscissas();
    std::vector<SplineSample> expected;
    QString error;
    ASSERT_TRUE(ka::testing::ScipyCubicSpline(kSplineKnots, kSplineValues, at, bcType, expected, &error)) << error.toStdString();
    for (size_t k = 0; k < at.size(); ++k) {
        double slope = 0, curvature = 0;
        const double value = cubic_spline_value(n, kSplineKnots.data(), kSplineValues.data(), ypp.data(), at[k], &slope, &curvature);
        // Value, slope and curvature are all compared, since an error in the second derivatives
        // may be small in the value and plainer in the other two.
        EXPECT_NEAR(value, expected[k].value, 1e-9) << bcType.toStdString() << " at " << at[k];
        EXPECT_NEAR(slope, expected[k].slope, 1e-9) << bcType.toStdString() << " at " << at[k];
        EXPECT_NEAR(curvature, expected[k].curvature, 1e-9) << bcType.toStdString() << " at " << at[k];
    }
}

TEST(SplineRoutinesTest, NaturalSplineMatchesScipy)
{
    // End condition 2 prescribes the second derivative. With the value 0 at both ends this is the
    // natural spline.
    const std::vector<double> ypp =
        cubic_spline_setup(int(kSplineKnots.size()), kSplineKnots.data(), kSplineValues.data(), 2, 0.0, 2, 0.0);
    ASSERT_FALSE(ypp.empty());
    // Exact comparison: the prescribed end values must come through the solver without rounding.
    EXPECT_EQ(ypp.front(), 0.0);
    EXPECT_EQ(ypp.back(), 0.0);
    // The inner quotes make this a Python string; the next test passes tuples instead.
    ExpectSplineMatchesScipy(ypp, QStringLiteral("'natural'"));
}

TEST(SplineRoutinesTest, GivenDerivativeEndsMatchScipy)
{
    struct Case
    {
        int left;
        double leftValue;
        int right;
        double rightValue;
        // Repeats the four numbers before it as (derivative order, value) pairs, left end first.
        // Both forms must be changed together.
        const char* scipy;
    };
    for (const Case& c : {Case{1, 0.75, 1, -2.0, "((1, 0.75), (1, -2.0))"}, Case{2, 1.5, 1, 0.25, "((2, 1.5), (1, 0.25))"},
                          Case{1, -3.0, 2, -0.5, "((1, -3.0), (2, -0.5))"}}) {
        const std::vector<double> ypp = cubic_spline_setup(int(kSplineKnots.size()), kSplineKnots.data(), kSplineValues.data(), c.left,
                                                           c.leftValue, c.right, c.rightValue);
        ASSERT_FALSE(ypp.empty()) << c.scipy;
        ExpectSplineMatchesScipy(ypp, QString::fromLatin1(c.scipy));
    }
}

TEST(SplineRoutinesTest, EqualEndCurvatureCondition)
{
    const int n = int(kSplineKnots.size());
    // Condition 0 makes the second derivative at an end equal to that of its neighbour; the value
    // argument is passed as 0.
    const std::vector<double> ypp = cubic_spline_setup(n, kSplineKnots.data(), kSplineValues.data(), 0, 0.0, 0, 0.0);
    ASSERT_EQ(ypp.size(), kSplineKnots.size());
    EXPECT_NEAR(ypp[0], ypp[1], 1e-12);
    EXPECT_NEAR(ypp[n - 1], ypp[n - 2], 1e-12);
    // There is no SciPy comparison for this condition, so passing through each data point stands
    // beside the equal curvatures as the check.
    for (int k = 0; k < n; ++k)
        EXPECT_NEAR(cubic_spline_value(n, kSplineKnots.data(), kSplineValues.data(), ypp.data(), kSplineKnots[k]), kSplineValues[k], 1e-12);

    // One interval with equal curvatures at both ends is the straight line, without solving.
    const double t[] = {1.0, 3.0}, y[] = {2.0, -2.0};
    ::testing::internal::CaptureStdout();
    // With two points both end conditions state the same equation, that the curvatures are equal,
    // and leave their size open. Such a system has no single solution, so the result has to be
    // zeros without a solver failure being printed.
    const std::vector<double> two = cubic_spline_setup(2, t, y, 0, 0.0, 0, 0.0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(two, std::vector<double>({0.0, 0.0}));
    // The slope is (-2 - 2) / (3 - 1) = -2, so four units past the first knot the line is at 2 - 8
    // = -6.
    EXPECT_DOUBLE_EQ(cubic_spline_value(2, t, y, two.data(), 5.0), -6.0);
}

TEST(SplineRoutinesTest, NaturalSplineOfALineIsTheLine)
{
    const double t[] = {0.0, 1.0, 2.5, 4.0, 7.0};
    double y[5];
    for (int i = 0; i < 5; ++i)
        y[i] = 3.0 * t[i] - 2.0;
    const std::vector<double> ypp = cubic_spline_setup(5, t, y, 2, 0.0, 2, 0.0);
    ASSERT_EQ(ypp.size(), 5u);
    for (double v : ypp)
        EXPECT_NEAR(v, 0.0, 1e-12);
    // -4 and 12 lie outside the knots, where the line has to continue unchanged.
    for (double at : {-4.0, 0.0, 0.3, 2.5, 6.9, 7.0, 12.0}) {
        // The starting values differ from the expected 3 and 0, so an output that is never written
        // fails the test.
        double slope = 0, curvature = 1;
        EXPECT_NEAR(cubic_spline_value(5, t, y, ypp.data(), at, &slope, &curvature), 3.0 * at - 2.0, 1e-12) << at;
        EXPECT_NEAR(slope, 3.0, 1e-12);
        EXPECT_NEAR(curvature, 0.0, 1e-12);
    }
}

TEST(SplineRoutinesTest, RejectedSetUpPrintsWhyAndReturnsNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::vector<double> t;
        int left, right;
        const char* message;
    };
    // The messages name the first pair of knots that is out of order. A NaN compares false with
    // every number, so the check must demand that the next knot is greater; looking for one that
    // is smaller or equal would let NaN through.
    const Case cases[] = {
        {{0.0}, 2, 2, "  The number of data points N must be at least 2.\n  The input value is 1.\n"},
        {{}, 2, 2, "  The number of data points N must be at least 2.\n  The input value is 0.\n"},
        {{0, 1, 1, 2}, 2, 2, "  The knots must be strictly increasing, but\n  T(1) = 1\n  T(2) = 1\n"},
        {{0, 1, 0.5, 2}, 2, 2, "  The knots must be strictly increasing, but\n  T(1) = 1\n  T(2) = 0.5\n"},
        {{0, nan, 2, 3}, 2, 2, "  The knots must be strictly increasing, but\n  T(0) = 0\n  T(1) = nan\n"},
        {{0, 1, 2, 3}, 3, 2, "  IBCBEG must be 0, 1 or 2.\n  The input value is 3.\n"},
        {{0, 1, 2, 3}, 2, -1, "  IBCEND must be 0, 1 or 2.\n  The input value is -1.\n"},
    };
    for (const Case& c : cases) {
        // Sized to match the knots. In the empty case both data pointers may be null, so the count
        // has to be refused before anything is read.
        const std::vector<double> y(c.t.size(), 1.0);
        ::testing::internal::CaptureStdout();
        const std::vector<double> ypp =
            cubic_spline_setup(int(c.t.size()), c.t.data(), y.data(), c.left, 0.0, c.right, 0.0);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ypp.empty()) << c.message;
        // The whole output is compared, including the blank line in front, so any change of
        // wording or number format shows here.
        EXPECT_EQ(printed, std::string("\nSPLINE_CUBIC_SET - Fatal error!\n") + c.message);
    }
}

TEST(SplineRoutinesTest, TridiagonalSolve)
{
    // Band columns (above, diagonal, below) of a 4 x 4 system; x = (1, -2, 3, 0.5).
    const double band[12] = {0, 4, 1, 2, 5, -1, 1, 6, 2, -3, 7, 0};
    const double x[4] = {1, -2, 3, 0.5};
    double b[4];
    // Builds b = A x from the band. Column j holds its entries for rows j - 1, j and j + 1, so row
    // i takes its off-diagonal terms from the neighbouring columns. Row 1, for example, gives 5 *
    // -2 + 1 * 1 + 1 * 3 = -6. The first and last band entries fall outside the matrix and are not
    // used.
    for (int i = 0; i < 4; ++i) {
        b[i] = band[3 * i + 1] * x[i];
        if (i > 0)
            b[i] += band[3 * (i - 1) + 2] * x[i - 1];
        if (i < 3)
            b[i] += band[3 * (i + 1)] * x[i + 1];
    }
    // The solver takes its matrix through a non-const pointer, so it gets a copy of the constant
    // band.
    double a[12];
    std::copy(std::begin(band), std::end(band), a);
    const std::vector<double> solved = tridiagonal_solve(4, a, b);
    ASSERT_EQ(solved.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(solved[i], x[i], 1e-12);

    // The rows are (1, 1) and (1, 0). This matrix can be inverted, but a zero on the diagonal is
    // refused all the same.
    double zeroDiagonal[6] = {0, 1, 1, 1, 0, 0};
    EXPECT_TRUE(tridiagonal_solve(2, zeroDiagonal, b).empty());
    // Non-zero diagonal, singular matrix: the second pivot vanishes during elimination.
    double singular[6] = {0, 1, 1, 1, 1, 0};
    // Both rows are (1, 1), so eliminating the first leaves 1 - 1 * 1 = 0 as the second pivot.
    EXPECT_TRUE(tridiagonal_solve(2, singular, b).empty());
}

TEST(SplineRoutinesTest, CubicValueAtAKnotUsesTheIntervalStartingThere)
{
    // Second derivatives that belong to no spline make the slope jump at the knots, which shows
    // the interval used.
    const double t[] = {0, 1, 3, 4}, y[] = {0, 2, 1, 5}, ypp[] = {1, -2, 4, 0};
    double slope = 0;
    EXPECT_DOUBLE_EQ(cubic_spline_value(4, t, y, ypp, 1.0, &slope), 2.0);
    // The interval from 1 to 3 gives a slope of -0.5 here, the one ending at 1 would give 1.5. The
    // value is 2 from either side, so only the slope tells them apart.
    EXPECT_DOUBLE_EQ(slope, (1.0 - 2.0) / 2.0 - (4.0 / 6.0 - 2.0 / 3.0) * 2.0);
    EXPECT_DOUBLE_EQ(cubic_spline_value(4, t, y, ypp, 3.0, &slope), 1.0);
    // Again the following interval: 4 - 4/3 = 2.667, where the one before would give 1.5.
    EXPECT_DOUBLE_EQ(slope, (5.0 - 1.0) / 1.0 - (0.0 / 6.0 + 4.0 / 3.0) * 1.0);
}

TEST(SplineRoutinesTest, LinearValue)
{
    const double t[] = {0, 2, 3, 7}, y[] = {1, 5, -1, 3};
    struct Case
    {
        double at, value, slope;
    };
    // The segments have slopes 2, -6 and 1. At the knot t = 2 the slope is already -6, and points
    // outside the range follow the nearest segment: at 9 the value is 3 + 2 * 1 = 5.
    for (const Case& c : {Case{-1, -1, 2}, Case{0, 1, 2}, Case{1.5, 4, 2}, Case{2, 5, -6}, Case{2.5, 2, -6},
                          Case{5, 1, 1}, Case{9, 5, 1}}) {
        double value = 0, slope = 0;
        ASSERT_TRUE(linear_spline_value(4, t, y, c.at, &value, &slope)) << c.at;
        EXPECT_DOUBLE_EQ(value, c.value) << c.at;
        EXPECT_DOUBLE_EQ(slope, c.slope) << c.at;
    }
    double value = 42;
    EXPECT_TRUE(linear_spline_value(2, t, y, 10.0, &value));
    EXPECT_DOUBLE_EQ(value, 21.0) << "beyond the second point the line goes on";

    const double flat[] = {1, 1};
    // A marker value: the two failing calls below must not write to it.
    value = 42;
    EXPECT_FALSE(linear_spline_value(2, flat, y, 0.5, &value));
    EXPECT_FALSE(linear_spline_value(1, t, y, 0.5, &value));
    EXPECT_EQ(value, 42);
}

TEST(SplineRoutinesTest, QuadraticValueUsesTriplesSharingTheirEnds)
{
    // Five points: the parabola through points 0, 1, 2 serves up to t[2], the one through 2, 3, 4 after it.
    const double t[] = {0, 1, 2, 4, 5}, y[] = {0, 1, 4, 2, 7};
    // An independent reference: each term equals y[i] at its own point and zero at the other two.
    auto parabola = [&](int first, double at) {
        // Lagrange form through the triple starting at first.
        double sum = 0;
        for (int i = first; i < first + 3; ++i) {
            double term = y[i];
            for (int j = first; j < first + 3; ++j) {
                if (j != i)
                    term *= (at - t[j]) / (t[i] - t[j]);
            }
            sum += term;
        }
        return sum;
    };
    struct Case
    {
        double at;
        // Index of the first point of the expected triple. At t = 2, which both triples share, the
        // later one is expected.
        int first;
    };
    // The choice is visible at t = 3: the second triple gives 1, whereas the first, which is t
    // squared, would give 9.
    for (const Case& c : {Case{-1, 0}, Case{0.5, 0}, Case{1, 0}, Case{1.5, 0}, Case{2, 2}, Case{3, 2}, Case{4.5, 2},
                          Case{6, 2}}) {
        double value = 0, slope = 0;
        ASSERT_TRUE(quadratic_spline_value(5, t, y, c.at, &value, &slope)) << c.at;
        EXPECT_NEAR(value, parabola(c.first, c.at), 1e-12) << c.at;
        // A central difference has no truncation error on a parabola, so the tolerance only has to
        // absorb rounding.
        const double h = 1e-6;
        EXPECT_NEAR(slope, (parabola(c.first, c.at + h) - parabola(c.first, c.at - h)) / (2 * h), 1e-6) << c.at;
    }
}

TEST(SplineRoutinesTest, QuadraticValueRejectsBadInputQuietly)
{
    const double increasing[] = {0, 1, 2, 3, 4}, y[] = {0, 1, 4, 9, 16};
    const double repeated[] = {0, 1, 1, 3, 4};
    const double reversed[] = {0, 2, 1};
    struct Case
    {
        int n;
        const double* t;
        double at;
    };
    // Triples that share their ends need an odd count of at least three, which rules out 4, 2 and
    // 1. The last two cases have enough points, but their triple is not strictly increasing.
    for (const Case& c : {Case{4, increasing, 1.5}, Case{2, increasing, 0.5}, Case{1, increasing, 0},
                          Case{5, repeated, 0.5}, Case{3, reversed, 1.5}}) {
        double value = 42, slope = 42;
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(quadratic_spline_value(c.n, c.t, y, c.at, &value, &slope)) << "n " << c.n;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(value, 42);
        EXPECT_EQ(slope, 42);
    }
    // The triple after the repeated knot is sound and still answers.
    double value = 0;
    // Only the triple in use is checked. For 3.5 that is 1, 3, 4, which does not contain both
    // equal knots.
    EXPECT_TRUE(quadratic_spline_value(5, repeated, y, 3.5, &value));
}

} // namespace
