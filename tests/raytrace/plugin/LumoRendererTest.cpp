// The ray tracer as the program meets it: identity, refusals, reference counts, progressive
// renders with their callback, abort and errors, and pictures that can be predicted.

#include "raytrace/plugin/core/LumoTestScene.h"

#include "raytrace/loader/Loader.h"
#include "raytrace/loader/Messages.h"
#include "raytrace/loader/Wrappers.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace ka::testing {
namespace {

std::mutex gMessagesMutex;
std::vector<std::string> gMessages;

void Collect(const char* source, const char* text, void*)
{
    std::lock_guard<std::mutex> lock(gMessagesMutex);
    gMessages.push_back(std::string(source) + ": " + text);
}

std::vector<std::string> TakeMessages()
{
    std::lock_guard<std::mutex> lock(gMessagesMutex);
    std::vector<std::string> out;
    out.swap(gMessages);
    return out;
}

bool AnyContains(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(LumoLibrary, IdentityAndRefusedNamesGoToTheMessageFunction)
{
    ASSERT_EQ(LumoTestScene::LibraryId(), 101);
    const int count = lu::EnumerateLibraries(nullptr);
    std::vector<lu::LibraryInfo> infos(static_cast<std::size_t>(count));
    lu::EnumerateLibraries(infos.data());
    bool found = false;
    for (const lu::LibraryInfo& info : infos) {
        if (info.identifier != 101)
            continue;
        found = true;
        EXPECT_STREQ(info.name, "Intel CPU");
        EXPECT_EQ(info.flags, 0);
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(lu::GetLibraryFlags(101), 0);

    lu::AddMessageFunction(Collect, nullptr);
    TakeMessages();
    {
        LumoTestScene t;
        ASSERT_FALSE(t.device.IsEmpty());
        EXPECT_EQ(lu::DeviceGetOGLTexture(t.device), 0u);
        EXPECT_TRUE(t.Material("velvet").IsEmpty());
        lu::Material m = t.Material("lambert");
        lu::MaterialSetParamFloat(m, "glossiness", 1.0f);
        lu::MaterialSetParamString(m, "albedo", "red");
        float value = 0;
        EXPECT_FALSE(lu::MaterialGetParamFloat(m, "glossiness", &value));
        lu::Material c = t.Material("conductor");
        lu::MaterialSetParamString(c, "material", "Unobtainium");
        const char* metal = nullptr;
        EXPECT_FALSE(lu::MaterialGetParamString(c, "material", &metal));
        lu::MaterialSetParamString(c, "material", "Cu");
        ASSERT_TRUE(lu::MaterialGetParamString(c, "material", &metal));
        EXPECT_STREQ(metal, "Cu");
        lu::Medium medium = lu::MediumCreate(t.device, "heterogeneous");
        EXPECT_TRUE(medium.IsEmpty());
        EXPECT_TRUE(lu::CameraCreate(t.device, "fisheye").IsEmpty());
        // A graph may not contain itself: the path tracer would walk it for ever.
        lu::Material mix = t.Material("mixed");
        lu::Material inner = t.Material("mixed");
        lu::MaterialSetParamMaterial(mix, "bsdf0", inner);
        lu::MaterialSetParamMaterial(inner, "bsdf0", mix);
        lu::Material back;
        EXPECT_FALSE(lu::MaterialGetParamMaterial(inner, "bsdf0", &back));
        // A triangle index past the last vertex is refused, not read.
        lu::Geometry g = t.Mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 7}, {}, m);
        EXPECT_FALSE(g.IsEmpty());
    }
    const std::vector<std::string> lines = TakeMessages();
    lu::RemoveMessageFunction(Collect);
    for (const char* expected : {"material type \"velvet\"", "\"glossiness\"", "string parameter \"albedo\"",
                                 "conductor \"Unobtainium\"", "medium type \"heterogeneous\"",
                                 "camera type \"fisheye\"", "contain itself", "beyond its 3 vertices"})
        EXPECT_TRUE(AnyContains(lines, expected)) << expected;
    EXPECT_TRUE(AnyContains(lines, "Lumo: ")) << "the plug-in's own source";
}

TEST(LumoLibrary, MaterialGraphsOfTheProgramAreAcceptedWithoutARefusal)
{
    // Every type, parameter and medium name the material and label translations send, with the
    // kinds they send them as.
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    lu::AddMessageFunction(Collect, nullptr);
    TakeMessages();
    {
        LumoTestScene t;
        const float c[3] = {0.5f, 0.4f, 0.3f}, r[3] = {0.01f, 0.01f, 0.01f};
        lu::Texture bytes = lu::TextureCreate(t.device, LU_TEXTURE_BYTE3, 4, 4);
        lu::Texture grey = lu::TextureCreate(t.device, LU_TEXTURE_FLOAT1, 4, 4);
        lu::Texture normals = lu::TextureCreate(t.device, LU_TEXTURE_FLOAT3, 4, 4);
        for (lu::Texture tex : {bytes, grey, normals})
            t.Keep(tex);
        lu::TextureSetParamFloat(grey, "scale", 2.0f);
        auto surface = [&](const char* type) {
            lu::Material m = t.Material(type);
            EXPECT_FALSE(m.IsEmpty()) << type;
            lu::MaterialSetParamTexture(m, "albedo", bytes);
            lu::MaterialSetParamColour(m, "albedo", c);
            return m;
        };
        lu::Material lambert = surface("lambert");
        lu::MaterialSetParamTexture(lambert, "alpha", grey);
        for (const char* type : {"plastic", "rough_plastic"}) {
            lu::Material m = surface(type);
            lu::MaterialSetParamString(m, "distribution", "beckmann");
            lu::MaterialSetParamColour(m, "roughness", r);
            lu::MaterialSetParamColour(m, "sigma_a", c);
            lu::MaterialSetParamFloat(m, "ior", 1.0001f);
            lu::MaterialSetParamFloat(m, "thickness", 0);
            lu::Material copy = lu::MaterialCopy(m);
            lu::MaterialSetParamFloat(copy, "ior", 1.0001f);
            lu::Material mixed = t.Material("mixed");
            lu::MaterialSetParamMaterial(mixed, "bsdf0", m);
            lu::MaterialSetParamMaterial(mixed, "bsdf1", copy);
            lu::MaterialSetParamTexture(mixed, "ratio", grey);
            lu::MaterialRelease(copy);
        }
        for (const char* type : {"dielectric", "rough_dielectric"}) {
            lu::Material m = surface(type);
            lu::MaterialSetParamString(m, "distribution", "beckmann");
            lu::MaterialSetParamColour(m, "roughness", r);
            lu::MaterialSetParamFloat(m, "ior", 1.44f);
            lu::MaterialSetParamBool(m, "enable_refraction", true);
            lu::MaterialSetParamTexture(m, "heightmap", grey);
            lu::MaterialSetParamTexture(m, "normalmap", normals);
        }
        for (const char* type : {"conductor", "rough_conductor"}) {
            for (const char* metal : {"Au", "Ag", "Cr", "Cu", "Hg", "Al", "TiC", "TiN", "K"}) {
                lu::Material m = surface(type);
                lu::MaterialSetParamString(m, "material", metal);
                lu::MaterialSetParamString(m, "distribution", "beckmann");
                lu::MaterialSetParamColour(m, "roughness", r);
            }
        }
        lu::Material mirror = t.Material("mirror");
        for (const char* type : {"smooth_coat", "rough_coat"}) {
            lu::Material m = t.Material(type);
            lu::MaterialSetParamFloat(m, "ior", 1.6f);
            lu::MaterialSetParamTexture(m, "ior", grey);
            lu::MaterialSetParamColour(m, "sigma_a", c);
            lu::MaterialSetParamFloat(m, "thickness", 0);
            lu::MaterialSetParamMaterial(m, "substrate", lambert);
            lu::MaterialSetParamBool(m, "correctdarken", false);
            lu::MaterialSetParamString(m, "distribution", "beckmann");
            lu::MaterialSetParamTexture(m, "roughness", grey);
        }
        lu::Material transparency = t.Material("transparency");
        lu::MaterialSetParamMaterial(transparency, "base", mirror);
        lu::MaterialSetParamColour(transparency, "alpha", c);
        lu::MaterialSetParamTexture(transparency, "alpha", grey);
        lu::Material layers = t.Material("multilayer");
        for (int i = 0; i < 12; ++i) {
            lu::MaterialSetParamMaterial(layers, ("bsdf" + std::to_string(i)).c_str(), i % 2 ? lambert : mirror);
            lu::MaterialSetParamTexture(layers, ("weight" + std::to_string(i)).c_str(), grey);
        }
        lu::MaterialSetParamTexture(layers, "heightmap", grey);
        lu::Material sides = t.Material("twosided");
        lu::MaterialSetParamMaterial(sides, "side0", layers);
        lu::MaterialSetParamMaterial(sides, "side1", transparency);
        lu::MaterialSetParamTexture(sides, "normalmap", normals);
        lu::MaterialSetName(sides, "Label12Back");
        lu::Material floor = t.Material("floor");
        lu::MaterialSetParamBool(floor, "passthrough", false);
        lu::MaterialSetParamFloat(floor, "reflection", 0.4f);
        lu::Medium medium = lu::MediumCreate(t.device, "homogeneous");
        lu::MediumSetParamColour(medium, "sigma_a", c);
        lu::MediumSetParamColour(medium, "sigma_s", c);
        lu::MediumSetParamInt(medium, "max_bounces", 64);
        lu::MediumSetParamString(medium, "phase_function/type", "isotropic");
        lu::MediumSetParamFloat(medium, "density", 0.1f);
        lu::MediumRelease(medium);
        lu::CameraSetParamString(t.camera, "tonemap", "gamma");
    }
    const std::vector<std::string> lines = TakeMessages();
    lu::RemoveMessageFunction(Collect);
    for (const std::string& line : lines)
        ADD_FAILURE() << line;
}

TEST(LumoLibrary, ParametersAndReferencesFollowTheContract)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    const int before = LumoTestScene::LiveObjects();
    {
        LumoTestScene t;
        lu::Material coat = t.Material("smooth_coat");
        lu::Material base = t.Material("lambert");
        const float albedo[3] = {0.25f, 0.5f, 0.75f};
        lu::MaterialSetParamColour(base, "albedo", albedo);
        lu::MaterialSetParamMaterial(coat, "substrate", base);
        lu::MaterialSetName(coat, "Label7Front");
        EXPECT_STREQ(lu::MaterialGetName(coat), "Label7Front");
        EXPECT_STREQ(lu::MaterialGetType(coat), "smooth_coat");

        // A copy has the same values and shares the substrate.
        lu::Material copy = lu::MaterialCopy(coat);
        lu::Material substrate;
        ASSERT_TRUE(lu::MaterialGetParamMaterial(copy, "substrate", &substrate));
        EXPECT_EQ(substrate.object, base.object);
        float rgb[3] = {};
        EXPECT_TRUE(lu::MaterialGetParamColour(substrate, "albedo", rgb));
        EXPECT_FLOAT_EQ(rgb[2], 0.75f);
        lu::MaterialRelease(substrate);
        lu::MaterialRelease(copy);

        // The scene keeps its geometries and each geometry its material.
        lu::Geometry g = t.Sphere({0, 0, 0}, 1, coat, 8);
        lu::Geometry walked = lu::SceneGetGeometry(t.scene, 0);
        EXPECT_EQ(walked.object, g.object);
        EXPECT_TRUE(lu::SceneGetGeometry(t.scene, 1).IsEmpty());
        lu::Material held = lu::GeometryGetMaterial(walked);
        EXPECT_EQ(held.object, coat.object);
        lu::MaterialRelease(held);
        lu::GeometryRelease(walked);

        lu::Texture texture = lu::TextureCreate(t.device, LU_TEXTURE_BYTE3, 4, 2);
        int stride = 0;
        EXPECT_NE(lu::TextureMapBuffer(texture, &stride), nullptr);
        EXPECT_EQ(stride, 3);
        EXPECT_TRUE(lu::TextureCreate(t.device, 4, 4, 4).IsEmpty());
        EXPECT_TRUE(lu::TextureCreate(t.device, LU_TEXTURE_FLOAT3, 70000, 70000).IsEmpty());
        lu::MaterialSetParamTexture(base, "albedo", texture);
        lu::TextureRelease(texture);
        lu::Texture back;
        ASSERT_TRUE(lu::MaterialGetParamTexture(base, "albedo", &back));
        EXPECT_EQ(back.object, texture.object);
        lu::TextureRelease(back);
        EXPECT_GT(LumoTestScene::LiveObjects(), before);
    }
    // Every object went with its last reference.
    EXPECT_EQ(LumoTestScene::LiveObjects(), before);
    EXPECT_EQ(before, 0);
}

