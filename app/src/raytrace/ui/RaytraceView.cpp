/*
 * Keeps a renderer in step with a document and paints its frames in an OpenGL widget. Document
 * signals reach the renderer in one of two ways: some slots push at once, while the rest go
 * through Timed, where one shared timer gathers bursts before CarryOut runs them. While the view
 * is stopped, changes are kept as bits in m_pendingChanges or as sets of changed materials, and
 * ApplyChanges sends them at the next Start. Finished frames come back as signals that set display
 * flags, and paintGL then fetches the picture. OffscreenRender borrows the same renderer for a
 * still, so m_offscreen holds display updates back until it is done.
 */
#include "raytrace/ui/RaytraceView.h"

#include "raytrace/MaterialTranslation.h"

#include "raytrace/RenderReportWatch.h"
#include "raytrace/loader/Loader.h"

#include "common/AppGlobals.h"
#include "common/CustomEvents.h"
#include "document/Document.h"
#include "gl/GLFormats.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "model/Progress.h"
#include "scene/BackgroundPlacement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QOpenGLFunctions_3_2_Core>
#include <QSettings>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace ka {

namespace {

// Each repeat of the waiting operation restarts this delay: requests at 0, 400 and 900 ms are
// carried out once, at 1900 ms.
constexpr int kTimedDelayMs = 1000;
// The three display flags are bits of m_displayFlags and can be set together. This one tells
// paintGL to refresh what it shows; without it a repaint draws the same texture again.
constexpr int kNewFrame = 1;
// Set when the environment image was wanted but had no channels yet; paintGL then asks for the
// image again and hands it over.
constexpr int kPushEnvironment = 2;
// Looked at by paintGL only when kNewFrame is set too, so the two have to be set together to bring
// up the grey placeholder.
constexpr int kPlaceholderNext = 4;
// The stored "LumoRenderer/SamplesIndex" is a position in this list, so reordering it changes what
// saved settings mean. SampleCount repeats the length as 6.
const int kSampleCounts[] = {32, 64, 128, 256, 512, 1024};

// The fallback covers a missing settings object or key. A stored value that is not a number
// becomes 0 through toInt, not the fallback.
int SettingValue(const char* key, int fallback)
{
    QSettings* settings = AppGlobals::Settings();
    return settings ? settings->value(QLatin1String(key), fallback).toInt() : fallback;
}

// Packs both indices into one set entry, model in the upper half: model 2, material 5 gives
// 0x0000000200000005. The cast through quint32 keeps a negative material from spilling its sign
// bits into the model half.
quint64 MaterialKey(int model, int material)
{
    return (quint64(quint32(model)) << 32) | quint32(material);
}

// A new QMatrix4x4 is the identity, so the fourth row and column stay 0, 0, 0, 1 around the copied
// rotation.
QMatrix4x4 Widened(const QMatrix3x3& m)
{
    QMatrix4x4 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out(r, c) = m(r, c);
    return out;
}

} // namespace

// An index outside 0 to 5 falls back to the first entry: 3 gives 256, while -1 and 6 give 32.
int RaytraceView::SampleCount(int index)
{
    return index >= 0 && index < 6 ? kSampleCounts[index] : kSampleCounts[0];
}

RaytraceView::RaytraceView(QSharedPointer<Document> document, int libraryId, QWidget* parent)
    : QOpenGLWidget(parent),
      m_renderer(libraryId, SettingValue("Preferences/usage", 80), SettingValue("Preferences/raytraceTextureSize", 4096),
                 (lu::GetLibraryFlags(libraryId) & 2) ? 1 : 0, (lu::GetLibraryFlags(libraryId) & 4) ? 0 : 1)
{
    // Decides how pictures reach the screen: true draws the plug-in's own GL texture, false
    // uploads the mapped framebuffer into m_frameTexture.
    m_sharesTexture = (lu::GetLibraryFlags(libraryId) & 2) != 0;
    // Closing the widget deletes it, so a pointer kept elsewhere must not be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setFormat(SurfaceFormat(false));
    connect(&m_renderer, &LumoRenderer::created, this, &RaytraceView::on_rendererCreated);
    // Frames of a render that was stopped still arrive after the stop (they were queued, or sent
    // before the abort took): they are dropped, or a paused view would read as rendering again.
    connect(&m_renderer, &LumoRenderer::intermediateRenderAvailable, this, [this](float progress, quint64 serial) {
        // The serial is compared when the slot runs, not when the signal was sent: a frame of
        // render 7 handled once Serial() returns 8 is dropped.
        if (serial == m_renderer.Serial())
            on_intermediateRenderAvailable(progress);
    });
    connect(&m_renderer, &LumoRenderer::finalRenderAvailable, this, [this](quint64 serial) {
        if (serial == m_renderer.Serial())
            on_finalRenderAvailable();
    });
    // A failure is passed on whatever render it ended: an off-screen still stops its render
    // before the report reaches the GUI thread, and its caller still has to hear of it.
    connect(&m_renderer, &LumoRenderer::renderError, this, &RaytraceView::on_renderError);
    connect(&m_renderer, &LumoRenderer::currentTaskChanged, this, &RaytraceView::currentTaskChanged);
    // Single shot, so a waiting operation is carried out once and the timer then rests until the
    // next Timed call.
    m_operationTimer.setSingleShot(true);
    m_operationTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_operationTimer, &QTimer::timeout, this, &RaytraceView::on_timedOperationDone);
    m_renderer.SetNumRenderSamples(SampleCount(SettingValue("LumoRenderer/SamplesIndex", 0)));
    m_renderer.SetSamplingStrategy(SettingValue("Preferences/samplestrategy", 2));
    SetDocument(std::move(document));
}

