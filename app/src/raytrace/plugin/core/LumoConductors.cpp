#include "raytrace/plugin/core/LumoConductors.h"

namespace ka::lumo {

namespace {
// Our own table, read off published optical-constant measurements at 650, 550 and 450 nm (values
// rounded to two or three figures; the renderer needs the colour of each metal, not its spectrum).
const Conductor kConductors[] = {
    {"Au", {0.166f, 0.424f, 1.44f}, {3.15f, 2.35f, 1.80f}},
    {"Ag", {0.140f, 0.120f, 0.130f}, {4.15f, 3.35f, 2.50f}},
    {"Cr", {3.20f, 3.05f, 2.30f}, {3.30f, 3.35f, 3.10f}},
    {"Cu", {0.214f, 1.04f, 1.24f}, {3.67f, 2.58f, 2.40f}},
    {"Hg", {2.07f, 1.55f, 1.07f}, {5.33f, 4.63f, 3.77f}},
    {"Al", {1.47f, 0.96f, 0.62f}, {7.79f, 6.69f, 5.47f}},
    {"TiC", {3.04f, 2.94f, 2.76f}, {2.44f, 2.21f, 2.12f}},
    {"TiN", {1.33f, 1.17f, 1.63f}, {3.16f, 2.15f, 1.28f}},
    {"K", {0.05f, 0.05f, 0.07f}, {1.95f, 1.60f, 1.23f}},
};
} // namespace

const Conductor* FindConductor(const std::string& name)
{
    for (const Conductor& c : kConductors)
        if (name == c.name)
            return &c;
    return nullptr;
}

Vec3 ConductorFresnel(float cosTheta, const Vec3& eta, const Vec3& k)
{
    const float c = std::min(1.0f, std::max(0.0f, cosTheta));
    const float c2 = c * c;
    const float s2 = 1 - c2;
    Vec3 result;
    float* out = &result.x;
    for (int i = 0; i < 3; ++i) {
        const float n = eta[i], kk = k[i];
        const float t0 = n * n - kk * kk - s2;
        const float a2b2 = std::sqrt(std::max(0.0f, t0 * t0 + 4 * n * n * kk * kk));
        const float a = std::sqrt(std::max(0.0f, 0.5f * (a2b2 + t0)));
        const float t1 = a2b2 + c2;
        const float t2 = 2 * a * c;
        const float rs = (t1 - t2) / (t1 + t2);
        const float t3 = c2 * a2b2 + s2 * s2;
        const float t4 = t2 * s2;
        const float rp = rs * (t3 - t4) / (t3 + t4);
        out[i] = 0.5f * (rs + rp);
    }
    return result;
}

} // namespace ka::lumo