TEST(LumoRender, ErrorsForMissingSceneOrCamera)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    LumoTestScene t;
    t.UniformEnvironment(1);
    EXPECT_NE(lu::DeviceRender(t.device, t.scene, lu::Camera{}, 8, 8, nullptr), 0);
    EXPECT_NE(lu::DeviceRender(t.device, lu::Scene{}, t.camera, 8, 8, nullptr), 0);
    EXPECT_NE(lu::DeviceRender(t.device, t.scene, t.camera, 0, 8, nullptr), 0);
    EXPECT_EQ(lu::DeviceRender(t.device, t.scene, t.camera, 8, 8, nullptr), 0);
}

struct Progress {
    std::vector<float> fractions;
};

void OnProgress(float fraction, void* user) { static_cast<Progress*>(user)->fractions.push_back(fraction); }

TEST(LumoRender, ProgressRisesToExactlyOneFinalFrame)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    LumoTestScene t;
    t.UniformEnvironment(1);
    t.Sphere({0, 0, 0}, 1, t.Material("lambert"), 8);
    t.LookDownZ({0, 0, 4}, 40);
    Progress progress;
    lu::DeviceRenderCallback(t.device, OnProgress, &progress);
    lu::DeviceSetNumSamples(t.device, 18, 4);
    EXPECT_EQ(lu::DeviceGetNumSamples(t.device), 18);
    ASSERT_EQ(lu::DeviceRender(t.device, t.scene, t.camera, 16, 16, nullptr), 0);
    ASSERT_EQ(progress.fractions.size(), 5u); // 4 + 4 + 4 + 4 + 2 samples
    for (std::size_t i = 1; i < progress.fractions.size(); ++i)
        EXPECT_LT(progress.fractions[i - 1], progress.fractions[i]);
    EXPECT_EQ(std::count(progress.fractions.begin(), progress.fractions.end(), 1.0f), 1);
    EXPECT_EQ(progress.fractions.back(), 1.0f);
    EXPECT_FLOAT_EQ(progress.fractions[0], 4.0f / 18.0f);
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct AbortWatch {
    std::atomic<int> passes{0};
};

