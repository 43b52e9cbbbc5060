// The distributed ray tracer over render nodes on the loopback beside the local ray tracer, in one
// run: the golden scene (a glossy sphere and a box on a floor under a sky) at 512 x 512 with 128
// samples, rendered by the local plug-in, over one node and over three nodes (each node a process
// of its own, all on this machine). Every row renders on the same threads in all: the local ray
// tracer's count (the cores this process may use), which one node takes whole and three nodes
// share out with --threads, so the figures compare the distribution, not more threads against
// fewer cores. Reports samples per second and the threads of each (render_threads); and the round trip of a small
// pass over one node alone and with five idle peers connected to it.

#include "BenchTiming.h"

#include "raytrace/loader/Loader.h"
#include "raytrace/loader/Wrappers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kLocal = 101;
constexpr int kDistributed = 102;
// The smoke run takes 32 x 32 at 8 samples, and passes of 16 x 16 at 16 samples.
const int kSize = ka::bench::SmokeOr(512, 32);
const int kSamples = ka::bench::SmokeOr(128, 8);
const int kPassSize = ka::bench::SmokeOr(64, 16);
const int kPassSamples = ka::bench::SmokeOr(256, 16);

std::string g_bin;

/// A render node on 127.0.0.1 at a port the system chose, rendering on the given threads, killed
/// when the benchmark ends.
class Node {
public:
    explicit Node(int threads)
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 2);
        const std::string program = g_bin + "/zuno-render-node";
        const std::string count = std::to_string(threads);
        const char* argv[] = {program.c_str(), "--listen", "127.0.0.1:0", "--name", "bench", "--threads", count.c_str(),
                              nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        log_ = pipe[0];
        std::string text;
        const std::string listening = "listening on 127.0.0.1:";
        for (int waited = 0; pid_ > 0 && port_ == 0 && waited < 200; ++waited) {
            pollfd p{log_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char chunk[512];
            const ssize_t n = ::read(log_, chunk, sizeof chunk);
            if (n <= 0)
                break;
            text.append(chunk, static_cast<std::size_t>(n));
            // The port is whole once the line has ended.
            const std::size_t at = text.find(listening);
            if (at != std::string::npos && text.find('\n', at) != std::string::npos)
                port_ = std::atoi(text.c_str() + at + listening.size());
        }
        // The node's log goes on being written; nobody reads it after the port.
        ::fcntl(log_, F_SETFL, O_NONBLOCK);
    }
    ~Node()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (log_ >= 0)
            ::close(log_);
    }
    int Port() const { return port_; }

private:
    pid_t pid_ = -1;
    int log_ = -1;
    int port_ = 0;
};

/// The scene on one ray tracer; released with it.
struct Scene {
    explicit Scene(int library)
    {
        device = lu::CreateDevice(library, 0, 100);
        if (device.IsEmpty())
            return;
        scene = lu::SceneCreate(device);
        camera = lu::CameraCreate(device, "pinhole");
        env = lu::TextureCreate(device, LU_TEXTURE_FLOAT3, 64, 32);
        int stride = 0;
        auto* texels = static_cast<float*>(lu::TextureMapBuffer(env, &stride));
        for (int i = 0; i < 64 * 32; ++i)
            for (int k = 0; k < 3; ++k)
                texels[i * 3 + k] = i < 64 * 16 ? 1.0f - 0.05f * k : 0.2f + 0.05f * (k == 2);
        lu::SceneSetEnvironmentLighting(scene, env);
        red = lu::MaterialCreate(device, "plastic");
        const float r[3] = {0.8f, 0.1f, 0.1f};
        lu::MaterialSetParamColour(red, "albedo", r);
        grey = lu::MaterialCreate(device, "lambert");
        const float g[3] = {0.5f, 0.5f, 0.5f};
        lu::MaterialSetParamColour(grey, "albedo", g);
        Sphere(-0.4f, 0.0f, -3.0f, 0.5f);
        Box();
        Mesh({-4, -0.5f, -4, 4, -0.5f, -4, -4, -0.5f, 4, 4, -0.5f, 4}, {0, 2, 1, 1, 2, 3}, grey);
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.2f, 0, 1};
        lu::CameraSetMatrix(camera, m);
        lu::CameraSetFOV(camera, 40);
    }
    ~Scene()
    {
        for (lu::Geometry& g : geometries)
            lu::GeometryRelease(g);
        lu::MaterialRelease(red);
        lu::MaterialRelease(grey);
        lu::TextureRelease(env);
        lu::CameraRelease(camera);
        lu::SceneRelease(scene);
        lu::DeviceRelease(device);
    }
    void Mesh(const std::vector<float>& positions, const std::vector<unsigned>& indices, lu::Material material)
    {
        lu::Geometry g = lu::GeometryCreate(scene, int(positions.size() / 3), int(indices.size() / 3));
        int stride = 0;
        std::memcpy(lu::GeometryMapBuffer(g, LU_BUFFER_POSITIONS, &stride), positions.data(), positions.size() * 4);
        lu::GeometryUnmapBuffer(g, LU_BUFFER_POSITIONS);
        std::memcpy(lu::GeometryMapBuffer(g, LU_BUFFER_INDICES, &stride), indices.data(), indices.size() * 4);
        lu::GeometryUnmapBuffer(g, LU_BUFFER_INDICES);
        lu::GeometrySetMaterial(g, material);
        geometries.push_back(g);
    }
    void Sphere(float cx, float cy, float cz, float radius)
    {
        std::vector<float> p;
        std::vector<unsigned> idx;
        const int rings = 64, segments = 128;
        for (int i = 0; i <= rings; ++i)
            for (int j = 0; j <= segments; ++j) {
                const float theta = 3.14159265f * i / rings, phi = 2 * 3.14159265f * j / segments;
                p.insert(p.end(), {cx + radius * std::sin(theta) * std::cos(phi), cy + radius * std::cos(theta),
                                   cz - radius * std::sin(theta) * std::sin(phi)});
            }
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segments; ++j) {
                const unsigned a = i * (segments + 1) + j, b = a + segments + 1;
                idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
            }
        Mesh(p, idx, red);
    }
    void Box()
    {
        const float lo[3] = {0.2f, -0.5f, -3.4f}, hi[3] = {0.9f, 0.2f, -2.7f};
        std::vector<float> p;
        for (int i = 0; i < 8; ++i)
            p.insert(p.end(), {(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]});
        Mesh(p, {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5},
             grey);
    }

    lu::Device device;
    lu::Scene scene;
    lu::Camera camera;
    lu::Texture env;
    lu::Material red, grey;
    std::vector<lu::Geometry> geometries;
};

