// The environment's importance sampling against its own lookups: a drawn direction carries the
// radiance and density that looking it up gives, the lookups map directions as the library's
// arctangent does, the density covers the sphere once, and rewritten texels rebuild the tables.

#include "raytrace/plugin/core/LumoEnvironment.h"
#include "raytrace/plugin/core/LumoTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

using ka::lumo::kPi;
using ka::lumo::LumoEnvironment;
using ka::lumo::LumoTexture;
using ka::lumo::Vec3;

/// A float map of width x height: a sky brighter towards the zenith, a dark ground and a sun of
/// 2 x 2 texels at (sunX, sunY).
LumoTexture* SunMap(int width, int height, int sunX, int sunY, float sun)
{
    LumoTexture* t = LumoTexture::Create(3, width, height);
    int stride = 0;
    auto* texels = static_cast<float*>(t->Map(&stride));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = texels + (y * width + x) * 3;
            const bool inSun = x >= sunX && x < sunX + 2 && y >= sunY && y < sunY + 2;
            for (int k = 0; k < 3; ++k)
                p[k] = inSun ? sun : (2 * y < height ? 0.5f + 0.4f * k + (height - 2.0f * y) / height : 0.1f);
        }
    return t;
}

/// A turn about an oblique axis, as a column-major 4 x 4 matrix.
void Turn(float* m)
{
    const Vec3 a = ka::lumo::Normalize(Vec3(0.3f, 0.8f, -0.5f));
    const float c = std::cos(0.7f), s = std::sin(0.7f), t = 1 - c;
    const float r[16] = {t * a.x * a.x + c,       t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y, 0,
                         t * a.x * a.y - s * a.z, t * a.y * a.y + c,       t * a.y * a.z + s * a.x, 0,
                         t * a.x * a.z + s * a.y, t * a.y * a.z - s * a.x, t * a.z * a.z + c,       0,
                         0,                       0,                       0,                       1};
    for (int i = 0; i < 16; ++i)
        m[i] = r[i];
}

/// The largest difference of a channel over one plus b's largest channel.
float Relative(const Vec3& a, const Vec3& b)
{
    const float scale = 1 + std::max(std::fabs(b.x), std::max(std::fabs(b.y), std::fabs(b.z)));
    return std::max(std::fabs(a.x - b.x), std::max(std::fabs(a.y - b.y), std::fabs(a.z - b.z))) / scale;
}

struct MapCase {
    int width, height, sunX, sunY;
    float contrast, brightness;
};

class LumoEnvironmentTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(LumoEnvironmentTest, DrawnDirectionsCarryTheirLookupAndTheDensityCoversTheSphere)
{
    const MapCase& c = GetParam();
    LumoTexture* texture = SunMap(c.width, c.height, c.sunX, c.sunY, 500.0f);
    LumoEnvironment env;
    env.SetTexture(texture);
    float m[16];
    Turn(m);
    env.SetMatrix(m);
    env.SetCorrection(0.5f, c.contrast, c.brightness);
    env.Prepare();
    double worstDrawn = 0, worstMapped = 0;
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) {
            const float u1 = (i + 0.37f) / 64, u2 = (j + 0.61f) / 64;
            Vec3 radiance;
            float pdf = 0;
            const Vec3 d = env.Sample(u1, u2, &radiance, &pdf);
            ASSERT_NEAR(ka::lumo::Length(d), 1.0f, 1e-5f);
            // Looked up again through the map's own (u, v), with the library's trigonometry.
            const Vec3 local = ka::lumo::TransformDirection(m, d);
            const float u = 0.5f + std::atan2(local.x, -local.z) / (2 * kPi);
            const float v = std::acos(std::max(-1.0f, std::min(1.0f, local.y))) / kPi;
            float pdfAgain = 0;
            const Vec3 again = env.RadianceAndPdf(d, &pdfAgain);
            worstDrawn = std::max<double>(worstDrawn, Relative(radiance, again));
            EXPECT_LT(Relative(env.Radiance(d), again), 1e-6f);
            EXPECT_EQ(env.Pdf(d), pdfAgain);
            EXPECT_NEAR(pdf, pdfAgain, 2e-3f * pdf) << u1 << ", " << u2;
            if (c.contrast == 1)
                worstMapped = std::max<double>(worstMapped, Relative(again, texture->Lookup(u, v) * std::exp2(c.brightness)));
        }
    // The positions agree to about 1e-5 of a texel; at the sun's rim, where one texel spans 500
    // times the sky, that still moves the radiance by up to half a percent. A mapping a texel off
    // would differ by the whole step.
    EXPECT_LT(worstDrawn, 1e-2) << "a drawn direction's radiance against its lookup";
    EXPECT_LT(worstMapped, 1e-2) << "the lookups' mapping against atan2 and acos";
    std::printf("worst differences: drawn %.3g, mapped %.3g\n", worstDrawn, worstMapped);
    // The density over a fine grid of directions sums to one.
    double total = 0;
    const int rows = 720, columns = 1440;
    for (int y = 0; y < rows; ++y) {
        const double theta = kPi * (y + 0.5) / rows;
        const double solidAngle = (kPi / rows) * (2 * kPi / columns) * std::sin(theta);
        for (int x = 0; x < columns; ++x) {
            const double phi = 2 * kPi * (x + 0.5) / columns;
            const Vec3 d(static_cast<float>(std::sin(theta) * std::cos(phi)), static_cast<float>(std::cos(theta)),
                         static_cast<float>(std::sin(theta) * std::sin(phi)));
            total += env.Pdf(d) * solidAngle;
        }
    }
    EXPECT_NEAR(total, 1.0, 0.01);
    texture->Release();
}