void CountPass(float, void* user) { static_cast<AbortWatch*>(user)->passes++; }

TEST(LumoRender, AbortFromAnotherThreadEndsWithinTwoTiles)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    LumoTestScene t;
    t.UniformEnvironment(1);
    t.Sphere({0, 0, 0}, 1, t.Material("lambert"), 32);
    t.LookDownZ({0, 0, 4}, 40);
    AbortWatch watch;
    lu::DeviceRenderCallback(t.device, CountPass, &watch);
    const int size = 1024;
    // One pass alone first: the processor time of a tile on this machine, in this run. Processor
    // time rather than wall time: on a loaded machine the workers wait for a core, which says nothing
    // of how much they render after the abort.
    lu::DeviceSetNumSamples(t.device, 1, 1);
    double cpu = ProcessCpuSeconds();
    ASSERT_EQ(lu::DeviceRender(t.device, t.scene, t.camera, size, size, nullptr), 0);
    const double pass = ProcessCpuSeconds() - cpu;
    const int tiles = (size / 16) * (size / 16);
    const double tile = pass / tiles;
    const int workers = std::max(1u, std::thread::hardware_concurrency());

    lu::DeviceSetNumSamples(t.device, 4096, 1);
    watch.passes = 0;
    std::atomic<bool> returned{false};
    std::chrono::steady_clock::time_point end;
    double cpuAtEnd = 0;
    std::thread render([&] {
        EXPECT_EQ(lu::DeviceRender(t.device, t.scene, t.camera, size, size, nullptr), 0);
        cpuAtEnd = ProcessCpuSeconds();
        end = std::chrono::steady_clock::now();
        returned = true;
    });
    while (watch.passes < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // in the middle of a pass
    const auto aborted = std::chrono::steady_clock::now();
    cpu = ProcessCpuSeconds();
    lu::DeviceAbortRender(t.device, false);
    render.join();
    ASSERT_TRUE(returned);
    const double latency = std::chrono::duration<double>(end - aborted).count();
    EXPECT_LT(watch.passes.load(), 4096);
    // The latency is the wall clock's and only recorded: a busy machine stretches it. What the
    // workers still spent after the abort is the measure.
    // Each worker finishes at most the tile it is in and one more; 10 ms for the pool's hand-back.
    EXPECT_LT(cpuAtEnd - cpu, 2 * tile * workers + 0.01) << "tile " << tile << " s";
    RecordProperty("abort_latency_us", static_cast<int>(latency * 1e6));
    RecordProperty("tile_us", static_cast<int>(tile * 1e6));
}