/// A connection to 127.0.0.1:port that sends nothing (an idle peer the node keeps polling).
int IdlePeer(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void Render(benchmark::State& state, int library, int nodes, int idlePeers = 0, int size = kSize, int samples = kSamples)
{
    std::vector<std::unique_ptr<Node>> started;
    lu::ClearLibraryParameters(kDistributed);
    // The local ray tracer's threads (the cores this process may use) shared out over the nodes,
    // the first ones taking what does not divide.
    const int local = ka::bench::AllowedCores();
    int threads = nodes > 0 ? 0 : local;
    for (int k = 0; k < nodes; ++k) {
        const int share = std::max(1, local / nodes + (k < local % nodes ? 1 : 0));
        threads += share;
        started.push_back(std::make_unique<Node>(share));
        if (started.back()->Port() == 0) {
            state.SkipWithError("a render node did not start");
            return;
        }
        lu::SetLibraryParameter(kDistributed, ("ipaddr" + std::to_string(k)).c_str(), "127.0.0.1");
        lu::SetLibraryParameter(kDistributed, ("port" + std::to_string(k)).c_str(),
                                std::to_string(started.back()->Port()).c_str());
    }
    std::vector<int> idle;
    for (int k = 0; k < idlePeers; ++k)
        idle.push_back(IdlePeer(started.front()->Port()));
    Scene s(library);
    if (s.device.IsEmpty()) {
        state.SkipWithError("the ray tracer did not load");
        return;
    }
    // The first render builds the acceleration structures and, over nodes, connects and uploads.
    lu::DeviceSetNumSamples(s.device, 4, 4);
    lu::DeviceRender(s.device, s.scene, s.camera, size, size, nullptr);
    lu::DeviceSetNumSamples(s.device, samples, 4);
    for (auto _ : state) {
        if (lu::DeviceRender(s.device, s.scene, s.camera, size, size, nullptr) != 0)
            state.SkipWithError("the render failed");
    }
    state.counters["render_threads"] = threads;
    state.counters["samples_per_s"] =
        benchmark::Counter(double(size) * size * samples, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pass_round_trip_ms"] =
        benchmark::Counter(double(samples) / 4 / 1000, benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    for (int fd : idle)
        if (fd >= 0)
            ::close(fd);
}

void BM_LocalRender(benchmark::State& state) { Render(state, kLocal, 0); }
void BM_OneNode(benchmark::State& state) { Render(state, kDistributed, 1); }
void BM_ThreeNodes(benchmark::State& state) { Render(state, kDistributed, 3); }
// Small passes over one node, where the round trip of a pass is most of its time: alone, and with
// five idle peers connected to the node.
void BM_PassRoundTrip(benchmark::State& state) { Render(state, kDistributed, 1, 0, kPassSize, kPassSamples); }
void BM_PassRoundTripFiveIdlePeers(benchmark::State& state) { Render(state, kDistributed, 1, 5, kPassSize, kPassSamples); }

BENCHMARK(BM_LocalRender)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(ka::bench::SmokeOr(2, 1));
BENCHMARK(BM_OneNode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(ka::bench::SmokeOr(2, 1));
BENCHMARK(BM_ThreeNodes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(ka::bench::SmokeOr(2, 1));
BENCHMARK(BM_PassRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(ka::bench::SmokeOr(5, 1));
BENCHMARK(BM_PassRoundTripFiveIdlePeers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(ka::bench::SmokeOr(5, 1));

} // namespace

int main(int argc, char** argv)
{
    // The ray tracers are found as the program finds them: "<program folder>/../Raytrace"; the
    // node is installed beside the program.
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
    g_bin = folder.substr(0, folder.rfind('/'));
    lu::SetLibraryPath((g_bin + "/../Raytrace").c_str());
    std::signal(SIGPIPE, SIG_IGN);
    if (!ka::bench::ListingOnly(argc, argv))
        lu::EnumerateLibraries(nullptr);
    argv = ka::bench::InTurns(argc, argv);
    return ka::bench::RunSpecified(argc, argv);
}
