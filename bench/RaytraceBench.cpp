// The ray tracer on a scanned-looking mesh: a 1-million-triangle sphere displaced by noise,
// rendered at 512 x 512 with 16 samples through the plug-in as the program loads it, beside plain
// Embree casting the primary rays of the same camera at the same mesh with rtcIntersect1 on the
// same number of threads, in one run. Reports rays per second of both and samples per second of
// the render; a second row renders a pack shot (a carton and a bottle on the ground under a sun)
// at 512 x 512 with 64 samples.
//
// The same two scenes go to a real path tracer through bench/cycles_reference.py, which has this
// program write each scene as an OBJ with its environment ("--write-scene=NAME --into=FOLDER") and
// render it as a process beside the other renderer on the same cores ("--render-scene=NAME
// --samples=N --seed=S --out=FILE"), and compares their times at equal noise.

#include "BenchTiming.h"

#include "raytrace/loader/Loader.h"
#include "raytrace/loader/Wrappers.h"

#include <embree3/rtcore.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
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

/// A unit sphere of rings x segments quads, pushed in and out along the normal by a sum of
/// incommensurate waves scaled by noise (deterministic "noise" of a scanned surface).
ScanMesh Sphere(int rings, int segments, float noise)
{
    ScanMesh m;
    const float pi = 3.14159265f;
    for (int i = 0; i <= rings; ++i) {
        const float theta = pi * i / rings;
        for (int j = 0; j <= segments; ++j) {
            const float phi = 2 * pi * (j % segments) / segments;
            const float n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), -std::sin(theta) * std::sin(phi)};
            const float waves = 0.03f * std::sin(17.0f * n[0] + 3.1f * n[1]) * std::cos(13.0f * n[2] - 1.7f) +
                                0.015f * std::sin(41.0f * n[1] + 29.0f * n[2]) +
                                0.008f * std::sin(97.0f * n[0] - 83.0f * n[2]);
            for (int k = 0; k < 3; ++k)
                m.positions.push_back(n[k] * (1 + noise * waves));
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const unsigned a = i * (segments + 1) + j, b = a + segments + 1;
            m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    return m;
}

/// 500 rings of 1000 quads: 1,000,000 triangles of a scanned-looking sphere.
const ScanMesh& Mesh()
{
    static const ScanMesh mesh = Sphere(ka::bench::SmokeOr(500, 20), ka::bench::SmokeOr(1000, 40), 1.0f);
    return mesh;
}

/// The cores this process may run on, as the ray tracer counts its threads at 100 %.
int Threads()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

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

/// One object of a bench scene: a triangle mesh and its material (a type the ray tracer takes and
/// its albedo).
struct SceneObject {
    std::string name;
    std::vector<float> positions;
    std::vector<unsigned> indices;
    std::string material;
    float albedo[3];
};

/// A scene rendered by the ray tracer here and, through the same OBJ, by the path tracer of the
/// reference script (bench/cycles_reference.py): the objects, a latitude-longitude environment in
/// linear floats (top row the zenith), a pinhole camera (column-major matrix, vertical field of
/// view) and the frame.
struct BenchScene {
    std::vector<SceneObject> objects;
    int envWidth = 0, envHeight = 0;
    std::vector<float> envTexels;
    float camera[16];
    float fov = kFov;
    int size = 0, samples = 0;
};

/// The scan sphere under a bright upper half of the sky (64 x 32): the simple scene; with smooth,
/// the same sky over a smooth sphere of 32 x 64 quads (4,096 triangles), where shading outweighs
/// the casts.
BenchScene SimpleScene(bool smooth = false)
{
    BenchScene s;
    const ScanMesh& mesh = smooth ? Sphere(32, 64, 0.0f) : Mesh();
    s.objects.push_back({smooth ? "sphere" : "scan", mesh.positions, mesh.indices, "plastic", {0.7f, 0.6f, 0.5f}});
    s.envWidth = 64;
    s.envHeight = 32;
    for (int i = 0; i < 64 * 32; ++i)
        for (int k = 0; k < 3; ++k)
            s.envTexels.push_back(i < 64 * 16 ? 1.0f + 0.5f * k : 0.2f);
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, kEye[0], kEye[1], kEye[2], 1};
    std::memcpy(s.camera, matrix, sizeof matrix);
    s.size = kSize;
    s.samples = kSamples;
    return s;
}