TEST(LumoRender, FixedSeedIsDeterministicAndSamplesConverge)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    auto render = [](int samples, unsigned seed) {
        lu::SetLibraryParameter(101, "seed", std::to_string(seed).c_str());
        LumoTestScene t;
        t.SkyGround({1.0f, 0.9f, 0.8f}, {0.05f, 0.05f, 0.05f});
        lu::Material m = t.Material("lambert");
        const float half[3] = {0.5f, 0.5f, 0.5f};
        lu::MaterialSetParamColour(m, "albedo", half);
        t.Sphere({0, 0, 0}, 1, m, 16);
        t.LookDownZ({0, 0, 4}, 40, "linear");
        lu::DeviceSetSamplingStrategy(t.device, 0);
        return t.Render(32, 32, samples);
    };
    const std::vector<unsigned char> a = render(16, 7), b = render(16, 7), c = render(16, 8);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    const std::vector<unsigned char> reference = render(1024, 1);
    auto error = [&](const std::vector<unsigned char>& image) {
        double sum = 0;
        for (std::size_t i = 0; i < image.size(); ++i)
            sum += std::abs(image[i] - reference[i]);
        return sum / image.size();
    };
    const double e4 = error(render(4, 2)), e16 = error(render(16, 2)), e64 = error(render(64, 2));
    EXPECT_GT(e4, e16 * 1.5);
    EXPECT_GT(e16, e64 * 1.5);
    lu::ClearLibraryParameters(101);
}

