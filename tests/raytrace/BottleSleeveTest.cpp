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
#include "templates/turned/BottleTemplate.h"
#include "geometry/primitives/Intersection.h"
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
#include <iostream>
#include <algorithm>
#include <cmath>
#include <functional>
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

/// Moves every vertex of the film's mesh radially so that the film's own radius (its narrowest
/// ring) becomes radius(y), scaling lifts above it alike, then recomputes the normals and the
/// tangents as the film's baking does.
void ShrinkOnto(ka::Model& film, const std::function<float(float)>& radius)
{
    ka::Mesh& mesh = film.meshes[0];
    float own = 1e9f;
    for (const QVector3D& v : qAsConst(mesh.vertices))
        own = std::min(own, std::hypot(v.x(), v.z()));
    for (QVector3D& v : mesh.vertices) {
        const float scale = radius(v.y()) / own;
        v = QVector3D(v.x() * scale, v.y(), v.z() * scale);
    }
    mesh.normals.fill(QVector3D(), mesh.vertices.size());
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        if (mesh.faces.FaceVertexCount(f) != 3)
            continue;
        const uint* c = mesh.faces.Face(f);
        const QVector3D n = ka::TriangleNormal(mesh.vertices[int(c[0])], mesh.vertices[int(c[1])], mesh.vertices[int(c[2])]);
        for (int k = 0; k < 3; ++k)
            mesh.normals[int(c[k])] += n;
    }
    for (QVector3D& n : mesh.normals)
        n.normalize();
    film.ComputeTangents(0, 0);
}

/// Adds the sleeve the shrink template makes round the bottle as "Add Model to Scene" does: the
/// film model with its own material, and the blank artwork label over the whole film. Baked as it
/// lies without shrinking, unless shrunk gives the radius the film takes at a height: then every
/// film vertex moves out or in to it (the overlap flap keeps its lift), as a film shrunk onto the
/// pack lies.
void AddSleeveRoundBottle(const QSharedPointer<ka::Document>& document, const ka::Model& bottle,
                          const std::function<float(float)>& shrunk = {})
{
    ka::SleevedShrinkwrap sleeve({bottle}, {0}, {}, 0);
    sleeve.SetLayflatLength(float(M_PI) * (kBottleRadius + 0.3f));
    sleeve.SetLongLength(sleeve.LayflatLength());
    sleeve.SetShortLength(0.0f);
    ka::Model model;
    ka::Progress progress;
    sleeve.CreateModel(model, &progress);
    if (shrunk)
        ShrinkOnto(model, shrunk);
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

/// The ink's share in a square patch (6 pixels wide unless told) about a point given as fractions
/// of the picture's width and height: how far red stands above the mean of green and blue, 0 to
/// 255.
int InkShowingAt(const QImage& picture, QPointF at = {0.5, 0.5}, int half = 3)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int cx = int(at.x() * image.width()), cy = int(at.y() * image.height());
    int sum = 0, n = 0;
    for (int y = cy - half; y < cy + half; ++y)
        for (int x = cx - half; x < cx + half; ++x, ++n) {
            const QRgb p = image.pixel(x, y);
            sum += qRed(p) - (qGreen(p) + qBlue(p)) / 2;
        }
    return sum / n;
}

/// The mean colour of a 6 x 6 patch about a point given as fractions of the picture's size.
QVector3D PatchColour(const QImage& image, QPointF at)
{
    const int cx = int(at.x() * image.width()), cy = int(at.y() * image.height());
    QVector3D sum;
    for (int y = cy - 3; y < cy + 3; ++y)
        for (int x = cx - 3; x < cx + 3; ++x) {
            const QRgb p = image.pixel(x, y);
            sum += QVector3D(qRed(p), qGreen(p), qBlue(p));
        }
    return sum / 36.0f;
}