// The order matters: the timer stops first so no operation reaches a renderer being shut down, and
// the renderer goes before the GL objects. Those are released with the context current, which
// deleting GL names requires.
RaytraceView::~RaytraceView()
{
    m_operationTimer.stop();
    m_renderer.Shutdown();
    makeCurrent();
    m_decalShader.reset();
    m_placeholderTexture.reset();
    m_frameTexture.reset();
    doneCurrent();
}

void RaytraceView::SetDocument(QSharedPointer<Document> document)
{
    // Cuts each connection from the old document to this view; otherwise its later edits would
    // still be applied here, against the new document's data.
    if (m_document)
        disconnect(m_document.data(), nullptr, this, nullptr);
    m_document = std::move(document);
    if (!m_document)
        return;
    Document* d = m_document.data();
    connect(d, &Document::timeLineElementContentsChanged, this, &RaytraceView::on_timeLineElementContentsChanged);
    connect(d, &Document::timeLineTimeChanged, this, &RaytraceView::on_timelineTimeChange);
    connect(d, &Document::modelAdd, this, &RaytraceView::on_sceneChange);
    connect(d, &Document::modelRemove, this, &RaytraceView::on_sceneChange);
    connect(d, &Document::modelChanged, this, &RaytraceView::on_sceneChange);
    connect(d, &Document::modelVisibilityChanged, this, &RaytraceView::on_sceneChange);
    connect(d, &Document::meshChanged, this, &RaytraceView::on_sceneChange);
    connect(d, &Document::labelChanged, this, &RaytraceView::on_sceneChange);
    connect(d, &Document::labelAdded, this, &RaytraceView::on_sceneChange);
    connect(d, &Document::labelRemoved, this, &RaytraceView::on_sceneChange);
    connect(d, &Document::cartonFoldAngleChanged, this, &RaytraceView::on_sceneChange);
    connect(d, &Document::nodeMatrixChanged, this, &RaytraceView::on_nodeMatrixChange);
    connect(d, &Document::labelMoved, this, &RaytraceView::on_labelMoved);
    connect(d, &Document::labelMaterialChanged, this, &RaytraceView::on_labelMaterialChanged);
    connect(d, &Document::baseMaterialChanged, this, &RaytraceView::on_baseMaterialChanged);
    connect(d, &Document::allLabelMaterialsChanged, this, &RaytraceView::on_allLabelArtworkChanged);
    connect(d, &Document::environmentChanged, this, &RaytraceView::on_environmentChange);
    connect(d, &Document::interactiveEnvironmentChanged, this, &RaytraceView::on_interactiveEnvironmentChange);
    connect(d, &Document::environmentRotated, this, &RaytraceView::on_environmentRotated);
    connect(d, &Document::interactiveEnvironmentRotated, this, &RaytraceView::on_interactiveEnvironmentRotated);
    connect(d, &Document::diffuseBrightnessChanged, this, &RaytraceView::on_environmentColCorrectionChange);
    connect(d, &Document::brightnessChanged, this, &RaytraceView::on_environmentColCorrectionChange);
    connect(d, &Document::contrastChanged, this, &RaytraceView::on_environmentColCorrectionChange);
    connect(d, &Document::saturationChanged, this, &RaytraceView::on_environmentColCorrectionChange);
    connect(d, &Document::hueChanged, this, &RaytraceView::on_environmentColCorrectionChange);
    connect(d, &Document::backgroundColourChanged, this, &RaytraceView::on_backgroundColourChanged);
    connect(d, &Document::useEnvironmentChanged, this, &RaytraceView::on_useBackgroundChanged);
    connect(d, &Document::backgroundImageChanged, this, &RaytraceView::on_useBackgroundChanged);
    connect(d, &Document::backgroundImageAlignmentChanged, this, &RaytraceView::on_imageAlignmentChanged);
    connect(d, &Document::floorReflectionsChanged, this, &RaytraceView::on_floorReflectonsChanged);
    connect(d, &Document::shadowLightsChanged, this, &RaytraceView::on_shadowLightsChanged);
    connect(d, &Document::shelfModelDataChanged, this, &RaytraceView::on_shelfModelDataChanged);
    connect(d, &Document::flexibilityChanged, this, &RaytraceView::on_flexibilityChanged);
    connect(d, &Document::hideRearFacingRTElementsChanged, this, &RaytraceView::on_hideRearFacingRTElementsChanged);
    // EnvironmentChange is left out because ApplyChanges adds it, along with BackplateChange,
    // whenever it handles SceneChange.
    const int all = CameraModelChange | CameraChange | SceneChange | BackplateChange;
    if (!m_running)
        m_pendingChanges = all;
    else
        ChangedApplied(ApplyChanges(all));
}

// A change applied while running: render it once the first frame was asked for, else let the
// first paint ask.
void RaytraceView::ChangedApplied(bool changed)
{
    if (!changed)
        return;
    if (m_firstFrameRequested)
        m_renderer.TriggerRender();
    else
        update();
}

// Measured in the widget's device-independent pixels, the same unit UpdateBackplateCoords computes
// in.
QSize RaytraceView::FrameSize() const
{
    return QSize(width(), height());
}