TEST(LumoRender, EnvironmentShowsThroughEmptyPixelsTurnedByItsMatrix)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    LumoTestScene t;
    t.SkyGround({0.2f, 0.4f, 0.8f}, {0.5f, 0.25f, 0.0f});
    t.LookDownZ({0, 0, 0}, 90, "linear");
    std::vector<unsigned char> image = t.Render(32, 32, 4);
    ASSERT_FALSE(image.empty());
    auto pixel = [&](int x, int y, int c) { return static_cast<int>(image[(y * 32 + x) * 4 + c]); };
    // The top rows look 40 degrees up, the bottom rows 40 degrees down.
    EXPECT_NEAR(pixel(16, 1, 0), 51, 1);
    EXPECT_NEAR(pixel(16, 1, 1), 102, 1);
    EXPECT_NEAR(pixel(16, 1, 2), 204, 1);
    EXPECT_NEAR(pixel(16, 30, 0), 128, 1);
    EXPECT_NEAR(pixel(16, 30, 2), 0, 1);
    // Turned upside down about the view axis: the sky lies below.
    const float flip[16] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    lu::SceneSetEnvironmentLightingMatrix(t.scene, flip);
    image = t.Render(32, 32, 4);
    EXPECT_NEAR(pixel(16, 30, 2), 204, 1);
    EXPECT_NEAR(pixel(16, 1, 0), 128, 1);
    // Brightness is exposure in stops.
    lu::SceneSetEnvironmentColourCorrection(t.scene, 0.5f, 1.0f, -1.0f);
    image = t.Render(32, 32, 4);
    EXPECT_NEAR(pixel(16, 30, 2), 102, 1);
}

