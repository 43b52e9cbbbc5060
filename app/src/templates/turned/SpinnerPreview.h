#pragma once

#include "gl/OffscreenRendererSource.h"
#include "gl/Viewport.h"
#include "templates/turned/SweepMesh.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSharedPointer>
#include <QVector>
#include <QVector3D>

class QSurfaceFormat;

namespace ka {

class Progress;
class Spinner3DObject;

/// \brief The live 3-D view of a loft: the solid through a stack of cross-sections, lit by a
/// head-light, turned with the left mouse button and moved nearer or farther with the wheel.
///
/// Owns one loft with GPU use on and rebuilds it when handed a new stack. The owner writes
/// divisions, smooth, clearColour and refitRequested directly. Nothing is drawn before the first
/// SetShapes or Rebuild, nor while the loft is being rebuilt.
class SpinnerPreview : public OffscreenRendererSource
{
    Q_OBJECT

public:
    SpinnerPreview(const QSharedPointer<QObject>& ownerHandle, const QVector<Spinner3DObject*>& shapes, int divisions,
                   bool smooth, const QSurfaceFormat& format, QWidget* parent);
    /// Makes the view's context current first, so that the loft's buffers go in their context.
    ~SpinnerPreview() override;

    /// The stack (each shape followed by its arc or interim sections; not owned) becomes the loft;
    /// resetRotation turns the view back to the front. The camera is fitted again at the next frame.
    void SetShapes(const QVector<Spinner3DObject*>& shapes, bool resetRotation, Progress& progress);
    /// Builds the current stack again (after a change of smooth or of the loft's smoothing angle).
    void Rebuild(bool resetRotation, Progress& progress);
    void ExportMeshes(const QVector<int>& parts, QVector<QVector3D>& vertices, QVector<QVector3D>& normals,
                      QVector<QVector3D>& texCoords, QVector<int>& indices, float& width, float& height,
                      QVector<QLineF>& outline, bool smooth, Progress& progress);

    void DrawFrame(const Viewport& viewport, const TimeLineFrame& frame) override;

    SweepMesh& Mesh() { return m_mesh; }
    const QVector<Spinner3DObject*>& Shapes() const { return m_shapes; }
    float Pitch() const { return m_pitch; }
    float Yaw() const { return m_yaw; }
    float Distance() const { return m_distance; }
    const QVector3D& Centre() const { return m_centre; }
    const QVector3D& Scale() const { return m_scale; }

    int divisions = 0;
    bool smooth = false;
    QColor clearColour{200, 200, 200, 255};
    bool refitRequested = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void initializeGL() override;
    void paintGL() override;

private:
    void BuildAndUpload(bool resetRotation, Progress& progress);

    QSharedPointer<QObject> m_ownerHandle;
    QVector<Spinner3DObject*> m_shapes;
    SweepMesh m_mesh;
    Viewport m_viewport;
    float m_pitch = 0.0f;
    float m_yaw = 0.0f;
    QVector3D m_centre;
    QVector3D m_scale;
    float m_distance = 0.0f;
    QRect m_fittedRect;
    bool m_dragging = false;
    QPoint m_lastMousePos;
    bool m_uploadPending = false;
};

} // namespace ka
