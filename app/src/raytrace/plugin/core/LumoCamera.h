#pragma once

#include "raytrace/plugin/core/LumoMath.h"
#include "raytrace/plugin/core/LumoObject.h"

namespace ka::lumo {

/// A pinhole or thin-lens ("depthoffield") camera: its matrix maps camera to world (the camera
/// looks along its -z), the field of view is vertical in degrees.
class LumoCamera : public LumoObject {
public:
    /// Null, with a message, for a type other than "pinhole" and "depthoffield".
    static LumoCamera* Create(const char* type);

    void SetFov(float degrees);
    void SetMatrix(const float* matrix16);
    void SetParamString(const char* name, const char* value);
    bool Gamma() const { return gamma_; }

    /// The ray through frame position (sx, sy) in [0, 1]^2 (y down); lens samples for depth of field.
    void GenerateRay(float sx, float sy, float aspect, float lensU, float lensV, Vec3* origin, Vec3* direction) const;
    /// Where a direction from the camera meets the frame, in [0, 1]^2; false behind the camera.
    bool Project(const Vec3& direction, float aspect, float* sx, float* sy) const;

private:
    // The wire form of the distributed ray tracer reads and rebuilds the whole state.
    friend class LumoCodec;
    friend class LumoReplica;
    explicit LumoCamera(bool thinLens);
    bool thinLens_;
    float tanHalf_ = 0.267949f; // 30 degrees
    float matrix_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool gamma_ = true;
    float aperture_ = 0.0f;
    float focusDistance_ = 1.0f;
};

} // namespace ka::lumo
