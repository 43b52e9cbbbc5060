// Real-time frames of the scene renderer, in one run under xvfb-run on Mesa's software renderer:
// a 500k-triangle UV sphere, written once as a binary STL by assimp's exporter and read back
// through the program's import, drawn by DrawScene into a 1280 x 720 frame buffer with the
// picture read back. Steady frames plain, with ambient occlusion, with occlusion and two shadow
// lights (kept maps, and maps rendered again each frame while a node moves), and the first frame
// of a new renderer (buffer upload and program generation). Beside it, f3d renders the same file
// at the same size off screen, plain and with its ambient occlusion; its frame is the wall time of
// --output minus that of --no-render on the file, median of three.

#include "BenchTiming.h"

#include "gl/FrameBuffer.h"
#include "gl/RenderContext.h"
#include "gl/SceneRenderer.h"
#include "gl/Texture.h"
#include "gl/Viewport.h"
#include "model/Model.h"
#include "model/Node.h"
#include "scene/ShadowLight.h"
#include "scene/ShadowMap.h"

#include <assimp/cexport.h>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_2_Core>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRings = 500, kSegments = 500; // 2 x 500 x 500 = 500,000 triangles
constexpr int kWidth = 1280, kHeight = 720;

QTemporaryDir& BenchFolder()
{
    static QTemporaryDir dir;
    return dir;
}

QString SpherePath()
{
    return BenchFolder().filePath("sphere.stl");
}

/// The UV sphere as one assimp mesh, written with assimp's binary STL exporter.
bool WriteSphere()
{
    aiScene scene;
    scene.mRootNode = new aiNode();
    scene.mRootNode->mNumMeshes = 1;
    scene.mRootNode->mMeshes = new unsigned int[1]{0};
    scene.mNumMaterials = 1;
    scene.mMaterials = new aiMaterial*[1]{new aiMaterial()};
    scene.mNumMeshes = 1;
    scene.mMeshes = new aiMesh*[1];
    auto* mesh = new aiMesh();
    scene.mMeshes[0] = mesh;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = (kRings + 1) * (kSegments + 1);
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    mesh->mNormals = new aiVector3D[mesh->mNumVertices];
    for (int j = 0; j <= kRings; ++j) {
        const double theta = M_PI * j / kRings;
        for (int i = 0; i <= kSegments; ++i) {
            const double phi = 2 * M_PI * i / kSegments;
            const aiVector3D n(float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)),
                               float(std::sin(theta) * std::sin(phi)));
            mesh->mVertices[j * (kSegments + 1) + i] = n * 50.0f;
            mesh->mNormals[j * (kSegments + 1) + i] = n;
        }
    }
    mesh->mNumFaces = 2 * kRings * kSegments;
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    unsigned int f = 0;
    auto face = [&](unsigned int a, unsigned int b, unsigned int c) {
        aiFace& out = mesh->mFaces[f++];
        out.mNumIndices = 3;
        out.mIndices = new unsigned int[3]{a, b, c};
    };
    for (int j = 0; j < kRings; ++j) {
        for (int i = 0; i < kSegments; ++i) {
            const unsigned int a = unsigned(j * (kSegments + 1) + i);
            const unsigned int b = a + kSegments + 1;
            // Counter-clockwise seen from outside.
            face(a, a + 1, b + 1);
            face(a, b + 1, b);
        }
    }
    return aiExportScene(&scene, "stlb", SpherePath().toUtf8().constData(), 0) == aiReturn_SUCCESS;
}

/// A current 3.2 core context, the imported sphere and an owner's 1280 x 720 target.
struct FrameRig
{
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<ka::Model> model;
    QSharedPointer<ka::FrameBuffer> target;
    QSharedPointer<ka::Texture> environment;
    ka::AABoundingBox bounds;
    ka::ShadowMap lights;
    std::vector<unsigned char> pixels;
    QMatrix4x4 view;
    QMatrix4x4 projection;
    ka::Viewport viewport;
    bool ready = false;
};

