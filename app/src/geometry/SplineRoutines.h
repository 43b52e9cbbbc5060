#pragma once

#include <vector>

namespace ka {

/// \brief Numeric routines for one-dimensional spline interpolation over plain double arrays.
///
/// Knots t[0 .. n-1] must be strictly increasing. Routines that reject their input return an empty
/// array or false; none of them ends the program.

/// The second derivatives at the n knots of the cubic spline through (t[i], y[i]).
///
/// End conditions, for the left end (the right end alike with rightCondition and rightValue):
/// 0: the second derivative at the end equals its neighbour's; 1: the first derivative at the end
/// is leftValue; 2: the second derivative at the end is leftValue (2 with 0.0 at both ends gives the
/// natural spline). Rejected input (n below 2, knots not strictly increasing, an unknown condition,
/// a system that cannot be solved) writes a message block to standard output and returns an empty
/// array.
std::vector<double> cubic_spline_setup(int n, const double* t, const double* y, int leftCondition, double leftValue,
                                       int rightCondition, double rightValue);

/// Solves A x = b for a tridiagonal n x n matrix A given as a 3 x n band, column by column:
/// a[3j] is the entry above the diagonal in column j, a[3j+1] the diagonal entry and a[3j+2] the
/// entry below it. Gaussian elimination without pivoting; the diagonal entries of a are
/// overwritten. Returns an empty array when a diagonal entry or a pivot is 0.
std::vector<double> tridiagonal_solve(int n, double* a, const double* b);

/// The cubic spline with second derivatives ypp (from cubic_spline_setup) at at; slope and
/// curvature, when given, receive the first and second derivative there. Abscissas beyond either
/// end are extrapolated with the end pieces. Needs n >= 2.
double cubic_spline_value(int n, const double* t, const double* y, const double* ypp, double at,
                          double* slope = nullptr, double* curvature = nullptr);

/// The piecewise linear interpolant at at, extrapolating beyond the ends with the end pieces.
/// False (value and slope untouched) when n is below 2 or the interval used has no positive width.
bool linear_spline_value(int n, const double* t, const double* y, double at, double* value, double* slope = nullptr);

/// The piecewise quadratic interpolant at at: the data are split into consecutive triples that
/// share their end points, so n must be odd and at least 3. False (value and slope untouched) when
/// n is even or below 3, or when the triple used is not strictly increasing.
bool quadratic_spline_value(int n, const double* t, const double* y, double at, double* value,
                            double* slope = nullptr);

} // namespace ka
