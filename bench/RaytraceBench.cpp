// The ray tracer on a scanned-looking mesh: a 1-million-triangle sphere displaced by noise,
// rendered at 512 x 512 with 16 samples through the plug-in as the program loads it, beside plain
// Embree casting the primary rays of the same camera at the same mesh with rtcIntersect1 on the
// same number of threads, in one run. Reports rays per second of both and samples per second of
// the render.

#include "BenchTiming.h"

#include "raytrace/loader/Loader.h"
#include "raytrace/loader/Wrappers.h"

#include <embree3/rtcore.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRaytracerId = 101;
// The smoke run takes 32 x 32 pixels at 2 samples on a sphere of 20 rings of 40 quads.
const int kSize = ka::bench::SmokeOr(512, 32);
const int kSamples = ka::bench::SmokeOr(16, 2);
constexpr float kFov = 40;
const float kEye[3] = {0, 0, 3.2f};

struct ScanMesh {
    std::vector<float> positions;
    std::vector<unsigned> indices;
};

/// 500 rings of 1000 quads: 1,000,000 triangles, pushed in and out along the normal by a sum of
/// incommensurate waves (deterministic "noise" of a scanned surface).
const ScanMesh& Mesh()
{
    static const ScanMesh mesh = [] {
        ScanMesh m;
        const int rings = ka::bench::SmokeOr(500, 20), segments = ka::bench::SmokeOr(1000, 40);
        const float pi = 3.14159265f;
        for (int i = 0; i <= rings; ++i) {
            const float theta = pi * i / rings;
            for (int j = 0; j <= segments; ++j) {
                const float phi = 2 * pi * (j % segments) / segments;
                const float n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), -std::sin(theta) * std::sin(phi)};
                const float noise = 0.03f * std::sin(17.0f * n[0] + 3.1f * n[1]) * std::cos(13.0f * n[2] - 1.7f) +
                                    0.015f * std::sin(41.0f * n[1] + 29.0f * n[2]) +
                                    0.008f * std::sin(97.0f * n[0] - 83.0f * n[2]);
                for (int k = 0; k < 3; ++k)
                    m.positions.push_back(n[k] * (1 + noise));
            }
        }
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segments; ++j) {
                const unsigned a = i * (segments + 1) + j, b = a + segments + 1;
                m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
            }
        return m;
    }();
    return mesh;
}

int Threads() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

void PrimaryRay(int x, int y, float* org, float* dir)
{
    const float t = std::tan(kFov * 3.14159265f / 360);
    const float d[3] = {t * (2 * (x + 0.5f) / kSize - 1), t * (1 - 2 * (y + 0.5f) / kSize), -1};
    const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int k = 0; k < 3; ++k) {
        org[k] = kEye[k];
        dir[k] = d[k] / l;
    }
}

void BM_EmbreePrimaryRays(benchmark::State& state)
{
    const ScanMesh& mesh = Mesh();
    RTCDevice device = rtcNewDevice(nullptr);
    RTCScene scene = rtcNewScene(device);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    std::memcpy(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 12,
                                        mesh.positions.size() / 3),
                mesh.positions.data(), mesh.positions.size() * sizeof(float));
    std::memcpy(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 12, mesh.indices.size() / 3),
                mesh.indices.data(), mesh.indices.size() * sizeof(unsigned));
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
    tbb::task_arena arena(Threads());
    std::atomic<long> hits{0};
    for (auto _ : state) {
        arena.execute([&] {
            tbb::parallel_for(tbb::blocked_range<int>(0, kSize), [&](const tbb::blocked_range<int>& rows) {
                long local = 0;
                for (int y = rows.begin(); y != rows.end(); ++y)
                    for (int x = 0; x < kSize; ++x)
                        for (int s = 0; s < kSamples; ++s) {
                            RTCIntersectContext context;
                            rtcInitIntersectContext(&context);
                            RTCRayHit rh{};
                            float org[3], dir[3];
                            PrimaryRay(x, y, org, dir);
                            rh.ray.org_x = org[0], rh.ray.org_y = org[1], rh.ray.org_z = org[2];
                            rh.ray.dir_x = dir[0], rh.ray.dir_y = dir[1], rh.ray.dir_z = dir[2];
                            rh.ray.tfar = 1e30f;
                            rh.ray.mask = 0xFFFFFFFFu;
                            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
                            rtcIntersect1(scene, &context, &rh);
                            local += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
                        }
                hits += local;
            });
        });
    }
    benchmark::DoNotOptimize(hits.load());
    state.counters["rays_per_s"] =
        benchmark::Counter(static_cast<double>(kSize) * kSize * kSamples, benchmark::Counter::kIsIterationInvariantRate);
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
}

