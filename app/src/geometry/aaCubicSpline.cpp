#include "geometry/aaCubicSpline.h"

#include "geometry/SplineRoutines.h"

namespace ka::aaAaa {

aaCubicSpline::aaCubicSpline(const aaCurveDefinition& definition)
    : aaCurve(definition)
{
    if (m_count >= 4)
        m_ypp = cubic_spline_setup(m_count, m_x.data(), m_y.data(), 2, 0.0, 2, 0.0);
}

bool aaCubicSpline::Evaluate(double at, double* value) const
{
    if (!IsValid())
        return false;
    if (m_count >= 4) {
        if (m_ypp.empty())
            return false;
        *value = cubic_spline_value(m_count, m_x.data(), m_y.data(), m_ypp.data(), at);
        return true;
    }
    if (m_count == 3)
        return quadratic_spline_value(3, m_x.data(), m_y.data(), at, value);
    if (m_count == 2)
        return linear_spline_value(2, m_x.data(), m_y.data(), at, value);
    return false;
}

} // namespace ka::aaAaa