// --- applying the document ---------------------------------------------------------------------

void RaytraceView::PushEnvironmentMatrix()
{
    // The renderer gets the inverse of the document's rotation. ApplyChanges calls this on each
    // run, whatever its mask.
    m_renderer.SetEnvironmentMatrix(Widened(m_document->environment.RotationMatrix()).inverted(), true);
}

// All five values travel in one call, so a change to any of them can share timed operation 6. Note
// the argument order: contrast comes before brightness.
void RaytraceView::PushLightingCorrection()
{
    const Environment& e = m_document->environment;
    m_renderer.SetLightingCorrection(e.diffusebrightness, e.contrast, e.brightness, e.saturation, e.hue);
}

// The renderer takes the camera's placement in the scene, which is the inverse of the view matrix;
// OffscreenRender converts its own camera the same way.
void RaytraceView::PushCamera()
{
    const TimeLineFrame& frame = m_document->CurrentFrame();
    m_renderer.SetCameraFOV(m_document->CameraFov());
    m_renderer.SetCameraMatrix(CameraViewMatrix(frame.camera).inverted());
}

// Returns the renderer's answer. Operations 10 and 12 try it with rebuild false and fall back to a
// whole scene change when it returns false; ApplyChanges passes true after sending new geometry.
bool RaytraceView::PushFloor(bool rebuild)
{
    const FloorReflections& floor = m_document->floorReflections;
    return m_renderer.SetFloor(rebuild, m_document->shadowLightsActive, floor.active, floor.opacity, floor.depth,
                               floor.offset);
}

// An image wins over the environment, and the environment over the two colours, so
// useEnvironmentAsBackground has no effect here while an image is set.
void RaytraceView::PushBackground()
{
    const Background& background = m_document->background;
    if (!background.image.isNull()) {
        m_renderer.SetBackplateBitmap(background.image);
        // The corners depend on the image's size as well as the view's, so they have to follow
        // each new bitmap.
        UpdateBackplateCoords();
    } else if (m_document->useEnvironmentAsBackground) {
        m_renderer.ClearBackplate();
    } else {
        m_renderer.SetBackplateColour(background.topcolour, background.bottomcolour);
    }
}

