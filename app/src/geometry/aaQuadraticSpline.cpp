#include "geometry/aaQuadraticSpline.h"

#include "geometry/SplineRoutines.h"

namespace ka::aaAaa {

aaQuadraticSpline::aaQuadraticSpline(const aaCurveDefinition& definition)
    : aaCurve(definition)
{
}

bool aaQuadraticSpline::Evaluate(double at, double* value) const
{
    if (!IsValid())
        return false;
    if (m_count >= 3)
        return quadratic_spline_value(m_count, m_x.data(), m_y.data(), at, value);
    if (m_count == 2)
        return linear_spline_value(2, m_x.data(), m_y.data(), at, value);
    return false;
}

} // namespace ka::aaAaa
