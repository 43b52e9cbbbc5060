// The frame routine of the real-time view, shared by the screen and the off-screen tiles.
#include "view/RenderView.h"

#include "gl/BitmapFont.h"
#include "gl/LightingMaps.h"
#include "gl/FrameBuffer.h"
#include "gl/Gizmo.h"
#include "gl/RenderContext.h"
#include "gl/RenderScopes.h"
#include "gl/Texture.h"
#include "model/Model.h"
#include "model/core/Plane.h"
#include "scene/TimeLineFrame.h"

#include <QVector2D>

#include <algorithm>
#include <cmath>
#include <exception>

namespace ka {

namespace {

/// Returns the frame-buffer stack to the level the frame started from when a step throws, so the
/// caller (paint or an off-screen tile) gets its own target back.
class FrameStackGuard
{
public:
    FrameStackGuard() : m_entry(RenderContext::GetFrameBuffer()), m_exceptions(std::uncaught_exceptions()) {}
    ~FrameStackGuard()
    {
        if (std::uncaught_exceptions() == m_exceptions)
            return;
        for (int i = 0; i < 32 && RenderContext::GetFrameBuffer() != m_entry; ++i)
            RenderContext::PopFrameBuffer();
        RenderContext::SetFrontFace(0);
    }
    FrameStackGuard(const FrameStackGuard&) = delete;
    FrameStackGuard& operator=(const FrameStackGuard&) = delete;

private:
    QSharedPointer<FrameBuffer> m_entry;
    int m_exceptions = 0;
};

} // namespace

void RenderView::CreateFrameBuffer(const QRect& tile, bool alpha)
{
    m_frameBuffer = FrameBuffer::Create();
    m_frameBuffer->AttachTexture(Texture::Make(tile.size(), alpha ? 2 : 1, 0, 0), 0, 0);
    m_frameBuffer->AttachTexture(Texture::Make(tile.size(), 1, 0, 0), 1, 0);
    const QSharedPointer<Texture> depth = Texture::Make(tile.size(), 8, 0, Texture::Rectangle);
    depth->SetFilter(1);
    depth->SetWrap(1);
    m_frameBuffer->AttachTexture(depth, 5, 0);
}

void RenderView::UpdateLightingMaps()
{
    // Held at start-up: the frame goes without them, and the frame after the release makes them.
    if (LightingMaps::Held())
        return;
    const Environment& environment = m_document->environment;
    // While a light is dragged the quick maps follow it; when the drag ends the full ones are made.
    const bool fullQuality = !environment.lightEditing;
    // The revision alone is not enough: a document read from a file, or an environment set from
    // images, may come with the revision the maps were last made for.
    if (m_mapsMade && m_mapsDocument == m_document.data() && m_environmentRevision == environment.floatBackgroundHash
        && m_mapsSpecularHash == environment.specularHash && m_mapsFullQuality == fullQuality)
        return;
    const LightingMaps maps = LightingMaps::Make(environment, fullQuality);
    m_specularMap = maps.specular;
    m_irradianceMap = maps.irradiance;
    m_backgroundMap = maps.background;
    // Also when making them failed: one message, not a new attempt in every frame.
    m_mapsMade = true;
    m_mapsFullQuality = fullQuality;
    m_mapsDocument = m_document.data();
    m_environmentRevision = environment.floatBackgroundHash;
    m_mapsSpecularHash = environment.specularHash;
}

SceneRenderer::SceneFrame RenderView::MakeSceneFrame(const Viewport& vp, const TimeLineFrame& frame) const
{
    const Environment& environment = m_document->environment;
    SceneRenderer::SceneFrame scene;
    scene.inputs.ambientSpecular = m_specularMap;
    scene.inputs.ambientDiffuse = m_irradianceMap;
    // The cube the background pass keeps follows the environment's background; the stored strip
    // stands in before the first pass.
    scene.inputs.background = m_backgroundRenderer.EnvironmentCube() ? m_backgroundRenderer.EnvironmentCube()
                                                                     : m_backgroundMap;
    scene.inputs.diffuseBrightness = environment.diffusebrightness;
    scene.inputs.brightness = environment.brightness;
    scene.inputs.contrast = environment.contrast;
    scene.inputs.environmentRotation = environment.RotationMatrix();
    scene.inputs.selectionTint = m_gizmo ? QVector3D(0.5f, 0.0f, 0.0f) : QVector3D();
    scene.viewport = vp;
    scene.nodeTransforms = frame.nodeMatrices;
    if (!(vp.GetFlags() & Viewport::NoSelectionHighlight))
        scene.selection = m_document->selectionBelow;
    scene.frameId = m_frameId;
    return scene;
}

void RenderView::DrawFrame(const Viewport& viewport, const TimeLineFrame& frame)
{
    if (!m_document)
        return;
    FrameStackGuard guard;
    ++m_frameId;
    if ((m_viewFlags | viewport.GetFlags()) & Viewport::FrameRateLine)
        m_frameClock.start();
    RenderContext::ClearErrors();

    // 2. The view's frame buffer follows the tile's size and alpha choice.
    const QRect tile = viewport.TileRect();
    const bool alpha = viewport.GetFlags() & Viewport::KeepAlpha;
    bool remake = !m_frameBuffer || m_frameBuffer->Width() != tile.width() || m_frameBuffer->Height() != tile.height();
    if (!remake) {
        const QSharedPointer<Texture> colour = m_frameBuffer->GetTexture(0, 0);
        remake = !colour || (colour->Type() == 2) != alpha;
    }
    if (remake)
        CreateFrameBuffer(tile, alpha);

    // 3.
    RenderContext::PushFrameBuffer(m_frameBuffer);
    Viewport vp = viewport;
    vp.SetFlags(viewport.GetFlags() | m_viewFlags);
    const int flags = vp.GetFlags();

    // 4.
    UpdateLightingMaps();

    // 5.
    RenderContext::SetViewport(vp.TileRect());
    RenderContext::ClearColour(0, QColor(128, 128, 128, (flags & Viewport::KeepAlpha) ? 0 : 255));
    RenderContext::ClearColour(1, QColor(0, 0, 255, 0));
    RenderContext::ClearDepth(1.0f);
    RenderContext::SetDrawBuffer(0);

    const float fov = m_document->CameraFov();
    const TimeLineFrame::CameraDesc& camera = frame.camera;
    // 6.
    if (!(flags & Viewport::NoPicture)) {
        m_backgroundRenderer.DrawBackground(m_document->background, m_document->environment,
                                            m_document->useEnvironmentAsBackground, vp, fov, camera.pitch, camera.yaw);
        // The background pass leaves depth off; the scene passes need it.
        RenderContext::SetDepthWrite(true);
        RenderContext::SetDepthTest(3);
    }

    // 7.
    const Model* models = m_document->models.constData();
    const int modelCount = m_document->models.size();
    if (!(m_viewFlags & Viewport::FrameRateLine) || m_boundsDirty) {
        m_sceneBounds = SceneRenderer::SceneBounds(models, modelCount, frame.nodeMatrices);
        m_boundsDirty = false;
    }

    // 8. Near and far from the scene box in front of the camera; a camera inside the box keeps
    // near at 2 so nothing in front of it is clipped.
    const QMatrix4x4 view = CameraViewMatrix(camera);
    RenderContext::SetMatrix(RenderContext::View, view);
    const AABoundingBox viewBounds = view * m_sceneBounds;
    const float maxZ = viewBounds.maxima.z();
    const float minZ = viewBounds.minima.z();
    m_near = maxZ < 0.0f ? std::max(-maxZ - 50.0f, 2.0f) : 2.0f;
    m_far = std::max(-minZ + 1000.0f, m_near + 1.0f);
    RenderContext::SetMatrix(RenderContext::Projection, PerspectiveMatrix(fov, m_near, m_far, vp));

    // The floor, where no reflection lies on it; the models are drawn over it.
    const FloorReflections& reflections = m_document->floorReflections;
    if ((flags & Viewport::FloorGrid) && !(flags & Viewport::NoPicture) && !reflections.active)
        m_floorGrid.Draw(m_sceneBounds, CameraEyePosition(camera), m_far, vp);

    // 9. Floor reflection.
    bool keepDrawLists = false;
    if (reflections.active) {
        const Plane floor(QVector3D(0.0f, 1.0f, 0.0f), m_sceneBounds.minima.y());
        const float sceneHeight = m_sceneBounds.maxima.y() - m_sceneBounds.minima.y();
        if (m_reflectionPass.Prepare(floor, vp, reflections, sceneHeight)) {
            SceneRenderer::SceneFrame mirrored = MakeSceneFrame(vp, frame);
            mirrored.inputs.selectionTint = QVector3D();
            mirrored.viewport.SetFlags(flags | Viewport::SortedTransparency);
            m_sceneRenderer.DrawScene(models, modelCount, mirrored);

            RenderContext::SetBlendFunc(0, 2);
            SceneRenderer::SetPolygonOffsetFill(true);
            m_sceneRenderer.DrawDepthOnly(models, modelCount, m_reflectionPass.ModelFogProgram(), {},
                                          m_reflectionPass.CartonFogProgram(), {}, 0);
            RenderContext::SetPolygonOffset(false, 0.0f, 0.0f);
            RenderContext::SetBlendMode(0);

            const QMatrix4x4 projection = RenderContext::GetMatrix(RenderContext::Projection);
            RenderContext::SetMatrix(RenderContext::Projection, PerspectiveMatrix(fov, 2.0f, 20000.0f, vp));
            m_reflectionPass.Draw(vp, reflections);
            RenderContext::SetMatrix(RenderContext::Projection, projection);
            RenderContext::SetViewport(vp.TileRect());
            keepDrawLists = !m_sceneRenderer.IsTransparentListSorted();
        }
    } else {
        m_reflectionPass.Release();
    }

    // 10. The scene, with the floor's occlusion and shadows; the floor is drawn only when no
    // reflection lies on it.
    SceneRenderer::SceneFrame scene = MakeSceneFrame(vp, frame);
    scene.keepDrawLists = keepDrawLists;
    scene.fieldOfView = fov;
    scene.ambientOcclusion = m_document->ambientOcclusion.active;
    scene.occlusionOpacity = m_document->ambientOcclusion.opacity;
    scene.shadowLights = m_document->shadowLightsActive ? &m_document->shadowLights : nullptr;
    scene.sceneBounds = &m_sceneBounds;
    scene.floorVisible = !reflections.active;
    m_sceneRenderer.DrawScene(models, modelCount, scene);

    // 11. Selection outline.
    if (!m_gizmo && !(flags & Viewport::NoSelectionHighlight) && !m_document->selectionBelow.isEmpty()) {
        m_outlinePass.Prepare(vp);
        m_sceneRenderer.DrawDepthOnly(models, modelCount, m_outlinePass.ModelDepthProgram(),
                                      m_outlinePass.ModelLabelDepthProgram(), m_outlinePass.CartonDepthProgram(),
                                      m_outlinePass.CartonLabelDepthProgram(), 1);
        m_outlinePass.DrawOutline(vp, m_frameBuffer->GetTexture(5, 0));
    }

    // 12.
    if (!(flags & Viewport::NoPicture))
        m_backgroundRenderer.DrawForeground(m_document->background, vp);

    // 13.
    if (m_gizmo) {
        RenderContext::SetMatrix(RenderContext::Model, QMatrix4x4());
        const TimeLine& timeLine = m_document->timeLine;
        m_gizmo->Draw(size(), int(std::floor(float(timeLine.FramesPerSecond()) * timeLine.Time())),
                      timeLine.NumFrames());
    }

    // 14.
    if (m_pointOverlay.HasSelection()) {
        MatrixScope keepModel(RenderContext::Model);
        m_pointOverlay.Draw();
    }

    // 15.
    RenderContext::PopFrameBuffer();
    if (RenderContext::GetFrameBuffer())
        RenderContext::SetViewport(QRect(0, 0, tile.width(), tile.height()));
    else
        RenderContext::SetViewport(QRect(0, 0, m_viewport.FullRect().width(), m_viewport.FullRect().height()));

    // 16.
    m_fxaaPass.Apply(m_frameBuffer->GetTexture(0, 0), flags & Viewport::KeepAlpha);

    // 17.
    m_frameRateText.clear();
    if (flags & Viewport::FrameRateLine)
        DrawFrameRate(tile.size(), m_frameClock);

    // 18.
    RenderContext::UseProgram({});
    ApplyLabelPlacements();
}

void RenderView::ApplyLabelPlacements()
{
    // The renderer gives labels without an origin a place on their mesh but leaves the models
    // alone; the placement belongs to the project, so it goes in and the project is changed.
    const QVector<SceneRenderer::LabelPlacement>& placed = m_sceneRenderer.PlacedLabels();
    if (placed.isEmpty())
        return;
    bool changed = false;
    for (Model& model : m_document->models)
        changed = SceneRenderer::ApplyLabelPlacements(model, placed) || changed;
    if (changed)
        Q_EMIT m_document->modified(true);
}

void RenderView::DrawFrameRate(const QSize& size, const QElapsedTimer& clock)
{
    float t = float(clock.elapsed()) / 1000.0f;
    if (m_frameTimeSmoothing) {
        if (m_framesCounted == 0)
            m_lastFrameTime = t;
        t = 0.8f * t + 0.2f * m_lastFrameTime;
    }
    const int n = ++m_framesCounted;
    m_meanFrameTime = t / float(n) + float(n - 1) * m_meanFrameTime / float(n);
    m_lastFrameTime = t;
    if (!m_fontRenderer.Atlas())
        m_fontRenderer.Initialise(BitmapFont::Make(QStringLiteral(":/resource/DroidSans.ttf")));
    // A frame faster than the clock's millisecond counts as a millisecond.
    const float last = std::max(m_lastFrameTime, 0.001f);
    const float mean = std::max(m_meanFrameTime, 0.001f);
    m_frameRateText = QStringLiteral("FPS : %1 AVG : %2").arg(int(std::ceil(1.0f / last))).arg(int(1.0f / mean));
    if (m_fontRenderer.Begin(size)) {
        m_fontRenderer.DrawText(QVector2D(0.0f, float(size.height()) - 15.0f), m_frameRateText, Qt::white, 0);
        m_fontRenderer.End();
    }
}

} // namespace ka