FrameRig& Rig()
{
    static FrameRig rig;
    if (rig.ready)
        return rig;
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 2);
    format.setProfile(QSurfaceFormat::CoreProfile);
    rig.context = std::make_unique<QOpenGLContext>();
    rig.context->setFormat(format);
    rig.surface = std::make_unique<QOffscreenSurface>();
    if (!rig.context->create())
        return rig;
    rig.surface->setFormat(rig.context->format());
    rig.surface->create();
    if (!rig.context->makeCurrent(rig.surface.get()) || !WriteSphere())
        return rig;
    rig.model = std::make_unique<ka::Model>(SpherePath(), false);
    rig.bounds = ka::SceneRenderer::SceneBounds(rig.model.get(), 1, {});
    rig.target = ka::FrameBuffer::Create();
    rig.target->AttachTexture(ka::Texture::Make(kWidth, kHeight, 2, 0, 0), 0, 0);
    rig.target->AttachTexture(ka::Texture::Make(kWidth, kHeight, 2, 0, 0), 1, 0);
    rig.target->AttachTexture(ka::Texture::Make(kWidth, kHeight, 8, 0, ka::Texture::Rectangle), 5, 0);
    QImage cross(64, 48, QImage::Format_RGB32);
    cross.fill(QColor(150, 150, 150));
    rig.environment = ka::Texture::MakeCubeFromCross(cross, 0, 32);
    ka::ShadowLight first;
    first.vertPos = 60;
    first.horizPos = 30;
    ka::ShadowLight second = first;
    second.vertPos = 45;
    second.horizPos = -70;
    rig.lights = ka::ShadowMap(QStringLiteral("bench"), {first, second});
    const float radius = 0.5f * (rig.bounds.maxima - rig.bounds.minima).length();
    rig.view.lookAt(rig.bounds.Centre() + QVector3D(0, radius, 3 * radius), rig.bounds.Centre(), {0, 1, 0});
    rig.viewport = ka::Viewport(QRect(0, 0, kWidth, kHeight), QRect(0, 0, kWidth, kHeight), {}, 0);
    rig.projection = ka::PerspectiveMatrix(45.0f, radius, 6 * radius, rig.viewport);
    rig.pixels.resize(size_t(kWidth) * kHeight * 4);
    rig.ready = true;
    return rig;
}

enum FrameKind
{
    Plain,
    Occlusion,
    OcclusionAndShadows,
    OcclusionAndMovingShadows,
};

/// One owner's frame: bind, clear, draw, read the picture back.
void DrawFrame(FrameRig& rig, ka::SceneRenderer& renderer, FrameKind kind, qint64 frameId)
{
    ka::RenderContext::PushFrameBuffer(rig.target);
    ka::RenderContext::SetViewport(QRect(0, 0, kWidth, kHeight));
    ka::RenderContext::SetMatrix(ka::RenderContext::View, rig.view);
    ka::RenderContext::SetMatrix(ka::RenderContext::Projection, rig.projection);
    ka::RenderContext::SetMatrix(ka::RenderContext::Model, QMatrix4x4());
    ka::RenderContext::ClearColour(0, QColor(128, 128, 128, 255));
    ka::RenderContext::ClearColour(1, QColor(0, 0, 255, 0));
    ka::RenderContext::ClearDepth(1.0f);
    ka::SceneRenderer::SceneFrame frame;
    frame.inputs.ambientSpecular = rig.environment;
    frame.inputs.ambientDiffuse = rig.environment;
    frame.inputs.background = rig.environment;
    frame.viewport = rig.viewport;
    frame.frameId = frameId;
    frame.fieldOfView = 45.0f;
    frame.sceneBounds = &rig.bounds;
    frame.floorVisible = true;
    frame.ambientOcclusion = kind != Plain;
    frame.occlusionOpacity = 1.0f;
    frame.shadowLights = kind >= OcclusionAndShadows ? &rig.lights : nullptr;
    if (kind == OcclusionAndMovingShadows && (frameId & 1)) {
        QMatrix4x4 nudge;
        nudge.translate(0.01f, 0.0f, 0.0f);
        frame.nodeTransforms.insert(rig.model->nodes[rig.model->rootNode].Id(), nudge);
    }
    renderer.DrawScene(rig.model.get(), 1, frame);
    ka::RenderContext::GL().glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rig.pixels.data());
    ka::RenderContext::PopFrameBuffer();
    benchmark::DoNotOptimize(rig.pixels.data());
}

