#pragma once

#include "geometry/aaCurve.h"

namespace ka::aaAaa {

/// \brief Piecewise parabolas through consecutive triples of control points sharing their ends.
///
/// Needs an odd number of points (3 or more) in ascending x; two points give the straight line.
class aaQuadraticSpline : public aaCurve
{
public:
    explicit aaQuadraticSpline(const aaCurveDefinition& definition);

    /// False for fewer than two points, an even number of four or more, and points whose x do not
    /// increase.
    bool Evaluate(double at, double* value) const override;
};

} // namespace ka::aaAaa