TEST(LumoRender, DiffuseBrightnessScalesLightOnSurfacesOnly)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    LumoTestScene t;
    t.UniformEnvironment(1);
    lu::Material white = t.Material("lambert");
    const float one[3] = {1, 1, 1};
    lu::MaterialSetParamColour(white, "albedo", one);
    t.Sphere({0, 0, 0}, 1, white, 24);
    t.LookDownZ({0, 0, 4}, 40, "linear");
    // 0.25 halves the light that diffuse surfaces receive (0.5 leaves it); the sky seen directly
    // keeps its radiance.
    lu::SceneSetEnvironmentColourCorrection(t.scene, 0.25f, 1.0f, 0.0f);
    const std::vector<unsigned char> image = t.Render(32, 32, 64);
    ASSERT_FALSE(image.empty());
    EXPECT_NEAR(image[(16 * 32 + 16) * 4], 128, 3);
    EXPECT_EQ(image[0], 255);
}

TEST(LumoRender, BackplateTextureForegroundAndDeviceColourCorrection)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    LumoTestScene t;
    t.LookDownZ({0, 0, 0}, 60, "linear");
    // Left half red, right half blue, on the right half of the frame only.
    lu::Texture plate = lu::TextureCreate(t.device, LU_TEXTURE_BYTE3, 2, 1);
    int stride = 0;
    auto* texels = static_cast<unsigned char*>(lu::TextureMapBuffer(plate, &stride));
    const unsigned char rgb[6] = {255, 0, 0, 0, 0, 255};
    std::memcpy(texels, rgb, sizeof rgb);
    lu::TextureUnmapBuffer(plate);
    lu::SceneSetBackplateTexture(t.scene, plate);
    lu::TextureRelease(plate);
    const float corner1[3] = {0.5f, 0, 0}, corner2[3] = {1, 1, 0};
    lu::SceneSetBackplateTextureCoords(t.scene, corner1, corner2);
    std::vector<unsigned char> image = t.Render(32, 16, 4);
    ASSERT_FALSE(image.empty());
    auto pixel = [&](int x, int y, int c) { return static_cast<int>(image[(y * 32 + x) * 4 + c]); };
    EXPECT_EQ(pixel(4, 8, 0), 0) << "left of the picture: the (black) environment";
    EXPECT_EQ(pixel(17, 8, 0), 255);
    EXPECT_EQ(pixel(17, 8, 2), 0);
    EXPECT_EQ(pixel(30, 8, 2), 255);
    EXPECT_EQ(pixel(30, 8, 0), 0);
    EXPECT_EQ(pixel(30, 8, 3), 255);

    // A white foreground at half alpha over everything.
    lu::Texture colour = lu::TextureCreate(t.device, LU_TEXTURE_BYTE3, 1, 1);
    std::memset(lu::TextureMapBuffer(colour, &stride), 255, 3);
    lu::Texture alpha = lu::TextureCreate(t.device, LU_TEXTURE_BYTE1, 1, 1);
    *static_cast<unsigned char*>(lu::TextureMapBuffer(alpha, &stride)) = 128;
    lu::SceneSetBackplateForegroundTexture(t.scene, colour, alpha);
    lu::TextureRelease(colour);
    lu::TextureRelease(alpha);
    image = t.Render(32, 16, 4);
    EXPECT_NEAR(pixel(4, 8, 0), 128, 1);
    EXPECT_NEAR(pixel(30, 8, 0), 128, 1);
    EXPECT_NEAR(pixel(30, 8, 2), 255, 1);

    // Saturation 0 turns the frame grey.
    lu::SceneClearBackplate(t.scene);
    lu::SceneSetBackplateTexture(t.scene, lu::Texture{});
    const float red[3] = {1, 0, 0};
    lu::SceneSetBackplateColour(t.scene, red, red);
    lu::DeviceSetColourCorrection(t.device, 1, 0, 0, 0);
    image = t.Render(32, 16, 4);
    EXPECT_EQ(pixel(16, 8, 0), pixel(16, 8, 1));
    EXPECT_EQ(pixel(16, 8, 1), pixel(16, 8, 2));
    EXPECT_NEAR(pixel(16, 8, 0), 255 * 0.2126, 1);
}

