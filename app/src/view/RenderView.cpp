/*
 * Keeps a document and the widget showing it in step, turning document signals into repaints,
 * camera fits, renderer resets and playback steps. The document holds the camera, time and
 * playback flags, so the setters write there and ask for a repaint, and paintGL reads the result
 * back. During playback a timer merely requests repaints, and the time line moves inside paintGL
 * by the measured time. GL work started by a slot can go through Guarded, which makes the context
 * current and reports failures the way paintGL does. SetDocument may run repeatedly and rebuilds
 * the signal connections and the presenter stack each time.
 */
#include "view/RenderView.h"

#include "common/AppGlobals.h"
#include "common/AppSettings.h"
#include "common/StatusMessages.h"
#include "gl/BitmapFont.h"
#include "lighting/GPUTask.h"
#include "gl/FrameBuffer.h"
#include "gl/GLFormats.h"
#include "gl/Gizmo.h"
#include "gl/RenderContext.h"
#include "gl/Texture.h"
#include "model/core/Exception.h"
#include "model/Model.h"
#include "model/core/Plane.h"
#include "scene/TimeLineFrame.h"
#include "view/RenderViewPresenter.h"

#include <QOpenGLContext>
#include <QVector2D>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// Fit to Screen leaves a tenth of the view free on each side of what it frames.
constexpr float kFitFraction = 0.8f;

} // namespace

