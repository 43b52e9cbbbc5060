// The distributed ray tracer loaded for real through the loader, rendering over render-node
// processes on the loopback: names, refusals, frames equal to the local ray tracer's, nodes killed
// mid-frame, uploads of what changed, and nodes that meet strangers, garbage and slow links.

#include "raytrace/plugin/core/LumoTestScene.h"

#include "support/TestEnvironment.h"

#include "raytrace/loader/Loader.h"
#include "raytrace/loader/Messages.h"
#include "raytrace/loader/Wrappers.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/HangBound.h"
#include "support/NodeProcess.h"

#include "raytrace/plugin/core/LumoCamera.h"
#include "raytrace/plugin/core/LumoCodec.h"
#include "raytrace/plugin/core/LumoDevice.h"
#include "raytrace/plugin/core/LumoScene.h"
#include "raytrace/plugin/core/LumoSocket.h"
#include "raytrace/plugin/core/LumoWire.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <list>
#include <random>
#include <thread>

#include <gtest/gtest.h>

namespace ka::testing {
namespace {

constexpr int kLocal = 101;
constexpr int kDistributed = 102;

std::mutex gMessagesMutex;
std::vector<std::string> gMessages;
void Collect(const char*, const char* text, void*)
{
    std::lock_guard<std::mutex> lock(gMessagesMutex);
    gMessages.emplace_back(text);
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

/// The answer to "name ip=...;port=..." and the call's result.
int QueryName(const std::string& query, std::string* name, int bufferSize = 512)
{
    std::vector<char> buffer(static_cast<std::size_t>(bufferSize), 'x');
    const int result = lu::GetLibraryParameter(kDistributed, query.c_str(), buffer.data(), bufferSize);
    if (result)
        *name = std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
    return result;
}

std::string Query(int port) { return "name ip=127.0.0.1;port=" + std::to_string(port); }

/// Hands the plug-in the list of nodes at these loopback ports.
void HandOverPorts(const std::vector<int>& ports)
{
    lu::ClearLibraryParameters(kDistributed);
    for (std::size_t k = 0; k < ports.size(); ++k) {
        lu::SetLibraryParameter(kDistributed, ("ipaddr" + std::to_string(k)).c_str(), "127.0.0.1");
        lu::SetLibraryParameter(kDistributed, ("port" + std::to_string(k)).c_str(), std::to_string(ports[k]).c_str());
    }
}

void HandOver(const std::vector<const NodeProcess*>& nodes)
{
    std::vector<int> ports;
    for (const NodeProcess* node : nodes)
        ports.push_back(node->Port());
    HandOverPorts(ports);
}

/// The golden scene: a glossy red sphere and a grey box on a floor under a sky and a ground.
struct GoldenScene {
    explicit GoldenScene(int library) : t(library)
    {
        t.SkyGround({1.0f, 0.95f, 0.9f}, {0.2f, 0.2f, 0.25f});
        red = t.Material("plastic");
        const float r[3] = {0.8f, 0.1f, 0.1f};
        lu::MaterialSetParamColour(red, "albedo", r);
        lu::Material grey = t.Material("lambert");
        const float g[3] = {0.5f, 0.5f, 0.5f};
        lu::MaterialSetParamColour(grey, "albedo", g);
        t.Sphere({-0.4f, 0.0f, -3.0f}, 0.5f, red, 16);
        t.Box({0.2f, -0.5f, -3.4f}, {0.9f, 0.2f, -2.7f}, grey);
        t.FloorQuad(-0.5f, 4.0f, grey);
        t.LookDownZ({0.0f, 0.2f, 0.0f}, 40.0f);
    }
    LumoTestScene t;
    lu::Material red;
};

struct Recording {
    std::mutex mutex;
    std::vector<float> progress;
    std::function<void(float)> onProgress;
};
void Record(float progress, void* user)
{
    auto* r = static_cast<Recording*>(user);
    std::function<void(float)> hook;
    {
        std::lock_guard<std::mutex> lock(r->mutex);
        r->progress.push_back(progress);
        hook = r->onProgress;
    }
    if (hook)
        hook(progress);
}

int MaxDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size() || a.empty())
        return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

constexpr int kSide = 128;
constexpr int kSamples = 64;

std::vector<unsigned char> LocalFrame(const std::array<float, 3>* red = nullptr)
{
    GoldenScene local(kLocal);
    if (red)
        lu::MaterialSetParamColour(local.red, "albedo", red->data());
    return local.t.Render(kSide, kSide, kSamples);
}

class DistributedRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LumoTestScene::Loaded(kDistributed)); }
    void SetUp() override
    {
        lu::AddMessageFunction(Collect, nullptr);
        TakeMessages();
        for (const char* name : {"alpha", "beta", "gamma"}) {
            nodes_.push_back(std::make_unique<NodeProcess>(QString::fromLatin1(name)));
            ASSERT_NE(nodes_.back()->Port(), 0) << nodes_.back()->Log().toStdString();
        }
    }
    void TearDown() override
    {
        lu::RemoveMessageFunction(Collect);
        lu::ClearLibraryParameters(kDistributed);
        nodes_.clear();
    }
    std::vector<const NodeProcess*> All() const
    {
        std::vector<const NodeProcess*> all;
        for (const auto& n : nodes_)
            all.push_back(n.get());
        return all;
    }
    std::vector<std::unique_ptr<NodeProcess>> nodes_;
};

TEST_F(DistributedRender, QueriesAnswerNamesAndRefuseWhatIsNoAddress)
{
    EXPECT_EQ(lu::GetLibraryFlags(kDistributed) & 1, 1);
    EXPECT_EQ(lu::GetLibraryFlags(kLocal) & 1, 0);
    const char* names[] = {"alpha", "beta", "gamma"};
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        std::string name;
        EXPECT_EQ(QueryName(Query(nodes_[i]->Port()), &name), 1);
        EXPECT_EQ(name, names[i]);
    }
    // The answer never runs past the caller's buffer: cut to fit with its NUL.
    std::string cut;
    EXPECT_EQ(QueryName(Query(nodes_[0]->Port()), &cut, 4), 1);
    EXPECT_EQ(cut, "alp");

    QElapsedTimer timer;
    timer.start();
    std::string untouched = "kept";
    EXPECT_EQ(QueryName(Query(ClosedPort()), &untouched), 0);
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(untouched, "kept");

    struct Refused {
        std::string query;
    };
    const int port = nodes_[0]->Port();
    for (const std::string& query : {"name ip=1.2.3.4;port=1;port=" + std::to_string(port),
                                     std::string("name ip=127.0.0.1;port=70000"), std::string("name ip=127.0.0.1;port=0"),
                                     "name ip=127.0.0.1.5;port=" + std::to_string(port),
                                     "name ip=127.0.0.256;port=" + std::to_string(port),
                                     "name ip= 127.0.0.1;port=" + std::to_string(port),
                                     "name ip=127.0.0.1;port=+" + std::to_string(port)}) {
        TakeMessages();
        std::string name = "kept";
        EXPECT_EQ(QueryName(query, &name), 0) << query;
        EXPECT_EQ(name, "kept");
        EXPECT_TRUE(AnyContains(TakeMessages(), "Refused render node query")) << query;
    }

    // The same strictness for the handed-over list: the injected field never becomes a port.
    lu::SetLibraryParameter(kDistributed, "ipaddr0", "1.2.3.4;port=1");
    lu::SetLibraryParameter(kDistributed, "port0", "70000");
    const std::vector<std::string> messages = TakeMessages();
    EXPECT_TRUE(AnyContains(messages, "Refused render node address \"1.2.3.4;port=1\"")) << messages.size();
    EXPECT_TRUE(AnyContains(messages, "Refused render node port \"70000\""));
    GoldenScene scene(kDistributed);
    int result = 0;
    EXPECT_TRUE(scene.t.Render(16, 16, 4, &result).empty() || result != 0);
    EXPECT_NE(result, 0) << "no valid node: the render fails";
}

