#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ka::aaAaa {

/// \brief What a curve is built from: its kind, a name and (x, y) control points in ascending x.
///
/// Kinds: 0 cubic spline, 1 quadratic spline, 2 linear spline (see aaCurve::Create).
struct aaCurveDefinition
{
    int kind = 0;
    std::string name;
    std::vector<std::pair<float, float>> points;
};

} // namespace ka::aaAaa
