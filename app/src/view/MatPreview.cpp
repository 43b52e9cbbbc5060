/*
 * Shows a model, or chosen members of a model array, in a widget under the default environment's
 * light, and turns mouse input into view changes. Drags, wheel turns and double clicks change the
 * view state and ask for a repaint; paintGL then hands over to DrawFrame, which computes missing
 * bounds, refits the camera if needed, builds the matrices and draws. The lighting maps made in
 * initializeGL go into each scene. Two cached values steer the fit: an invalid fitBox is measured
 * again, and a tile that differs from m_lastFitRect triggers a new fit when autoFit is on.
 */
#include "view/MatPreview.h"

#include "view/RenderView.h"

#include <QtMath>
#include <cmath>

#include "document/Document.h"
#include "gl/LightingMaps.h"
#include "gl/FrameBuffer.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "model/Model.h"
#include "model/core/Exception.h"
#include "scene/Environment.h"
#include "scene/TimeLineFrame.h"
#include "shrink/Shrinkwrap.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <QWheelEvent>

#include <cmath>

namespace ka {

namespace {

// The same field of view and near plane feed both the fit and the projection in DrawFrame; if they
// differed, the fitted distance would not suit the picture. The far value is a minimum that
// DrawFrame raises for large or distant models.
constexpr float kPreviewFieldOfView = 45.0f;
constexpr float kPreviewNear = 2.0f;
constexpr float kPreviewFar = 500.0f;
// Stands in for width / height in the fit of a fixed-aspect preview. A 600 x 400 widget would
// otherwise be fitted with 1.5.
constexpr float kPreviewFixedAspect = 1.2f;
// A deferred pack is drawn this long after its window's first shown paint.
constexpr int kPackAfterShowMs = 20;

} // namespace

MatPreview::MatPreview(const QSharedPointer<Document>& document, Model* models, const QSurfaceFormat& format,
                       QWidget* parent, bool fixedAspect)
    : OffscreenRendererSource(format, parent)
    , m_document(document)
    , m_models(models)
    , m_fixedAspect(fixedAspect)
{
    // The default environment's colour correction, as the render view applies a project's.
    const Environment environment = Environment::DefaultEnvironment();
    diffuseBrightness = environment.diffusebrightness;
    brightness = environment.brightness;
    contrast = environment.contrast;
    // Must follow the setting of m_models: it derives m_hasModels from that pointer and turns on
    // sorted transparency when there are models.
    ResetRotation();
}

// The list replaces the default {0}, which stands for the first model alone. The indices are used
// unchecked, so each must lie inside the array at models; an empty list draws no model.
MatPreview::MatPreview(const QSharedPointer<Document>& document, Model* models, const QVector<int>& modelIndices,
                       const QSurfaceFormat& format, QWidget* parent, bool fixedAspect)
    : MatPreview(document, models, format, parent, fixedAspect)
{
    m_modelIndices = modelIndices;
}

MatPreview::~MatPreview()
{
    EndBusyPointer();
    // The members holding GL objects die after this body, while the view's context is current, so
    // each is deleted in the context that made it.
    makeCurrent();
}

void MatPreview::SetDocument(const QSharedPointer<Document>& document)
{
    m_document = document;
}

// The pointer is read as the start of an array, and m_modelIndices stays as it was, so the indices
// must be valid for the new models too. Drawing ends up enabled, whatever SetDrawEnabled set
// before.
void MatPreview::SetModel(Model* model)
{
    m_drawEnabled = false;
    if (model) {
        // The renderer keys its buffers by model id. Dropping them makes a model with the same id
        // but rebuilt geometry upload again.
        m_renderer.ResetVertexBuffers({uint(model->Id())});
        m_renderer.ResetIndexBuffers({uint(model->Id())});
    }
    m_models = model;
    m_drawEnabled = true;
    update();
}

// Returns without drawing when there are no models. fitBox is left alone, so the new fit uses the
// old bounds unless they have been invalidated elsewhere.
void MatPreview::Refresh(bool resetView)
{
    makeCurrent();
    if (!m_hasModels)
        return;
    if (m_models) {
        QVector<uint> ids;
        for (int index : qAsConst(m_modelIndices))
            ids.append(uint(m_models[index].Id()));
        m_renderer.ResetVertexBuffers(ids);
        m_renderer.ResetIndexBuffers(ids);
    }
    repaint();
    if (resetView) {
        m_rotationX = m_restRotationX;
        m_rotationY = m_restRotationY;
        m_panning = false;
        m_pan.setX(0.0f);
        m_pan.setY(0.0f);
    }
    // An empty rectangle matches no real tile, so with autoFit on the next frame fits again and
    // sets a new distance.
    m_lastFitRect = QRect();
    update();
}

void MatPreview::SetOffscreenPassEnabled(bool on)
{
    m_offscreenPass = on;
}

// Changes only the given bits: switching 4 off in flags 5 leaves 1. It asks for no repaint, so the
// change shows with the next frame.
void MatPreview::SetViewportFlag(int flag, bool on)
{
    m_viewport.SetFlags(on ? (m_viewport.GetFlags() | flag) : (m_viewport.GetFlags() & ~flag));
}

void MatPreview::SetShowWireframe(bool on)
{
    SetViewportFlag(Viewport::Wireframe, on);
}

void MatPreview::SetShowNormals(bool on)
{
    SetViewportFlag(Viewport::DrawNormals, on);
}

// Holds back only the models; the background and the shrink film are still drawn.
void MatPreview::SetDrawEnabled(bool on)
{
    m_drawEnabled = on;
}

// Sets the rest angles that later resets return to, and turns the view to them now. A zero vector
// has no direction and is ignored.
void MatPreview::SetViewVector(const QVector3D& direction)
{
    if (direction.isNull())
        return;
    const double across = std::hypot(double(direction.x()), double(direction.z()));
    // The length of the vector does not matter, since atan2 works on ratios. (1, 0, 1) gives tilt
    // 0 and turn -45; (0, 1, 0) gives across 0 and tilt 90, a view from straight above.
    m_restRotationX = float(qRadiansToDegrees(std::atan2(double(direction.y()), across)));
    m_restRotationY = float(-qRadiansToDegrees(std::atan2(double(direction.x()), double(direction.z()))));
    m_rotationX = m_restRotationX;
    m_rotationY = m_restRotationY;
    update();
}

void MatPreview::ResetRotation()
{
    m_rotationX = m_restRotationX;
    m_rotationY = m_restRotationY;
    update();
    // Refresh does nothing while this is false.
    m_hasModels = m_models != nullptr;
    if (m_models)
        SetViewportFlag(Viewport::SortedTransparency, true);
}

// The rest angles stay as they are, so the next ResetRotation undoes this turn.
void MatPreview::SetViewAngles(float tilt, float turn)
{
    m_rotationX = tilt;
    m_rotationY = turn;
    update();
}

void MatPreview::initializeGL()
{
    // Lit by the default environment's prefiltered maps; every preview of the program shares them,
    // so only the first one made waits for the prefilter.
    const Environment environment = Environment::DefaultEnvironment();
    const LightingMaps maps = LightingMaps::Make(environment, true);
    m_environmentRotation = environment.RotationMatrix();
    m_specularMap = maps.specular;
    m_irradianceMap = maps.irradiance;
    m_backgroundCube = maps.background;
    // The renderer's own textures and programs (noise, white opacity, unlit program): without them
    // the material programs sample nothing and the pack shows as a flat silhouette.
    try {
        m_renderer.InitialiseGL();
    } catch (const Exception& failure) {
        // The failure is logged and goes no further, so the signal below is still emitted.
        qWarning("%s", qPrintable(failure.Message()));
    }
    Q_EMIT openGLInitialised();
}

void MatPreview::SetDrawAfterFirstPaint(bool on)
{
    m_drawAfterFirstPaint = on;
}

void MatPreview::paintEvent(QPaintEvent* event)
{
    // Only a paint of the window defers: a grab of the frame buffer draws the pack at once.
    m_inPaintEvent = true;
    OffscreenRendererSource::paintEvent(event);
    m_inPaintEvent = false;
}

void MatPreview::hideEvent(QHideEvent* event)
{
    // A preview closed before its pack was drawn leaves no busy pointer behind.
    EndBusyPointer();
    OffscreenRendererSource::hideEvent(event);
}

// Qt keeps override cursors on a stack for the whole application. The flag pairs one restore with
// one set, so calls from the destructor, a hide and a finished frame never take off a cursor that
// something else put there.
void MatPreview::EndBusyPointer()
{
    if (!m_busyPointer)
        return;
    m_busyPointer = false;
    QGuiApplication::restoreOverrideCursor();
}

void MatPreview::paintGL()
{
    m_viewport.SetRect(QRect(0, 0, width(), height()));
    if (m_drawAfterFirstPaint && m_inPaintEvent) {
        RenderContext::SetViewport(QRect(0, 0, width(), height()));
        QColor clear = clearColour;
        clear.setAlpha(255);
        RenderContext::ClearColour(0, clear);
        RenderContext::ClearDepth(1.0f);
        // Several paints can pass here before the pack is drawn; only the first puts a cursor on
        // the stack.
        if (!m_busyPointer) {
            m_busyPointer = true;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        }
        // The toolkit may paint a window before the window system shows it; the pack waits for a
        // paint of the shown window. The toolkit hands the window system what it painted only
        // when its event loop waits: a timer the loop waits for, not a zero one, puts the window
        // on the screen before the pack's frame is drawn.
        const QWindow* shown = window()->windowHandle();
        // Later paints during the wait must not start a second timer.
        if (!m_packScheduled && shown && shown->isExposed()) {
            m_packScheduled = true;
            // With this as the timer's context, Qt drops the call if the preview is destroyed
            // first.
            QTimer::singleShot(kPackAfterShowMs, this, [this] {
                m_drawAfterFirstPaint = false;
                update();
            });
        }
        return;
    }
    DrawFrame(m_viewport, TimeLineFrame());
    EndBusyPointer();
}

// Replaces the target with one of the tile's size. Colour texture 0, whose format depends on
// alpha, is the one the FXAA pass reads; m_offscreenAlpha records the choice so that DrawFrame can
// tell when the target no longer fits.
void MatPreview::MakeOffscreenTarget(const QRect& tile, bool alpha)
{
    m_offscreenTarget = FrameBuffer::Create();
    m_offscreenTarget->AttachTexture(Texture::Make(tile.width(), tile.height(), alpha ? 2 : 1, 0, 0), 0, 0);
    m_offscreenTarget->AttachTexture(Texture::Make(tile.width(), tile.height(), 1, 0, 0), 1, 0);
    QSharedPointer<Texture> depth = Texture::Make(tile.width(), tile.height(), 8, 0, Texture::Rectangle);
    depth->SetFilter(1);
    depth->SetWrap(2);
    m_offscreenTarget->AttachTexture(depth, 5, 0);
    m_offscreenAlpha = alpha;
}

void MatPreview::DrawFrame(const Viewport& viewport, const TimeLineFrame& frame)
{
    RenderContext::ClearErrors();
    const QRect tile = viewport.TileRect();
    const bool alpha = viewport.GetFlags() & Viewport::KeepAlpha;

    if (m_offscreenPass) {
        if (!m_offscreenTarget || m_offscreenTarget->Width() != tile.width()
            || m_offscreenTarget->Height() != tile.height()
            || m_offscreenAlpha != alpha)
            MakeOffscreenTarget(tile, alpha);
        // All drawing up to the matching PopFrameBuffer goes into this target.
        RenderContext::PushFrameBuffer(m_offscreenTarget);
    }

    const QHash<int, QMatrix4x4> noTransforms;
    const QHash<int, QMatrix4x4>& transforms = m_document ? m_document->CurrentFrame().nodeMatrices : noTransforms;
    // Measured once and kept until something invalidates it, as a double click does. With neither
    // models nor a film it stays invalid, and the fit below uses the origin and radius 0.
    if (!fitBox.valid) {
        if (m_models) {
            for (int index : qAsConst(m_modelIndices))
                fitBox = fitBox.United(m_models[index].BoundingBox(transforms));
        }
        if (shrinkWrap)
            fitBox = fitBox.United(shrinkWrap->BoundingBox());
    }
    const float diagonal = fitBox.valid ? (fitBox.maxima - fitBox.minima).length() : 0.0f;

    QMatrix4x4 view;
    float farPlane = kPreviewFar;
    // A valid frame brings its own camera; the preview's rotation, pan and distance then play no
    // part, and no fit is made.
    if (frame.valid) {
        view = CameraViewMatrix(frame.camera);
        farPlane = std::max(kPreviewFar, diagonal + frame.camera.position.z());
    } else {
        // refitPending forces a fit even with autoFit off. FitModel fills m_fitCentre, m_scale and
        // m_distance, so a fit discards any wheel zoom.
        if ((autoFit && tile != m_lastFitRect) || refitPending) {
            // The lower bound of 1 avoids dividing by zero in a widget without height.
            const float aspect = m_fixedAspect ? kPreviewFixedAspect : float(width()) / float(std::max(1, height()));
            const QVector3D centre = fitBox.valid ? fitBox.Centre() : QVector3D();
            const float radius = fitBox.valid ? diagonal * 0.5f : 0.0f;
            SceneRenderer::FitModel(centre, m_fitCentre, m_scale, m_distance, m_fixedAspect, radius,
                                    kPreviewFieldOfView, kPreviewNear, kPreviewFar, aspect);
            m_lastFitRect = tile;
            refitPending = false;
        }
        // QMatrix4x4 multiplies from the right, so a vertex meets these steps in reverse: the fit
        // centre moves to the origin, then come turn, tilt, scale and the shift away from the
        // camera. Swapping the rotations would make the tilt axis turn with the model.
        view.translate(-m_pan.x(), -m_pan.y(), -m_distance);
        view.scale(m_scale);
        view.rotate(m_rotationX, 1.0f, 0.0f, 0.0f);
        view.rotate(m_rotationY, 0.0f, 1.0f, 0.0f);
        view.translate(-m_fitCentre);
        // Keeps the back of a large or zoomed-out model from being clipped: diagonal 120 at
        // distance 450 gives 570, while at distance 300 the sum of 420 leaves the minimum of 500.
        farPlane = std::max(kPreviewFar, diagonal + m_distance);
    }

    RenderContext::SetViewport(tile);
    RenderContext::SetMatrix(RenderContext::Projection,
                             PerspectiveMatrix(kPreviewFieldOfView, kPreviewNear, farPlane, viewport));
    QColor clear = clearColour;
    // When alpha is kept, pixels that nothing covers must stay transparent.
    clear.setAlpha(alpha ? 0 : 255);
    RenderContext::ClearColour(0, clear);
    RenderContext::ClearDepth(1.0f);
    RenderContext::SetDepthTest(3);
    RenderContext::SetCullMode(2);
    RenderContext::SetMatrix(RenderContext::View, view);
    RenderContext::SetMatrix(RenderContext::Model, QMatrix4x4());

    // The film is drawn in two passes, 0 before the models and 1 after them, so the second works
    // on a picture that already holds the models.
    Shrinkwrap* const films[1] = {shrinkWrap};
    if (shrinkWrap)
        m_shrinkRenderer.Draw(films, 1, m_specularMap, viewport, 0);

    if (m_drawEnabled && m_models && !m_modelIndices.isEmpty()) {
        SceneRenderer::SceneFrame scene;
        scene.inputs.ambientSpecular = m_specularMap;
        scene.inputs.ambientDiffuse = m_irradianceMap;
        scene.inputs.background = m_backgroundCube;
        scene.inputs.diffuseBrightness = diffuseBrightness;
        scene.inputs.brightness = brightness;
        scene.inputs.contrast = contrast;
        scene.inputs.environmentRotation = m_environmentRotation;
        scene.inputs.selectionTint = QVector3D();
        scene.viewport = viewport;
        // Works on the scene's own copy, leaving the caller's flags alone. Sorted transparency
        // depends here on the offscreen pass alone, whatever the viewport asked for.
        scene.viewport.SetFlags(m_offscreenPass ? (viewport.GetFlags() & ~Viewport::SortedTransparency)
                                                : (viewport.GetFlags() | Viewport::SortedTransparency));
        scene.frameId = ++m_frameId;
        m_renderer.DrawScene(m_models, m_modelIndices, scene);
    }

    if (shrinkWrap)
        m_shrinkRenderer.Draw(films, 1, m_specularMap, viewport, 1);

    if (m_offscreenPass) {
        RenderContext::PopFrameBuffer();
        // Popping can reveal the widget's own surface or a target pushed by the caller. The first
        // needs the whole widget as its viewport, the second a tile at its origin; FXAA then draws
        // the smoothed picture there.
        if (!RenderContext::GetFrameBuffer())
            RenderContext::SetViewport(QRect(0, 0, width(), height()));
        else
            RenderContext::SetViewport(QRect(0, 0, tile.width(), tile.height()));
        m_fxaa.Apply(m_offscreenTarget->GetTexture(0, 0), alpha);
    }
    RenderContext::UseProgram(QSharedPointer<ShaderProgram>());
}

void MatPreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_rotating = true;
    } else if (event->button() == Qt::RightButton && panEnabled) {
        m_panning = true;
    } else {
        // An ignored press goes on to the parent widget, which may have a use for it.
        event->ignore();
        return;
    }
    m_lastMouse = event->pos();
    event->accept();
}

