// Real-time frames of the scene renderer, in one run under xvfb-run on Mesa's software renderer:
// a 500k-triangle UV sphere, written once as a binary STL by assimp's exporter and read back
// through the program's import, drawn by DrawScene into a 1280 x 720 frame buffer with the
// picture read back. Steady frames plain, with ambient occlusion, with occlusion and two shadow
// lights (kept maps, and maps rendered again each frame while a node moves), and the first frame
// of a new renderer (buffer upload and program generation). Beside f3d like with like: f3d and this
// program (started again as a child in a mode of its own) each render the same file at the same
// size off screen into a PNG as whole processes, plain and with ambient occlusion, and each frame
// is the wall time of that process minus the one that only reads the file (f3d --no-render, our
// child importing the file), median of three. The warm in-process frames are not set against f3d.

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
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The smoke run (and its child processes, which inherit it) takes 2 x 20 x 20 triangles at 128 x 72.
const int kRings = ka::bench::SmokeOr(500, 20), kSegments = ka::bench::SmokeOr(500, 20); // 2 x 500 x 500 = 500,000 triangles
const int kWidth = ka::bench::SmokeOr(1280, 128), kHeight = ka::bench::SmokeOr(720, 72);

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

/// A context, the model read from path (written first when write), the target and the camera.
void SetUpRig(FrameRig& rig, const QString& path, bool write)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 2);
    format.setProfile(QSurfaceFormat::CoreProfile);
    rig.context = std::make_unique<QOpenGLContext>();
    rig.context->setFormat(format);
    rig.surface = std::make_unique<QOffscreenSurface>();
    if (!rig.context->create())
        return;
    rig.surface->setFormat(rig.context->format());
    rig.surface->create();
    if (!rig.context->makeCurrent(rig.surface.get()) || (write && !WriteSphere()))
        return;
    rig.model = std::make_unique<ka::Model>(path, false);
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
}

FrameRig& Rig()
{
    static FrameRig rig;
    if (!rig.ready && !rig.context)
        SetUpRig(rig, SpherePath(), true);
    return rig;
}

void ReleaseRig(FrameRig& rig)
{
    // GL objects go while their context is current, the context before the application.
    rig.target.reset();
    rig.environment.reset();
    rig.model.reset();
    if (rig.context)
        rig.context->doneCurrent();
    rig.context.reset();
    rig.surface.reset();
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
    state.counters["frame_ms"] = ms;
    state.counters["maps_per_frame"] = double(maps) / std::max(frames, 1);
    state.counters["triangles"] = double(2 * kRings * kSegments);
}
BENCHMARK(BM_SteadyFrame)
    ->ArgName("plain0_ssao1_shadows2_moving3")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(ka::bench::MinTimeOrOnce<20>);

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
BENCHMARK(BM_FirstFrame)->Iterations(ka::bench::SmokeOr(3, 1))->Unit(benchmark::kMillisecond)->UseRealTime();

/// Wall time of one process (f3d, or this program as a child), in milliseconds; negative when it
/// failed.
double ProcessRun(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1.0;
    return double(clock.nsecsElapsed()) / 1e6;
}