TEST(LumoRender, ThinLensBlursWhatLiesOutOfFocus)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    // A black sphere against a white sky: the pixels between black and white along the middle row
    // are the width of its blurred edge.
    auto edgePixels = [](const char* focus) {
        LumoTestScene t;
        t.UniformEnvironment(1);
        lu::Material black = t.Material("lambert");
        const float zero[3] = {0, 0, 0};
        lu::MaterialSetParamColour(black, "albedo", zero);
        t.Sphere({0, 0, 0}, 1, black, 32);
        lu::CameraRelease(t.camera);
        t.camera = lu::CameraCreate(t.device, "depthoffield");
        lu::CameraSetParamString(t.camera, "aperture", "0.4");
        lu::CameraSetParamString(t.camera, "focusdistance", focus);
        t.LookDownZ({0, 0, 4}, 40, "linear");
        const std::vector<unsigned char> image = t.Render(64, 64, 64);
        int between = 0;
        for (int x = 0; x < 64; ++x) {
            const int v = image.empty() ? 0 : image[(32 * 64 + x) * 4];
            between += v > 10 && v < 245;
        }
        return between;
    };
    // The outline lies 3.75 in front of the camera (the tangent points of a unit sphere 4 away).
    const int sharp = edgePixels("3.75"), blurred = edgePixels("12");
    EXPECT_LE(sharp, 5);
    EXPECT_GT(blurred, sharp + 10);
}

TEST(LumoRender, AThreadReadingTheMappedFrameNeverMeetsItResizedOrFreed)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    LumoTestScene t;
    t.UniformEnvironment(0.5f);
    t.Sphere({0, 0, 0}, 1, t.Material("lambert"), 8);
    t.LookDownZ({0, 0, 4}, 40);
    // The view's side: map, read every byte the map promises, unmap, again and again, while the
    // renderer thread renders at sizes that change every frame (the view being resized).
    std::atomic<bool> done{false};
    std::atomic<long> reads{0};
    std::atomic<unsigned> sink{0};
    std::thread reader([&] {
        while (!done) {
            int w = 0, h = 0, row = 0;
            const unsigned char* pixels = lu::DeviceMapFramebuffer(t.device, 0, &w, &h, &row);
            if (pixels) {
                unsigned sum = 0;
                for (std::size_t i = 0; i < static_cast<std::size_t>(h) * row * 4; ++i)
                    sum += pixels[i];
                sink += sum;
                ++reads;
            }
            lu::DeviceUnmapFramebuffer(t.device, 0);
        }
    });
    for (int round = 0; round < 60; ++round) {
        const int side = 8 + (round * 37) % 97;
        int result = -1;
        t.Render(side, side + round % 3, 1, &result);
        EXPECT_EQ(result, 0);
    }
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
}