void RaytraceView::UpdateBackplateCoords()
{
    const QImage& image = m_document->background.image;
    // Besides the missing image, this keeps a view without extent away from the divisions by width
    // and height below.
    if (image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRect view(0, 0, width(), height());
    const Background& background = m_document->background;
    ComputeBackgroundQuad(m_backgroundLock, m_backgroundOffsets, view, view, QPoint(),
                          QRect(0, 0, image.width() - 1, image.height() - 1), background.alignment,
                          background.imageFitToScreen, background.imageLocked);
    // The corner offsets move the view's corners onto the image's, y upwards; the plug-in wants
    // the image's top-left and bottom-right corners in the frame's 0..1 space, y downwards.
    const float w = float(width()), h = float(height());
    // In an 800 by 600 view, a first offset of (80, -60) gives top left (0.1, 0.1), and a last
    // offset of (-80, 60) gives bottom right (0.9, 0.9): the image is inset by a tenth on each
    // side.
    const QVector2D topLeft(m_backgroundOffsets[0].x() / w, -m_backgroundOffsets[0].y() / h);
    const QVector2D bottomRight((w + m_backgroundOffsets[3].x()) / w, (h - m_backgroundOffsets[3].y()) / h);
    m_renderer.SetBackplateBitmapCoords(topLeft, bottomRight);
}

// Sends the materials collected since the last call. Because they sit in a set, several edits of
// one material within the delay cost one update.
void RaytraceView::UpdateBaseMaterials()
{
    for (quint64 key : qAsConst(m_changedBaseMaterials)) {
        const int model = int(key >> 32);
        const int material = int(quint32(key));
        // Keys can wait in the set while the view is stopped, and models or materials may have
        // gone since, so stale indices are skipped.
        if (model < 0 || model >= m_document->models.size())
            continue;
        const Model& m = m_document->models[model];
        if (material < 0 || material >= m.materials.size())
            continue;
        // A film's material is traced as the scene's translation traced it.
        bool film = false;
        // One thin-film mesh using the material is enough for the film version to be sent, even if
        // other meshes with the same material are not films.
        for (const Mesh& mesh : m.meshes)
            film |= int(mesh.materialIndex) == material && IsThinFilm(mesh.flags, m.materials[material]);
        m_renderer.UpdateMaterial(model, material,
                                  film ? ThinFilmMaterial(m.materials[material]) : m.materials[material]);
    }
    m_changedBaseMaterials.clear();
}

// Labels are remembered by id and looked up again here, so they are still found when their indices
// have shifted; one that has been removed is skipped. A label is sent only with both a front and a
// back material.
void RaytraceView::UpdateLabelMaterials()
{
    for (quint32 id : qAsConst(m_changedLabels)) {
        int labelIndex = -1, modelIndex = -1;
        m_document->LabelIndexById(id, &labelIndex, &modelIndex);
        if (labelIndex < 0 || modelIndex < 0)
            continue;
        const Model& model = m_document->models[modelIndex];
        const Label& label = model.labels[labelIndex];
        const Material* front = nullptr;
        const Material* back = nullptr;
        QVector<NodeModifier> modifiers;
        Material film;
        // A label without the BaseArtwork flag carries its own two materials and needs no search
        // through the nodes.
        if (!(label.flags & Label::BaseArtwork)) {
            front = &label.labelFrontMaterial;
            back = &label.labelBackMaterial;
        } else {
            // A label that is part of its model's mesh takes its sides from the pieces carrying it.
            bool first = true;
            for (const Node& node : model.nodes) {
                if (node.baseArtworkIndex != labelIndex)
                    continue;
                for (quint32 meshIndex : node.meshes) {
                    if (meshIndex >= quint32(model.meshes.size()))
                        continue;
                    const Mesh& mesh = model.meshes[int(meshIndex)];
                    if (mesh.materialIndex >= quint32(model.materials.size()))
                        continue;
                    const Material* material = &model.materials[int(mesh.materialIndex)];
                    if (IsThinFilm(mesh.flags, *material)) {
                        film = ThinFilmMaterial(*material);
                        material = &film;
                    }
                    // The modifiers come from the node of the first usable mesh; nodes found later
                    // can still supply a side but do not replace them.
                    if (first) {
                        modifiers = node.modifiers;
                        first = false;
                    }
                    // A mesh with none of the 0x3c bits serves both sides and ends the search.
                    // Otherwise 0x04 supplies the front and 0x08 the back, so a mesh with flags
                    // 0x10 supplies neither.
                    if (!(mesh.flags & 0x3c)) {
                        front = back = material;
                    } else {
                        if (mesh.flags & 0x04)
                            front = material;
                        if (mesh.flags & 0x08)
                            back = material;
                    }
                    // This leaves the mesh loop; the same test after it leaves the node loop.
                    if (front && back)
                        break;
                }
                if (front && back)
                    break;
            }
        }
        if (front && back)
            m_renderer.UpdateLabelMaterial(label, modifiers, *front, *back);
    }
    m_changedLabels.clear();
}

// Sends the given changes together with those still pending, and returns whether a new render is
// called for. Camera model, scene and environment changes answer true; a backplate or camera
// change alone answers false.
bool RaytraceView::ApplyChanges(int mask)
{
    m_pendingChanges |= mask;
    bool changed = false;
    if (m_pendingChanges & CameraModelChange) {
        m_renderer.SetCamera(QStringLiteral("pinhole"));
        changed = true;
    }
    if (m_pendingChanges & SceneChange) {
        const TimeLineFrame& frame = m_document->CurrentFrame();
        m_renderer.UpdateGeometry(m_document->models.data(), m_document->models.size(), frame.nodeMatrices,
                                  m_document->hideRearFacingRTElements ? 3 : 0);
        // The scene step has to stay ahead of the environment and backplate steps, because the
        // bits it adds here are tested further down in the same call.
        m_pendingChanges |= BackplateChange | EnvironmentChange;
        PushFloor(true);
        // The complete models have just been sent with their current materials, so single updates
        // collected earlier have nothing left to add.
        m_changedBaseMaterials.clear();
        m_changedLabels.clear();
        changed = true;
    }
    if (m_pendingChanges & EnvironmentChange) {
        const FloatImage& image = m_document->environment.SourceImage();
        // No channels means there is no image to send yet. The flag and the repaint move the job
        // to paintGL.
        if (image.Channels() == 0) {
            m_displayFlags |= kPushEnvironment;
            update();
        } else {
            m_renderer.SetEnvironmentLighting(image);
        }
        changed = true;
    }
    // These four run whatever the mask. That is why material edits made while stopped need no
    // pending bit: their sets stay filled until the next call comes through here.
    PushLightingCorrection();
    PushEnvironmentMatrix();
    UpdateBaseMaterials();
    UpdateLabelMaterials();
    if (m_pendingChanges & BackplateChange) {
        PushBackground();
        const Background& background = m_document->background;
        if (background.hasForeground && !background.foreimage.isNull()) {
            m_renderer.SetBackplateForegroundBitmap(background.foreimage);
            UpdateBackplateCoords();
        }
    }
    // The frame size goes with the camera, so a resize while stopped is recorded as CameraChange.
    if (m_pendingChanges & CameraChange) {
        PushCamera();
        m_renderer.SetCameraResolution(FrameSize());
    }
    // Cleared last, in one go, since the scene step may have added bits during the call.
    m_pendingChanges = 0;
    return changed;
}

// --- starting and stopping ---------------------------------------------------------------------

void RaytraceView::Start()
{
    // Cancels a placeholder ordered by StopAndClear that no paint has shown yet, so the next new
    // frame is fetched instead.
    m_displayFlags &= ~kPlaceholderNext;
    if (m_running) {
        // After its final frame the view still follows the document, but its renderer waits for
        // the next change: the panel shows the picture as finished, and its Start asks for a new
        // render of the same scene.
        if (m_finished && !m_offscreen) {
            m_finished = false;
            if (m_firstFrameRequested)
                m_renderer.TriggerRender();
            else
                update();
        }
        return;
    }
    m_finished = false;
    // A mask of 0 adds nothing and sends just what was collected while the view was stopped.
    const bool changed = ApplyChanges(0);
    // A renderer still on its way out of the last render stops without rendering again unless
    // told to: the trigger keeps it going, or starts it again once it has stopped.
    if (changed || !m_renderer.isRunning() || m_renderer.Stopping()) {
        // A still triggers at once because it cannot count on a paint: the widget may be hidden.
        // On a view that has not asked for a frame yet, update() leaves the request to paintGL.
        if (m_firstFrameRequested || m_offscreen)
            m_renderer.TriggerRender();
        else
            update();
    }
    // update() only schedules a paint, so paintGL runs after this line and finds m_running set,
    // which it needs to request the first frame.
    m_running = true;
}

// m_firstFrameRequested stays as it is, so a later Start can trigger directly without waiting for
// a paint. From here on, document changes are collected instead of sent.
void RaytraceView::Stop()
{
    if (!m_running)
        return;
    m_renderer.Stop(false);
    m_running = false;
    m_finished = false;
}

void RaytraceView::StopAndClear()
{
    if (!m_running)
        return;
    // kNewFrame is needed as well, because paintGL tests kPlaceholderNext inside its new-frame
    // branch. The grey texture appears with the next paint; a view that was already stopped keeps
    // its picture.
    m_displayFlags |= kNewFrame | kPlaceholderNext;
    m_renderer.Stop(false);
    m_running = false;
    m_finished = false;
}

void RaytraceView::SetNumSamples(int count)
{
    m_renderer.SetNumRenderSamples(count);
}

bool RaytraceView::event(QEvent* event)
{
    // Start and stop requests are consumed here; the base class handles the other events.
    if (event->type() == QEvent::Type(ZUNOStartRaytracerEventType)) {
        Start();
        return true;
    }
    if (event->type() == QEvent::Type(ZUNOStopRaytracerEventType)) {
        Stop();
        return true;
    }
    return QOpenGLWidget::event(event);
}

// --- document slots ----------------------------------------------------------------------------

bool RaytraceView::DeferWhileStopped(int bits)
{
    // An off-screen still owns the renderer's camera and size until it is done.
    if (m_running && !m_offscreen)
        return false;
    // True tells the caller to do nothing more: the bits wait for the next ApplyChanges.
    m_pendingChanges |= bits;
    return true;
}

void RaytraceView::on_timeLineElementContentsChanged()
{
    if (DeferWhileStopped(CameraChange))
        return;
    PushCamera();
}

// Acts at once, while on_environmentChange waits out the timer, so the picture can follow a change
// still being made.
void RaytraceView::on_interactiveEnvironmentChange()
{
    if (DeferWhileStopped(EnvironmentChange))
        return;
    const FloatImage& image = m_document->environment.SourceImage();
    // An image without channels is passed over here, leaving the renderer's current lighting in
    // place.
    if (image.Channels() != 0)
        m_renderer.SetEnvironmentLighting(image);
    m_renderer.TriggerRender();
}

void RaytraceView::on_interactiveEnvironmentRotated()
{
    if (DeferWhileStopped(EnvironmentChange))
        return;
    PushEnvironmentMatrix();
    m_renderer.TriggerRender();
}

void RaytraceView::on_backgroundColourChanged()
{
    if (DeferWhileStopped(BackplateChange))
        return;
    m_renderer.SetBackplateColour(m_document->background.topcolour, m_document->background.bottomcolour);
}

void RaytraceView::on_useBackgroundChanged()
{
    if (DeferWhileStopped(BackplateChange))
        return;
    PushBackground();
}

void RaytraceView::on_imageAlignmentChanged()
{
    if (DeferWhileStopped(BackplateChange))
        return;
    UpdateBackplateCoords();
}

void RaytraceView::on_hideRearFacingRTElementsChanged(bool hide)
{
    if (!m_running)
        return;
    if (hide)
        ChangedApplied(ApplyChanges(CameraModelChange | CameraChange | SceneChange | BackplateChange));
    else
        m_renderer.ResetBeautify();
}

// One timer and one slot serve all operations. A different operation carries out the waiting one
// immediately, so none is lost and their order is kept: operation 2 followed 300 ms later by 3
// runs 2 at that moment and 3 a second after its own last request.
void RaytraceView::Timed(int operation)
{
    if (m_timedOperation != 0 && m_timedOperation != operation)
        CarryOut(m_timedOperation);
    m_timedOperation = operation;
    m_operationTimer.start(kTimedDelayMs);
}

void RaytraceView::on_timedOperationDone()
{
    const int operation = m_timedOperation;
    // The slot is emptied before the work, so an operation requested during CarryOut would not be
    // wiped afterwards.
    m_timedOperation = 0;
    CarryOut(operation);
}

void RaytraceView::resizeEvent(QResizeEvent* event)
{
    // Dragging a window edge sends many resize events; the renderer gets the new size once they
    // pause.
    Timed(1);
    QOpenGLWidget::resizeEvent(event);
}

void RaytraceView::on_baseMaterialChanged(int modelIndex, int materialIndex)
{
    // An operation is just a number, so what changed has to be kept in the set, and kept before
    // Timed is called.
    m_changedBaseMaterials.insert(MaterialKey(modelIndex, materialIndex));
    Timed(2);
}

void RaytraceView::on_labelMaterialChanged(uint labelID)
{
    m_changedLabels.insert(labelID);
    Timed(3);
}

// The numbers here and in the neighbouring slots are the case labels in CarryOut and must stay in
// step with them. Slots sharing a number also share one wait.
void RaytraceView::on_environmentChange() { Timed(4); }
void RaytraceView::on_environmentRotated() { Timed(5); }
void RaytraceView::on_environmentColCorrectionChange() { Timed(6); }
void RaytraceView::on_timelineTimeChange() { Timed(7); }
// The id is not needed, as operation 8 sends the whole scene's geometry again; operations 9 and 13
// drop theirs for the same reason.
void RaytraceView::on_nodeMatrixChange(uint) { Timed(8); }
void RaytraceView::on_labelMoved(uint) { Timed(9); }
void RaytraceView::on_shadowLightsChanged() { Timed(10); }
void RaytraceView::on_sceneChange() { Timed(11); }
void RaytraceView::on_flexibilityChanged() { Timed(11); }
void RaytraceView::on_floorReflectonsChanged() { Timed(12); }
void RaytraceView::on_shelfModelDataChanged(uint) { Timed(13); }

void RaytraceView::on_allLabelArtworkChanged()
{
    // The set is filled before Timed runs, so on a running view a waiting operation 3 is carried
    // out at once with every label in it, and operation 14 then finds the set empty.
    for (const Model& model : qAsConst(m_document->models))
        for (const Label& label : model.labels)
            m_changedLabels.insert(label.id);
    Timed(14);
}

// While the view is stopped, or a still is being made, the mask is just remembered; otherwise it
// is applied and a render follows if ApplyChanges asks for one.
void RaytraceView::PushSceneChange(int mask)
{
    if (DeferWhileStopped(mask))
        return;
    if (ApplyChanges(mask))
        m_renderer.TriggerRender();
}

void RaytraceView::CarryOut(int operation)
{
    if (!m_document)
        return;
    // OffscreenRender processes events while it waits, so the timer can fire in the middle of a
    // still. The operation is kept in order and replayed once the view's camera and size are back.
    if (m_offscreen) {
        m_heldOperations.append(operation);
        return;
    }
    switch (operation) {
    case 1:
        if (m_running) {
            m_renderer.SetCameraResolution(FrameSize());
            UpdateBackplateCoords();
        } else {
            // ApplyChanges sends the frame size along with the camera, so this bit covers the
            // resize at the next Start.
            m_pendingChanges |= CameraChange;
        }
        break;
    case 2:
        // When stopped, nothing is done and the set stays filled for the next ApplyChanges; labels
        // are treated the same way below.
        if (m_running)
            UpdateBaseMaterials();
        break;
    case 3:
    case 14:
        if (m_running)
            UpdateLabelMaterials();
        break;
    case 4:
        if (!m_running) {
            m_pendingChanges |= EnvironmentChange;
            break;
        }
        // Follows the environment step of ApplyChanges, including the detour through paintGL for
        // an image that has no channels yet.
        if (m_document->environment.SourceImage().Channels() == 0) {
            m_displayFlags |= kPushEnvironment;
            update();
        } else {
            m_renderer.SetEnvironmentLighting(m_document->environment.SourceImage());
        }
        PushEnvironmentMatrix();
        PushLightingCorrection();
        m_renderer.TriggerRender();
        break;
    case 5:
        // Sent whether or not the view is running, as is the lighting correction below.
        PushEnvironmentMatrix();
        break;
    case 6:
        PushLightingCorrection();
        break;
    case 7:
    case 8:
    case 9:
    case 11:
    case 13:
        // The camera goes along because it belongs to the current timeline frame, which a time
        // change can replace.
        PushSceneChange(SceneChange | CameraChange);
        break;
    case 10:
    case 12:
        // The cheaper floor update is tried first. If the renderer declines it, the scene change
        // sends the geometry again and rebuilds the floor.
        if (!PushFloor(false))
            PushSceneChange(SceneChange);
        break;
    default:
        break;
    }
}

// --- frames ------------------------------------------------------------------------------------

void RaytraceView::on_rendererCreated()
{
    // Without a shared texture there is nothing to fetch; otherwise the context must be current,
    // since this slot runs outside paintGL.
    if (!m_sharesTexture)
        return;
    makeCurrent();
    m_pluginTexture = m_renderer.GetOGLTexture();
    doneCurrent();
}

void RaytraceView::on_intermediateRenderAvailable(float progress)
{
    // A still has its own size and camera, so its frames must not appear in the view;
    // OffscreenRender follows them through its observer.
    if (m_offscreen)
        return;
    m_finished = false;
    m_displayFlags |= kNewFrame;
    update();
    Q_EMIT intermediateRenderAvailable(progress);
}

void RaytraceView::on_finalRenderAvailable()
{
    if (m_offscreen)
        return;
    // A final frame handled after the view was stopped does not count as finished, since that
    // state is what lets Start on a running view ask for another render.
    m_finished = m_running;
    m_displayFlags |= kNewFrame;
    update();
    // Progress 1.0 goes out before the final signal, so a listener that follows progress alone
    // also sees the end.
    Q_EMIT intermediateRenderAvailable(1.0f);
    Q_EMIT finalRenderAvailable();
}

void RaytraceView::on_renderError(int code)
{
    Q_EMIT renderError(code);
}

void RaytraceView::showEvent(QShowEvent*) {}

void RaytraceView::initializeGL()
{
    m_decalShader = ShaderProgram::Create(QStringLiteral(":/resource/singledecal"));
    m_placeholderTexture = Texture::Make(4, 4, 2, 0, 0);
    // Sixteen opaque mid-grey pixels of four bytes each, 64 bytes in all; drawn over the full view
    // they give an even grey.
    const QVector<uchar> grey = [] {
        QVector<uchar> pixels(4 * 4 * 4);
        for (int i = 0; i < 16; ++i) {
            pixels[4 * i] = pixels[4 * i + 1] = pixels[4 * i + 2] = 128;
            pixels[4 * i + 3] = 255;
        }
        return pixels;
    }();
    m_placeholderTexture->Resize(4, 4, grey.constData(), 0);
    m_placeholderTexture->SetFilter(0);
    // Created just for views that upload frames themselves; GrabFrame takes a null m_frameTexture
    // as the sign that it has no picture to return. The 4 by 4 size is provisional, as paintGL
    // resizes it to each frame.
    if (!m_sharesTexture) {
        m_frameTexture = Texture::Make(4, 4, 2, 0, 0);
        m_frameTexture->SetFilter(0);
        m_frameTexture->SetWrap(1);
    }
}

void RaytraceView::paintGL()
{
    m_viewport.SetRect(QRect(0, 0, width(), height()));
    if (!m_document)
        return;
    m_document->CurrentFrame();
    // The first frame is requested from a paint, when the widget has been laid out and its size is
    // known. Later renders are triggered directly.
    if (m_running && !m_firstFrameRequested) {
        m_renderer.SetCameraResolution(FrameSize());
        m_renderer.TriggerRender();
        m_firstFrameRequested = true;
    }
    if (m_displayFlags & kPushEnvironment) {
        m_renderer.SetEnvironmentLighting(m_document->environment.SourceImage());
        PushEnvironmentMatrix();
        if (m_running)
            m_renderer.TriggerRender();
        m_displayFlags &= ~kPushEnvironment;
    }
    RenderContext::ClearErrors();
    if (m_displayFlags & kNewFrame) {
        // With a placeholder ordered, the renderer's frame is not fetched at all, so an old
        // picture cannot replace the grey.
        if (!(m_displayFlags & kPlaceholderNext)) {
            if (m_sharesTexture) {
                m_pluginTexture = m_renderer.GetOGLTexture();
            } else if (m_frameTexture) {
                int w = 0, h = 0, rowLength = 0;
                const unsigned char* pixels = m_renderer.MapFramebuffer(&w, &h, &rowLength);
                if (pixels && w > 0 && h > 0) {
                    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
                    // Framebuffer rows may be longer than the picture: with a width of 800 and a
                    // row length of 832, GL skips 32 pixels after each row. The value is context
                    // state and must return to 0, or later uploads of tightly packed images would
                    // be read skewed.
                    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
                    m_frameTexture->Resize(w, h, pixels, 0);
                    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                }
                m_renderer.UnmapFramebuffer();
            }
            m_showPlaceholder = false;
        } else {
            m_showPlaceholder = true;
            // The order is used up here, but m_showPlaceholder keeps the grey on screen through
            // later repaints until another new frame is fetched.
            m_displayFlags &= ~kPlaceholderNext;
        }
        m_displayFlags &= ~kNewFrame;
    }
    if (!m_decalShader)
        return;
    RenderContext::SetViewport(m_viewport.TileRect());
    RenderContext::UseProgram(m_decalShader);
    const GLenum unit = m_decalShader->GetTextureUnit(QStringLiteral("us_decal"));
    if (m_showPlaceholder)
        RenderContext::BindTexture(m_placeholderTexture, unit);
    else if (m_sharesTexture)
        RenderContext::BindTexture(GL_TEXTURE_2D, m_pluginTexture, unit);
    else
        RenderContext::BindTexture(m_frameTexture, unit);
    RenderContext::SetBlendMode(0);
    RenderContext::DrawFullScreenQuad();
    RenderContext::UseProgram({});
}

QImage RaytraceView::GrabFrame()
{
    // With the plug-in's own GL texture the picture never reaches a texture of the view.
    if (!m_frameTexture)
        return QImage();
    // Called outside painting, so the context has to be made current. The image is what paintGL
    // last uploaded, which may be older than the renderer's newest frame.
    makeCurrent();
    const QImage image = m_frameTexture->GetImage(0, 0);
    doneCurrent();
    return image;
}

// --- mouse -------------------------------------------------------------------------------------

void RaytraceView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Equal positions mean the pointer has not yet moved far enough to count as a drag;
    // mouseMoveEvent relies on that.
    m_pressPosition = m_lastPosition = event->pos();
    m_dragging = true;
    event->accept();
}

