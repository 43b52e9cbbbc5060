#include "geometry/aaCurve.h"

#include "geometry/aaCubicSpline.h"
#include "geometry/aaLinearSpline.h"
#include "geometry/aaQuadraticSpline.h"

namespace ka::aaAaa {

aaCurve::aaCurve(const aaCurveDefinition& definition)
    : m_name(definition.name)
    , m_count(int(definition.points.size()))
{
    if (m_count > 0) {
        m_x.reserve(definition.points.size());
        m_y.reserve(definition.points.size());
        for (const auto& point : definition.points) {
            m_x.push_back(double(point.first));
            m_y.push_back(double(point.second));
        }
    }
}

aaCurve::~aaCurve() = default;

std::unique_ptr<aaCurve> aaCurve::Create(const aaCurveDefinition& definition)
{
    switch (definition.kind) {
    case 0: return std::make_unique<aaCubicSpline>(definition);
    case 1: return std::make_unique<aaQuadraticSpline>(definition);
    case 2: return std::make_unique<aaLinearSpline>(definition);
    default: return nullptr;
    }
}

bool aaCurve::IsValid() const
{
    return !m_x.empty();
}

} // namespace ka::aaAaa
