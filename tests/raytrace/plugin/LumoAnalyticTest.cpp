// Pictures whose pixels follow from optics: a mirror, a glass slab, an absorbing medium and the
// floor that catches shadows, each in front of a backplate of known colours.

#include "raytrace/plugin/core/LumoTestScene.h"

#include "raytrace/loader/Wrappers.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace ka::testing {
namespace {

int At(const std::vector<unsigned char>& image, int width, int x, int y, int c)
{
    return image[(static_cast<std::size_t>(y) * width + x) * 4 + c];
}

TEST(LumoOptics, MirrorFloorShowsTheBackplateTurnedAboutTheHorizon)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    LumoTestScene t;
    t.FloorQuad(-1, 1000, t.Material("mirror"));
    const float top[3] = {1, 0, 0}, bottom[3] = {0, 0, 1};
    lu::SceneSetBackplateColour(t.scene, top, bottom);
    t.LookDownZ({0, 0, 0}, 60, "linear");
    const int size = 32;
    const std::vector<unsigned char> image = t.Render(size, size, 8);
    ASSERT_FALSE(image.empty());
    for (int y = 0; y < size; ++y) {
        // Above the horizon the backplate itself; below, the mirror sends each ray to the row
        // mirrored about the horizon.
        const double sy = (y + 0.5) / size;
        const double shown = y < size / 2 ? sy : 1 - sy;
        for (int x = 0; x < size; x += 5) {
            EXPECT_NEAR(At(image, size, x, y, 0), 255 * (1 - shown), 1) << x << "," << y;
            EXPECT_NEAR(At(image, size, x, y, 1), 0, 0);
            EXPECT_NEAR(At(image, size, x, y, 2), 255 * shown, 1) << x << "," << y;
        }
    }
}

/// A slab of glass (or of a clear medium's container) 1 deep, 20 wide, across the view.
void Slab(LumoTestScene& t, lu::Material material)
{
    t.Box({-10, -10, -2}, {10, 10, -1}, material);
    const float white[3] = {1, 1, 1};
    lu::SceneSetBackplateColour(t.scene, white, white);
    t.LookDownZ({0, 0, 0}, 10, "linear");
}

TEST(LumoOptics, GlassSlabAtNormalIncidenceTransmitsTheFresnelShare)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    LumoTestScene t;
    lu::Material glass = t.Material("dielectric");
    lu::MaterialSetParamFloat(glass, "ior", 1.5f);
    lu::MaterialSetParamBool(glass, "enable_refraction", true);
    Slab(t, glass);
    const std::vector<unsigned char> image = t.Render(16, 16, 64);
    ASSERT_FALSE(image.empty());
    // Each face reflects ((1.5 - 1) / (1.5 + 1))^2 = 0.04; light reflected back towards the camera
    // sees the black environment. (The mean of the middle pixels: each sample either crosses both
    // faces or not.)
    for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x)
                sum += At(image, 16, x, y, c);
        EXPECT_NEAR(sum / 64 / 255.0, 0.92, 0.01);
    }
}

TEST(LumoOptics, AbsorbingMediumOverUnitDepthLeavesExpMinusOne)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    LumoTestScene t;
    lu::Material clear = t.Material("dielectric");
    lu::MaterialSetParamFloat(clear, "ior", 1.0f);
    Slab(t, clear);
    lu::Medium medium = lu::MediumCreate(t.device, "homogeneous");
    const float red[3] = {1, 0, 0}, none[3] = {0, 0, 0};
    lu::MediumSetParamColour(medium, "sigma_a", red);
    lu::MediumSetParamColour(medium, "sigma_s", none);
    lu::MediumSetParamFloat(medium, "density", 1);
    lu::MediumSetParamInt(medium, "max_bounces", 64);
    lu::MediumSetParamString(medium, "phase_function/type", "isotropic");
    lu::Geometry slab = lu::SceneGetGeometry(t.scene, 0);
    lu::GeometrySetMedium(slab, medium);
    lu::Medium held = lu::GeometryGetMedium(slab);
    EXPECT_EQ(held.object, medium.object);
    lu::MediumRelease(held);
    lu::GeometryRelease(slab);
    lu::MediumRelease(medium);
    const std::vector<unsigned char> image = t.Render(16, 16, 16);
    ASSERT_FALSE(image.empty());
    EXPECT_NEAR(At(image, 16, 8, 8, 0), 255 * std::exp(-1.0), 1.5);
    EXPECT_EQ(At(image, 16, 8, 8, 1), 255);
    EXPECT_EQ(At(image, 16, 8, 8, 2), 255);
}