void AddQuad(SceneObject& o, const float* a, const float* b, const float* c, const float* d)
{
    const unsigned base = static_cast<unsigned>(o.positions.size() / 3);
    for (const float* p : {a, b, c, d})
        o.positions.insert(o.positions.end(), p, p + 3);
    o.indices.insert(o.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

/// A pack shot: a carton (0.8 x 1.2 x 0.5, turned 25 degrees) and a plastic bottle (a lathe of
/// 96 segments) on a grey ground, under a sky with a sharp sun of 4 x 4 texels of a 512 x 256 map
/// up and to the left, seen from a camera 0.8 above the ground looking 8 degrees down.
BenchScene PackagingScene()
{
    BenchScene s;
    SceneObject ground{"ground", {}, {}, "lambert", {0.5f, 0.5f, 0.5f}};
    const float g[4][3] = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
    AddQuad(ground, g[0], g[1], g[2], g[3]);
    SceneObject carton{"carton", {}, {}, "lambert", {0.8f, 0.35f, 0.2f}};
    const float turn = 25 * 3.14159265f / 180, ct = std::cos(turn), st = std::sin(turn);
    float corner[8][3];
    for (int i = 0; i < 8; ++i) {
        const float x = (i & 1 ? 0.4f : -0.4f), y = (i & 2 ? 1.2f : 0.0f), z = (i & 4 ? 0.25f : -0.25f);
        corner[i][0] = -0.55f + ct * x + st * z;
        corner[i][1] = y;
        corner[i][2] = -0.2f - st * x + ct * z;
    }
    // Counter-clockwise seen from outside.
    const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& f : faces)
        AddQuad(carton, corner[f[0]], corner[f[1]], corner[f[2]], corner[f[3]]);
    SceneObject bottle{"bottle", {}, {}, "plastic", {0.1f, 0.3f, 0.65f}};
    const unsigned segments = 96, rings = 64;
    auto radius = [](float t) {
        const float y = 1.4f * t;
        if (y < 0.85f)
            return 0.28f;
        if (y < 1.15f) {
            const float a = (y - 0.85f) / 0.3f;
            return 0.28f - 0.18f * a * a * (3 - 2 * a);
        }
        return 0.1f;
    };
    for (unsigned i = 0; i <= rings; ++i)
        for (unsigned j = 0; j < segments; ++j) {
            const float t = static_cast<float>(i) / rings, phi = 2 * 3.14159265f * j / segments;
            const float r = radius(t);
            bottle.positions.insert(bottle.positions.end(), {0.55f + r * std::cos(phi), 1.4f * t, 0.15f - r * std::sin(phi)});
        }
    for (unsigned i = 0; i < rings; ++i)
        for (unsigned j = 0; j < segments; ++j) {
            const unsigned a = i * segments + j, b = i * segments + (j + 1) % segments;
            bottle.indices.insert(bottle.indices.end(), {a, b, b + segments, a, b + segments, a + segments});
        }
    // The top, a fan round its centre.
    const unsigned top = static_cast<unsigned>(bottle.positions.size() / 3);
    bottle.positions.insert(bottle.positions.end(), {0.55f, 1.4f, 0.15f});
    for (unsigned j = 0, rim = rings * segments; j < segments; ++j)
        bottle.indices.insert(bottle.indices.end(), {rim + j, rim + (j + 1) % segments, top});
    s.objects = {ground, carton, bottle};
    s.envWidth = 512;
    s.envHeight = 256;
    s.envTexels.resize(512 * 256 * 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) {
            float* t = &s.envTexels[(y * 512 + x) * 3];
            const float up = 1 - (y + 0.5f) / 128; // 1 at the zenith, 0 at the horizon
            const bool sun = y >= 56 && y < 60 && x >= 180 && x < 184;
            for (int k = 0; k < 3; ++k) {
                const float zenith[3] = {0.25f, 0.45f, 0.95f}, horizon[3] = {0.9f, 0.9f, 0.85f};
                t[k] = up > 0 ? horizon[k] + (zenith[k] - horizon[k]) * up : 0.15f;
                if (sun)
                    t[k] = 1500.0f;
            }
        }
    const float a = 8 * 3.14159265f / 180, c = std::cos(a), sn = std::sin(a);
    const float matrix[16] = {1, 0, 0, 0, 0, c, -sn, 0, 0, sn, c, 0, 0, 0.8f, 3.4f, 1};
    std::memcpy(s.camera, matrix, sizeof matrix);
    s.size = ka::bench::SmokeOr(512, 32);
    s.samples = ka::bench::SmokeOr(64, 2);
    return s;
}

/// The scene's ray tracer state: loads the plug-in's objects and releases them.
class LumoSceneRender {
public:
    explicit LumoSceneRender(const BenchScene& s)
    {
        device_ = lu::CreateDevice(kRaytracerId, 0, 100);
        if (device_.IsEmpty())
            return;
        scene_ = lu::SceneCreate(device_);
        int stride = 0;
        for (const SceneObject& o : s.objects) {
            lu::Geometry g = lu::GeometryCreate(scene_, static_cast<int>(o.positions.size() / 3),
                                                static_cast<int>(o.indices.size() / 3));
            std::memcpy(lu::GeometryMapBuffer(g, LU_BUFFER_POSITIONS, &stride), o.positions.data(),
                        o.positions.size() * sizeof(float));
            lu::GeometryUnmapBuffer(g, LU_BUFFER_POSITIONS);
            std::memcpy(lu::GeometryMapBuffer(g, LU_BUFFER_INDICES, &stride), o.indices.data(),
                        o.indices.size() * sizeof(unsigned));
            lu::GeometryUnmapBuffer(g, LU_BUFFER_INDICES);
            lu::Material m = lu::MaterialCreate(device_, o.material.c_str());
            lu::MaterialSetParamColour(m, "albedo", o.albedo);
            lu::GeometrySetMaterial(g, m);
            geometries_.push_back(g);
            materials_.push_back(m);
        }
        env_ = lu::TextureCreate(device_, LU_TEXTURE_FLOAT3, s.envWidth, s.envHeight);
        auto* texels = static_cast<float*>(lu::TextureMapBuffer(env_, &stride));
        std::memcpy(texels, s.envTexels.data(), s.envTexels.size() * sizeof(float));
        lu::TextureUnmapBuffer(env_);
        lu::SceneSetEnvironmentLighting(scene_, env_);
        camera_ = lu::CameraCreate(device_, "pinhole");
        lu::CameraSetMatrix(camera_, s.camera);
        lu::CameraSetFOV(camera_, s.fov);
        // The first render builds the acceleration structure and the environment's tables; the
        // figures are of the renders after it.
        lu::DeviceSetNumSamples(device_, 1, 1);
        lu::DeviceRender(device_, scene_, camera_, 8, 8, nullptr);
    }
    ~LumoSceneRender()
    {
        if (device_.IsEmpty())
            return;
        lu::CameraRelease(camera_);
        lu::TextureRelease(env_);
        for (lu::Material& m : materials_)
            lu::MaterialRelease(m);
        for (lu::Geometry& g : geometries_)
            lu::GeometryRelease(g);
        lu::SceneRelease(scene_);
        lu::DeviceRelease(device_);
    }
    bool Loaded() const { return !device_.IsEmpty(); }
    int Render(int size, int samples)
    {
        lu::DeviceSetNumSamples(device_, samples, 4);
        return lu::DeviceRender(device_, scene_, camera_, size, size, nullptr);
    }
    /// The linear frame of the last render, rows top to bottom.
    std::vector<float> Linear()
    {
        int w = 0, h = 0, row = 0;
        const auto* pixels = reinterpret_cast<const float*>(lu::DeviceMapFramebuffer(device_, 1, &w, &h, &row));
        std::vector<float> out;
        if (pixels)
            out.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 3);
        lu::DeviceUnmapFramebuffer(device_, 1);
        return out;
    }

private:
    lu::Device device_;
    lu::Scene scene_;
    std::vector<lu::Geometry> geometries_;
    std::vector<lu::Material> materials_;
    lu::Texture env_;
    lu::Camera camera_;
};