TEST_F(DistributedRender, FramesOverNodesEqualTheLocalFrameWhenNodesDie)
{
    const std::vector<unsigned char> local = LocalFrame();
    ASSERT_EQ(local.size(), std::size_t(kSide * kSide * 4));
    HandOver(All());
    GoldenScene scene(kDistributed);
    Recording recording;
    lu::DeviceRenderCallback(scene.t.device, Record, &recording);

    int result = -1;
    const std::vector<unsigned char> all = scene.t.Render(kSide, kSide, kSamples, &result);
    EXPECT_EQ(result, 0);
    EXPECT_LE(MaxDifference(all, local), 1);
    ASSERT_FALSE(recording.progress.empty());
    EXPECT_EQ(recording.progress.back(), 1.0f);
    for (std::size_t i = 1; i < recording.progress.size(); ++i)
        EXPECT_LT(recording.progress[i - 1], recording.progress[i]) << "the merged share only grows";
    for (const auto& node : nodes_)
        EXPECT_TRUE(node->Log().contains(QStringLiteral("frame: 128 x 128"))) << "every node rendered";

    // One node dies at the first merged pass: its passes go to the other two.
    recording.progress.clear();
    const NodeProcess* victim = nodes_[1].get();
    recording.onProgress = [victim](float p) {
        if (p < 1.0f)
            victim->KillNow();
    };
    const std::vector<unsigned char> survived = scene.t.Render(kSide, kSide, kSamples, &result);
    EXPECT_EQ(result, 0);
    EXPECT_LE(MaxDifference(survived, local), 1);
    EXPECT_EQ(recording.progress.back(), 1.0f);
    EXPECT_TRUE(AnyContains(TakeMessages(), "Render node 127.0.0.1:" + std::to_string(victim->Port()) + " dropped"));

    // All die: no final frame, and the render says it failed.
    recording.progress.clear();
    std::vector<const NodeProcess*> everyone = All();
    recording.onProgress = [everyone](float p) {
        if (p < 1.0f)
            for (const NodeProcess* n : everyone)
                n->KillNow();
    };
    scene.t.Render(kSide, kSide, kSamples, &result);
    EXPECT_EQ(result, 4);
    for (float p : recording.progress)
        EXPECT_LT(p, 1.0f);
    EXPECT_TRUE(AnyContains(TakeMessages(), "The render nodes could not finish the frame"));
}

TEST_F(DistributedRender, AChangedMaterialIsTheOnlyUploadAndShows)
{
    HandOver(All());
    GoldenScene scene(kDistributed);
    int result = -1;
    const std::vector<unsigned char> first = scene.t.Render(kSide, kSide, kSamples / 4, &result);
    ASSERT_EQ(result, 0);
    for (const auto& node : nodes_)
        EXPECT_TRUE(node->WaitForLog(QStringLiteral("upload: 7 records"))) << node->Log().toStdString();

    const std::array<float, 3> blue = {0.1f, 0.1f, 0.8f};
    lu::MaterialSetParamColour(scene.red, "albedo", blue.data());
    const std::vector<unsigned char> changed = scene.t.Render(kSide, kSide, kSamples, &result);
    ASSERT_EQ(result, 0);
    for (const auto& node : nodes_)
        EXPECT_TRUE(node->WaitForLog(QStringLiteral("upload: 1 record: 1 material"))) << node->Log().toStdString();
    EXPECT_GT(MaxDifference(first, changed), 100) << "the sphere turned blue";
    EXPECT_LE(MaxDifference(changed, LocalFrame(&blue)), 1);
}

