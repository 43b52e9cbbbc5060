/*
 * Interpolates data points (t[i], y[i]) with piecewise cubic, linear or quadratic polynomials. The
 * cubic takes two steps: cubic_spline_setup turns the points and end conditions into a tridiagonal
 * system, which tridiagonal_solve solves for the second derivatives, and cubic_spline_value then
 * evaluates with that array and the same n, t and y. The linear and quadratic routines read the
 * data directly. No state is kept between calls.
 */
#include "geometry/SplineRoutines.h"

#include <iostream>

namespace ka {

namespace {

// Opens the message block of a routine that rejects its input: an empty line and the routine's name.
std::ostream& SplineFatal(const char* routine)
{
    std::cout << "\n" << routine << " - Fatal error!\n";
    return std::cout;
}

// The first knot index in 1 .. n-2 that lies right of at, else n-1: the right end of the piece
// that serves at, the end pieces continuing beyond the data.
int SplineRightKnot(int n, const double* t, double at)
{
    // A value equal to an inner knot belongs to the piece on its right: with knots 0, 1, 2, 3, at
    // = 1 gives 2 and at = -5 gives 1.
    for (int i = 1; i <= n - 2; ++i) {
        if (at < t[i])
            return i;
    }
    return n - 1;
}

// The message of an end condition other than 0, 1 or 2; name says which end.
void SplineBadCondition(const char* routine, const char* name, int value)
{
    SplineFatal(routine) << "  " << name << " must be 0, 1 or 2.\n"
                         << "  The input value is " << value << ".\n"
                         << std::flush;
}

} // namespace

std::vector<double> cubic_spline_setup(int n, const double* t, const double* y, int leftCondition, double leftValue,
                                       int rightCondition, double rightValue)
{
    const char* const routine = "SPLINE_CUBIC_SET";
    if (n < 2) {
        SplineFatal(routine) << "  The number of data points N must be at least 2.\n"
                             << "  The input value is " << n << ".\n"
                             << std::flush;
        return {};
    }
    for (int i = 0; i < n - 1; ++i) {
        // Written so that a NaN knot is rejected as well.
        if (!(t[i] < t[i + 1])) {
            SplineFatal(routine) << "  The knots must be strictly increasing, but\n"
                                 << "  T(" << i << ") = " << t[i] << "\n"
                                 << "  T(" << i + 1 << ") = " << t[i + 1] << "\n"
                                 << std::flush;
            return {};
        }
    }

    // Row i is spread over three columns of the band: for row 1 the entries are a[2], a[4] and
    // a[6]. a[0] and a[3 * n - 1] lie outside the matrix and stay 0.
    std::vector<double> a(3 * size_t(n), 0.0);
    std::vector<double> b(size_t(n), 0.0);

    switch (leftCondition) {
    case 0:
        b[0] = 0.0;
        a[1] = 1.0;
        a[3] = -1.0;
        break;
    // The slope formula of cubic_spline_value at t[0], set equal to leftValue.
    case 1:
        b[0] = (y[1] - y[0]) / (t[1] - t[0]) - leftValue;
        a[1] = (t[1] - t[0]) / 3.0;
        a[3] = (t[1] - t[0]) / 6.0;
        break;
    case 2:
        b[0] = leftValue;
        a[1] = 1.0;
        a[3] = 0.0;
        break;
    default:
        SplineBadCondition(routine, "IBCBEG", leftCondition);
        return {};
    }

    // Gives the two pieces meeting at knot i the same slope there. For points (0, 0), (1, 1), (2,
    // 0), b[1] is -1 - 1 = -2 and the diagonal entry 2/3; with zero second derivatives at both
    // ends the middle one becomes -3.
    for (int i = 1; i < n - 1; ++i) {
        b[i] = (y[i + 1] - y[i]) / (t[i + 1] - t[i]) - (y[i] - y[i - 1]) / (t[i] - t[i - 1]);
        a[3 * (i - 1) + 2] = (t[i] - t[i - 1]) / 6.0;
        a[3 * i + 1] = (t[i + 1] - t[i - 1]) / 3.0;
        a[3 * (i + 1)] = (t[i + 1] - t[i]) / 6.0;
    }

    const int last = n - 1;
    switch (rightCondition) {
    case 0:
        b[last] = 0.0;
        a[3 * (last - 1) + 2] = -1.0;
        a[3 * last + 1] = 1.0;
        break;
    case 1:
        b[last] = rightValue - (y[last] - y[last - 1]) / (t[last] - t[last - 1]);
        a[3 * (last - 1) + 2] = (t[last] - t[last - 1]) / 6.0;
        a[3 * last + 1] = (t[last] - t[last - 1]) / 3.0;
        break;
    case 2:
        b[last] = rightValue;
        a[3 * (last - 1) + 2] = 0.0;
        a[3 * last + 1] = 1.0;
        break;
    default:
        SplineBadCondition(routine, "IBCEND", rightCondition);
        return {};
    }

    // Equal second derivatives at both ends of a single interval leave the system singular; the
    // straight line through the two points is the answer.
    if (n == 2 && leftCondition == 0 && rightCondition == 0)
        return std::vector<double>(2, 0.0);

    std::vector<double> ypp = tridiagonal_solve(n, a.data(), b.data());
    if (ypp.empty()) {
        SplineFatal(routine) << "  The linear system could not be solved.\n" << std::flush;
        return {};
    }
    return ypp;
}

std::vector<double> tridiagonal_solve(int n, double* a, const double* b)
{
    if (n < 1)
        return {};
    // Tested before anything is written, so this rejection leaves a as it was; a zero pivot met
    // during elimination leaves earlier diagonal entries overwritten.
    for (int j = 0; j < n; ++j) {
        if (a[3 * j + 1] == 0.0)
            return {};
    }
    std::vector<double> x(b, b + n);
    for (int i = 1; i < n; ++i) {
        const double m = a[3 * (i - 1) + 2] / a[3 * (i - 1) + 1];
        a[3 * i + 1] = a[3 * i + 1] - a[3 * i] * m;
        if (a[3 * i + 1] == 0.0)
            return {};
        x[i] = x[i] - m * x[i - 1];
    }
    x[n - 1] = x[n - 1] / a[3 * (n - 1) + 1];
    for (int i = n - 2; i >= 0; --i)
        x[i] = (x[i] - a[3 * (i + 1)] * x[i + 1]) / a[3 * i + 1];
    return x;
}

double cubic_spline_value(int n, const double* t, const double* y, const double* ypp, double at, double* slope,
                          double* curvature)
{
    // The last piece also serves values beyond the last knot; values below t[0] take piece 0.
    int i = n - 2;
    for (int k = 0; k <= n - 2; ++k) {
        if (at < t[k + 1]) {
            i = k;
            break;
        }
    }
    const double h = t[i + 1] - t[i];
    const double d = at - t[i];
    // The slope at t[i]. For the points (0, 0), (1, 1), (2, 0) with second derivatives 0, -3, 0 it
    // is 1.5 in the first piece, and at = 0.5 gives 0.5 * (1.5 - 0.125) = 0.6875.
    const double s = (y[i + 1] - y[i]) / h - (ypp[i + 1] / 6.0 + ypp[i] / 3.0) * h;
    const double value = y[i] + d * (s + d * (0.5 * ypp[i] + d * (ypp[i + 1] - ypp[i]) / (6.0 * h)));
    if (slope)
        *slope = s + d * (ypp[i] + d * (ypp[i + 1] - ypp[i]) / (2.0 * h));
    if (curvature)
        *curvature = ypp[i] + d * (ypp[i + 1] - ypp[i]) / h;
    return value;
}

bool linear_spline_value(int n, const double* t, const double* y, double at, double* value, double* slope)
{
    if (n < 2)
        return false;
    const int r = SplineRightKnot(n, t, at);
    // Only the interval in use is checked, not all knots; the negated form rejects NaN too.
    if (!(t[r - 1] < t[r]))
        return false;
    const double m = (y[r] - y[r - 1]) / (t[r] - t[r - 1]);
    if (value)
        *value = y[r - 1] + (at - t[r - 1]) * m;
    if (slope)
        *slope = m;
    return true;
}

bool quadratic_spline_value(int n, const double* t, const double* y, double at, double* value, double* slope)
{
    if (n < 3 || n % 2 == 0)
        return false;
    const int r = SplineRightKnot(n, t, at);
    // Triples start at even indices: r = 1 or 2 gives 0, r = 3 or 4 gives 2. As n is odd, first +
    // 2 stays within n - 1.
    const int first = (r % 2 == 1) ? r - 1 : r - 2;
    const double t1 = t[first], t2 = t[first + 1], t3 = t[first + 2];
    const double y1 = y[first], y2 = y[first + 1], y3 = y[first + 2];
    if (!(t1 < t2 && t2 < t3))
        return false;
    // Divided differences of Newton's form. For (0, 0), (1, 1), (2, 4) both are 1, and at = 3
    // gives 3 * (1 + 2 * 1) = 9.
    const double d1 = (y2 - y1) / (t2 - t1);
    const double d2 = ((y3 - y1) / (t3 - t1) - d1) / (t3 - t2);
    if (value)
        *value = y1 + (at - t1) * (d1 + (at - t2) * d2);
    if (slope)
        *slope = d1 + d2 * (2.0 * at - t1 - t2);
    return true;
}

} // namespace ka
