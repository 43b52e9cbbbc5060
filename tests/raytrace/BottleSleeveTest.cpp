// A labelled bottle under a shrink sleeve, as the guide makes it: the OpenGL view and our ray
// tracer agree on what the film shows of the label beneath it, and the scene reaches a render node
// compactly and once.

#include "raytrace/LumoRenderer.h"
#include "raytrace/RendererPlugins.h"
#include "raytrace/ui/RaytraceView.h"
#include "view/RenderView.h"
#include "raytrace/loader/Loader.h"

#include "document/Document.h"
#include "document/commands/AddLabel.h"
#include "lighting/image/FloatImage.h"
#include "scene/Environment.h"
#include "support/NodeProcess.h"

#include "model/Label.h"
#include "model/Material.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "shrink/SleevedShrinkwrap.h"
#include "support/LayerRasters.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace ka::testing;

constexpr int kSleevePicture = 96;
constexpr float kBottleRadius = 15.0f, kBottleHeight = 60.0f;
const QColor kLabelInk(220, 30, 30);

/// A bottle of radius 15 and height 60 standing on y about the origin, a 30 x 30 label of red ink
/// on its front (the +z side) half way up.
ka::Model LabelledBottle()
{
    constexpr int kBottleRound = 32, kBottleRows = 8;
    QVector<QPair<float, float>> profile;
    for (int j = 0; j <= kBottleRows; ++j)
        profile.append({kBottleRadius, kBottleHeight * (float(j) / kBottleRows - 0.5f)});
    ka::Model model = TurnedModel(profile, kBottleRound, QColor(235, 235, 235));
    const uint node = uint(model.nodes[1].Id());
    ka::Label label(QStringLiteral("Artwork"), 0, 30.0f, 30.0f);
    QImage art(30, 30, QImage::Format_ARGB32);
    art.fill(kLabelInk);
    ka::Layer layer(QStringLiteral("art"), ka::Layer::ArtworkLayer);
    layer.frontLayerArt.append(ArgbArtwork(art, QRectF(0, 0, 30, 30), 2));
    label.layers.append(layer);
    label.SetValidNodes({node});
    label.origin = ka::Label::Origin(node, uint(model.meshes[0].Id()), 2 * (kBottleRows / 2) * kBottleRound, 1, 0, 0);
    label.up = QVector3D(0, 1, 0);
    model.labels = {label};
    return model;
}

/// Adds the sleeve the shrink template makes round the bottle (baked as it lies, without
/// shrinking) as "Add Model to Scene" does: the film model with its own material, and the blank
/// artwork label over the whole film.
void AddSleeveRoundBottle(const QSharedPointer<ka::Document>& document, const ka::Model& bottle)
{
    ka::SleevedShrinkwrap sleeve({bottle}, {0}, {}, 0);
    sleeve.SetLayflatLength(float(M_PI) * (kBottleRadius + 0.3f));
    sleeve.SetLongLength(sleeve.LayflatLength());
    sleeve.SetShortLength(0.0f);
    ka::Model model;
    ka::Progress progress;
    sleeve.CreateModel(model, &progress);
    model.RebuildMeshTrees();
    model.metadata.modelType = ka::ModelMetaData::ModelType(5);
    QVector<uint> nodes;
    for (const ka::Node& node : qAsConst(model.nodes))
        if (!node.meshes.isEmpty())
            nodes.append(uint(node.Id()));
    const float filmLength = sleeve.LayflatLength() + sleeve.LongLength() + sleeve.ShortLength();
    QVector<float> first, second;
    sleeve.PanelGuides(first, second);
    int index = -1;
    document->AddModel(model, &index);
    ka::AddLabel label(document, index, QStringLiteral("Shrink Film Artwork"), 0x41, nodes, false, filmLength,
                       sleeve.CutLength(), 0.0f, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, first, second, {}, {});
    label.redo();
}

/// The ink's share in a patch at the middle of the picture: how far red stands above the mean of
/// green and blue, 0 to 255.
int InkShowingAtTheMiddle(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int cx = image.width() / 2, cy = image.height() / 2;
    int sum = 0, n = 0;
    for (int y = cy - 3; y < cy + 3; ++y)
        for (int x = cx - 3; x < cx + 3; ++x, ++n) {
            const QRgb p = image.pixel(x, y);
            sum += qRed(p) - (qGreen(p) + qBlue(p)) / 2;
        }
    return sum / n;
}

