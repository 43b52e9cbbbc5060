#pragma once

#include "raytrace/plugin/core/LumoMath.h"
#include "raytrace/plugin/core/LumoObject.h"

namespace ka::lumo {

/// A homogeneous participating medium filling closed geometry: absorption and scattering
/// coefficients (per unit length, times the density) and an isotropic phase function.
class LumoMedium : public LumoObject {
public:
    /// Null, with a message, for a type other than "homogeneous".
    static LumoMedium* Create(const char* type);

    void SetColour(const char* name, const Vec3& value);
    void SetFloat(const char* name, float value);
    void SetString(const char* name, const char* value);
    void SetInt(const char* name, int value);

    Vec3 SigmaA() const { return sigmaA_ * density_; }
    Vec3 SigmaS() const { return sigmaS_ * density_; }
    int MaxBounces() const { return maxBounces_; }

private:
    // The wire form of the distributed ray tracer reads and rebuilds the whole state.
    friend class LumoCodec;
    friend class LumoReplica;
    LumoMedium() = default;
    Vec3 sigmaA_{0.0f};
    Vec3 sigmaS_{0.0f};
    float density_ = 1.0f;
    int maxBounces_ = 64;
};

} // namespace ka::lumo
