#pragma once

#include "geometry/aaCurve.h"

namespace ka::aaAaa {

/// \brief The natural cubic spline through the control points (second derivative 0 at both ends).
///
/// Through three points it is the parabola through them, through two the straight line; beyond
/// the control points it continues its end pieces.
class aaCubicSpline : public aaCurve
{
public:
    explicit aaCubicSpline(const aaCurveDefinition& definition);

    /// False for fewer than two points, for four or more points whose x are not strictly
    /// increasing, and for two or three points whose x do not increase.
    bool Evaluate(double at, double* value) const override;

private:
    // Second derivatives at the control points; empty below four points or when the set-up failed.
    std::vector<double> m_ypp;
};

} // namespace ka::aaAaa