/// Shows the ray-trace view at size x size, starts a render of that many samples and returns the
/// picture once finals (a spy on its finished renders) has one more.
QImage TracedPicture(ka::RaytraceView& traced, QSignalSpy& finals, int size, int samples)
{
    traced.resize(size, size);
    traced.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&traced));
    traced.SetNumSamples(samples);
    const int before = finals.size();
    traced.Start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return finals.size() > before; }, 120000));
    QTest::qWait(50);
    return traced.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

/// The document's picture in the OpenGL view (with or without "Advanced Transparency", the depth
/// peeling a new user's view goes without) and in the ray-trace view, both of one size.
std::pair<QImage, QImage> BothViews(const QSharedPointer<ka::Document>& document, bool peeling,
                                    int size = kSleevePicture, int samples = 16)
{
    ka::RenderView view(document, 0, nullptr);
    view.SetDepthPeeling(peeling);
    view.resize(size, size);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.update();
    QTest::qWait(100);
    const QImage drawn = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ka::RaytraceView traced(document, kLumoId);
    QSignalSpy finals(&traced, &ka::RaytraceView::finalRenderAvailable);
    return {drawn, TracedPicture(traced, finals, size, samples)};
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
    ASSERT_GT(InkShowingAt(drawnBare), 100) << "the view shows the label at the middle";
    ASSERT_GT(InkShowingAt(tracedBare), 100) << "the ray tracer shows the label at the middle";
    KeepImage(drawnBare, QStringLiteral("bottle-opengl.png"));
    KeepImage(tracedBare, QStringLiteral("bottle-raytraced.png"));
    AddSleeveRoundBottle(document, bottle);
    for (const bool peeling : {false, true}) {
        SCOPED_TRACE(peeling ? "depth peeling" : "sorted transparency");
        const auto [drawn, traced] = BothViews(document, peeling);
        KeepImage(drawn, QStringLiteral("bottle-sleeve-opengl-%1.png").arg(peeling ? "peeled" : "sorted"));
        KeepImage(traced, QStringLiteral("bottle-sleeve-raytraced.png"));
        // A half opaque white film: the ink shows through it, paler, in both pictures alike.
        const int gl = InkShowingAt(drawn), rt = InkShowingAt(traced);
        const bool glShows = gl > 25, rtShows = rt > 25;
        EXPECT_TRUE(rtShows) << "ray tracer " << rt;
        EXPECT_EQ(glShows, rtShows) << "view " << gl << ", ray tracer " << rt;
        EXPECT_LT(rt, InkShowingAt(tracedBare)) << "the film pales the ink";
        EXPECT_LT(gl, InkShowingAt(drawnBare)) << "the film pales the ink";
    }
}

// The guide's bottle: the 2D Spinner's profile split into base, wall, shoulder with neck, and
// cap (x the radius, y the height, as the editor draws it), its wall labelled.
const QVector<QPointF> kGuideProfile{{0, -30}, {15, -30}, {15, 18}, {6.5, 27}, {6.5, 30},
                                     {7.5, 30}, {7.5, 40}, {0, 40}};
const QVector<int> kGuideSplits{1, 2, 4};
constexpr int kGuideWall = 1, kGuideCap = 3;
constexpr float kFilmGap = 0.4f;
constexpr quint32 kHiddenMesh = 0x02;

/// The profile's radius at a height of the centred profile (the larger one where it steps).
float GuideRadius(float y)
{
    const QVector<QPointF> profile = ka::BottleTemplate::CentreProfile(kGuideProfile);
    float radius = 0.0f;
    for (int i = 1; i < profile.size(); ++i) {
        const QPointF a = profile[i - 1], b = profile[i];
        if (a.y() == b.y() || y < std::min(a.y(), b.y()) - 1e-3 || y > std::max(a.y(), b.y()) + 1e-3)
            continue;
        const double t = std::clamp((y - a.y()) / (b.y() - a.y()), 0.0, 1.0);
        radius = std::max(radius, float(a.x() + (b.x() - a.x()) * t));
    }
    return radius;
}