void RaytraceView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = false;
    event->accept();
}

void RaytraceView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_document) {
        event->ignore();
        return;
    }
    const QPoint position = event->pos();
    // Small movements count as a click until the start distance is reached. With a distance of 10,
    // a move of (4, 3) is ignored, while (6, 5) turns the camera by the full 6 and 5, as
    // m_lastPosition still holds the press point.
    if (m_lastPosition == m_pressPosition &&
        (position - m_pressPosition).manhattanLength() < QApplication::startDragDistance()) {
        event->accept();
        return;
    }
    if (m_dragging) {
        const TimeLineFrame& frame = m_document->CurrentFrame();
        const QPoint delta = position - m_lastPosition;
        // One pixel adds 1 to the angle, vertical movement to pitch and horizontal to yaw. Both
        // are computed before either setter runs, so the first cannot affect the second.
        const float pitch = frame.camera.pitch + float(delta.y());
        const float yaw = frame.camera.yaw + float(delta.x());
        m_document->SetCameraPitch(pitch);
        m_document->SetCameraYaw(yaw);
        // Emitted once, after both angles are set, so listeners do not see a half-turned camera.
        Q_EMIT m_document->cameraSettingsChanged();
        m_lastPosition = position;
    }
    event->accept();
}

void RaytraceView::wheelEvent(QWheelEvent* event)
{
    if (!m_document) {
        event->ignore();
        return;
    }
    QVector3D position = m_document->CurrentFrame().camera.position;
    // A usual wheel notch of 120 moves the camera by 30: z goes from 100 to 130. The limits apply
    // afterwards, so a notch the other way from z 10 stops at 2 instead of passing through to -20.
    position.setZ(std::clamp(position.z() + float(event->angleDelta().y()) * 0.25f, 2.0f, 10000.0f));
    m_document->SetCameraPosition(position);
    Q_EMIT m_document->cameraSettingsChanged();
    event->accept();
}

