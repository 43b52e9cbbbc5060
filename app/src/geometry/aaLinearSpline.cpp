#include "geometry/aaLinearSpline.h"

namespace ka::aaAaa {

aaLinearSpline::aaLinearSpline(const aaCurveDefinition& definition)
    : aaCurve(definition)
{
}

bool aaLinearSpline::Evaluate(double at, double* value) const
{
    if (!IsValid() || m_count < 2)
        return false;
    // A vertical or reversed first pair has no line to follow.
    if (!(m_x[0] < m_x[1]))
        return false;
    const double t = (at - m_x[0]) / (m_x[1] - m_x[0]);
    if (t < 0.0)
        *value = m_y[0];
    else if (t > 1.0)
        *value = m_y[1];
    else
        *value = t * m_y[1] + (1.0 - t) * m_y[0];
    return true;
}

} // namespace ka::aaAaa