/// The project the user saves: the guide's bottle as the 2D Spinner builds it (one mesh and node
/// per section, the template's glass), its wall's label printed all over in red ink, and a sleeve
/// shrunk onto it (or left bare). Without the cap, the cap's mesh is hidden (it keeps its place in
/// the model's bounds).
QString SaveGuideBottle(const QString& path, bool withCap, bool sleeved)
{
    const QVector<QVector<QPointF>> sections =
        ka::BottleTemplate::SplitProfile(ka::BottleTemplate::CentreProfile(kGuideProfile), kGuideSplits);
    QVector<ka::Mesh> meshes;
    for (const QVector<QPointF>& section : sections) {
        ka::Mesh mesh(0);
        if (!ka::BottleTemplate::BuildSectionMesh(mesh, section, 48, nullptr))
            return {};
        meshes.append(mesh);
    }
    const ka::Model bottle = ka::BottleTemplate::SectionsModel(meshes);

    auto document = QSharedPointer<ka::Document>::create(false);
    int index = -1;
    document->AddModel(bottle, &index);
    if (!withCap)
        document->models[index].meshes[kGuideCap].flags |= kHiddenMesh;
    const QVector<QPointF>& wall = sections[kGuideWall];
    const float around = float(2.0 * M_PI * wall.first().x());
    const float along = float(QLineF(wall.first(), wall.last()).length());
    ka::AddLabel label(document, index, QStringLiteral("Spinner Label Mesh #2"), 1,
                       {uint(document->models[index].nodes[kGuideWall + 1].Id())}, true, around, along, 0.0f, 0.0f, 0,
                       0.0f, 0.0f, around, along, 0.0f, 0.0f, {}, {}, {}, {});
    label.redo();
    ka::Label& printed = document->models[index].labels.last();
    if (!printed.ArtworkLayer())
        printed.layers.append(ka::Layer(QStringLiteral("Artwork"), ka::Layer::ArtworkLayer));
    QImage ink(64, 64, QImage::Format_ARGB32);
    ink.fill(kLabelInk);
    printed.ArtworkLayer()->frontLayerArt.append(ArgbArtwork(ink, QRectF(0, 0, around, along), 2));

    if (sleeved)
        AddSleeveRoundBottle(document, document->models[index], [](float y) { return GuideRadius(y) + kFilmGap; });
    document->SetCameraPivot(QVector3D(0.0f, 0.0f, 0.0f));
    document->SetCameraPosition(QVector3D(0.0f, 0.0f, 150.0f));
    document->SetCameraYaw(0.0f);
    document->SetCameraPitch(0.0f);
    document->Save(path, true, 4);
    return path;
}

QSharedPointer<ka::Document> OpenProject(const QString& path)
{
    auto document = QSharedPointer<ka::Document>::create(false);
    document->Load(path, false);
    return document;
}