/// Rows: the simple scene (0) and the packaging scene (1).
void BM_LumoRender(benchmark::State& state)
{
    const BenchScene s = state.range(0) == 0 ? SimpleScene() : PackagingScene();
    LumoSceneRender render(s);
    if (!render.Loaded()) {
        state.SkipWithError("the ray tracer did not load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(render.Render(s.size, s.samples));
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(s.size) * s.size * s.samples,
                                                         benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_EmbreePrimaryRays)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_LumoRender)->ArgName("scene")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(ka::bench::SmokeOr(3, 1));

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

std::string Floats(const float* v, std::size_t n)
{
    std::string out;
    char number[32];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(number, sizeof number, "%s%.9g", i ? ", " : "", v[i]);
        out += number;
    }
    return out;
}

/// Writes <folder>/<name>.obj (one object a material, flat triangles), <name>.env (the map as
/// little-endian floats, three a texel, top row first) and <name>.json (the rest).
int WriteScene(const BenchScene& s, const std::string& folder, const std::string& name)
{
    std::string obj = "# " + name + " scene of bench_raytrace\n", json = "{\n  \"objects\": [\n";
    std::size_t base = 1;
    char line[128];
    for (std::size_t i = 0; i < s.objects.size(); ++i) {
        const SceneObject& o = s.objects[i];
        obj += "o " + o.name + "\n";
        for (std::size_t v = 0; v < o.positions.size(); v += 3) {
            std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", o.positions[v], o.positions[v + 1], o.positions[v + 2]);
            obj += line;
        }
        for (std::size_t t = 0; t < o.indices.size(); t += 3) {
            std::snprintf(line, sizeof line, "f %zu %zu %zu\n", o.indices[t] + base, o.indices[t + 1] + base,
                          o.indices[t + 2] + base);
            obj += line;
        }
        base += o.positions.size() / 3;
        json += "    {\"name\": \"" + o.name + "\", \"material\": \"" + o.material + "\", \"albedo\": [" +
                Floats(o.albedo, 3) + "]}" + (i + 1 < s.objects.size() ? ",\n" : "\n");
    }
    json += "  ],\n  \"environment\": {\"width\": " + std::to_string(s.envWidth) +
            ", \"height\": " + std::to_string(s.envHeight) + "},\n  \"camera\": [" + Floats(s.camera, 16) +
            "],\n  \"fov\": " + Floats(&s.fov, 1) + ",\n  \"size\": " + std::to_string(s.size) +
            ",\n  \"samples\": " + std::to_string(s.samples) + "\n}\n";
    const std::string prefix = folder + "/" + name;
    const std::string env(reinterpret_cast<const char*>(s.envTexels.data()), s.envTexels.size() * sizeof(float));
    if (!WriteFile(prefix + ".obj", obj) || !WriteFile(prefix + ".env", env) || !WriteFile(prefix + ".json", json)) {
        std::fprintf(stderr, "Could not write the scene into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}

/// Renders the scene at its size with samples samples and seed seed after a warm-up render, writes
/// the linear frame (floats, three a pixel, top row first) to out and prints the render's
/// milliseconds and the threads as JSON.
int RenderScene(const BenchScene& s, int samples, unsigned seed, const std::string& out)
{
    lu::SetLibraryParameter(kRaytracerId, "seed", std::to_string(seed).c_str());
    LumoSceneRender render(s);
    if (!render.Loaded()) {
        std::fprintf(stderr, "The ray tracer did not load\n");
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const int result = render.Render(s.size, samples);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const std::vector<float> frame = render.Linear();
    if (result != 0 || frame.size() != static_cast<std::size_t>(s.size) * s.size * 3 ||
        !WriteFile(out, std::string(reinterpret_cast<const char*>(frame.data()), frame.size() * sizeof(float)))) {
        std::fprintf(stderr, "The render failed (%d) or its frame could not be written to %s\n", result, out.c_str());
        return 1;
    }
    std::printf("{\"render_ms\": %.3f, \"threads\": %d}\n", ms, Threads());
    return 0;
}

/// The reference script's side: "--write-scene=NAME --into=FOLDER" and
/// "--render-scene=NAME --samples=N --seed=S --out=FILE", NAME simple, sphere or packaging; -1 for a
/// benchmark run.
int SceneCommand(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const std::size_t eq = a.find('=');
        if (a.rfind("--", 0) == 0 && eq != std::string::npos)
            options[a.substr(2, eq - 2)] = a.substr(eq + 1);
    }
    const bool write = options.count("write-scene"), render = options.count("render-scene");
    if (!write && !render)
        return -1;
    const std::string name = options[write ? "write-scene" : "render-scene"];
    if (name != "simple" && name != "sphere" && name != "packaging") {
        std::fprintf(stderr, "Unknown scene \"%s\" (simple, sphere or packaging)\n", name.c_str());
        return 1;
    }
    const BenchScene s = name == "packaging" ? PackagingScene() : SimpleScene(name == "sphere");
    if (write)
        return WriteScene(s, options.count("into") ? options["into"] : ".", name);
    const int samples = options.count("samples") ? std::atoi(options["samples"].c_str()) : s.samples;
    const unsigned seed = options.count("seed") ? static_cast<unsigned>(std::atoi(options["seed"].c_str())) : 0;
    if (samples <= 0 || !options.count("out")) {
        std::fprintf(stderr, "--render-scene needs --samples above 0 and --out\n");
        return 1;
    }
    return RenderScene(s, samples, seed, options["out"]);
}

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
    const int command = SceneCommand(argc, argv);
    if (command >= 0)
        return command;
    return ka::bench::RunSpecified(argc, argv);
}
