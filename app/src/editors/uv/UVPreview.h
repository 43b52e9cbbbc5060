#pragma once

#include "editors/uv/UVPointRecord.h"
#include "editors/uv/UVPreviewRenderer.h"
#include "geometry/primitives/AABoundingBox.h"
#include "gl/OffscreenRendererSource.h"
#include "gl/Viewport.h"
#include "model/Mesh.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QVector>
#include <QVector3D>

namespace ka {

class Exception;

/// \brief The UV editor's two-dimensional view: a mesh's UV layout over its label artwork.
///
/// Owns the camera (the visible rectangle of the layout, pan and zoom), the mouse state machine and
/// the selection rules; it never changes texture coordinates itself. Selections and drags are
/// reported through its signals, and the editor hands the moved positions back through
/// SetUVPositions. All positions it exchanges are in UV pixels: x right, y down, v = 1 at the top
/// of the label. It takes no keyboard focus (the editor handles every key) and draws a frame only
/// when something it shows has changed.
class UVPreview : public OffscreenRendererSource
{
    Q_OBJECT

public:
    /// Transform tools (SetTransformMode).
    enum TransformMode
    {
        Move = 0,
        Rotate = 1,
        Scale = 2,
        ConicalWarp = 3,
        FrameMove = 4,
    };
    /// What the left button does (SetInteractionMode).
    enum InteractionMode
    {
        SelectEdit = 0,
        Pan = 1,
        ZoomOut = 2,
        ZoomIn = 3,
        ZoomArea = 4,
    };

    UVPreview(const Mesh& mesh, const QImage& labelImage, const QSurfaceFormat& format, QWidget* parent);
    ~UVPreview() override;

    void DrawFrame(const Viewport& viewport, const TimeLineFrame& frame) override;

    /// The scene point under a widget pixel, before the pan offset is taken off.
    QPointF MapToScene(const QPoint& p) const;
    /// Ten widget pixels in UV pixels.
    float PickTolerance() const;
    /// The side of the transform frame's handles in UV pixels (15 widget pixels).
    float HandleSize() const;
    /// The frame handle under a widget pixel: 0 outside the frame, 1 to 8 the handles, 9 inside.
    int HitTestTransformFrame(const QPoint& p) const;
    bool IsOverSelection(const QPoint& p) const;

    void SetMesh(const Mesh& mesh);
    void SetTransformMode(int mode);
    void SetInteractionMode(int mode) { interactionMode = mode; }
    void SelectAll();
    void InvertSelection();
    void SelectSet(const QVector<int>& points, const QVector<int>& faces);
    void SetSelection(const QVector<int>& points, const QVector<int>& faces);
    void ClearSelection();
    void SetUVPositions(const QVector<UVPointRecord>& records, const QVector<int>& points, const QVector<int>& faces,
                        const QVector<float>& weights);
    void SetGridAlignmentLines(const QVector<int>& horizontal, const QVector<int>& vertical);
    void SetSoftSelectionRadius(float radius);
    void SetTransparency(float opacity);
    void SetShowPoints(bool on);
    void SetShowSeams(bool on);
    /// Fits the layout at the next frame.
    void RequestFit();
    QVector3D SelectionCentre() const;
    AABoundingBox SelectionBounds() const;
    QVector<QVector3D> UVPositions() const { return renderer.UVPoints(); }
    const Mesh& CurrentMesh() const { return mesh; }
    const QImage& LabelImage() const { return labelImage; }
    /// Frames drawn since construction.
    int FrameCount() const { return m_frames; }

    Mesh mesh;
    UVPreviewRenderer renderer;
    int transformMode = Move;
    Viewport viewport;
    float cameraDistance = 0.0f;
    QRect lastTileRect{0, 0, -1, -1};
    QPoint lastMousePos;
    QPoint pressPos;
    bool fitPending = true;
    QColor clearColour{200, 200, 200, 255};
    QImage labelImage;
    int labelWidth = 0;
    int labelHeight = 0;
    bool marqueeArmed = false;
    bool marqueeMoved = false;
    QPoint marqueeStart;
    QPoint marqueeEnd;
    bool buttonDown = false;
    bool dragging = false;
    float farPlane = 0.0f;
    float zoomFactor = 1.0f;
    QPointF panOffset{0, 0};
    QRectF viewRect{0, 0, 0, 0};
    int interactionMode = SelectEdit;
    bool shiftAtPress = false;
    bool altAtPress = false;
    QLineF pressLine;
    float lastAngle = 0.0f;
    int selectMode = 0; ///< 0 points, 1 faces
    int grabbedHandle = 0;
    /// Set by the editor while Space or its Pan button forces panning; the view never reads it.
    bool panOverride = false;

Q_SIGNALS:
    void selectionChanged();
    void storeUndo(QString label, QVector<QVector3D>& beforePoints, QVector<QVector3D>& beforePositions,
                   QVector<int>& beforeIndices, QVector<QVector3D>& afterPoints, QVector<QVector3D>& afterPositions,
                   QVector<int>& afterIndices);
    /// offset and angle since the previous report, the grabbed frame handle, accumulate, final.
    void positionChanged(QPointF offset, float angle, int handle, bool accumulate, bool final);
    void storeUndoUISettings();
    void storeUndoData();
    void selectionSetChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void initializeGL() override;
    void paintGL() override;

private:
    void PrepareLabelImage();
    void Fit(const QRect& tile);
    /// Runs a step that touches the renderer with the context current; the program's errors are
    /// reported once, never thrown out of an event handler or slot.
    template <typename Step>
    void Guarded(Step step);
    void Report(const Exception& failure);
    QPointF SceneAt(const QPoint& p) const { return MapToScene(p) - panOffset; }
    /// The angle (degrees, 0 to 360) from pressLine to the line from the selection centre to p.
    float AngleAt(const QPoint& p) const;
    void ClickSelect(const QPoint& p, bool add, bool remove);
    void MarqueeSelect(const QPoint& a, const QPoint& b, bool add, bool remove);
    void PanBy(const QPoint& d);
    void ZoomToArea(const QPointF& a, const QPointF& b);
    /// Applies a whole-selection change and reports it.
    void ApplySelection(const QVector<QVector3D>& positions, const QVector<int>& points, const QVector<int>& faces,
                        bool matchCoincident);
    /// The points that exist, and the whole triangles of existing points, each triangle once.
    QVector<int> ValidPoints(const QVector<int>& points) const;
    QVector<int> ValidFaces(const QVector<int>& faces) const;
    QVector<QVector3D> PositionsOf(const QVector<int>& points) const;

    bool m_initialised = false;
    /// Widget rectangle of the last frame, which the mapping between widget and scene uses.
    QRect m_mapViewport;
    int m_frames = 0;
    QString m_lastFailure;
};

} // namespace ka