TEST_F(DistributedRender, TwentyAbortsMidFrameKeepTheNodesAndTheNextFrameShowsTheNewScene)
{
    HandOver(All());
    GoldenScene scene(kDistributed);
    Recording recording;
    lu::DeviceRenderCallback(scene.t.device, Record, &recording);
    const std::array<float, 3> red = {0.8f, 0.1f, 0.1f}, blue = {0.1f, 0.1f, 0.8f};
    for (int round = 0; round < 20; ++round) {
        // A long frame, aborted at its first merged pass: the designer moves the camera.
        std::atomic<bool> merged{false};
        recording.onProgress = [&merged](float p) {
            if (p < 1.0f)
                merged = true;
        };
        lu::DeviceSetNumSamples(scene.t.device, 4096, 4);
        int longResult = -1;
        std::thread render([&] {
            longResult = lu::DeviceRender(scene.t.device, scene.t.scene, scene.t.camera, 64, 64, nullptr);
        });
        QElapsedTimer timer;
        timer.start();
        while (!merged && timer.elapsed() < 30000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lu::DeviceAbortRender(scene.t.device, false);
        render.join();
        recording.onProgress = nullptr;
        EXPECT_EQ(longResult, 0) << "round " << round << ": an aborted frame is no failure";
        ASSERT_TRUE(merged) << "round " << round;

        // The change and the next frame come at once, as the renderer thread applies them.
        const std::array<float, 3>& colour = round % 2 ? red : blue;
        lu::MaterialSetParamColour(scene.red, "albedo", colour.data());
        int result = -1;
        const std::vector<unsigned char> frame = scene.t.Render(32, 32, 8, &result);
        ASSERT_EQ(result, 0) << "round " << round << ": " << TakeMessages().size() << " messages";
        // The sphere's middle (left of and below the frame's centre) has the new colour.
        const unsigned char* sphere = &frame[(19 * 32 + 10) * 4];
        if (round % 2)
            EXPECT_GT(sphere[0], sphere[2] + 60) << "round " << round;
        else
            EXPECT_GT(sphere[2], sphere[0] + 60) << "round " << round;
    }
    // One connection to each node all along: the scene stayed there.
    std::string said;
    for (const std::string& m : TakeMessages())
        said += m + "\n";
    EXPECT_EQ(said.find("dropped"), std::string::npos) << said;
    for (const auto& node : nodes_)
        EXPECT_EQ(node->Log().count(QStringLiteral(" connected")), 1) << node->Log().toStdString();
}

/// The peak resident memory of a process so far ("self" or a process id), from /proc, in
/// kilobytes (so that memory allocated and freed again between two looks still shows).
long PeakKb(const std::string& pid)
{
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::stol(line.substr(6));
    return -1;
}

/// A greeting of this program's protocol, as raw bytes.
std::string RawHello(std::uint8_t purpose = 1, const std::string& secret = {})
{
    lumo::WireWriter hello;
    hello.U32(lumo::wire::kMagic);
    hello.U32(lumo::wire::kVersion);
    hello.U8(purpose);
    hello.Text(secret);
    const std::vector<unsigned char> bytes = hello.Frame(lumo::wire::Type::Hello);
    return std::string(bytes.begin(), bytes.end());
}

/// A raw connection to a node from a chosen local address.
int ConnectFrom(const char* local, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, local, &from.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
        ::close(fd);
        return -1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Everything the peer sends until it closes (or 10 s pass).
std::string ReadToEnd(int fd)
{
    std::string all;
    char chunk[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            return all + "<timeout>";
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return all;
        all.append(chunk, static_cast<std::size_t>(n));
    }
}

/// Sends bytes to a node from 127.0.0.1 and returns all it answers before it closes.
std::string Exchange(int port, const std::string& bytes)
{
    const int fd = ConnectFrom("127.0.0.1", port);
    if (fd < 0)
        return "<no connection>";
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    const std::string answer = ReadToEnd(fd);
    ::close(fd);
    return answer;
}

TEST(RenderNode, RefusesStrangersAndGarbageAndStaysUp)
{
    ASSERT_TRUE(LumoTestScene::Loaded(kDistributed));
    NodeProcess node(QStringLiteral("guard"), {QStringLiteral("--allow"), QStringLiteral("127.0.0.1/32")});
    ASSERT_NE(node.Port(), 0) << node.Log().toStdString();

    const int stranger = ConnectFrom("127.0.0.2", node.Port());
    ASSERT_GE(stranger, 0);
    const char hello[] = {9, 0, 0, 0, 1, 'Z', 'U', 'R', 'N', 1, 0, 0, 0};
    ::send(stranger, hello, sizeof hello, MSG_NOSIGNAL);
    EXPECT_EQ(ReadToEnd(stranger), "") << "closed without a word";
    ::close(stranger);
    EXPECT_TRUE(node.WaitForLog(QStringLiteral("refused peer 127.0.0.2:"))) << node.Log().toStdString();

    // Garbage of every kind: a length above the limit, a zero length, a scene before the greeting,
    // a greeting of another protocol, a truncated upload after a good greeting.
    const std::vector<std::string> garbage = {
        std::string("\xff\xff\xff\xff\x01", 5),
        std::string("\0\0\0\0", 4),
        std::string("\x05\0\0\0\x03\0\0\0\0", 9),
        std::string("\x09\0\0\0\x01XXXX\x01\0\0\0", 13),
        std::string(hello, sizeof hello) + std::string("\x0a\0\0\0\x03\x05\0\0\0\x01\x02\x03\x04\x05", 14),
    };
    for (const std::string& bytes : garbage) {
        const std::string answer = Exchange(node.Port(), bytes);
        EXPECT_NE(answer.find('\x08'), std::string::npos) << "an error message before the close";
        EXPECT_EQ(answer.find("<timeout>"), std::string::npos);
    }
    EXPECT_TRUE(node.WaitForLog(QStringLiteral("closed: message length 4294967295 is out of range")))
        << node.Log().toStdString();
    // A program that speaks the protocol before this one is told which version each speaks.
    lumo::WireWriter older;
    older.U32(lumo::wire::kMagic);
    older.U32(lumo::wire::kVersion - 1);
    older.U8(1);
    older.Text({});
    const std::vector<unsigned char> olderHello = older.Frame(lumo::wire::Type::Hello);
    const std::string refusal = Exchange(node.Port(), std::string(olderHello.begin(), olderHello.end()));
    EXPECT_NE(refusal.find("protocol version " + std::to_string(lumo::wire::kVersion - 1) + " (this node speaks " +
                           std::to_string(lumo::wire::kVersion) + ")"),
              std::string::npos)
        << refusal;
    EXPECT_TRUE(node.Running());
    std::string name;
    EXPECT_EQ(QueryName(Query(node.Port()), &name), 1);
    EXPECT_EQ(name, "guard");
}

TEST(RenderNode, AHostileUploadIsRefusedBeforeItsTextureIsAllocated)
{
    ASSERT_TRUE(LumoTestScene::Loaded(kDistributed));
    NodeProcess node(QStringLiteral("guard"));
    ASSERT_NE(node.Port(), 0) << node.Log().toStdString();
    const long before = PeakKb(std::to_string(node.Pid()));
    ASSERT_GT(before, 0);
    // A greeting and one record naming a 16384 x 16384 texture of three bytes (768 MiB) whose
    // texels never come.
    lumo::WireWriter texture;
    texture.I32(1);
    texture.I32(16384);
    texture.I32(16384);
    texture.F32(1);
    texture.U8(static_cast<std::uint8_t>(lumo::wire::TexelForm::Own));
    texture.U64(16384ull * 16384 * 3);
    lumo::WireWriter records;
    records.U32(1);
    records.U8(static_cast<std::uint8_t>(lumo::wire::Record::Texture));
    records.U64(1);
    records.Blob(texture.Bytes().data(), texture.Bytes().size());
    const std::vector<unsigned char> upload = records.Frame(lumo::wire::Type::Upload);
    const std::string bytes = RawHello() + std::string(upload.begin(), upload.end());
    EXPECT_LE(bytes.size(), 72u);
    const std::string answer = Exchange(node.Port(), bytes);
    EXPECT_NE(answer.find("0 arrived"), std::string::npos) << "the refusal says why";
    EXPECT_TRUE(node.WaitForLog(QStringLiteral("closed: texture 1 of 16384 x 16384 has 805306368 packed bytes")))
        << node.Log().toStdString();
    const long after = PeakKb(std::to_string(node.Pid()));
    EXPECT_LT(after - before, 64 * 1024) << before << " kB before, " << after << " kB after";
    RecordProperty("resident_growth_kb", static_cast<int>(after - before));
    EXPECT_TRUE(node.Running());
}

/// A client of its own that uploads an empty scene and asks for passes of samples samples over a
/// side x side frame; with a small receive buffer when it will read none of the results.
int RawRenderClient(int port, std::uint32_t side, std::uint32_t samples, std::uint32_t passes, bool smallBuffer)
{
    const int fd = ConnectFrom("127.0.0.1", port);
    const int small = 4096;
    if (smallBuffer)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    std::string stream = RawHello();
    RTCDevice device = lumo::LumoDevice::NewEmbreeDevice();
    auto* scene = new lumo::LumoScene(device);
    lumo::LumoCamera* camera = lumo::LumoCamera::Create("pinhole");
    const std::vector<lumo::SceneRecord> records = lumo::LumoCodec::Encode(*scene);
    lumo::WireWriter upload, commit, frame;
    upload.U32(static_cast<std::uint32_t>(records.size()));
    commit.U32(static_cast<std::uint32_t>(records.size()));
    for (const lumo::SceneRecord& r : records) {
        upload.U8(static_cast<std::uint8_t>(r.kind));
        upload.U64(r.serial);
        lumo::LumoCodec::WriteBody(r, upload);
        commit.U64(r.serial);
    }
    frame.U32(1);
    lumo::LumoCodec::WriteCamera(*camera, frame);
    for (int v : {static_cast<int>(side), static_cast<int>(side), 2})
        frame.I32(v);
    frame.U32(0);
    for (const auto& m : {upload.Frame(lumo::wire::Type::Upload), commit.Frame(lumo::wire::Type::Commit),
                          frame.Frame(lumo::wire::Type::Frame)})
        stream.append(m.begin(), m.end());
    for (std::uint32_t first = 0; first < passes; ++first) {
        lumo::WireWriter pass;
        for (std::uint32_t v : {1u, first * samples, samples, 0u, side})
            pass.U32(v);
        const std::vector<unsigned char> m = pass.Frame(lumo::wire::Type::Pass);
        stream.append(m.begin(), m.end());
    }
    ::send(fd, stream.data(), stream.size(), MSG_NOSIGNAL);
    camera->Release();
    scene->Release();
    rtcReleaseDevice(device);
    return fd;
}

TEST(RenderNode, PeersThatSendOrReadNothingAreDroppedWhileAnotherIsServed)
{
    ASSERT_TRUE(LumoTestScene::Loaded(kDistributed));
    NodeProcess node(QStringLiteral("patient"), {QStringLiteral("--idle"), QStringLiteral("2")});
    ASSERT_NE(node.Port(), 0) << node.Log().toStdString();
    HandOver({&node});
    GoldenScene scene(kDistributed);

    for (int stage = 0; stage < 2; ++stage) {
        // First a client that greets and then says nothing, then one that stops reading.
        int holder = -1;
        if (stage == 0) {
            holder = ConnectFrom("127.0.0.1", node.Port());
            const std::string hello = RawHello();
            ::send(holder, hello.data(), hello.size(), MSG_NOSIGNAL);
        } else {
            // A pass of 1024 x 1024 is far more than the socket buffers hold.
            holder = RawRenderClient(node.Port(), 1024, 1, 8, true);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return node.Log().count(QStringLiteral(" connected")) == 2 * stage + 1; },
                                    30000))
            << node.Log().toStdString();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));

        // The set-up dialog's query is answered while the node is held, not once the holder is let
        // go.
        std::string name;
        EXPECT_EQ(QueryName(Query(node.Port()), &name), 1);
        EXPECT_EQ(name, "patient");
        EXPECT_EQ(node.Log().count(QStringLiteral("dropped:")), 2 * stage) << node.Log().toStdString();
        if (stage == 1) {
            // Its time-out starts once its results wait for it (more than the welcome and the
            // upload's answer in its buffer): how long the pass takes to render on a busy machine
            // is no part of the race with the plug-in's retries.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    int queued = 0;
                    return ::ioctl(holder, FIONREAD, &queued) == 0 && queued > 1024;
                },
                120000))
                << node.Log().toStdString();
        }
        QElapsedTimer timer;

        // The frame waits for the holder's time-out, then renders.
        int result = -1;
        timer.restart();
        scene.t.Render(32, 32, 4, &result);
        EXPECT_EQ(result, 0) << node.Log().toStdString();
        EXPECT_TRUE(node.Log().contains(stage == 0 ? QStringLiteral("dropped: idle for 2 s")
                                                   : QStringLiteral("dropped: read nothing for 2 s")))
            << node.Log().toStdString();
        // The plug-in asks a busy node again for 4 s: the frame comes a few seconds after the
        // time-out, even on a loaded machine.
        EXPECT_LT(timer.elapsed(), 8000);
        ::close(holder);
        // The plug-in's link sits idle too and is dropped; the next frame would connect again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return node.Log().count(QStringLiteral("dropped: idle")) == 2 + stage; },
                                    30000))
            << node.Log().toStdString();
    }
}

