#pragma once

#include "geometry/aaCurve.h"

namespace ka::aaAaa {

/// \brief The straight line between the first two control points, holding the end values beyond them.
class aaLinearSpline : public aaCurve
{
public:
    explicit aaLinearSpline(const aaCurveDefinition& definition);

    /// False for fewer than two points or when the second point's x is not above the first's.
    bool Evaluate(double at, double* value) const override;
};

} // namespace ka::aaAaa