/// The document's picture in the OpenGL view (with or without "Advanced Transparency", the depth
/// peeling a new user's view goes without) and in the ray-trace view, both of one size.
std::pair<QImage, QImage> BothViews(const QSharedPointer<ka::Document>& document, bool peeling)
{
    ka::RenderView view(document, 0, nullptr);
    view.SetDepthPeeling(peeling);
    view.resize(kSleevePicture, kSleevePicture);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.update();
    QTest::qWait(100);
    const QImage drawn = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ka::RaytraceView traced(document, kLumoId);
    traced.resize(kSleevePicture, kSleevePicture);
    traced.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&traced));
    traced.SetNumSamples(16);
    QSignalSpy finals(&traced, &ka::RaytraceView::finalRenderAvailable);
    traced.Start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !finals.isEmpty(); }, 120000));
    QTest::qWait(50);
    return {drawn, traced.grabFramebuffer().convertToFormat(QImage::Format_RGB32)};
}

TEST(BottleSleeve, TheViewAndTheRayTracerAgreeWhetherTheLabelShowsThroughTheFilm)
{
    LoadRendererPluginsOnce();
    auto document = QSharedPointer<ka::Document>::create(false);
    int index = -1;
    const ka::Model bottle = LabelledBottle();
    document->AddModel(bottle, &index);
    // Straight at the label, the bottle filling most of the picture.
    document->SetCameraPivot(QVector3D(0.0f, 0.0f, 0.0f));
    document->SetCameraPosition(QVector3D(0.0f, 0.0f, 110.0f));
    document->SetCameraYaw(0.0f);
    document->SetCameraPitch(0.0f);
    const auto [drawnBare, tracedBare] = BothViews(document, false);
    ASSERT_GT(InkShowingAtTheMiddle(drawnBare), 100) << "the view shows the label at the middle";
    ASSERT_GT(InkShowingAtTheMiddle(tracedBare), 100) << "the ray tracer shows the label at the middle";
    KeepImage(drawnBare, QStringLiteral("bottle-opengl.png"));
    KeepImage(tracedBare, QStringLiteral("bottle-raytraced.png"));
    AddSleeveRoundBottle(document, bottle);
    for (const bool peeling : {false, true}) {
        SCOPED_TRACE(peeling ? "depth peeling" : "sorted transparency");
        const auto [drawn, traced] = BothViews(document, peeling);
        KeepImage(drawn, QStringLiteral("bottle-sleeve-opengl-%1.png").arg(peeling ? "peeled" : "sorted"));
        KeepImage(traced, QStringLiteral("bottle-sleeve-raytraced.png"));
        // A half opaque white film: the ink shows through it, paler, in both pictures alike.
        const int gl = InkShowingAtTheMiddle(drawn), rt = InkShowingAtTheMiddle(traced);
        const bool glShows = gl > 25, rtShows = rt > 25;
        EXPECT_TRUE(rtShows) << "ray tracer " << rt;
        EXPECT_EQ(glShows, rtShows) << "view " << gl << ", ray tracer " << rt;
        EXPECT_LT(rt, InkShowingAtTheMiddle(tracedBare)) << "the film pales the ink";
        EXPECT_LT(gl, InkShowingAtTheMiddle(drawnBare)) << "the film pales the ink";
    }
}

/// A relay on 127.0.0.1 between the distributed ray tracer and one render node that counts what
/// the ray tracer sends, message type by message type (the framing: a 4-byte little-endian length
/// of the type byte and the payload that follow).
class CountingRelay
{
public:
    explicit CountingRelay(int nodePort) : m_nodePort(nodePort)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listener, 4);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~CountingRelay()
    {
        m_quit = true;
        m_thread.join();
        ::close(m_listener);
    }
    int Port() const { return m_port; }
    /// Bytes of messages of that type, framing included, since the last Clear.
    std::uint64_t Bytes(int type)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bytes[type];
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bytes.clear();
    }