// With the node's default options (an idle time-out of 120 s), a peer that greets and then sends
// nothing holds the node only a few seconds: the program's frame that asks next is served.
TEST(RenderNode, APeerThatGreetsAndSendsNoSceneGivesWayToAReadyClient)
{
    ASSERT_TRUE(LumoTestScene::Loaded(kDistributed));
    NodeProcess node(QStringLiteral("fair"));
    ASSERT_NE(node.Port(), 0) << node.Log().toStdString();
    const int silent = ConnectFrom("127.0.0.1", node.Port());
    ASSERT_GE(silent, 0);
    const std::string hello = RawHello();
    ::send(silent, hello.data(), hello.size(), MSG_NOSIGNAL);
    ASSERT_TRUE(node.WaitForLog(QStringLiteral(" connected"))) << node.Log().toStdString();

    HandOver({&node});
    GoldenScene scene(kDistributed);
    QElapsedTimer timer;
    timer.start();
    int result = -1;
    scene.t.Render(32, 32, 4, &result);
    EXPECT_EQ(result, 0) << node.Log().toStdString();
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(node.Log().contains(QStringLiteral("sent no scene within 3 s of its greeting")))
        << node.Log().toStdString();
    EXPECT_EQ(ReadToEnd(silent).find("<timeout>"), std::string::npos) << "the silent peer's connection is closed";
    lu::ClearLibraryParameters(kDistributed);
    ::close(silent);
}