// Our figures in milliseconds, for the ratios beside f3d.
double g_ourPlain = 0.0;
double g_ourOcclusion = 0.0;

void BM_SteadyFrame(benchmark::State& state)
{
    FrameRig& rig = Rig();
    if (!rig.ready) {
        state.SkipWithError("no OpenGL 3.2 core context or no sphere (run under xvfb-run)");
        return;
    }
    const auto kind = FrameKind(state.range(0));
    ka::SceneRenderer renderer;
    renderer.InitialiseGL();
    qint64 frameId = 1;
    DrawFrame(rig, renderer, kind, frameId++);
    DrawFrame(rig, renderer, kind, frameId++);
    QElapsedTimer clock;
    clock.start();
    int frames = 0;
    int maps = 0;
    for (auto _ : state) {
        DrawFrame(rig, renderer, kind, frameId++);
        maps += renderer.Counters().shadowMapsRendered;
        ++frames;
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6 / std::max(frames, 1);
    if (kind == Plain)
        g_ourPlain = ms;
    else if (kind == Occlusion)
        g_ourOcclusion = ms;
    state.counters["frame_ms"] = ms;
    state.counters["maps_per_frame"] = double(maps) / std::max(frames, 1);
    state.counters["triangles"] = double(2 * kRings * kSegments);
}
BENCHMARK(BM_SteadyFrame)
    ->ArgName("plain0_ssao1_shadows2_moving3")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

/// A new renderer's first frame: vertex and index upload, program generation and compilation.
void BM_FirstFrame(benchmark::State& state)
{
    FrameRig& rig = Rig();
    if (!rig.ready) {
        state.SkipWithError("no OpenGL 3.2 core context or no sphere (run under xvfb-run)");
        return;
    }
    for (auto _ : state) {
        ka::SceneRenderer renderer;
        renderer.InitialiseGL();
        DrawFrame(rig, renderer, OcclusionAndShadows, 1);
        state.counters["programs"] = renderer.Counters().programsGenerated;
    }
}
BENCHMARK(BM_FirstFrame)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Wall time of one f3d process on the sphere, in milliseconds; negative when it failed.
double F3dRun(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral("f3d"), arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1.0;
    return double(clock.nsecsElapsed()) / 1e6;
}

double F3dMedian(const QStringList& arguments)
{
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        const double ms = F3dRun(arguments);
        if (ms < 0.0)
            return -1.0;
        runs.push_back(ms);
    }
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

/// f3d's frame on the same file and size: --output minus --no-render (reading only).
void BM_F3dFrame(benchmark::State& state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("f3d")).isEmpty() || !Rig().ready) {
        state.SkipWithError("f3d is not installed (scripts/setup installs it) or no sphere");
        return;
    }
    const bool occlusion = state.range(0) != 0;
    for (auto _ : state) {
        QStringList render{QStringLiteral("--output"), BenchFolder().filePath("f3d.png"), QStringLiteral("--resolution"),
                           QStringLiteral("%1,%2").arg(kWidth).arg(kHeight)};
        if (occlusion)
            render << QStringLiteral("--ssao");
        render << SpherePath();
        const double whole = F3dMedian(render);
        const double reading = F3dMedian({QStringLiteral("--no-render"), SpherePath()});
        if (whole < 0.0 || reading < 0.0) {
            state.SkipWithError("f3d failed");
            return;
        }
        const double frame = whole - reading;
        state.SetIterationTime(frame / 1000.0);
        state.counters["f3d_output_ms"] = whole;
        state.counters["f3d_no_render_ms"] = reading;
        state.counters["f3d_frame_ms"] = frame;
        const double ours = occlusion ? g_ourOcclusion : g_ourPlain;
        if (ours > 0.0 && frame > 0.0)
            state.counters["ours_over_f3d"] = ours / frame;
    }
}
BENCHMARK(BM_F3dFrame)->ArgName("ssao")->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const bool listing = ka::bench::ListingOnly(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (listing)
        return 0; // no rig was built
    // GL objects go while their context is current, the context before the application.
    FrameRig& rig = Rig();
    rig.target.reset();
    rig.environment.reset();
    rig.model.reset();
    if (rig.context)
        rig.context->doneCurrent();
    rig.context.reset();
    rig.surface.reset();
    return 0;
}
