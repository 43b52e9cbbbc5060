#pragma once

#include "geometry/primitives/AABoundingBox.h"
#include "gl/FxaaPass.h"
#include "gl/OffscreenRendererSource.h"
#include "gl/SceneRenderer.h"
#include "gl/Viewport.h"
#include "shrink/ShrinkRenderer.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

namespace ka {

class Document;
class FrameBuffer;
class Model;
class Shrinkwrap;
class Texture;

/// \brief The small interactive view that shows one model (or some models of an array) lit by the
/// default environment: the 3-D preview of the material editor and of every template dialog.
///
/// Left drag rotates, right drag pans (when allowed), the wheel zooms (when allowed), a double
/// click fits again. It never edits the document; it reads only the current animation frame.
class MatPreview : public OffscreenRendererSource
{
    Q_OBJECT

public:
    MatPreview(const QSharedPointer<Document>& document, Model* models, const QSurfaceFormat& format, QWidget* parent,
               bool fixedAspect);
    MatPreview(const QSharedPointer<Document>& document, Model* models, const QVector<int>& modelIndices,
               const QSurfaceFormat& format, QWidget* parent, bool fixedAspect);
    ~MatPreview() override;

    void SetDocument(const QSharedPointer<Document>& document);
    /// Shows another model (a template that rebuilt its model); the fit box is kept.
    void SetModel(Model* model);
    /// Drops the GL copies of the models and draws again; resetView also zeroes rotation and pan.
    void Refresh(bool resetView);
    void SetOffscreenPassEnabled(bool on);
    void SetShowWireframe(bool on);
    void SetShowNormals(bool on);
    void SetDrawEnabled(bool on);
    void ResetRotation();
    /// Turns the view: tilt about the horizontal axis, then turn about the vertical one (degrees).
    void SetViewAngles(float tilt, float turn);
    /// The direction the preview looks at the model from when its view is reset (the default,
    /// +z, looks at the front); the template dialogs turn their packs to show more than one side.
    void SetViewVector(const QVector3D& direction);
    /// For a preview that is part of a dialog's first screen: until its window is on the screen
    /// it shows only the background, and the pack follows from the event loop right after, under
    /// the busy pointer. The dialog's window (which the toolkit puts on screen only once every
    /// OpenGL view in it has drawn) then shows at once, without waiting for the programs, buffers
    /// and textures that a first frame of the pack builds. Set before the preview is first shown.
    void SetDrawAfterFirstPaint(bool on);

    void DrawFrame(const Viewport& viewport, const TimeLineFrame& frame) override;

    // Read by tests and callers that frame the preview themselves.
    float RotationX() const { return m_rotationX; }
    float RotationY() const { return m_rotationY; }
    QVector3D Pan() const { return m_pan; }
    float Distance() const { return m_distance; }
    const Viewport& OwnViewport() const { return m_viewport; }

    /// A shrink film drawn with the models (set directly by the shrink templates).
    Shrinkwrap* shrinkWrap = nullptr;
    bool wheelZoomEnabled = false;
    /// Handed to the scene renderer with the environment lighting; the default environment's.
    float diffuseBrightness = 1.0f;
    float brightness = 0.0f;
    float contrast = 1.0f;
    bool refitPending = false;
    QColor clearColour{200, 200, 200, 255};
    bool autoFit = true;
    bool panEnabled = false;
    /// Bounds of what is drawn; rebuilt at the next frame when invalid.
    AABoundingBox fitBox;

Q_SIGNALS:
    void openGLInitialised();

protected:
    void initializeGL() override;
    void paintGL() override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void MakeOffscreenTarget(const QRect& tile, bool alpha);
    void SetViewportFlag(int flag, bool on);
    void EndBusyPointer();

    QSharedPointer<Document> m_document;
    Model* m_models = nullptr;
    QVector<int> m_modelIndices{0};
    SceneRenderer m_renderer;
    ShrinkRenderer m_shrinkRenderer;
    QSharedPointer<Texture> m_specularMap;
    QSharedPointer<Texture> m_irradianceMap;
    QSharedPointer<Texture> m_backgroundCube;
    /// The default environment's turn, for its diffuse light and reflections alike.
    QMatrix3x3 m_environmentRotation;
    Viewport m_viewport;
    QSharedPointer<FrameBuffer> m_offscreenTarget;
    bool m_offscreenAlpha = false;
    FxaaPass m_fxaa;
    bool m_hasModels = true;
    float m_rotationX = 0.0f;
    float m_rotationY = 0.0f;
    QVector3D m_fitCentre;
    QVector3D m_pan;
    QVector3D m_scale;
    float m_distance = 0.0f;
    QRect m_lastFitRect;
    bool m_rotating = false;
    float m_restRotationX = 0.0f, m_restRotationY = 0.0f;
    QPoint m_lastMouse;
    bool m_fixedAspect = false;
    bool m_offscreenPass = false;
    bool m_panning = false;
    bool m_drawEnabled = true;
    qint64 m_frameId = 0;
    bool m_drawAfterFirstPaint = false;
    bool m_inPaintEvent = false;
    bool m_packScheduled = false;
    bool m_busyPointer = false;
};

} // namespace ka
