// White furnace: under a uniform environment of radiance 1, a sphere of a material that neither
// absorbs nor emits is invisible. Each material is one row (one CTest test each), read in linear
// floats: the mean over the sphere's pixels must lie within four standard errors of 1 (or of the
// measured share a rough lobe keeps, for rows that lose energy by design), so a gain fails as
// surely as a loss.

#include "raytrace/plugin/core/LumoTestScene.h"

#include "raytrace/loader/Wrappers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace ka::testing {
namespace {

/// A size from the environment (for measuring references at more samples), else the default.
int EnvironmentSize(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

using Build = std::function<lu::Material(LumoTestScene&)>;

struct FurnaceRow {
    const char* name;
    Build build;
    /// The mean radiance the sphere keeps: 1 for lossless materials; for rough lobes, which lose
    /// the light of their multiple scattering, the share measured on the same pixels at 4096
    /// samples (ZUNO_FURNACE_SAMPLES=4096).
    double expected;
};

lu::Material Lambert(LumoTestScene& t, float albedo)
{
    lu::Material m = t.Material("lambert");
    const float a[3] = {albedo, albedo, albedo};
    lu::MaterialSetParamColour(m, "albedo", a);
    return m;
}

/// A coat over a white lambert; absorbing in its layer by sigma_a (a layer of thickness 0, as the
/// program sends it, absorbs nothing).
lu::Material Coat(LumoTestScene& t, const char* type, float sigmaA = 0.0f)
{
    lu::Material m = t.Material(type);
    lu::MaterialSetParamFloat(m, "ior", 1.5f);
    const float absorption[3] = {sigmaA, sigmaA, sigmaA};
    lu::MaterialSetParamColour(m, "sigma_a", absorption);
    lu::MaterialSetParamFloat(m, "thickness", 0);
    lu::MaterialSetParamMaterial(m, "substrate", Lambert(t, 1));
    lu::MaterialSetParamBool(m, "correctdarken", false);
    if (std::string(type) == "rough_coat") {
        const float r[3] = {0.1f, 0.1f, 0.1f};
        lu::MaterialSetParamColour(m, "roughness", r);
        lu::MaterialSetParamString(m, "distribution", "beckmann");
    }
    return m;
}

lu::Material Dielectric(LumoTestScene& t, float roughness)
{
    lu::Material m = t.Material(roughness > 0 ? "rough_dielectric" : "dielectric");
    lu::MaterialSetParamFloat(m, "ior", 1.5f);
    lu::MaterialSetParamBool(m, "enable_refraction", true);
    if (roughness > 0) {
        const float r[3] = {roughness, roughness, roughness};
        lu::MaterialSetParamColour(m, "roughness", r);
    }
    return m;
}

/// Silver: no metal reflects all the light, so its rough lobes are measured against its smooth one.
lu::Material Silver(LumoTestScene& t, float roughness)
{
    lu::Material m = t.Material(roughness > 0 ? "rough_conductor" : "conductor");
    lu::MaterialSetParamString(m, "material", "Ag");
    if (roughness > 0) {
        const float r[3] = {roughness, roughness, roughness};
        lu::MaterialSetParamColour(m, "roughness", r);
    }
    return m;
}

lu::Material Plastic(LumoTestScene& t)
{
    lu::Material m = t.Material("plastic");
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    lu::MaterialSetParamColour(m, "sigma_a", zero);
    lu::MaterialSetParamColour(m, "albedo", one);
    lu::MaterialSetParamFloat(m, "ior", 1.5f);
    return m;
}

/// A white plastic absorbing by 0.5 in a layer of the thickness, which light crosses twice.
lu::Material AbsorbingPlastic(LumoTestScene& t, float thickness, float ior)
{
    lu::Material m = t.Material("plastic");
    const float half[3] = {0.5f, 0.5f, 0.5f}, one[3] = {1, 1, 1};
    lu::MaterialSetParamColour(m, "sigma_a", half);
    lu::MaterialSetParamColour(m, "albedo", one);
    lu::MaterialSetParamFloat(m, "ior", ior);
    lu::MaterialSetParamFloat(m, "thickness", thickness);
    return m;
}

lu::Material Transparency(LumoTestScene& t)
{
    lu::Material m = t.Material("transparency");
    const float half[3] = {0.5f, 0.5f, 0.5f};
    lu::MaterialSetParamColour(m, "alpha", half);
    lu::MaterialSetParamMaterial(m, "base", Lambert(t, 1));
    return m;
}

lu::Material Mixed(LumoTestScene& t)
{
    lu::Material m = t.Material("mixed");
    lu::MaterialSetParamMaterial(m, "bsdf0", Coat(t, "smooth_coat"));
    lu::MaterialSetParamMaterial(m, "bsdf1", Dielectric(t, 0));
    lu::MaterialSetParamFloat(m, "ratio", 0.3f);
    return m;
}

lu::Material Multilayer(LumoTestScene& t)
{
    lu::Material m = t.Material("multilayer");
    lu::MaterialSetParamMaterial(m, "bsdf0", t.Material("mirror"));
    lu::MaterialSetParamFloat(m, "weight0", 0.4f);
    lu::MaterialSetParamMaterial(m, "bsdf1", Transparency(t));
    lu::MaterialSetParamFloat(m, "weight1", 0.3f);
    lu::MaterialSetParamMaterial(m, "bsdf2", Lambert(t, 1));
    lu::MaterialSetParamFloat(m, "weight2", 0.1f);
    return m;
}

lu::Material TwoSided(LumoTestScene& t)
{
    lu::Material m = t.Material("twosided");
    lu::MaterialSetParamMaterial(m, "side0", Lambert(t, 1));
    lu::MaterialSetParamMaterial(m, "side1", t.Material("mirror"));
    return m;
}

const FurnaceRow kRows[] = {
    {"lambert", [](LumoTestScene& t) { return Lambert(t, 1); }, 1.0},
    {"plastic", Plastic, 1.0},
    // The program sends a plastic's specular colour as sigma_a in a layer of thickness 0: no layer,
    // nothing absorbed. A layer of unit thickness under an index of 1.0001 (no reflection) keeps
    // exp(-2 x 0.5).
    {"plastic_thin_absorbing", [](LumoTestScene& t) { return AbsorbingPlastic(t, 0, 1.5f); }, 1.0},
    {"plastic_absorbing_layer", [](LumoTestScene& t) { return AbsorbingPlastic(t, 1, 1.0001f); }, 0.367879},
    {"dielectric", [](LumoTestScene& t) { return Dielectric(t, 0); }, 1.0},
    {"rough_dielectric", [](LumoTestScene& t) { return Dielectric(t, 0.1f); }, 0.99945},
    {"rough_dielectric_half", [](LumoTestScene& t) { return Dielectric(t, 0.5f); }, 0.83743},
    {"mirror", [](LumoTestScene& t) { return t.Material("mirror"); }, 1.0},
    // The smooth metal's own loss is its Fresnel reflectance; the rough rows keep 0.99998 and
    // 0.89918 of it.
    {"silver", [](LumoTestScene& t) { return Silver(t, 0); }, 0.953486},
    {"rough_silver", [](LumoTestScene& t) { return Silver(t, 0.1f); }, 0.953466},
    {"rough_silver_half", [](LumoTestScene& t) { return Silver(t, 0.5f); }, 0.857359},
    {"smooth_coat", [](LumoTestScene& t) { return Coat(t, "smooth_coat"); }, 1.0},
    {"rough_coat", [](LumoTestScene& t) { return Coat(t, "rough_coat"); }, 1.0},
    {"smooth_coat_thin_absorbing", [](LumoTestScene& t) { return Coat(t, "smooth_coat", 0.5f); }, 1.0},
    {"transparency", Transparency, 1.0},
    {"mixed", Mixed, 1.0},
    {"multilayer", Multilayer, 1.0},
    {"twosided", TwoSided, 1.0},
};

/// Pixels well inside the sphere's outline (radius 1 at distance 4 seen with a 40 degree view
/// fills a disc of about 0.69 of the half-height).
bool InsideSphere(int x, int y, int width)
{
    const double c = (width - 1) / 2.0;
    const double dx = (x - c) / c, dy = (y - c) / c;
    return dx * dx + dy * dy < 0.55 * 0.55;
}
bool Corner(int x, int y, int width) { return x < 4 && y < 4 && width > 0; }

class LumoFurnaceTest : public ::testing::TestWithParam<FurnaceRow> {};

/// Mean and standard error of the pixels' mean radiance (the three channels averaged) where keep holds.
struct Estimate {
    double mean = 0, error = 0;
    int pixels = 0;
};
Estimate Measure(const std::vector<float>& rgb, int width, bool (*keep)(int x, int y, int width))
{
    double sum = 0, squares = 0;
    int n = 0;
    const int height = static_cast<int>(rgb.size() / 3 / width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (keep(x, y, width)) {
                const float* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
                const double v = (p[0] + p[1] + p[2]) / 3.0;
                sum += v;
                squares += v * v;
                ++n;
            }
    Estimate e;
    e.pixels = n;
    if (n < 2)
        return e;
    e.mean = sum / n;
    const double variance = std::max(0.0, (squares - n * e.mean * e.mean) / (n - 1));
    e.error = std::sqrt(variance / n);
    return e;
}

TEST_P(LumoFurnaceTest, SphereDisappearsAgainstTheEnvironment)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    LumoTestScene t;
    t.UniformEnvironment(1.0f);
    lu::Material m = GetParam().build(t);
    ASSERT_FALSE(m.IsEmpty());
    t.Sphere({0, 0, 0}, 1, m);
    t.LookDownZ({0, 0, 4}, 40, "linear");
    const int size = EnvironmentSize("ZUNO_FURNACE_SIZE", 64);
    const std::vector<float> image = t.RenderLinear(size, size, EnvironmentSize("ZUNO_FURNACE_SAMPLES", 256));
    ASSERT_EQ(image.size(), static_cast<std::size_t>(size * size * 3));
    const Estimate background = Measure(image, size, Corner);
    EXPECT_NEAR(background.mean, 1.0, 1e-6) << "background";
    const Estimate sphere = Measure(image, size, InsideSphere);
    ASSERT_GT(sphere.pixels, 100);
    // Four standard errors both ways; a floor for rows whose every pixel is exact (a mirror).
    const double bound = 4 * std::max(sphere.error, 1e-4);
    EXPECT_NEAR(sphere.mean, GetParam().expected, bound)
        << GetParam().name << ": mean " << sphere.mean << " +- " << sphere.error << " over " << sphere.pixels
        << " pixels";
    RecordProperty("mean_ppm", static_cast<int>(std::lround(sphere.mean * 1e6)));
    RecordProperty("error_ppm", static_cast<int>(std::lround(sphere.error * 1e6)));
    std::printf("furnace %s: %.6f +- %.6f\n", GetParam().name, sphere.mean, sphere.error);
}

INSTANTIATE_TEST_SUITE_P(Materials, LumoFurnaceTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FurnaceRow>& info) { return std::string(info.param.name); });

TEST(LumoFurnaceColour, GoldIsDarkerThanSilverInBlueAndHalfAlbedoGivesHalfRadiance)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    double blue[2] = {};
    const char* metals[2] = {"Au", "Ag"};
    for (int i = 0; i < 2; ++i) {
        LumoTestScene t;
        t.UniformEnvironment(1.0f);
        lu::Material m = t.Material("conductor");
        lu::MaterialSetParamString(m, "material", metals[i]);
        t.Sphere({0, 0, 0}, 1, m);
        t.LookDownZ({0, 0, 4}, 40);
        const std::vector<unsigned char> image = t.Render(32, 32, 16);
        ASSERT_FALSE(image.empty());
        blue[i] = MeanChannel(image, 32, 2, InsideSphere);
        if (i == 0) {
            EXPECT_GT(MeanChannel(image, 32, 0, InsideSphere), blue[0] + 40) << "gold is yellow";
        }
    }
    EXPECT_LT(blue[0] + 40, blue[1]);

    LumoTestScene t;
    t.UniformEnvironment(1.0f);
    t.Sphere({0, 0, 0}, 1, Lambert(t, 0.5f));
    t.LookDownZ({0, 0, 4}, 40);
    const std::vector<unsigned char> image = t.Render(64, 64, 256);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(GammaByte(0.5), 186);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (!InsideSphere(x, y, 64))
                continue;
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(image[(y * 64 + x) * 4 + c], 186, 3) << x << "," << y;
        }
    }
}

} // namespace
} // namespace ka::testing