TEST(BottleSleeve, AShrunkSleeveShowsTheGuidesBottleAlikeInTheViewAndTheRayTracer)
{
    LoadRendererPluginsOnce();
    QTemporaryDir folder;
    const QString project = SaveGuideBottle(folder.filePath(QStringLiteral("guide-bottle.zun")), true, true);
    ASSERT_FALSE(project.isEmpty());
    KeepArtifact(project);
    auto document = OpenProject(project);
    ASSERT_EQ(document->models.size(), 2);
    constexpr int kSize = 160, kSamples = 32;
    const auto [drawn, traced] = BothViews(document, false, kSize, kSamples);
    KeepImage(drawn, QStringLiteral("guide-bottle-sleeve-opengl.png"));
    KeepImage(traced, QStringLiteral("guide-bottle-sleeve-raytraced.png"));
    const auto [drawnCapless, tracedCapless] =
        BothViews(OpenProject(SaveGuideBottle(folder.filePath(QStringLiteral("capless.zun")), false, true)), false, kSize, kSamples);
    KeepImage(drawnCapless, QStringLiteral("guide-bottle-sleeve-capless-opengl.png"));
    KeepImage(tracedCapless, QStringLiteral("guide-bottle-sleeve-capless-raytraced.png"));
    const auto [drawnBare, tracedBare] =
        BothViews(OpenProject(SaveGuideBottle(folder.filePath(QStringLiteral("bare.zun")), true, false)), false, kSize, kSamples);
    KeepImage(drawnBare, QStringLiteral("guide-bottle-opengl.png"));
    KeepImage(tracedBare, QStringLiteral("guide-bottle-raytraced.png"));

    // The renderers differ on the bare label already; the film keeps the same share of its ink in
    // both, within a quarter (the share a half opaque film keeps: one half).
    const QPointF label(0.5, 0.6), cap(0.5, 0.2);
    constexpr int kPatch = 12;
    const double glBare = InkShowingAt(drawnBare, label, kPatch), rtBare = InkShowingAt(tracedBare, label, kPatch);
    ASSERT_GT(glBare, 50) << "the view shows the bare label";
    ASSERT_GT(rtBare, 50) << "the ray tracer shows the bare label";
    const double gl = InkShowingAt(drawn, label, kPatch) / glBare, rt = InkShowingAt(traced, label, kPatch) / rtBare;
    std::cout << "ink bare: view " << glBare << ", ray tracer " << rtBare << "; share kept through the film: view "
              << gl << ", ray tracer " << rt << std::endl;
    EXPECT_GT(gl, 0.25) << "the view shows the label through the film";
    EXPECT_GT(rt, 0.25) << "the ray tracer shows the label through the film";
    EXPECT_LE(std::abs(gl - rt), 0.25 * std::max(gl, rt)) << "share of the ink kept: view " << gl << ", ray tracer " << rt;
    // Editing the film's material re-materials it in place, traced as the scene translation traced it.
    {
        ka::RaytraceView traced(document, kLumoId);
        QSignalSpy finals(&traced, &ka::RaytraceView::finalRenderAvailable);
        TracedPicture(traced, finals, kSize, kSamples);
        document->SetModelMaterial(1, 0, document->models[1].materials[0]);
        document->NotifyAllLabelMaterialsChanged();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finals.size() >= 2; }, 120000));
        QTest::qWait(50);
        const QImage edited = traced.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        KeepImage(edited, QStringLiteral("guide-bottle-sleeve-raytraced-edited.png"));
        const double kept = InkShowingAt(edited, label, kPatch) / rtBare;
        EXPECT_NEAR(kept, rt, 0.1 * rt) << "after the edit " << kept << ", before " << rt;
    }
    // The cap under the film, measured as the label is: what tells it from the same project without
    // it, bare and under the film; the film keeps the same share of that in both renderers.
    const auto [drawnBareCapless, tracedBareCapless] = BothViews(
        OpenProject(SaveGuideBottle(folder.filePath(QStringLiteral("bare-capless.zun")), false, false)), false, kSize,
        kSamples);
    const float glBareCap = (PatchColour(drawnBare, cap) - PatchColour(drawnBareCapless, cap)).length();
    const float rtBareCap = (PatchColour(tracedBare, cap) - PatchColour(tracedBareCapless, cap)).length();
    ASSERT_GT(glBareCap, 12.0f) << "the view shows the bare cap";
    ASSERT_GT(rtBareCap, 12.0f) << "the ray tracer shows the bare cap";
    const float glCap = (PatchColour(drawn, cap) - PatchColour(drawnCapless, cap)).length() / glBareCap;
    const float rtCap = (PatchColour(traced, cap) - PatchColour(tracedCapless, cap)).length() / rtBareCap;
    std::cout << "cap against none, bare: view " << glBareCap << ", ray tracer " << rtBareCap
              << "; share kept through the film: view " << glCap << ", ray tracer " << rtCap << std::endl;
    EXPECT_GT(glCap, 0.25f) << "the view shows the cap through the film";
    EXPECT_GT(rtCap, 0.25f) << "the ray tracer shows the cap through the film";
    EXPECT_LE(std::abs(glCap - rtCap), 0.25f * std::max(glCap, rtCap))
        << "share of the cap kept: view " << glCap << ", ray tracer " << rtCap;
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