double ProcessMedian(const QString& program, const QStringList& arguments)
{
    std::vector<double> runs;
    for (int i = 0; i < ka::bench::SmokeOr(3, 1); ++i) {
        const double ms = ProcessRun(program, arguments);
        if (ms < 0.0)
            return -1.0;
        runs.push_back(ms);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// The child's arguments: it renders into a PNG, or only reads the file; the file comes last.
const char* const kOursOutput = "--ours-output";
const char* const kOursNoRender = "--ours-no-render";
const char* const kOursSsao = "--ours-ssao";

/// A frame as a whole process, f3d's or ours, on the same file and size: the process that renders
/// into a PNG minus the one that only reads the file, medians of three, the two in turns per ssao.
void BM_WholeProcessFrame(benchmark::State& state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("f3d")).isEmpty() || !Rig().ready) {
        state.SkipWithError("f3d is not installed (scripts/setup installs it) or no sphere");
        return;
    }
    const bool occlusion = state.range(0) != 0;
    const QString self = QCoreApplication::applicationFilePath();
    for (auto _ : state) {
        QStringList f3dRender{QStringLiteral("--output"), BenchFolder().filePath("f3d.png"), QStringLiteral("--resolution"),
                              QStringLiteral("%1,%2").arg(kWidth).arg(kHeight)};
        QStringList ourRender{QLatin1String(kOursOutput), BenchFolder().filePath("ours.png")};
        if (occlusion) {
            f3dRender << QStringLiteral("--ssao");
            ourRender << QLatin1String(kOursSsao);
        }
        f3dRender << SpherePath();
        ourRender << SpherePath();
        const double f3dWhole = ProcessMedian(QStringLiteral("f3d"), f3dRender);
        const double ourWhole = ProcessMedian(self, ourRender);
        const double f3dReading = ProcessMedian(QStringLiteral("f3d"), {QStringLiteral("--no-render"), SpherePath()});
        const double ourReading = ProcessMedian(self, {QLatin1String(kOursNoRender), SpherePath()});
        if (f3dWhole < 0.0 || f3dReading < 0.0) {
            state.SkipWithError("f3d failed");
            return;
        }
        if (ourWhole < 0.0 || ourReading < 0.0 || QImage(BenchFolder().filePath("ours.png")).size() != QSize(kWidth, kHeight)) {
            state.SkipWithError("our whole-process frame failed");
            return;
        }
        const double f3dFrame = f3dWhole - f3dReading;
        const double ourFrame = ourWhole - ourReading;
        state.SetIterationTime(ourFrame / 1000.0);
        state.counters["f3d_output_ms"] = f3dWhole;
        state.counters["f3d_no_render_ms"] = f3dReading;
        state.counters["f3d_frame_ms"] = f3dFrame;
        state.counters["ours_output_ms"] = ourWhole;
        state.counters["ours_no_render_ms"] = ourReading;
        state.counters["ours_frame_ms"] = ourFrame;
        // The whole processes are the like-with-like pair; the frames by difference carry the
        // reading's noise.
        state.counters["ours_over_f3d_whole"] = ourWhole / f3dWhole;
        if (f3dFrame > 0.0)
            state.counters["ours_over_f3d_frame"] = ourFrame / f3dFrame;
    }
}
BENCHMARK(BM_WholeProcessFrame)->ArgName("ssao")->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

/// The child: reads the file (and with kOursOutput renders one frame with a new renderer, reads it
/// back and writes the PNG), as f3d does with --output and --no-render.
int OurWholeProcess(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString file = args.last();
    if (args.contains(QLatin1String(kOursNoRender))) {
        const ka::Model model(file, false);
        return model.meshes.isEmpty() ? 1 : 0;
    }
    const int at = args.indexOf(QLatin1String(kOursOutput));
    if (at < 0 || at + 1 >= args.size())
        return 2;
    FrameRig rig;
    SetUpRig(rig, file, false);
    if (!rig.ready)
        return 1;
    bool written = false;
    {
        ka::SceneRenderer renderer;
        renderer.InitialiseGL();
        DrawFrame(rig, renderer, args.contains(QLatin1String(kOursSsao)) ? Occlusion : Plain, 1);
        const QImage picture(rig.pixels.data(), kWidth, kHeight, QImage::Format_RGBA8888);
        written = picture.mirrored().save(args[at + 1]);
    }
    ReleaseRig(rig);
    return written ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    ka::bench::KeepGlDriverLoaded(); // the child process draws too
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], kOursOutput) == 0 || std::strcmp(argv[i], kOursNoRender) == 0)
            return OurWholeProcess(argc, argv);
    QGuiApplication app(argc, argv);
    const bool listing = ka::bench::ListingOnly(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (listing)
        return 0; // no rig was built
    ReleaseRig(Rig());
    return 0;
}