void BM_LumoRender(benchmark::State& state)
{
    const ScanMesh& mesh = Mesh();
    lu::Device device = lu::CreateDevice(kRaytracerId, 0, 100);
    if (device.IsEmpty()) {
        state.SkipWithError("the ray tracer did not load");
        return;
    }
    lu::Scene scene = lu::SceneCreate(device);
    lu::Geometry g = lu::GeometryCreate(scene, static_cast<int>(mesh.positions.size() / 3),
                                        static_cast<int>(mesh.indices.size() / 3));
    int stride = 0;
    std::memcpy(lu::GeometryMapBuffer(g, LU_BUFFER_POSITIONS, &stride), mesh.positions.data(),
                mesh.positions.size() * sizeof(float));
    lu::GeometryUnmapBuffer(g, LU_BUFFER_POSITIONS);
    std::memcpy(lu::GeometryMapBuffer(g, LU_BUFFER_INDICES, &stride), mesh.indices.data(),
                mesh.indices.size() * sizeof(unsigned));
    lu::GeometryUnmapBuffer(g, LU_BUFFER_INDICES);
    lu::Material m = lu::MaterialCreate(device, "plastic");
    const float albedo[3] = {0.7f, 0.6f, 0.5f};
    lu::MaterialSetParamColour(m, "albedo", albedo);
    lu::GeometrySetMaterial(g, m);
    lu::Texture env = lu::TextureCreate(device, LU_TEXTURE_FLOAT3, 64, 32);
    auto* texels = static_cast<float*>(lu::TextureMapBuffer(env, &stride));
    for (int i = 0; i < 64 * 32; ++i)
        for (int k = 0; k < 3; ++k)
            texels[i * 3 + k] = i < 64 * 16 ? 1.0f + 0.5f * k : 0.2f;
    lu::SceneSetEnvironmentLighting(scene, env);
    lu::Camera camera = lu::CameraCreate(device, "pinhole");
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, kEye[0], kEye[1], kEye[2], 1};
    lu::CameraSetMatrix(camera, matrix);
    lu::CameraSetFOV(camera, kFov);
    lu::DeviceSetNumSamples(device, kSamples, 4);
    // The first render builds the acceleration structure; the figures are of the renders after it.
    lu::DeviceSetNumSamples(device, 1, 1);
    lu::DeviceRender(device, scene, camera, 8, 8, nullptr);
    lu::DeviceSetNumSamples(device, kSamples, 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(lu::DeviceRender(device, scene, camera, kSize, kSize, nullptr));
    state.counters["samples_per_s"] =
        benchmark::Counter(static_cast<double>(kSize) * kSize * kSamples, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["camera_rays_per_s"] = state.counters["samples_per_s"];
    lu::CameraRelease(camera);
    lu::TextureRelease(env);
    lu::MaterialRelease(m);
    lu::GeometryRelease(g);
    lu::SceneRelease(scene);
    lu::DeviceRelease(device);
}

BENCHMARK(BM_EmbreePrimaryRays)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_LumoRender)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(ka::bench::SmokeOr(3, 1));

} // namespace

int main(int argc, char** argv)
{
    // The ray tracer is found as the program finds it: "<program folder>/../Raytrace".
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
    folder = folder.substr(0, folder.rfind('/')) + "/../Raytrace";
    lu::SetLibraryPath(folder.c_str());
    if (!ka::bench::ListingOnly(argc, argv))
        lu::EnumerateLibraries(nullptr);
    return ka::bench::RunSpecified(argc, argv);
}