// A peer that greets, begins a texels message of 100 MB and then sends one byte of it every 200 ms
// restarts no deadline by its bytes: once a rate window of the message passes under the floor it is
// dropped, and the program's frame that asks for the node meanwhile is served.
TEST(RenderNode, APeerThatTricklesAMessageIsDroppedWithinItsWindowWhileAReadyClientIsServed)
{
    ASSERT_TRUE(LumoTestScene::Loaded(kDistributed));
    NodeProcess node(QStringLiteral("brisk"),
                     {QStringLiteral("--rate-window"), QStringLiteral("1"), QStringLiteral("--rate-floor"),
                      QStringLiteral("1024")});
    ASSERT_NE(node.Port(), 0) << node.Log().toStdString();
    const int trickler = ConnectFrom("127.0.0.1", node.Port());
    ASSERT_GE(trickler, 0);
    const std::string hello = RawHello();
    ::send(trickler, hello.data(), hello.size(), MSG_NOSIGNAL);
    ASSERT_TRUE(node.WaitForLog(QStringLiteral(" connected"))) << node.Log().toStdString();
    const std::uint32_t declared = 100u << 20;
    lumo::WireWriter head;
    head.U32(1 + 8 + 4 + declared);
    head.U8(static_cast<std::uint8_t>(lumo::wire::Type::Texels));
    head.U64(1);
    head.U32(declared);
    ::send(trickler, head.Bytes().data(), head.Bytes().size(), MSG_NOSIGNAL);
    std::atomic<bool> stop{false};
    std::atomic<int> trickled{0};
    std::thread trickle([&] {
        while (!stop && ::send(trickler, "t", 1, MSG_NOSIGNAL) == 1) {
            ++trickled;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });

    HandOver({&node});
    GoldenScene scene(kDistributed);
    int result = -1;
    scene.t.Render(32, 32, 4, &result);
    EXPECT_EQ(result, 0) << node.Log().toStdString();
    EXPECT_TRUE(node.Log().contains(QStringLiteral("dropped: sent a message at under 1024 bytes a second for 1 s")))
        << node.Log().toStdString();
    EXPECT_EQ(ReadToEnd(trickler).find("<timeout>"), std::string::npos) << "the trickler's connection is closed";
    stop = true;
    trickle.join();
    // Far fewer bytes than one window at the floor would have brought.
    EXPECT_LT(trickled, 1024);
    lu::ClearLibraryParameters(kDistributed);
    ::close(trickler);
}

/// Sends a whole but empty upload (no record) on fd every 2 s until stop or a failed send.
std::thread EmptyUploads(int fd, const std::atomic<bool>& stop, std::atomic<int>& sent)
{
    return std::thread([fd, &stop, &sent] {
        lumo::WireWriter empty;
        empty.U32(0);
        const std::vector<unsigned char> message = empty.Frame(lumo::wire::Type::Upload);
        while (!stop && ::send(fd, message.data(), message.size(), MSG_NOSIGNAL) == ssize_t(message.size())) {
            ++sent;
            for (int i = 0; i < 20 && !stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
}

// A peer that greets and then sends a whole but empty upload every 2 s and never a commit brings
// no scene, however often it sends: with the node's own options it is dropped one rate window
// (10 s) after its greeting, and the program's frame that asks for the node after that is served.
TEST(RenderNode, APeerOfEmptyUploadsIsDroppedARateWindowAfterItsGreeting)
{
    ASSERT_TRUE(LumoTestScene::Loaded(kDistributed));
    NodeProcess node(QStringLiteral("patient"));
    ASSERT_NE(node.Port(), 0) << node.Log().toStdString();
    const int peer = ConnectFrom("127.0.0.1", node.Port());
    ASSERT_GE(peer, 0);
    QElapsedTimer sinceGreeting;
    sinceGreeting.start();
    const std::string hello = RawHello();
    ::send(peer, hello.data(), hello.size(), MSG_NOSIGNAL);
    ASSERT_TRUE(node.WaitForLog(QStringLiteral(" connected"))) << node.Log().toStdString();
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread uploads = EmptyUploads(peer, stop, sent);

    const QString dropped = QStringLiteral("dropped: brought under 1024 bytes of scene a second for 10 s and has "
                                           "committed under 1024 bytes of scene");
    // The window, and as long again five times over for a loaded machine to notice.
    EXPECT_TRUE(QTest::qWaitFor([&] { return node.Log().contains(dropped); }, 60000)) << node.Log().toStdString();
    EXPECT_GE(sinceGreeting.elapsed(), 10000) << "not before its window";
    EXPECT_GE(sent.load(), 2) << "its empty uploads came and counted for nothing";
    EXPECT_EQ(ReadToEnd(peer).find("<timeout>"), std::string::npos) << "the peer's connection is closed";
    stop = true;
    uploads.join();

    HandOver({&node});
    GoldenScene scene(kDistributed);
    int result = -1;
    scene.t.Render(32, 32, 4, &result);
    EXPECT_EQ(result, 0) << node.Log().toStdString();
    EXPECT_EQ(node.Log().count(QStringLiteral(" connected")), 2) << node.Log().toStdString();
    EXPECT_FALSE(node.Log().contains(QStringLiteral("aside: busy"))) << node.Log().toStdString();
    lu::ClearLibraryParameters(kDistributed);
    ::close(peer);
}

// Once its scene is in, a client that renders nothing and sends only empty uploads is idle: they
// restart no time-out.
TEST(RenderNode, EmptyUploadsAfterTheSceneRestartNoIdleTimeOut)
{
    ASSERT_TRUE(LumoTestScene::Loaded(kDistributed));
    NodeProcess node(QStringLiteral("idler"), {QStringLiteral("--idle"), QStringLiteral("3")});
    ASSERT_NE(node.Port(), 0) << node.Log().toStdString();
    // An empty scene uploaded and committed, one frame of one pass rendered.
    const int peer = RawRenderClient(node.Port(), 8, 1, 1, false);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(node.WaitForLog(QStringLiteral("upload: "))) << node.Log().toStdString();
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread uploads = EmptyUploads(peer, stop, sent);
    EXPECT_TRUE(QTest::qWaitFor([&] { return node.Log().contains(QStringLiteral("dropped: idle for 3 s")); }, 60000))
        << node.Log().toStdString();
    EXPECT_GE(sent.load(), 2) << node.Log().toStdString();
    stop = true;
    uploads.join();
    ::close(peer);
}

/// The program's largest environment (8192 x 4096 texels of three floats, 402 MB) over a lambert
/// sphere, rendered at 6000 x 4000 with one sample.
std::vector<unsigned char> LargeFrame(int library)
{
    LumoTestScene t(library);
    const int w = 8192, h = 4096;
    lu::Texture map = lu::TextureCreate(t.device, LU_TEXTURE_FLOAT3, w, h);
    int stride = 0;
    auto* texels = static_cast<float*>(lu::TextureMapBuffer(map, &stride));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = texels + (static_cast<std::size_t>(y) * w + x) * 3;
            p[0] = 0.2f + 0.8f * static_cast<float>(x % 97) / 97;
            p[1] = 0.2f + 0.8f * static_cast<float>(y % 89) / 89;
            p[2] = (x / 64 + y / 64) % 2 ? 1.0f : 0.3f;
        }
    lu::TextureUnmapBuffer(map);
    lu::SceneSetEnvironmentLighting(t.scene, map);
    t.Keep(map);
    lu::Material m = t.Material("lambert");
    t.Sphere({0, 0, -3}, 0.6f, m, 12);
    t.LookDownZ({0, 0, 0}, 50);
    int result = -1;
    std::vector<unsigned char> frame = t.Render(6000, 4000, 1, &result);
    std::string reason(512, '\0');
    lu::GetLibraryParameter(library, "render error", &reason[0], int(reason.size()));
    EXPECT_EQ(result, 0) << "library " << library << ": " << reason.c_str();
    return frame;
}

// The node's idle time-out is shorter than packing the environment takes: the plug-in packs before
// it greets the node, and no deadline of the node lets a client go that is packing, uploading or
// waiting for its frame (on a loaded machine the default time-out of 120 s was shorter than the
// packing, and the frame failed with the connection lost).
TEST(RenderNode, TheLargestEnvironmentAndALargeFrameOverOneNodeEqualTheLocalFrame)
{
    ASSERT_TRUE(LumoTestScene::Loaded(kDistributed));
    NodeProcess node(QStringLiteral("large"),
                     {QStringLiteral("--threads"), QStringLiteral("8"), QStringLiteral("--idle"), QStringLiteral("2")});
    ASSERT_NE(node.Port(), 0) << node.Log().toStdString();
    const std::vector<unsigned char> local = LargeFrame(kLocal);
    ASSERT_EQ(local.size(), 6000u * 4000 * 4);
    HandOver({&node});
    const std::vector<unsigned char> remote = LargeFrame(kDistributed);
    lu::ClearLibraryParameters(kDistributed);
    ASSERT_EQ(remote.size(), local.size()) << node.Log().toStdString();
    EXPECT_TRUE(remote == local) << "byte for byte, " << MaxDifference(remote, local) << " at most";
    const long program = PeakKb("self") / 1024, rendered = PeakKb(std::to_string(node.Pid())) / 1024;
    RecordProperty("program_peak_mb", static_cast<int>(program));
    RecordProperty("node_peak_mb", static_cast<int>(rendered));
    std::printf("peak resident memory: this program %ld MB, the node %ld MB\n", program, rendered);
}

TEST(RenderNode, AClientThatLeavesMidPassFreesTheNodeAndSigtermEndsItWithinATile)
{
    ASSERT_TRUE(LumoTestScene::Loaded(kDistributed));
    NodeProcess node(QStringLiteral("prompt"));
    ASSERT_NE(node.Port(), 0) << node.Log().toStdString();
    // A pass of 4096 samples over 2048 x 2048 pixels takes minutes: its client leaves at once.
    const int leaver = RawRenderClient(node.Port(), 2048, 4096, 1, false);
    ASSERT_TRUE(node.WaitForLog(QStringLiteral("frame: 2048 x 2048"))) << node.Log().toStdString();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(leaver);
    ASSERT_TRUE(node.WaitForLog(QStringLiteral("disconnected"))) << node.Log().toStdString();

    // The node is free for the next client at once.
    QElapsedTimer timer;
    {
        HandOver({&node});
        GoldenScene scene(kDistributed);
        timer.start();
        int result = -1;
        scene.t.Render(32, 32, 4, &result);
        // A node still held would have answered "busy" for the plug-in's 4 s of asking again.
        EXPECT_EQ(result, 0) << node.Log().toStdString();
        lu::ClearLibraryParameters(kDistributed);
    } // its device goes, and with it the connection

    // SIGTERM in the middle of another such pass ends the node within a tile or two.
    const int busy = RawRenderClient(node.Port(), 2048, 4096, 1, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return node.Log().count(QStringLiteral("frame: 2048 x 2048")) == 2; }, 10000));
    {
        // The set-up dialog's query is answered while the node renders (the pass takes minutes).
        std::string name;
        timer.restart();
        EXPECT_EQ(QueryName(Query(node.Port()), &name), 1);
        EXPECT_EQ(name, "prompt");
        EXPECT_LT(timer.elapsed(), 20000);
        // Meanwhile a frame of the program's waits a few seconds and then says who holds the node.
        HandOver({&node});
        GoldenScene scene(kDistributed);
        int result = -1;
        scene.t.Render(16, 16, 4, &result);
        EXPECT_EQ(result, 4);
        std::string reason(1024, '\0');
        lu::GetLibraryParameter(kDistributed, "render error", &reason[0], int(reason.size()));
        EXPECT_NE(reason.find(":" + std::to_string(node.Port()) + ": busy with another client (127.0.0.1:"),
                  std::string::npos)
            << reason;
        lu::ClearLibraryParameters(kDistributed);
    }
    timer.restart();
    ::kill(static_cast<pid_t>(node.Pid()), SIGTERM);
    // Within a tile or two, not at the end of a pass of minutes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !node.Running(); }, 20000));
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_TRUE(node.Log().contains(QStringLiteral("stopped"))) << node.Log().toStdString();
    ::close(busy);
}

TEST(RenderNode, ANodeWithASecretServesOnlyGreetingsThatCarryIt)
{
    ASSERT_TRUE(LumoTestScene::Loaded(kDistributed));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("secret"));
    std::ofstream(path.toStdString()) << "open sesame\n";
    NodeProcess node(QStringLiteral("locked"), {QStringLiteral("--secret-file"), path});
    ASSERT_NE(node.Port(), 0) << node.Log().toStdString();
    EXPECT_FALSE(node.Log().contains(QStringLiteral("open sesame"))) << "the secret is never logged";
    GoldenScene scene(kDistributed);
    for (const char* secret : {"", "open sesam", "open sesame"}) {
        HandOver({&node});
        lu::SetLibraryParameter(kDistributed, "secret", secret);
        const bool right = std::string(secret) == "open sesame";
        std::string name;
        EXPECT_EQ(QueryName(Query(node.Port()), &name), right ? 1 : 0) << secret;
        int result = -1;
        scene.t.Render(16, 16, 4, &result);
        EXPECT_EQ(result, right ? 0 : 4) << secret;
        if (!right) {
            std::string reason;
            lu::GetLibraryParameter(kDistributed, "render error", &reason.assign(512, '\0')[0], 512);
            EXPECT_NE(reason.find("the secret is missing or wrong"), std::string::npos) << reason;
        }
    }
    // A node that does not allow this computer: the frame says so.
    NodeProcess elsewhere(QStringLiteral("elsewhere"), {QStringLiteral("--allow"), QStringLiteral("127.0.0.2/32")});
    ASSERT_NE(elsewhere.Port(), 0) << elsewhere.Log().toStdString();
    HandOver({&elsewhere});
    int result = -1;
    scene.t.Render(16, 16, 4, &result);
    EXPECT_EQ(result, 4);
    std::string reason(1024, '\0');
    lu::GetLibraryParameter(kDistributed, "render error", &reason[0], int(reason.size()));
    EXPECT_NE(reason.find("Unable to connect to any Remote Render Nodes.\n127.0.0.1:" +
                          std::to_string(elsewhere.Port()) + ": the node closed the connection without a greeting: "
                                                             "it does not allow this computer"),
              std::string::npos)
        << reason;
    lu::ClearLibraryParameters(kDistributed);
}

/// A listener of the test's own on 127.0.0.1, at a port the system chose, that serve runs on a
/// thread of its own until stop is set, when the server goes (declared after what serve uses).
class LoopbackServer {
public:
    using Serve = std::function<void(const lumo::LumoSocket& listener, const std::atomic<bool>& stop)>;
    explicit LoopbackServer(const Serve& serve)
    {
        std::string error;
        listener_ = lumo::LumoSocket::Listen(0x7f000001u, 0, &error);
        thread_ = std::thread([this, serve] { serve(listener_, stop_); });
    }
    ~LoopbackServer()
    {
        stop_ = true;
        thread_.join();
    }
    int Port() const { return listener_.LocalPort(); }

private:
    lumo::LumoSocket listener_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

/// A node of the test's own on 127.0.0.1 that answers every pass with sums of 1 a sample, but for
/// the first pass of the first two pixels: a NaN and an infinity.
class BrokenNode {
public:
    int Port() const { return server_.Port(); }

private:
    static void Serve(const lumo::LumoSocket& listener, const std::atomic<bool>& stop)
    {
        lumo::LumoSocket client;
        lumo::MessageFramer framer;
        int width = 0, height = 0;
        bool first = true;
        while (!stop) {
            if (!client.Valid()) {
                std::uint32_t peer = 0;
                int peerPort = 0;
                pollfd p{listener.Fd(), POLLIN, 0};
                if (::poll(&p, 1, 50) > 0)
                    client = listener.Accept(&peer, &peerPort);
                continue;
            }
            lumo::MessageFramer::Message m;
            const int got = client.Receive(framer, &m, 50);
            if (got < 0) {
                client.Close();
                framer = lumo::MessageFramer();
            }
            if (got <= 0)
                continue;
            lumo::WireReader in(m.payload.data(), m.payload.size());
            lumo::WireWriter out;
            if (m.type == lumo::wire::Type::Hello) {
                out.U32(lumo::wire::kVersion);
                out.Text("broken");
                out.U8(1);
                out.Text("");
                out.U32(16384);
                out.U64(1u << 28);
                client.Send(out.Frame(lumo::wire::Type::Welcome));
            } else if (m.type == lumo::wire::Type::Commit) {
                out.U32(0);
                client.Send(out.Frame(lumo::wire::Type::Uploaded));
            } else if (m.type == lumo::wire::Type::Frame) {
                in.Raw(4 + 1 + 4 + 64 + 1 + 4 + 4); // generation and camera
                width = in.I32();
                height = in.I32();
            } else if (m.type == lumo::wire::Type::Pass) {
                const std::uint32_t generation = in.U32(), firstSample = in.U32(), count = in.U32(), row0 = in.U32(),
                                    rows = in.U32();
                for (std::uint32_t v : {generation, firstSample, count, row0, rows})
                    out.U32(v);
                for (std::size_t p = 0; p < std::size_t(rows) * width; ++p) {
                    float v = static_cast<float>(count);
                    if (first && row0 == 0 && p < 2)
                        v = p == 0 ? std::nanf("") : std::numeric_limits<float>::infinity();
                    for (int c = 0; c < 3; ++c)
                        out.F32(v);
                }
                first = false;
                client.Send(out.Frame(lumo::wire::Type::PassResult));
            }
            (void)height;
        }
    }
    LoopbackServer server_{Serve};
};

TEST(RenderNode, SumsThatAreNotFiniteAreDroppedAsTheLocalRayTracerDropsThem)
{
    ASSERT_TRUE(LumoTestScene::Loaded(kDistributed));
    BrokenNode broken;
    HandOverPorts({broken.Port()});
    GoldenScene scene(kDistributed);
    int result = -1;
    // Two passes of 4: the first two pixels keep the second pass's 4 samples of radiance 1 out
    // of 8, which shows as 0.5; every other pixel as 1.
    const std::vector<unsigned char> frame = scene.t.Render(8, 8, 8, &result);
    ASSERT_EQ(result, 0);
    for (int p : {0, 1})
        EXPECT_NEAR(frame[std::size_t(p) * 4], GammaByte(0.5), 1) << "pixel " << p;
    EXPECT_EQ(frame[2 * 4], 255);
    EXPECT_EQ(frame[63 * 4], 255);
    lu::ClearLibraryParameters(kDistributed);
}

/// A whole message of type carrying the payload of writer.
std::string Message(lumo::wire::Type type, const lumo::WireWriter& writer = {})
{
    lumo::WireWriter copy = writer;
    const std::vector<unsigned char> bytes = copy.Frame(type);
    return std::string(bytes.begin(), bytes.end());
}

/// A Frame of generation 1 and 8 x 8 pixels from the default camera.
std::string EightByEightFrame()
{
    lumo::LumoCamera* camera = lumo::LumoCamera::Create("pinhole");
    lumo::WireWriter frame;
    frame.U32(1);
    lumo::LumoCodec::WriteCamera(*camera, frame);
    for (int v : {8, 8, 2})
        frame.I32(v);
    frame.U32(0);
    camera->Release();
    return Message(lumo::wire::Type::Frame, frame);
}

/// What a peer sends once, and then again and again, of one message type and no scene.
struct SceneLessRow {
    const char* name;
    std::string once, again;
    /// Empty: the node takes the message and must drop the peer by its scene rule; otherwise the
    /// reason the node refuses it with at once.
    QString refusal;
};

std::vector<SceneLessRow> SceneLessRows()
{
    using lumo::wire::Type;
    lumo::WireWriter none, zero, welcome, result, error, cancel, texels;
    zero.U32(0);
    welcome.U32(lumo::wire::kVersion);
    welcome.Text("imposter");
    welcome.U8(1);
    welcome.Text({});
    welcome.U32(16384);
    welcome.U64(1);
    for (std::uint32_t v : {1u, 0u, 1u, 0u, 1u})
        result.U32(v);
    for (int i = 0; i < 8 * 3; ++i)
        result.F32(0);
    error.Text("nothing");
    cancel.U32(1);
    texels.U64(1);
    texels.Blob(nullptr, 0);
    lumo::WireWriter pass;
    for (std::uint32_t v : {1u, 0u, 1u, 0u, 8u})
        pass.U32(v);
    // Every message type of the protocol, in its table's order.
    return {
        {"Hello", {}, RawHello(), QStringLiteral("closed: a second greeting")},
        {"Welcome", {}, Message(Type::Welcome, welcome), QStringLiteral("closed: unknown message type 2")},
        {"Records", {}, Message(Type::Upload, zero), {}},
        {"Uploaded", {}, Message(Type::Uploaded, zero), QStringLiteral("closed: unknown message type 4")},
        {"Frame", {}, EightByEightFrame(), {}},
        {"Pass", EightByEightFrame(), Message(Type::Pass, pass), {}},
        {"PassResult", {}, Message(Type::PassResult, result), QStringLiteral("closed: unknown message type 7")},
        {"Error", {}, Message(Type::Error, error), QStringLiteral("closed: unknown message type 8")},
        {"Cancel", {}, Message(Type::Cancel, cancel), {}},
        {"Texels", {}, Message(Type::Texels, texels), {}},
        {"Commit", {}, Message(Type::Commit, zero), {}},
    };
}

/// The time of a line of a node's log, from its stamp, in milliseconds since the epoch.
qint64 StampMs(const QString& line)
{
    return QDateTime::fromString(line.section(QLatin1Char(' '), 0, 0), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

/// The first line of a node's log that holds text (empty when none does).
QString LineWith(const QString& log, const QString& text)
{
    for (const QString& line : log.split(QLatin1Char('\n')))
        if (line.contains(text))
            return line;
    return {};
}

/// How the node let a peer go, by its own log: what it said after "client <peer> " (the rule that
/// dropped it, or the reason it closed it for), and when, in milliseconds after the line that says
/// it served the peer's greeting. An empty reason while it holds the peer.
struct LetGo {
    QString reason;
    qint64 sinceGreetingMs = 0;
};

LetGo LetGoOf(const QString& log, const QString& peer)
{
    const QString about = QStringLiteral(" zuno-render-node: client ") + peer + QLatin1Char(' ');
    qint64 greeted = -1;
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(about);
        if (at < 0)
            continue;
        const QString what = line.mid(at + about.size());
        if (what == QLatin1String("connected"))
            greeted = StampMs(line);
        else if (greeted >= 0)
            return {what, StampMs(line) - greeted};
    }
    return {};
}

/// The address the node names a peer by: this end of its connection.
QString PeerName(int fd)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    return QStringLiteral("127.0.0.1:%1").arg(ntohs(a.sin_port));
}

// A peer that greets and then sends, in a loop, messages of one type that bring no scene holds the
// node only until its first rate window is over, whatever it sent first: nothing, an empty commit,
// a one-byte scene and its commit, or bytes of scene that the node does not keep after the commit
// (a MiB of texels no record takes, a record the commit releases, a scene record that lists 200
// geometries of none). A type the plug-in never sends is refused at once. Each prelude
// before each row runs on a node of its own with the shipped options and is judged as the node
// lets it go, by the node's own log: the rule it names, and its time since its own greeting; the
// program's frame after the peer is served.
TEST(RenderNodeScene, APeerOfMessagesWithoutSceneIsDroppedAtItsFirstRateWindow)
{
    ASSERT_TRUE(LumoTestScene::Loaded(kDistributed));
    using lumo::wire::Type;
    lumo::WireWriter zero, oneByte, unclaimed;
    zero.U32(0);
    oneByte.U64(7);
    const unsigned char byte = 0x5a;
    oneByte.Blob(&byte, 1);
    std::mt19937 random(7);
    std::vector<unsigned char> mebibyte(1u << 20);
    for (unsigned char& b : mebibyte)
        b = static_cast<unsigned char>(random());
    unclaimed.U64(9);
    unclaimed.Blob(mebibyte.data(), mebibyte.size());
    // A material of a 2000-byte name that the commit after it does not keep.
    lumo::WireWriter material, released;
    material.Text("lambert");
    material.Text(std::string(2000, 'm'));
    material.U32(0);
    released.U32(1);
    released.U8(static_cast<std::uint8_t>(lumo::wire::Record::Material));
    released.U64(5);
    released.Blob(material.Bytes().data(), material.Bytes().size());
    // An empty scene's record whose list of geometries holds 200 serials of none.
    RTCDevice device = lumo::LumoDevice::NewEmbreeDevice();
    auto* empty = new lumo::LumoScene(device);
    const std::vector<lumo::SceneRecord> emptyRecords = lumo::LumoCodec::Encode(*empty);
    empty->Release();
    rtcReleaseDevice(device);
    ASSERT_EQ(emptyRecords.size(), 1u);
    std::vector<unsigned char> sceneBody(emptyRecords[0].blob.begin(), emptyRecords[0].blob.end() - 4);
    lumo::WireWriter geometries, padded;
    geometries.U32(200);
    for (int i = 0; i < 200; ++i)
        geometries.U64(0);
    sceneBody.insert(sceneBody.end(), geometries.Bytes().begin(), geometries.Bytes().end());
    padded.U32(1);
    padded.U8(static_cast<std::uint8_t>(lumo::wire::Record::Scene));
    padded.U64(emptyRecords[0].serial);
    padded.Blob(sceneBody.data(), sceneBody.size());
    const std::vector<std::pair<const char*, std::string>> preludes = {
        {"after the greeting", {}},
        {"after an empty commit", Message(Type::Commit, zero)},
        {"after a one-byte scene and its commit", Message(Type::Texels, oneByte) + Message(Type::Commit, zero)},
        {"after a MiB of texels no record takes and an empty commit",
         Message(Type::Texels, unclaimed) + Message(Type::Commit, zero)},
        {"after a record of 2 kB its commit releases", Message(Type::Upload, released) + Message(Type::Commit, zero)},
        {"after a scene record of 200 geometries of none and its commit",
         Message(Type::Upload, padded) + Message(Type::Commit, zero)},
    };
    // The shipped options' rate window and idle time-out.
    constexpr qint64 kRateWindowMs = 10000, kIdleMs = 120000;
    const QString sceneRule = QStringLiteral("dropped: brought under 1024 bytes of scene a second for 10 s");
    const std::vector<SceneLessRow> rows = SceneLessRows();
    // Every prelude before every row, all at once: each is timed by its own node.
    struct Case {
        const char* prelude = nullptr;
        const SceneLessRow* row = nullptr;
        std::unique_ptr<NodeProcess> node;
        int peer = -1;
        QString name;
        bool judged = false;
        std::string Where() const { return std::string(prelude) + ", " + row->name; }
    };
    std::vector<Case> cases;
    for (const auto& prelude : preludes)
        for (const SceneLessRow& row : rows) {
            Case c;
            c.prelude = prelude.first;
            c.row = &row;
            c.node = std::make_unique<NodeProcess>(QString::fromLatin1(row.name));
            ASSERT_NE(c.node->Port(), 0) << c.node->Log().toStdString();
            c.peer = ConnectFrom("127.0.0.1", c.node->Port());
            ASSERT_GE(c.peer, 0);
            c.name = PeerName(c.peer);
            const std::string first = RawHello() + prelude.second + row.once;
            ::send(c.peer, first.data(), first.size(), MSG_NOSIGNAL);
            cases.push_back(std::move(c));
        }
    // Every peer sends its message every 200 ms until the node closes the connection.
    std::atomic<bool> stop{false};
    std::vector<std::atomic<int>> sent(cases.size());
    std::vector<std::thread> loops;
    for (std::size_t k = 0; k < cases.size(); ++k)
        loops.emplace_back([&, k] {
            const std::string& m = cases[k].row->again;
            while (!stop && ::send(cases[k].peer, m.data(), m.size(), MSG_NOSIGNAL) == ssize_t(m.size())) {
                ++sent[k];
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    // Each case when its node lets the peer go: by the row's own rule, and for the scene rule at or
    // after the rate window since the case's own greeting and before the idle time-out.
    QElapsedTimer waited;
    waited.start();
    qint64 earliest = kHangMs, latest = 0;
    auto open = [&] { return std::any_of(cases.begin(), cases.end(), [](const Case& c) { return !c.judged; }); };
    while (open() && waited.elapsed() < kHangMs) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            Case& c = cases[k];
            if (c.judged)
                continue;
            const QString log = c.node->Log();
            const LetGo letGo = LetGoOf(log, c.name);
            if (letGo.reason.isEmpty())
                continue;
            c.judged = true;
            const std::string where = c.Where() + ": " + log.toStdString();
            const QString& refusal = c.row->refusal;
            EXPECT_TRUE(letGo.reason.startsWith(refusal.isEmpty() ? sceneRule : refusal)) << where;
            if (refusal.isEmpty()) {
                earliest = std::min(earliest, letGo.sinceGreetingMs);
                latest = std::max(latest, letGo.sinceGreetingMs);
                EXPECT_GE(letGo.sinceGreetingMs, kRateWindowMs) << where;
                EXPECT_LT(letGo.sinceGreetingMs, kIdleMs) << where;
                EXPECT_GE(sent[k].load(), 2) << where << "\nits messages came";
            }
        }
    }
    for (const Case& c : cases)
        EXPECT_TRUE(c.judged) << c.Where() << ": still held after " << kHangMs << " ms: " << c.node->Log().toStdString();
    std::printf("peers of the scene rule let go %lld to %lld ms after their greetings\n",
                static_cast<long long>(earliest), static_cast<long long>(latest));
    stop = true;
    for (std::thread& t : loops)
        t.join();
    for (Case& c : cases) {
        NodeProcess& node = *c.node;
        EXPECT_EQ(ReadToEnd(c.peer).find("<timeout>"), std::string::npos) << c.Where() << ": it is closed";
        ::close(c.peer);
        HandOver({&node});
        GoldenScene scene(kDistributed);
        int result = -1;
        scene.t.Render(16, 16, 4, &result);
        EXPECT_EQ(result, 0) << c.Where() << ": " << node.Log().toStdString();
        EXPECT_EQ(node.Log().count(QStringLiteral(" connected")), 2) << node.Log().toStdString();
        EXPECT_FALSE(node.Log().contains(QStringLiteral("aside: busy"))) << node.Log().toStdString();
        lu::ClearLibraryParameters(kDistributed);
    }
}

// The program's scene counts: once it is in, the client that waits for its user is kept past the
// rate window and the greeting rule, until the idle time-out after its last frame; then the next
// frame connects again, uploads the whole scene and is served.
TEST(RenderNodeScene, AClientWithARealSceneIsKeptUntilTheIdleTimeOutAndThenConnectsAgain)
{
    ASSERT_TRUE(LumoTestScene::Loaded(kDistributed));
    NodeProcess node(QStringLiteral("keeper"), {QStringLiteral("--idle"), QStringLiteral("20")});
    ASSERT_NE(node.Port(), 0) << node.Log().toStdString();
    HandOver({&node});
    GoldenScene scene(kDistributed);
    int result = -1;
    scene.t.Render(16, 16, 4, &result);
    ASSERT_EQ(result, 0) << node.Log().toStdString();
    // A peer that asks for the node while the client waits for its user is told the node is busy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return node.Log().contains(QStringLiteral("upload: 7 records")); }, kHangMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    const int newcomer = ConnectFrom("127.0.0.1", node.Port());
    const std::string hello = RawHello();
    ::send(newcomer, hello.data(), hello.size(), MSG_NOSIGNAL);
    EXPECT_EQ(ReadToEnd(newcomer).find("<timeout>"), std::string::npos);
    ::close(newcomer);
    EXPECT_TRUE(node.Log().contains(QStringLiteral("aside: busy with"))) << node.Log().toStdString();

    EXPECT_TRUE(QTest::qWaitFor([&] { return node.Log().contains(QStringLiteral("dropped: idle for 20 s")); },
                                kHangMs))
        << node.Log().toStdString();
    EXPECT_FALSE(node.Log().contains(QStringLiteral("brought under"))) << node.Log().toStdString();
    EXPECT_FALSE(node.Log().contains(QStringLiteral("sent no scene"))) << node.Log().toStdString();
    EXPECT_EQ(node.Log().count(QStringLiteral("dropped:")), 1) << node.Log().toStdString();

    scene.t.Render(16, 16, 4, &result);
    EXPECT_EQ(result, 0) << node.Log().toStdString();
    EXPECT_EQ(node.Log().count(QStringLiteral(" connected")), 2) << node.Log().toStdString();
    EXPECT_EQ(node.Log().count(QStringLiteral("upload: 7 records")), 2) << "a new connection starts from nothing";
    lu::ClearLibraryParameters(kDistributed);
}

/// A loopback relay between the program and a node that hands on what the program sends at no
/// more than a set number of bytes a second from its first byte, each piece ending at the end of a
/// message where one falls within it (the node's answers go back as they come): a slow link, on
/// which the node sees the gaps between whole messages as well as messages under way.
class SlowLink {
public:
    SlowLink(int nodePort, int bytesPerSecond) : nodePort_(nodePort), rate_(bytesPerSecond) {}
    int Port() const { return server_.Port(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Pair {
        lumo::LumoSocket client;
        int node = -1;
        std::string waiting; // from the program, not handed on yet
        std::size_t handedOn = 0;
        /// Where in the program's stream the message being handed on ends.
        std::size_t messageEnd = 0;
        Clock::time_point firstByte{};
        bool open = true;
    };
    /// What the pace allows to have been handed on by now: a small first burst, then the rate.
    std::size_t Allowed(const Pair& p) const
    {
        const double seconds = std::chrono::duration<double>(Clock::now() - p.firstByte).count();
        return 512 + static_cast<std::size_t>(seconds * rate_);
    }
    void Serve(const lumo::LumoSocket& listener, const std::atomic<bool>& stop)
    {
        std::list<Pair> pairs;
        char chunk[65536];
        while (!stop) {
            std::vector<pollfd> polls{{listener.Fd(), POLLIN, 0}};
            for (const Pair& p : pairs) {
                polls.push_back({p.client.Fd(), POLLIN, 0});
                polls.push_back({p.node, POLLIN, 0});
            }
            ::poll(polls.data(), polls.size(), 20);
            std::size_t i = 1;
            for (Pair& p : pairs) {
                const short fromClient = polls[i++].revents, fromNode = polls[i++].revents;
                if (fromClient & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t n = ::recv(p.client.Fd(), chunk, sizeof chunk, MSG_DONTWAIT);
                    if (n > 0 && p.waiting.empty() && p.handedOn == 0)
                        p.firstByte = Clock::now();
                    if (n > 0)
                        p.waiting.append(chunk, static_cast<std::size_t>(n));
                    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                        p.open = false;
                }
                if (fromNode & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t n = ::recv(p.node, chunk, sizeof chunk, MSG_DONTWAIT);
                    if (n > 0)
                        p.open = p.client.Send(std::vector<unsigned char>(chunk, chunk + n));
                    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                        p.open = false;
                }
                if (p.handedOn == p.messageEnd && p.waiting.size() >= 4) {
                    const auto* head = reinterpret_cast<const unsigned char*>(p.waiting.data());
                    p.messageEnd += 4 + (std::size_t(head[0]) | std::size_t(head[1]) << 8 |
                                         std::size_t(head[2]) << 16 | std::size_t(head[3]) << 24);
                }
                const std::size_t allowed = p.waiting.empty() ? 0 : Allowed(p);
                if (allowed > p.handedOn) {
                    std::size_t n = std::min(allowed - p.handedOn, p.waiting.size());
                    if (p.messageEnd > p.handedOn)
                        n = std::min(n, p.messageEnd - p.handedOn);
                    p.open = p.open && ::send(p.node, p.waiting.data(), n, MSG_NOSIGNAL) == ssize_t(n);
                    p.waiting.erase(0, n);
                    p.handedOn += n;
                }
            }
            for (auto p = pairs.begin(); p != pairs.end();)
                if (p->open) {
                    ++p;
                } else {
                    ::close(p->node);
                    p = pairs.erase(p);
                }
            if (polls[0].revents & POLLIN) {
                std::uint32_t peer = 0;
                int peerPort = 0;
                Pair p;
                p.client = listener.Accept(&peer, &peerPort);
                p.node = ConnectFrom("127.0.0.1", nodePort_);
                if (p.client.Valid() && p.node >= 0)
                    pairs.push_back(std::move(p));
                else if (p.node >= 0)
                    ::close(p.node);
            }
        }
        for (Pair& p : pairs)
            ::close(p.node);
    }

    int nodePort_, rate_;
    LoopbackServer server_{[this](const lumo::LumoSocket& listener, const std::atomic<bool>& stop) {
        Serve(listener, stop);
    }};
};

/// A picture of random texels (128 x 128 of three bytes, which packing keeps at about their 48 KiB)
/// on a lambert square that fills the view under a uniform sky.
std::vector<unsigned char> TexturedFrame(int library, int* result)
{
    LumoTestScene t(library);
    t.UniformEnvironment(1.0f);
    const int side = 128;
    lu::Texture picture = lu::TextureCreate(t.device, LU_TEXTURE_BYTE3, side, side);
    int stride = 0;
    auto* texels = static_cast<unsigned char*>(lu::TextureMapBuffer(picture, &stride));
    std::mt19937 random(11);
    for (int i = 0; i < side * side; ++i)
        for (int c = 0; c < 3; ++c)
            texels[i * stride + c] = static_cast<unsigned char>(random());
    lu::TextureUnmapBuffer(picture);
    t.Keep(picture);
    lu::Material surface = t.Material("lambert");
    lu::MaterialSetParamTexture(surface, "albedo", picture);
    t.Mesh({-1, -1, -2, 1, -1, -2, -1, 1, -2, 1, 1, -2}, {0, 1, 2, 2, 1, 3}, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
           surface, {0, 0, 1, 0, 0, 1, 1, 1});
    t.LookDownZ({0, 0, 0}, 40);
    return t.Render(48, 48, 16, result);
}

// An honest upload over a slow link is not dropped while it comes: the texels of a textured scene,
// handed on at 4096 bytes a second (four times the shipped floor), take longer than the shipped
// rate window to reach the node, which keeps the client and renders the frame the local ray tracer
// renders.
TEST(RenderNodeScene, ATexturedSceneOverASlowLinkIsServedAndEqualsTheLocalFrame)
{
    ASSERT_TRUE(LumoTestScene::Loaded(kDistributed));
    NodeProcess node(QStringLiteral("distant"));
    ASSERT_NE(node.Port(), 0) << node.Log().toStdString();
    int result = -1;
    const std::vector<unsigned char> local = TexturedFrame(kLocal, &result);
    ASSERT_EQ(result, 0);
    SlowLink link(node.Port(), 4096);
    HandOverPorts({link.Port()});
    const std::vector<unsigned char> remote = TexturedFrame(kDistributed, &result);
    lu::ClearLibraryParameters(kDistributed);
    const QString log = node.Log();
    EXPECT_EQ(result, 0) << log.toStdString();
    EXPECT_LE(MaxDifference(remote, local), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral(" connected")), 1) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("dropped"))) << log.toStdString();
    // The node holds the picture's texels, and they came in over more than a rate window (10 s):
    // the link hands on 48 KiB of them in 12 s at the least.
    const QString upload = LineWith(log, QStringLiteral("upload: "));
    const QRegularExpressionMatch held = QRegularExpression(QStringLiteral("\\((\\d+) scene bytes\\)")).match(upload);
    ASSERT_TRUE(held.hasMatch()) << log.toStdString();
    EXPECT_GE(held.captured(1).toLongLong(), 128 * 128 * 3) << log.toStdString();
    const qint64 uploadMs = StampMs(upload) - StampMs(LineWith(log, QStringLiteral(" connected")));
    EXPECT_GE(uploadMs, 10000) << log.toStdString();
    RecordProperty("upload_ms", static_cast<int>(uploadMs));
    std::printf("over the slow link: %s, %lld ms after the greeting\n", upload.toUtf8().constData(),
                static_cast<long long>(uploadMs));
}

} // namespace
} // namespace ka::testing