private:
    void Count(const unsigned char* data, std::size_t size)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t i = 0; i < size; ++i) {
            if (m_header.size() < 5) {
                m_header.push_back(data[i]);
                if (m_header.size() == 5) {
                    m_left = std::uint64_t(m_header[0]) | std::uint64_t(m_header[1]) << 8 |
                             std::uint64_t(m_header[2]) << 16 | std::uint64_t(m_header[3]) << 24;
                    m_type = m_header[4];
                    m_bytes[m_type] += 5;
                    if (--m_left == 0)
                        m_header.clear();
                }
                continue;
            }
            const std::size_t take = std::min<std::uint64_t>(m_left, size - i);
            m_bytes[m_type] += take;
            m_left -= take;
            i += take - 1;
            if (m_left == 0)
                m_header.clear();
        }
    }
    void Run()
    {
        int client = -1, node = -1;
        std::vector<unsigned char> buffer(1 << 20);
        while (!m_quit) {
            std::vector<pollfd> polls{{m_listener, POLLIN, 0}};
            if (client >= 0) {
                polls.push_back({client, POLLIN, 0});
                polls.push_back({node, POLLIN, 0});
            }
            if (::poll(polls.data(), polls.size(), 50) <= 0)
                continue;
            if (polls[0].revents & POLLIN) {
                // One client at a time: a new connection replaces the old (the ray tracer's own
                // name queries come and go on connections of their own).
                const int accepted = ::accept(m_listener, nullptr, nullptr);
                if (client >= 0) {
                    ::close(client);
                    ::close(node);
                }
                client = accepted;
                node = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(quint16(m_nodePort));
                ::connect(node, reinterpret_cast<sockaddr*>(&a), sizeof a);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_header.clear();
                continue;
            }
            for (int side = 0; side < 2 && client >= 0; ++side) {
                if (!(polls[1 + side].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const int from = side == 0 ? client : node, to = side == 0 ? node : client;
                const ssize_t got = ::read(from, buffer.data(), buffer.size());
                if (got <= 0) {
                    ::close(client);
                    ::close(node);
                    client = node = -1;
                    break;
                }
                if (side == 0)
                    Count(buffer.data(), std::size_t(got));
                for (ssize_t sent = 0; sent < got;) {
                    const ssize_t n = ::write(to, buffer.data() + sent, std::size_t(got - sent));
                    if (n <= 0)
                        break;
                    sent += n;
                }
            }
        }
        if (client >= 0) {
            ::close(client);
            ::close(node);
        }
    }

    int m_nodePort;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::map<int, std::uint64_t> m_bytes;
    std::vector<unsigned char> m_header;
    std::uint64_t m_left = 0;
    int m_type = 0;
};

TEST(BottleSleeve, TheSceneReachesANodeCompactlyAndOnce)
{
    LoadRendererPluginsOnce();
    NodeProcess node(QStringLiteral("sizes"));
    ASSERT_GT(node.Port(), 0) << node.Log().toStdString();
    CountingRelay relay(node.Port());
    lu::ClearLibraryParameters(kLumoDistributedId);
    lu::SetLibraryParameter(kLumoDistributedId, "ipaddr0", "127.0.0.1");
    lu::SetLibraryParameter(kLumoDistributedId, "port0", QByteArray::number(relay.Port()).constData());

    // The project as the user saves it: the bottle, its sleeve and the default lighting.
    auto document = QSharedPointer<ka::Document>::create(false);
    int index = -1;
    const ka::Model bottle = LabelledBottle();
    document->AddModel(bottle, &index);
    AddSleeveRoundBottle(document, bottle);
    QTemporaryDir folder;
    const QString project = folder.filePath(QStringLiteral("bottle.zuno"));
    document->Save(project, true, 4);
    const qint64 projectBytes = QFileInfo(project).size();
    ASSERT_GT(projectBytes, 0);
    const qint64 environmentBytes = QFile(QStringLiteral(":/resource/default.env")).size();
    ASSERT_GT(environmentBytes, 0);
    const ka::FloatImage& lighting = document->environment.SourceImage();
    ASSERT_GT(lighting.Channels(), 0);

    FrameCounter observer;
    ka::LumoRenderer renderer(kLumoDistributedId, 20);
    renderer.AddObserver(&observer);
    renderer.UpdateGeometry(document->models.data(), document->models.size(), {}, 0);
    renderer.SetEnvironmentLighting(lighting);
    renderer.SetCamera(QStringLiteral("pinhole"));
    QMatrix4x4 camera;
    camera.translate(0.0f, 0.0f, 200.0f);
    renderer.SetCameraMatrix(camera);
    renderer.SetCameraFOV(45.0f);
    renderer.SetCameraResolution(QSize(32, 32));
    renderer.SetNumRenderSamples(4);
    renderer.TriggerRender();
    ASSERT_TRUE(observer.frames.tryAcquire(1, 240000)) << node.Log().toStdString();
    // What the scene took on the wire: records, texels and the commit.
    const auto sceneBytes = [&relay] { return relay.Bytes(3) + relay.Bytes(10) + relay.Bytes(11); };
    const std::uint64_t first = sceneBytes();
    RecordProperty("scene_upload_bytes", static_cast<int>(std::min<std::uint64_t>(first, INT32_MAX)));
    EXPECT_LE(double(first), 1.1 * double(projectBytes + environmentBytes))
        << "scene upload " << first << " bytes (records " << relay.Bytes(3) << ", texels " << relay.Bytes(10)
        << "); project file " << projectBytes << " bytes, environment " << environmentBytes << " bytes";

    // The same scene again, and a camera move: nothing of the scene goes again.
    relay.Clear();
    renderer.TriggerRender();
    ASSERT_TRUE(observer.frames.tryAcquire(1, 240000));
    camera.translate(5.0f, 0.0f, 0.0f);
    renderer.SetCameraMatrix(camera);
    ASSERT_TRUE(observer.frames.tryAcquire(1, 240000));
    EXPECT_EQ(sceneBytes(), 0u);
    EXPECT_GT(relay.Bytes(5), 0u) << "the frames went to the node";
    EXPECT_EQ(observer.errors.available(), 0);
    renderer.Shutdown();
    lu::ClearLibraryParameters(kLumoDistributedId);
}

} // namespace