TEST(LumoOptics, PassthroughFloorLeavesTheBackplateButForTheShadow)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    LumoTestScene t;
    t.UniformEnvironment(1);
    t.Sphere({0, 0, 0}, 1, t.Material("lambert"), 24);
    lu::Material floorMaterial = t.Material("floor");
    lu::MaterialSetParamBool(floorMaterial, "passthrough", true);
    lu::MaterialSetParamFloat(floorMaterial, "reflection", 0);
    lu::Geometry floor = t.FloorQuad(-1.01f, 1000, floorMaterial);
    lu::GeometrySetName(floor, "floor");
    lu::GeometrySetFlags(floor, 1);
    const float top[3] = {0.2f, 0.6f, 0.2f}, bottom[3] = {0.8f, 0.4f, 0.6f};
    lu::SceneSetBackplateColour(t.scene, top, bottom);
    const float eyeY = 1.5f, eyeZ = 8;
    const float fov = 50;
    t.LookDownZ({0, eyeY, eyeZ}, fov, "linear");
    const int size = 48;
    const std::vector<unsigned char> image = t.Render(size, size, 64);
    ASSERT_FALSE(image.empty());
    const double tanHalf = std::tan(fov * 3.14159265 / 360);
    int shadowed = 0, open = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = tanHalf * (2 * (x + 0.5) / size - 1), dy = tanHalf * (1 - 2 * (y + 0.5) / size);
            // Rays that meet the sphere first are the sphere's; the others meet the floor or nothing.
            const double len = std::sqrt(dx * dx + dy * dy + 1);
            const double ux = dx / len, uy = dy / len, uz = -1 / len;
            const double b = ux * 0 + uy * eyeY + uz * eyeZ;
            const double c = eyeY * eyeY + eyeZ * eyeZ - 1;
            if (b * b - c > -1.0)
                continue;
            const double sy = (y + 0.5) / size;
            const double plate[3] = {top[0] + (bottom[0] - top[0]) * sy, top[1] + (bottom[1] - top[1]) * sy,
                                     top[2] + (bottom[2] - top[2]) * sy};
            if (uy >= 0) {
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(At(image, size, x, y, k), 255 * plate[k], 1) << x << "," << y;
                continue;
            }
            const double tFloor = (-1.01 - eyeY) / uy;
            const double px = ux * tFloor, pz = eyeZ + uz * tFloor;
            const double distance = std::sqrt(px * px + pz * pz); // from the point under the sphere
            if (distance > 25) {
                ++open;
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(At(image, size, x, y, k), 255 * plate[k], 2) << x << "," << y;
            } else if (distance < 1.3) {
                ++shadowed;
                for (int k = 0; k < 3; ++k)
                    EXPECT_LT(At(image, size, x, y, k), 0.8 * 255 * plate[k]) << x << "," << y;
            }
        }
    }
    EXPECT_GT(shadowed, 5) << "shadowed pixels checked";
    EXPECT_GT(open, 5) << "open floor pixels checked";

    // Hidden, the floor neither shows nor shadows.
    lu::GeometrySetFlags(floor, 0);
    const std::vector<unsigned char> hidden = t.Render(size, size, 4);
    ASSERT_FALSE(hidden.empty());
    const double sy = (size - 0.5) / size;
    EXPECT_NEAR(At(hidden, size, size / 2, size - 1, 0), 255 * (top[0] + (bottom[0] - top[0]) * sy), 1);
}

TEST(LumoOptics, HeightAndNormalMapsTiltTheShading)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    // A wall facing the camera under a white sky over a black ground: flat, it sees half the sky
    // (0.5). Its shading normal tilted up by 30 degrees sees more of it, but only what lies in front
    // of the wall: the cosine-weighted share of sky directions in front of both.
    const double tilt = 30 * 3.14159265 / 180;
    double tilted = 0;
    const int steps = 300;
    for (int i = 0; i < steps; ++i) {
        const double theta = 3.14159265 * (i + 0.5) / steps;
        for (int j = 0; j < 2 * steps; ++j) {
            const double phi = 3.14159265 * (j + 0.5) / steps;
            const double w[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            const double c = w[1] * std::sin(tilt) + w[2] * std::cos(tilt);
            if (c > 0 && w[1] > 0 && w[2] > 0)
                tilted += c * std::sin(theta);
        }
    }
    tilted *= (3.14159265 / steps) * (3.14159265 / steps) / 3.14159265;
    for (const char* map : {"", "heightmap", "normalmap"}) {
        LumoTestScene t;
        t.SkyGround({1, 1, 1}, {0, 0, 0});
        lu::Material wall = t.Material("lambert");
        const float one[3] = {1, 1, 1};
        lu::MaterialSetParamColour(wall, "albedo", one);
        const int n = 16;
        if (std::string(map) == "heightmap") {
            // Heights growing down the texture (v), which runs down the wall: the slope tilts it up.
            lu::Texture h = lu::TextureCreate(t.device, LU_TEXTURE_FLOAT1, n, n);
            int stride = 0;
            auto* texels = static_cast<float*>(lu::TextureMapBuffer(h, &stride));
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    texels[y * n + x] = (y + 0.5f) / n;
            lu::TextureSetParamFloat(h, "scale", static_cast<float>(2 * std::tan(tilt)));
            lu::MaterialSetParamTexture(wall, "heightmap", h);
            t.Keep(h);
        } else if (std::string(map) == "normalmap") {
            lu::Texture nm = lu::TextureCreate(t.device, LU_TEXTURE_FLOAT3, 2, 2);
            int stride = 0;
            auto* texels = static_cast<float*>(lu::TextureMapBuffer(nm, &stride));
            for (int i = 0; i < 4; ++i) {
                texels[i * 3 + 0] = 0.5f;
                texels[i * 3 + 1] = static_cast<float>((std::sin(tilt) + 1) / 2);
                texels[i * 3 + 2] = static_cast<float>((std::cos(tilt) + 1) / 2);
            }
            lu::MaterialSetParamTexture(wall, "normalmap", nm);
            t.Keep(nm);
        }
        t.Mesh({-1, -1, -3, 1, -1, -3, -1, 1, -3, 1, 1, -3}, {0, 1, 2, 1, 3, 2}, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
               wall, {0, 1, 1, 1, 0, 0, 1, 0});
        t.LookDownZ({0, 0, 0}, 20, "linear");
        const std::vector<unsigned char> image = t.Render(16, 16, 64);
        ASSERT_FALSE(image.empty());
        const double expected = std::string(map).empty() ? 0.5 : tilted;
        EXPECT_NEAR(At(image, 16, 8, 8, 0) / 255.0, expected, 0.03) << (*map ? map : "flat");
    }
}

} // namespace
} // namespace ka::testing
