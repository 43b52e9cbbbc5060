// Texture lookups of coordinates a damaged mesh or record can carry: not numbers, infinities and
// values far outside the texture stay on its texels.

#include "raytrace/plugin/core/LumoTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using ka::lumo::LumoTexture;
using ka::lumo::Vec3;

bool Finite(const Vec3& c)
{
    return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
}

TEST(LumoTextureTest, CoordinatesOutsideTheNumbersStayOnTheTexels)
{
    LumoTexture* texture = LumoTexture::Create(1, 2, 2);
    ASSERT_NE(texture, nullptr);
    int stride = 0;
    const unsigned char texels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    auto* bytes = static_cast<unsigned char*>(texture->Map(&stride));
    for (int row = 0; row < 2; ++row)
        std::memcpy(bytes + row * stride, texels + row * 6, 6);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float u, v;
    } odd[] = {{nan, 0.25f}, {0.25f, nan}, {inf, 0.25f}, {-inf, -inf}, {3e38f, 0.75f}, {-3e38f, 3e38f}};
    for (const auto& c : odd) {
        EXPECT_TRUE(Finite(texture->Lookup(c.u, c.v))) << c.u << ", " << c.v;
        EXPECT_TRUE(Finite(texture->LookupClamped(c.u, c.v))) << c.u << ", " << c.v;
    }
    // Far outside, clamped lookups give the edge texels, as just outside does.
    const Vec3 far = texture->LookupClamped(3e38f, -3e38f);
    const Vec3 near = texture->LookupClamped(1.5f, -0.5f);
    EXPECT_EQ(far.x, near.x);
    EXPECT_EQ(far.y, near.y);
    EXPECT_EQ(far.z, near.z);
    EXPECT_FLOAT_EQ(near.x + near.y + near.z, 1.0f); // one texel of a single colour, not a blend
    texture->Release();
}

} // namespace