void MatPreview::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_rotating && !m_panning)
        return;
    const QPoint delta = event->pos() - m_lastMouse;
    // One pixel is one degree: 30 pixels to the right add 30 to the turn. Rotation wins if both
    // buttons are held.
    if (m_rotating) {
        m_rotationX += float(delta.y());
        m_rotationY += float(delta.x());
    } else {
        // DrawFrame translates by the negated pan, so subtracting here makes the model follow the
        // pointer: 10 pixels right give pan -10 and a shift of +10. Widget y grows downwards,
        // hence the opposite sign below.
        m_pan.setX(m_pan.x() - float(delta.x()));
        m_pan.setY(m_pan.y() + float(delta.y()));
    }
    m_lastMouse = event->pos();
    event->accept();
    update();
}

void MatPreview::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing either button ends both drags.
    m_rotating = false;
    m_panning = false;
    event->accept();
}

void MatPreview::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Pan and zoom are dropped but the rotation is kept. The invalid box makes the next frame
    // measure the models before it fits them.
    m_pan = QVector3D();
    refitPending = true;
    fitBox = AABoundingBox();
    event->accept();
    update();
}

void MatPreview::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch of 120 changes the distance by 12, with the sign from
    // WheelZoomDirection. The distance has no limits here.
    if (wheelZoomEnabled)
        m_distance += RenderView::WheelZoomDirection() * float(event->angleDelta().y()) * 0.1f;
    // Accepted even with zoom off, so a surrounding scroll area does not scroll.
    event->accept();
    update();
}

} // namespace ka
