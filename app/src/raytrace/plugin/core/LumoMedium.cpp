#include "raytrace/plugin/core/LumoMedium.h"

#include "raytrace/plugin/core/LumoLog.h"

#include <cstring>
#include <string>

namespace ka::lumo {

LumoMedium* LumoMedium::Create(const char* type)
{
    if (!type || std::strcmp(type, "homogeneous") != 0) {
        Log("Refused medium type \"%s\"", type ? type : "(null)");
        return nullptr;
    }
    return new LumoMedium();
}

namespace {
bool Is(const char* name, const char* expected) { return name && std::strcmp(name, expected) == 0; }
void Refuse(const char* kind, const char* name) { Log("Refused medium %s parameter \"%s\"", kind, name ? name : "(null)"); }
Vec3 NonNegative(const Vec3& v) { return {std::max(0.0f, v.x), std::max(0.0f, v.y), std::max(0.0f, v.z)}; }
} // namespace

void LumoMedium::SetColour(const char* name, const Vec3& value)
{
    if (Is(name, "sigma_a"))
        sigmaA_ = NonNegative(value);
    else if (Is(name, "sigma_s"))
        sigmaS_ = NonNegative(value);
    else
        Refuse("colour", name);
}

void LumoMedium::SetFloat(const char* name, float value)
{
    if (Is(name, "density"))
        density_ = std::max(0.0f, value);
    else if (Is(name, "sigma_a"))
        sigmaA_ = Vec3(std::max(0.0f, value));
    else if (Is(name, "sigma_s"))
        sigmaS_ = Vec3(std::max(0.0f, value));
    else
        Refuse("float", name);
}

void LumoMedium::SetString(const char* name, const char* value)
{
    if (Is(name, "phase_function/type")) {
        if (!Is(value, "isotropic"))
            Log("Refused phase function \"%s\" (only \"isotropic\")", value ? value : "(null)");
    } else {
        Refuse("string", name);
    }
}

void LumoMedium::SetInt(const char* name, int value)
{
    if (Is(name, "max_bounces"))
        maxBounces_ = std::max(0, std::min(value, 4096));
    else
        Refuse("int", name);
}

} // namespace ka::lumo
