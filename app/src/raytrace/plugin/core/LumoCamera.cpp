/*
 * Maps image positions to world-space rays and directions back to image positions. Create picks a
 * pinhole or thin-lens camera, the setters fill in the field of view, matrix and lens, and
 * GenerateRay and Project both read the same matrix and half-angle tangent. In camera space the
 * view runs along -z.
 */
#include "raytrace/plugin/core/LumoCamera.h"

#include "raytrace/plugin/core/LumoLog.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace ka::lumo {

// The caller receives a new object, or null for a null or unknown type.
LumoCamera* LumoCamera::Create(const char* type)
{
    const bool pinhole = type && std::strcmp(type, "pinhole") == 0;
    const bool thinLens = type && std::strcmp(type, "depthoffield") == 0;
    if (!pinhole && !thinLens) {
        Log("Refused camera type \"%s\"", type ? type : "(null)");
        return nullptr;
    }
    return new LumoCamera(thinLens);
}

LumoCamera::LumoCamera(bool thinLens) : thinLens_(thinLens) {}

void LumoCamera::SetFov(float degrees)
{
    const float d = std::min(179.0f, std::max(0.01f, degrees));
    // Half the angle in radians: 90 degrees gives tan(45°) = 1. The clamp keeps the tangent
    // positive and finite.
    tanHalf_ = std::tan(d * kPi / 360.0f);
}

void LumoCamera::SetMatrix(const float* matrix16)
{
    if (matrix16)
        std::memcpy(matrix_, matrix16, sizeof matrix_);
}

void LumoCamera::SetParamString(const char* name, const char* value)
{
    const std::string n = name ? name : "";
    const std::string v = value ? value : "";
    char* end = nullptr;
    const float number = std::strtof(v.c_str(), &end);
    // The whole text must be a number, so "2.5mm" is refused.
    const bool isNumber = !v.empty() && end && *end == '\0';
    if (n == "tonemap" && (v == "gamma" || v == "linear"))
        gamma_ = v == "gamma";
    else if (n == "aperture" && isNumber)
        aperture_ = std::max(0.0f, number);
    else if (n == "focusdistance" && isNumber && number > 0)
        focusDistance_ = number;
    else
        Log("Refused camera parameter \"%s\" = \"%s\"", n.c_str(), v.c_str());
}

void LumoCamera::GenerateRay(float sx, float sy, float aspect, float lensU, float lensV, Vec3* origin,
                             Vec3* direction) const
{
    // Left unnormalized with z = -1, which the focus point below relies on. The position (0.5,
    // 0.5) gives (0, 0, -1), and sy grows downwards.
    const Vec3 d(tanHalf_ * aspect * (2 * sx - 1), tanHalf_ * (1 - 2 * sy), -1);
    Vec3 o(0.0f);
    Vec3 local = Normalize(d);
    if (thinLens_ && aperture_ > 0) {
        // The square root spreads the points evenly over the lens area.
        const float r = aperture_ * std::sqrt(lensU);
        const float phi = 2 * kPi * lensV;
        o = Vec3(r * std::cos(phi), r * std::sin(phi), 0);
        // Lies on the plane z = -focusDistance_, so rays from all lens points meet there.
        const Vec3 focus = d * focusDistance_;
        local = Normalize(focus - o);
    }
    *origin = TransformPoint(matrix_, o);
    *direction = Normalize(TransformDirection(matrix_, local));
}

// Inverts the pinhole mapping and ignores the lens. The transposed matrix undoes the rotation only
// if it has no scale.
bool LumoCamera::Project(const Vec3& direction, float aspect, float* sx, float* sy) const
{
    const Vec3 local = TransformDirectionTransposed(matrix_, direction);
    // Directions sideways or backwards have no image position and would divide by zero or flip.
    if (local.z >= -1e-6f)
        return false;
    const float x = local.x / -local.z, y = local.y / -local.z;
    *sx = (x / (tanHalf_ * aspect) + 1) * 0.5f;
    *sy = (1 - y / tanHalf_) * 0.5f;
    // Positions outside 0 to 1 also return true; the caller has to check the frame.
    return true;
}

} // namespace ka::lumo