RenderView::RenderView(const QSharedPointer<Document>& document, int mode, QWidget* parent)
    : OffscreenRendererSource(SurfaceFormat(true), parent)
{
    setAcceptDrops(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(false);
    m_playbackTimer.setInterval(kPlaybackInterval);
    // Must come before SetDocument, which makes the first presenter from this mode.
    m_presenterMode = mode;
    SetDocument(document);
}

RenderView::~RenderView()
{
    // Playback stops first, so no timer tick asks for a repaint while the view is being taken
    // apart. The presenters then go even when no context exists, because their removal stands
    // before the context check.
    m_playbackTimer.stop();
    // The gizmo modes hand the view their gizmos; they go with the view's own below.
    while (!m_presenters.isEmpty())
        PopPresenter(false);
    // A view that was never shown has no context to make current. Its members are then left to
    // their own destructors.
    if (!context())
        return;
    makeCurrent();
    GPUTask::ReleaseTasks(context());
    // The members' GL objects go while the view's context is current.
    m_frameBuffer.reset();
    m_specularMap.reset();
    m_irradianceMap.reset();
    m_backgroundMap.reset();
    m_gizmo.reset();
    m_reflectionPass.Release();
    m_floorGrid.Release();
}

void RenderView::MakeContextCurrent()
{
    // Before the widget is first shown there is no context, as when the constructor calls
    // SetDocument, and this does nothing. The comparison avoids switching contexts when the right
    // one is already current.
    if (context() && QOpenGLContext::currentContext() != context())
        makeCurrent();
}

void RenderView::SetDocument(const QSharedPointer<Document>& document)
{
    MakeContextCurrent();
    // A second call, with this document or another, must not double a reaction or leave the
    // former document talking to the view.
    for (const QMetaObject::Connection& connection : qAsConst(m_documentConnections))
        disconnect(connection);
    // The handles are spent once disconnected. Keeping them would make the list grow with each
    // document and mix old handles with new ones.
    m_documentConnections.clear();
    m_document = document;
    update();
    if (Document* d = m_document.data()) {
        // Keeps the handle of each connection so the next SetDocument can undo it. A document
        // signal connected without this helper would keep reaching the view after the document was
        // replaced.
        const auto link = [this, d](auto signal, auto slot) {
            m_documentConnections.append(connect(d, signal, this, slot));
        };
        link(&Document::modelAdd, &RenderView::modelAdded);
        link(&Document::modelRemove, &RenderView::modelRemoved);
        link(&Document::modelChanged, &RenderView::modelChanged);
        link(&Document::selectionChanged, &RenderView::selectionChanged);
        // A braced list in a range-for needs elements of one type, so signals are grouped by
        // parameter list and the groups below have loops of their own. A signal with other
        // parameters cannot simply be added here.
        for (auto signal : {&Document::updateView, &Document::environmentChanged,
                            &Document::interactiveEnvironmentChanged, &Document::environmentRotated,
                            &Document::interactiveEnvironmentRotated, &Document::backgroundColourChanged,
                            &Document::useEnvironmentChanged, &Document::backgroundImageChanged,
                            &Document::backgroundImageAlignmentChanged, &Document::floorReflectionsChanged,
                            &Document::ambientOcclusionChanged, &Document::shadowLightsChanged})
            link(signal, &RenderView::redrawView);
        for (auto signal : {&Document::diffuseBrightnessChanged, &Document::brightnessChanged,
                            &Document::contrastChanged})
            link(signal, &RenderView::redrawView);
        for (auto signal : {&Document::labelChanged, &Document::labelAdded, &Document::labelRemoved,
                            &Document::doubleSidedChanged})
            link(signal, &RenderView::redrawView);
        link(&Document::modifierChanged, &RenderView::redrawView);
        link(&Document::updateFitToScreen, &RenderView::fitToScreen);
        link(&Document::labelMaterialChanged, &RenderView::labelMaterialChanged);
        link(&Document::baseMaterialChanged, &RenderView::baseMaterialChanged);
        link(&Document::allLabelMaterialsChanged, &RenderView::allLabelMaterialsChanged);
        link(&Document::resetVBOs, &RenderView::ResetVBOs);
        link(&Document::resetIBOs, &RenderView::ResetIBOs);
        link(&Document::timeLineTimeChanged, &RenderView::timeLineTimeChanged);
        for (auto signal : {&Document::timeLineElementAdded, &Document::timeLineElementRemoved,
                            &Document::timeLineElementContentsChanged})
            link(signal, &RenderView::timeLineTimeChangedNoTime);
        link(&Document::timeLineElementTimeChanged, &RenderView::timeLineElementTimeUpdated);
        link(&Document::playbackFlagsChanged, &RenderView::playbackFlagsChanged);
        link(&Document::transformChanged, &RenderView::userTransformChanged);
        link(&Document::cartonFoldAngleChanged, &RenderView::cartonFoldAngleChanged);
        link(&Document::shelfModelDataChanged, &RenderView::ShelfModelDataChanged);
        link(&Document::setSelectedPointMesh, &RenderView::SetSelectedPointMesh);
        link(&Document::setSelectedPointIndexes, &RenderView::SetSelectedPointIndexes);
        link(&Document::clearSelectedPoints, &RenderView::ClearSelectedPoints);
        link(&Document::editTemplateFromData, &RenderView::EditTemplateFromData);
    }
    // The presenters hold the document they were made with: a new one gets a new stack.
    while (!m_presenters.isEmpty())
        PopPresenter(false);
    // Without a document the stack stays empty and ActivePresenter returns null, which is why the
    // slots test the presenter before using it.
    if (m_document)
        PushPresenter(m_presenterMode, 0);
    // The timer belongs to the view and outlives a change of document, so this connection is not
    // in the list above. UniqueConnection keeps repeated calls from adding a second repaint per
    // tick.
    connect(&m_playbackTimer, &QTimer::timeout, this, &RenderView::redrawView, Qt::UniqueConnection);
    m_boundsDirty = true;
    update();
    setFocus(Qt::OtherFocusReason);
}

// --- Camera -------------------------------------------------------------------------------------

void RenderView::MoveCamera(const QVector3D& position)
{
    // The camera setters share this order: store the value in the document, tell its listeners,
    // then repaint. The view keeps no camera copy of its own that could drift from the document.
    m_document->SetCameraPosition(position);
    Q_EMIT m_document->cameraSettingsChanged();
    update();
}

void RenderView::SetCameraDistance(float z)
{
    // Works on a copy of the current camera position, so x and y are kept and only the distance
    // along z changes.
    QVector3D position = m_document->CurrentFrame().camera.position;
    position.setZ(std::clamp(z, 2.0f, 10000.0f));
    m_document->SetCameraPosition(position);
    Q_EMIT m_document->cameraSettingsChanged();
    update();
}

float RenderView::WheelZoomDirection()
{
    const QSettings* settings = AppGlobals::Settings();
    const bool upZoomsIn = !settings || settings->value(QLatin1String(kWheelUpZoomsInKey), true).toBool();
    // A positive wheel angle times -1 shortens the distance, so wheel up moves closer. That is
    // also the result when there are no settings or the key was never stored.
    return upZoomsIn ? -1.0f : 1.0f;
}

void RenderView::SetCameraPitch(float pitch)
{
    m_document->SetCameraPitch(pitch);
    Q_EMIT m_document->cameraSettingsChanged();
    update();
}

void RenderView::SetCameraYaw(float yaw)
{
    // Infinity would never leave the loops below, since adding or subtracting 360 does not change
    // it, and NaN would pass through both unchanged. Either becomes 0. Finite angles wrap by whole
    // turns: -30 gives 330 and 725 gives 5.
    if (std::isfinite(yaw)) {
        while (yaw < 0.0f)
            yaw += 360.0f;
        // Has to follow the first loop: a tiny negative yaw such as -0.000001 rounds to exactly
        // 360 when a turn is added, and this step brings it back to 0.
        while (yaw >= 360.0f)
            yaw -= 360.0f;
    } else {
        yaw = 0.0f;
    }
    m_document->SetCameraYaw(yaw);
    Q_EMIT m_document->cameraSettingsChanged();
    update();
}

void RenderView::SetGizmo(const QSharedPointer<Gizmo>& gizmo)
{
    m_gizmo = gizmo;
    update();
}

void RenderView::ClearGizmo()
{
    if (!m_gizmo)
        return;
    m_gizmo.reset();
    update();
}

// Stores position and pivot without emitting cameraSettingsChanged itself or repainting, so
// initializeGL can call it before the first frame. fitToScreen adds the repaint.
void RenderView::FitCamera(bool apply)
{
    if (!apply || !m_document)
        return;
    const TimeLineFrame& frame = m_document->CurrentFrame();
    // The selection when there is one, else the whole scene.
    QVector<int> selected;
    // Both id lists of the document count as selected, so objects held only in selectionBelow are
    // framed too.
    for (const QVector<uint>* ids : {&m_document->selection, &m_document->selectionBelow})
        for (uint id : *ids)
            selected.append(int(id));
    AABoundingBox bounds;
    if (!selected.isEmpty())
        for (const Model& model : qAsConst(m_document->models))
            bounds = bounds.United(model.BoundingBox(selected, frame.nodeMatrices));
    // Also reached with a selection whose ids yield no valid box in any model, so the camera then
    // frames the whole scene instead of jumping to the origin.
    if (!bounds.valid)
        for (const Model& model : qAsConst(m_document->models))
            bounds = bounds.United(model.BoundingBox(frame.nodeMatrices));
    QVector3D position;
    QVector3D pivot;
    // The casts keep the fraction: 800 by 600 gives about 1.33, where integer division would give
    // 1. A view of zero height counts as square, which avoids dividing by zero.
    const float aspect = height() > 0 ? float(width()) / float(height()) : 1.0f;
    if (bounds.valid) {
        // The whole box from the camera's angle, a margin of a tenth of the view on each side.
        SceneRenderer::FitCameraToBox(bounds.minima, bounds.maxima, frame.camera.pitch, frame.camera.yaw,
                                      m_document->CameraFov(), aspect, kFitFraction, position, pivot);
    } else {
        // Nothing to frame: the camera goes back to the origin.
        SceneRenderer::FitCamera(QVector3D(), position, pivot, 0.0f, m_document->CameraFov(), aspect);
    }
    m_document->SetCameraPosition(position);
    m_document->SetCameraPivot(pivot);
}

// --- Display switches ---------------------------------------------------------------------------

namespace {

int WithBit(int flags, int bit, bool on)
{
    // Touches only the given bit. With flags 0x18, switching 0x8 off leaves 0x10, and switching it
    // on again gives 0x18.
    return on ? (flags | bit) : (flags & ~bit);
}

} // namespace

void RenderView::SetWireframe(bool on)
{
    m_viewFlags = WithBit(m_viewFlags, WireframeFlag, on);
}

void RenderView::SetShowNormals(bool on)
{
    m_viewFlags = WithBit(m_viewFlags, NormalsFlag, on);
}

void RenderView::SetShowHidden(bool on)
{
    m_viewFlags = WithBit(m_viewFlags, HiddenMeshesFlag, on);
}

void RenderView::SetShowDebugTextures(bool on)
{
    m_viewFlags = WithBit(m_viewFlags, DebugTexturesFlag, on);
}

void RenderView::SetDepthPeeling(bool on)
{
    // The stored bit means the opposite of the argument, so the initial flags of 0 leave depth
    // peeling on.
    m_viewFlags = WithBit(m_viewFlags, NoDepthPeelingFlag, !on);
}

void RenderView::SetShowDebugText(bool on)
{
    m_viewFlags = WithBit(m_viewFlags, FrameRateFlag, on);
}

// --- Slots --------------------------------------------------------------------------------------

void RenderView::modelAdded(int index)
{
    Q_UNUSED(index);
    m_boundsDirty = true;
    // Only a model that is alone in the document moves the camera. Later additions leave the view
    // where the user put it.
    if (m_document && m_document->models.size() == 1)
        fitToScreen();
    update();
}

void RenderView::modelRemoved(int index)
{
    Q_UNUSED(index);
    m_boundsDirty = true;
}

void RenderView::modelChanged()
{
    m_boundsDirty = true;
}

void RenderView::selectionChanged(const QVector<uint>& selection, const QVector<uint>& selectionHeirarchy)
{
    if (const QSharedPointer<RenderViewPresenter> presenter = ActivePresenter())
        presenter->SelectionChanged(selection, selectionHeirarchy);
    update();
}

void RenderView::redrawView()
{
    // Only schedules a paint. Qt merges requests made before the next one, so a burst of document
    // signals costs one frame.
    update();
}

void RenderView::fitToScreen()
{
    FitCamera(true);
    update();
}

void RenderView::labelMaterialChanged(uint labelID)
{
    // An id of 0 is what allLabelMaterialsChanged passes to drop the materials of all labels, so
    // it is held back here and leads to a repaint alone.
    if (labelID != 0)
        Guarded([&] { m_sceneRenderer.ForgetLabelMaterials(labelID); });
    update();
}

void RenderView::baseMaterialChanged(int modelIndex, int materialIndex)
{
    Q_UNUSED(modelIndex);
    Q_UNUSED(materialIndex);
    update();
}

void RenderView::allLabelMaterialsChanged()
{
    Guarded([&] { m_sceneRenderer.ForgetLabelMaterials(0); });
    update();
}

void RenderView::ResetVBOs(const QVector<uint>& ids)
{
    m_sceneRenderer.ResetVertexBuffers(ids);
    update();
}

void RenderView::ResetIBOs(const QVector<uint>& ids)
{
    m_sceneRenderer.ResetIndexBuffers(ids);
    update();
}

void RenderView::FrameTimeChanged()
{
    // The drawn gizmo stays on the animated nodes it works on.
    const QSharedPointer<RenderViewPresenter> presenter = ActivePresenter();
    // Needs a presenter, a gizmo and at least one selected node; otherwise the gizmo keeps its
    // centre and only the bounds and the picture are renewed.
    if (presenter && m_gizmo && !presenter->SelectedNodes().isEmpty())
        m_gizmo->SetCentre(m_document->NodeCentres(presenter->SelectedNodeIds()));
    m_boundsDirty = true;
    update();
}

void RenderView::timeLineTimeChanged(float time)
{
    Q_UNUSED(time);
    FrameTimeChanged();
}

void RenderView::timeLineTimeChangedNoTime()
{
    FrameTimeChanged();
}

void RenderView::timeLineElementTimeUpdated(int index, float previousTime)
{
    Q_UNUSED(index);
    Q_UNUSED(previousTime);
    FrameTimeChanged();
}

void RenderView::playbackFlagsChanged(AnimPlaybackFlags flags)
{
    // AnimLoop alone does not count as playing: it says what happens at the ends, not that time
    // moves.
    if (!(flags & (AnimPlay | AnimRewind | AnimFastForward))) {
        if (m_playbackTimer.isActive())
            m_playbackTimer.stop();
        return;
    }
    // Going from play to rewind or fast forward leaves the running timer and clock alone, as
    // AdvancePlayback reads the speed from the flags at each step. Starting the clock here keeps
    // idle time before playback out of the first step.
    if (!m_playbackTimer.isActive()) {
        m_playbackTimer.start(kPlaybackInterval);
        m_playbackClock.start();
    }
}

void RenderView::userTransformChanged()
{
    if (const QSharedPointer<RenderViewPresenter> presenter = ActivePresenter())
        presenter->Refresh();
    m_boundsDirty = true;
    update();
}

void RenderView::cartonFoldAngleChanged(uint modelId, uint edgeId, float angle)
{
    Q_UNUSED(modelId);
    Q_UNUSED(edgeId);
    Q_UNUSED(angle);
    m_boundsDirty = true;
    update();
}

void RenderView::ShelfModelDataChanged(uint id)
{
    Q_UNUSED(id);
    update();
}

// Every failed check returns before the overlay is touched, so a bad model or mesh index, or a
// mesh without a node, leaves the former mesh and selection shown.
void RenderView::SetSelectedPointMesh(int modelIndex, int meshIndex)
{
    if (!m_document || modelIndex < 0 || modelIndex >= m_document->models.size())
        return;
    const Model& model = m_document->models[modelIndex];
    if (meshIndex < 0 || meshIndex >= model.meshes.size())
        return;
    // Stays -1 unless the lookup writes a node, which the check below relies on.
    int node = -1;
    m_document->FindMeshNode(modelIndex, meshIndex, &node);
    if (node < 0)
        return;
    Guarded([&] { m_pointOverlay.SetMesh(model.meshes[meshIndex], model.NodeWorldMatrix(node)); });
    update();
}

void RenderView::SetSelectedPointIndexes(const QVector<int>& points, const QVector<int>& triangleIndices)
{
    Guarded([&] { m_pointOverlay.SetSelection(points, triangleIndices); });
    update();
}

void RenderView::ClearSelectedPoints()
{
    Guarded([&] { m_pointOverlay.Clear(); });
    update();
}

// --- Failures -----------------------------------------------------------------------------------

void RenderView::Guarded(const std::function<void()>& step)
{
    // Without a context nothing GL-side exists yet: the overlay is empty until the view is shown.
    if (!context())
        return;
    // Slots run outside paintGL, where another widget's context may be current, and GL calls would
    // then go to that one. Only Exception is caught below; other exception types pass on to the
    // caller.
    MakeContextCurrent();
    try {
        step();
    } catch (const Exception& failure) {
        ReportFailure(failure);
    }
}

void RenderView::ReportFailure(const Exception& failure)
{
    // A frame that fails keeps failing on every repaint; the user hears of it once.
    if (failure.Message() == m_lastFailure)
        return;
    // Only the latest message is remembered, so two different failures that alternate are each
    // shown again. paintGL clears it after a complete frame, which lets the same failure be
    // reported anew if it returns later.
    m_lastFailure = failure.Message();
    ++m_reportedFailures;
    PostStatusMessage(tr("Unable to draw the 3D view: %1").arg(failure.Message()), 0);
}

// --- GL entry points ----------------------------------------------------------------------------

void RenderView::initializeGL()
{
    try {
        FitCamera(true);
        m_sceneRenderer.InitialiseGL();
        // Set last, so it stays 0 when the camera fit or the renderer's set-up throws.
        m_initialised = 1;
    } catch (const Exception& failure) {
        ReportFailure(failure);
    }
}

void RenderView::AdvancePlayback(qint64 elapsedMs)
{
    if (!m_document)
        return;
    TimeLine& timeLine = m_document->timeLine;
    const int flags = m_document->playbackFlags;
    // The length in seconds: 150 frames at 30 per second give 5. A rate of zero or less gives 0
    // instead of a division by zero.
    const float duration = timeLine.FramesPerSecond() > 0
                               ? float(timeLine.NumFrames()) / float(timeLine.FramesPerSecond())
                               : 0.0f;
    // Rewind wins if both fast bits are set. At a time of 4.9 s, 100 ms of fast forward give 5.1
    // and 100 ms of rewind give 4.7.
    const float speed = (flags & AnimRewind) ? -2.0f : (flags & AnimFastForward) ? 2.0f : 1.0f;
    float t = timeLine.Time() + float(elapsedMs) / 1000.0f * speed;
    if (!(flags & AnimLoop)) {
        if (t < 0.0f) {
            // The loop bit is clear in this branch, so the mask yields 0 and drops the play,
            // rewind and fast-forward bits, which playbackFlagsChanged treats as a stop. The time
            // is then held at the end it ran past.
            m_document->SetPlaybackFlags(flags & AnimLoop);
            t = 0.0f;
        } else if (t > duration) {
            m_document->SetPlaybackFlags(flags & AnimLoop);
            t = duration;
        }
    } else if (duration > 0.0f) {
        // Keeps the overshoot instead of jumping to an end: with a duration of 5, a time of 5.1
        // becomes 0.1 and -0.1 becomes 4.9. Exactly 5 stays, so the last moment can be shown.
        while (t < 0.0f)
            t += duration;
        while (t > duration)
            t -= duration;
    } else {
        // Looping over an empty time line needs its own case, since adding or subtracting a
        // duration of 0 would never end the loops above.
        t = 0.0f;
    }
    timeLine.SetTime(t);
}

void RenderView::paintGL()
{
    if (!m_document)
        return;
    // Remembers which frame buffer was on top before drawing, so the failure path knows how far to
    // unwind the stack.
    const QSharedPointer<FrameBuffer> entry = RenderContext::GetFrameBuffer();
    try {
        // Runs before CurrentFrame is read below, so the picture shows the new time. restart
        // returns the milliseconds since the last step and resets the clock, so late ticks or
        // extra repaints do not change the playback speed.
        if (m_playbackTimer.isActive())
            AdvancePlayback(m_playbackClock.restart());
        // Device pixels, so the picture fills the widget on scaled screens.
        const qreal ratio = devicePixelRatioF();
        m_viewport.SetRect(QRect(0, 0, qRound(width() * ratio), qRound(height() * ratio)));
        // The floor grid helps the eye on screen; pictures made off screen leave it out.
        m_viewport.SetFlags(m_viewport.GetFlags() | Viewport::FloorGrid);
        DrawFrame(m_viewport, m_document->CurrentFrame());
        m_lastFailure.clear();
    } catch (const Exception& failure) {
        // Hand the widget back the state it had: its own frame buffer on top, no program.
        for (int i = 0; i < 32 && RenderContext::GetFrameBuffer() != entry; ++i)
            RenderContext::PopFrameBuffer();
        // Resetting the program can itself throw. That second error is swallowed so the remaining
        // state is still restored and the first failure is the one reported.
        try {
            RenderContext::UseProgram({});
        } catch (...) {
        }
        RenderContext::SetFrontFace(0);
        RenderContext::SetPolygonOffset(false, 0.0f, 0.0f);
        ReportFailure(failure);
    }
}

} // namespace ka