/// A lambert sphere of albedo 0.5 under a dim sky with a sharp 6 x 6-texel sun up and to the
/// behind the camera on its left (the map's texel (16, 40)), in linear floats.
std::vector<float> SunlitSphere(int strategy, int samples, unsigned seed)
{
    lu::SetLibraryParameter(101, "seed", std::to_string(seed).c_str());
    LumoTestScene t;
    t.SunEnvironment(0.2f, 2000.0f, 16, 40);
    lu::Material m = t.Material("lambert");
    const float half[3] = {0.5f, 0.5f, 0.5f};
    lu::MaterialSetParamColour(m, "albedo", half);
    t.Sphere({0, 0, 0}, 1, m, 16);
    t.LookDownZ({0, 0, 4}, 40, "linear");
    lu::DeviceSetSamplingStrategy(t.device, strategy);
    EXPECT_EQ(lu::DeviceGetSamplingStrategy(t.device), strategy);
    std::vector<float> image = t.RenderLinear(32, 32, samples);
    lu::ClearLibraryParameters(101);
    return image;
}

TEST(LumoRender, SamplingStrategiesAgree)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    double means[3] = {};
    for (int strategy = 0; strategy < 3; ++strategy) {
        const std::vector<float> image = SunlitSphere(strategy, 256, 3);
        ASSERT_EQ(image.size(), 32u * 32 * 3);
        double sum = 0;
        for (float v : image)
            sum += v;
        means[strategy] = sum / image.size();
    }
    // Light sampling alone, BSDF sampling alone and both find the same light, the sun's rim
    // (where the lookup blurs it into its neighbours) included.
    EXPECT_NEAR(means[0] / means[2], 1.0, 0.03) << means[0] << " " << means[2];
    EXPECT_NEAR(means[1] / means[2], 1.0, 0.03) << means[1] << " " << means[2];
}

TEST(LumoRender, NoiseUnderASharpSunFallsAsOneOverTheRootOfTheSamples)
{
    ASSERT_NE(LumoTestScene::LibraryId(), 0);
    // The noise of a pixel: the difference of two independent renders, over the root of two.
    std::vector<double> noise;
    double mean = 0;
    for (int samples = 64; samples <= 4096; samples *= 4) {
        const std::vector<float> a = SunlitSphere(2, samples, 13), b = SunlitSphere(2, samples, 14);
        ASSERT_EQ(a.size(), b.size());
        double squares = 0, sum = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            squares += (a[i] - b[i]) * (a[i] - b[i]);
            sum += a[i] + b[i];
        }
        noise.push_back(std::sqrt(squares / a.size() / 2));
        mean = sum / (2 * a.size());
    }
    // And it ends small: sampling tables that miss the light the lookup blurs around the sun leave
    // several percent of noise after 4096 samples (5.4 % measured), these 0.34 %.
    EXPECT_LT(noise.back(), 0.01 * mean) << "noise " << noise.back() << " of a mean radiance " << mean;
    // Plain Monte Carlo would halve the noise at each step. The sampler is scrambled Sobol, whose
    // error falls faster where the light is smooth, so the factor may well pass 2.5; a light
    // the sampling tables miss (fireflies) keeps it from falling at all.
    for (std::size_t i = 1; i < noise.size(); ++i) {
        const double factor = noise[i - 1] / noise[i];
        EXPECT_GE(factor, 1.6) << "from " << (16 << (2 * i)) << " to " << (64 << (2 * i)) << " samples";
        std::printf("noise %d -> %d samples: %.5f -> %.5f, factor %.3f\n", 16 << (2 * i), 64 << (2 * i),
                    noise[i - 1], noise[i], factor);
    }
}

} // namespace
} // namespace ka::testing