// --- stills ------------------------------------------------------------------------------------

QImage RaytraceView::OffscreenRender(const QSize& size, const TimeLineFrame::CameraDesc& camera,
                                     const QColor& background, Progress& progress)
{
    // The section has 100 steps, one for each percent of the render.
    progress.BeginSection(100, QString(), __FILE__, __LINE__);
    // The view's own render gives way to the still and is not resumed at the end: the view stays
    // stopped until the next Start.
    if (m_running) {
        m_renderer.Stop(true);
        m_running = false;
    }
    // Pending changes have to go out before the still's size, camera and background are set,
    // because ApplyChanges would otherwise overwrite them with the view's values.
    ApplyChanges(0);
    // Kept so that the view gets its own flags back after the still, which renders with the lowest
    // bit off.
    const int flags = m_renderer.GetRenderFlags();
    m_renderer.SetRenderFlags(flags & ~1);
    m_renderer.SetCameraResolution(size);
    // An invalid colour leaves the renderer's current backplate in place.
    if (background.isValid())
        m_renderer.SetBackplateColour(background, background);
    // Read after ApplyChanges, so it is the up-to-date view camera that is put back at the end.
    const QMatrix4x4 kept = m_renderer.CameraMatrix();
    m_renderer.SetCameraMatrix(CameraViewMatrix(camera).inverted());

    // Must be set before Start, which then triggers without waiting for a paint. It also makes the
    // document slots and CarryOut hold their work back.
    m_offscreen = true;
    RenderReportWatch observer;
    // Added before Start, so that no report of the new render is missed.
    m_renderer.AddObserver(&observer);
    Start();
    // The wait never blocks for long: a cancel, or a renderer that stopped reporting, is noticed
    // within one poll.
    int percent = 0;
    bool failed = false;
    while (percent < 100 && !progress.cancelled()) {
        // Waits up to 50 ms for a report. After a timeout, events are processed so that a cancel
        // can get through and the window stays responsive.
        if (!observer.Reports().tryAcquire(1, 50)) {
            QCoreApplication::processEvents();
            continue;
        }
        if (observer.Error() != 0) {
            failed = true;
            break;
        }
        // Rounding down means 100 is reached only at full progress: 0.999 counts as 99, so the
        // loop does not end one frame early.
        const int reached = std::min(100, int(std::floor(observer.Progress() * 100.0f)));
        if (reached == percent) {
            QCoreApplication::processEvents();
            continue;
        }
        // Catches up on skipped percentages: going from 12 to 15 makes three steps. A report lower
        // than the last one makes none and leaves percent as it was.
        for (; percent < reached; ++percent)
            progress.Step(QString());
    }
    if (m_running) {
        m_renderer.Stop(true);
        m_running = false;
    }
    // The observer lives on this function's stack, so it must be taken off the renderer before
    // returning, and after the render has been stopped.
    m_renderer.RemoveObserver(&observer);
    m_offscreen = false;

    QImage image;
    // A cancelled still returns the picture as far as it got; an error leaves the image null.
    if (!failed) {
        int w = 0, h = 0, rowLength = 0;
        const unsigned char* pixels = m_renderer.MapFramebuffer(&w, &h, &rowLength);
        if (pixels && w > 0 && h > 0) {
            image = QImage(w, h, QImage::Format_RGB32);
            for (int y = 0; y < h; ++y) {
                // The row length counts pixels of four bytes: at 832 pixels a row, row 2 starts at
                // byte 6656. Working in size_t keeps large stills from overflowing an int.
                const unsigned char* row = pixels + std::size_t(y) * std::size_t(rowLength) * 4;
                auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
                // Source bytes run red, green, blue; 0x10, 0x20, 0x30 become 0xFF102030. The
                // fourth byte is ignored.
                for (int x = 0; x < w; ++x)
                    out[x] = 0xFF000000u | (uint(row[4 * x]) << 16) | (uint(row[4 * x + 1]) << 8) | row[4 * x + 2];
            }
        }
        m_renderer.UnmapFramebuffer();
    }
    // The view's camera, size and flags go back before the held operations run, so that those work
    // on the view's state and not the still's.
    m_renderer.SetCameraMatrix(kept);
    m_renderer.SetCameraResolution(FrameSize());
    m_renderer.SetRenderFlags(flags);
    // The list is emptied before the replay, and m_offscreen is already false, so CarryOut
    // performs the operations instead of holding them again. With the view stopped, scene changes
    // among them become pending bits.
    for (const int operation : std::exchange(m_heldOperations, {}))
        CarryOut(operation);
    progress.EndSection();
    if (progress.Sections().size() <= 1)
        progress.finished();
    if (image.isNull())
        return image;
    // The framebuffer may differ from the requested size; the result is stretched to it without
    // smoothing and without keeping proportions.
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace ka
