#pragma once

#include "raytrace/plugin/core/LumoMath.h"

#include <string>

namespace ka::lumo {

/// A metal's complex index of refraction at the red, green and blue wavelengths (650, 550 and
/// 450 nm).
struct Conductor {
    const char* name;
    Vec3 eta;
    Vec3 k;
};

/// The metal of that name ("Au", "Ag", "Cr", "Cu", "Hg", "Al", "TiC", "TiN", "K"), or null.
const Conductor* FindConductor(const std::string& name);

/// Fresnel reflectance of a conductor for the cosine of the incident angle, per channel.
Vec3 ConductorFresnel(float cosTheta, const Vec3& eta, const Vec3& k);

} // namespace ka::lumo
