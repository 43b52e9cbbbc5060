#pragma once

#include "geometry/aaCurveDefinition.h"

#include <memory>
#include <string>
#include <vector>

namespace ka::aaAaa {

/// \brief A one-dimensional curve through control points, evaluated at any x.
///
/// Built on the fly from a definition (the lighting editor's tone curves) and never stored. The
/// control points are kept in double precision.
class aaCurve
{
public:
    explicit aaCurve(const aaCurveDefinition& definition);
    virtual ~aaCurve();

    aaCurve(const aaCurve&) = delete;
    aaCurve& operator=(const aaCurve&) = delete;

    /// The curve of the definition's kind (0 cubic, 1 quadratic, 2 linear); null for other kinds.
    static std::unique_ptr<aaCurve> Create(const aaCurveDefinition& definition);

    /// Writes the curve's value at at and returns true, or returns false (value untouched) when
    /// the curve cannot be evaluated.
    virtual bool Evaluate(double at, double* value) const = 0;

    /// Whether the curve has control points.
    bool IsValid() const;

    const std::string& Name() const { return m_name; }
    int Count() const { return m_count; }

protected:
    std::string m_name;
    int m_count = 0;
    std::vector<double> m_x;
    std::vector<double> m_y;
};

} // namespace ka::aaAaa