// Maps whose texel steps take the short series, and a small one whose steps are too wide for it;
// a contrast and an exposure correction.
INSTANTIATE_TEST_SUITE_P(Maps, LumoEnvironmentTest,
                         ::testing::Values(MapCase{64, 32, 40, 9, 1.0f, 0.0f}, MapCase{256, 128, 17, 30, 1.0f, 1.5f},
                                           MapCase{6, 3, 2, 0, 1.0f, 0.0f}, MapCase{64, 32, 10, 4, 1.4f, -0.5f}));

TEST(LumoEnvironmentTables, TexelsWrittenAgainAreSampledAsWritten)
{
    // The sun moves from one side of the sky to the other by writing the same map again.
    LumoTexture* texture = SunMap(64, 32, 8, 8, 5000.0f);
    LumoEnvironment env;
    env.SetTexture(texture);
    env.Prepare();
    Vec3 radiance;
    float pdf = 0;
    const Vec3 before = env.Sample(0.5f, 0.5f, &radiance, &pdf);
    LumoTexture* moved = SunMap(64, 32, 40, 8, 5000.0f);
    int stride = 0;
    std::memcpy(texture->Map(&stride), moved->Map(&stride), 64 * 32 * 12);
    moved->Release();
    env.Prepare();
    const Vec3 after = env.Sample(0.5f, 0.5f, &radiance, &pdf);
    // Texel column 8 is at azimuth -0.73 pi (x < 0), column 40 at 0.28 pi (x > 0).
    EXPECT_LT(before.x, -0.3f);
    EXPECT_GT(after.x, 0.3f) << "the tables kept the sun where it was";
    EXPECT_GT(radiance.x, 1000.0f);
    EXPECT_NEAR(pdf, env.Pdf(after), 1e-3f * pdf);
    texture->Release();
}

// A matrix that holds a value that is no finite number maps directions to none: the lookups give a
// texel and no density instead of converting such a number to a texel index (undefined; the test
// build's sanitizers stop on it).
TEST(LumoEnvironmentTables, AMatrixThatIsNoFiniteNumberGivesNoDensity)
{
    LumoTexture* texture = SunMap(64, 32, 8, 8, 50.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Entries of the matrix and their values; two infinities make both horizontal coordinates
    // infinite, whose azimuth is then no number.
    const std::vector<std::vector<std::pair<int, float>>> cases = {
        {{0, nan}}, {{5, nan}}, {{0, inf}}, {{10, -inf}}, {{0, inf}, {2, inf}}};
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        LumoEnvironment env;
        env.SetTexture(texture);
        float m[16];
        Turn(m);
        for (const auto& entry : cases[k])
            m[entry.first] = entry.second;
        env.SetMatrix(m);
        env.Prepare();
        const Vec3 d = ka::lumo::Normalize(Vec3(0.2f, 0.9f, -0.3f));
        float pdf = -1;
        const Vec3 radiance = env.RadianceAndPdf(d, &pdf);
        EXPECT_EQ(pdf, 0.0f);
        EXPECT_EQ(env.Pdf(d), 0.0f);
        EXPECT_TRUE(std::isfinite(radiance.x) && std::isfinite(radiance.y) && std::isfinite(radiance.z));
        const Vec3 looked = env.Radiance(d);
        EXPECT_TRUE(std::isfinite(looked.x) && std::isfinite(looked.y) && std::isfinite(looked.z));
    }
    texture->Release();
}

} // namespace
