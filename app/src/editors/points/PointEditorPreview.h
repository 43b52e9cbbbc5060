#pragma once

#include "editors/points/MovedPoints.h"
#include "editors/points/PointEditorMeshRenderer.h"
#include "editors/points/PointEditorMeshState.h"
#include "editors/points/VertexFaceTable.h"
#include "geometry/primitives/AABoundingBox.h"
#include "gl/OffscreenRendererSource.h"
#include "gl/Viewport.h"
#include "model/core/Plane.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QMatrix4x4>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

#include <functional>
#include <unordered_set>

class QMouseEvent;
class QWheelEvent;

namespace ka {

class Mesh;

/// \brief The point editor's OpenGL view: one edited mesh through an orthographic camera.
///
/// The view owns the renderer that draws the mesh, its selection and overlays; it keeps the camera
/// (rotation, pan, zoom, the fitted window) and tells the editor about selections and drags only
/// through its signals. Every call that touches the renderer makes the view's context current.
class PointEditorPreview : public OffscreenRendererSource
{
    Q_OBJECT

public:
    PointEditorPreview(const QVector<PointEditorMeshState>* records, int meshIndex, const QSurfaceFormat& format,
                       QWidget* parent);
    ~PointEditorPreview() override;

    void DrawFrame(const Viewport& viewport, const TimeLineFrame& frame) override;

    /// The next frame fits the window to the mesh.
    void RequestViewFit();
    /// The fitted, unpanned, unzoomed camera of the current rotation.
    void ComputeHomeView();

    // Mesh and selection, as the editor drives them.
    /// Clears the selection and makes the record current in the renderer; an index beyond the
    /// records only clears the selection and hides the gizmo.
    void ReloadMesh(int meshIndex, bool rebuildAll);
    /// Reloads the current record's mesh data and keeps the selection when it still fits.
    void ReloadMeshData();
    void ClearSelection();
    /// Hands the lists to the renderer; no signal and no gizmo change.
    void SetSelectionLists(const QVector<QVector3D>& positions, const QVector<int>& points, const QVector<int>& faces,
                           const QVector<int>& edges, bool resetSeeds, const QVector<float>& weights,
                           bool rebuildGrid);
    void SetSelectedPoints(const QVector<int>& points);
    /// New vertex positions with the selection that goes with them.
    void SetVertexPositions(const QVector<QVector3D>& vertices, const QVector<QVector3D>& positions,
                            const QVector<int>& points, const QVector<int>& faces, const QVector<int>& edges,
                            const QVector<float>& weights);
    /// Moved vertices of the current mesh under the same selection (a drag step): only their
    /// buffer runs are written; the selected points take selectedPositions. False when the view
    /// could not take them (the caller then sets all positions).
    bool MoveVertexPositions(const MovedPoints& moved, const QVector<QVector3D>& selectedPositions);
    void SetSoftSelectionRadius(float radius);
    /// The steps after every whole change of the selection: gizmo, signals, repaint.
    void AnnounceSelection(QVector<int> points, QVector<QVector3D> positions);
    void UpdateSelectionCentre(const QVector<QVector3D>& positions);
    /// Centre of the box of the listed vertices; the origin for none; the curve centre in curve mode.
    QVector3D SelectionCentre(const QVector<int>& vertexIndices) const;
    QVector3D SelectionCentre() const;
    /// The edge list in edge mode, else the face list.
    QVector<int> SelectedElementIndices() const;

    // Whole selections (every list is kept free of repeats).
    void SelectAll();
    void InvertSelection();
    void SelectFacesInRect(const QPoint& a, const QPoint& b, bool add, bool subtract);
    void SelectEdgesInRect(const QPoint& a, const QPoint& b, bool add, bool subtract);
    void DropBackFacingSelection(QVector<QVector3D>& positions, QVector<int>& points, QVector<int>& faces,
                                 QVector<int>& edges);
    /// Appends the vertices lying exactly on selected positions that are not selected yet.
    void AddCoincidentPoints(QVector<QVector3D>& positions, QVector<int>& points);
    bool IsBackFacing(const QVector3D& a, const QVector3D& b, const QVector3D& c) const;
    /// The move along axis a (and b for a plane handle) whose view is drag, a vector in the view
    /// plane of normal viewNormal: the selection stays under the pointer along the handle.
    static QVector3D AlongAxes(const QVector3D& drag, const QVector3D& viewNormal, const QVector3D& a,
                               const QVector3D& b);
    bool IsVertexPickable(int vertex, const QMatrix4x4& modelView, const std::unordered_set<int>& hiddenFaces) const;

    // Modes.
    void SetToolMode(int mode);
    int ToolMode() const { return toolMode; }
    void SetInteractionMode(int mode) { interactionMode = mode; }
    void SetTransformMode(int mode);
    void SetGizmoLocalOrientation(bool on);
    void SetSelectSimilar(bool on) { selectSimilar = on; }
    void SetRenderMode(int mode);
    void SetSelectionType(int type);
    void SetNormalDisplay(bool shown, float length);

    // Pivot and gizmo.
    /// Shows the pivot marker at the pivot and moves the gizmo to where it belongs.
    void RefreshPivot();
    void SetPivotToSelectionCentre();
    void ResetPivot();
    void OrientGizmo(bool toSelection);
    void GizmoAxes(QVector3D& normal, QVector3D& xAxis, QVector3D& yAxis) const;
    QVector3D GizmoCentre() const;
    void UpdateGizmoPosition();
    void NotifySelectionCentre();

    // Picking (pointer positions in widget pixels).
    int PickPoint(const QPoint& pos, const QVector<QVector3D>& points);
    int HoverVertex(const QPoint& pos);
    bool PickEdge(const QPoint& pos, QVector<QVector3D>& ends, QVector<int>& indices);
    QVector3D ScreenToPlane(const QPoint& pos);
    QVector3D DragDelta(const QPoint& from, const QPoint& to);
    void SelectAt(const QPoint& pos, bool add, bool remove);
    void SelectEdgeAt(const QPoint& pos, bool add, bool remove);
    void SelectFaceAt(const QPoint& pos, bool add, bool remove);
    void SelectInRect(const QPoint& a, const QPoint& b, bool add, bool remove);
    /// The gizmo handle under the pointer (7 for none), stored as the gizmo's highlighted handle.
    int GizmoHoverTest(const QPoint& pos);

    // Camera.
    void ZoomToRect(const QPoint& a, const QPoint& b);
    void Pan(const QVector2D& step);
    QRectF VisibleViewRect() const;
    QMatrix4x4 ModelViewProjection() const;

    // Drawing tools.
    void FinishDrawing();
    void FinishCutShape();
    void FinishCutLine();
    void CancelToolInput();
    void ClearCutOutline();

    void SetConstraintLines(const QVector<int>& vertexPairs);
    void SetBackgroundImage(const QImage& image, const QRectF& rect, int opacityPercent);
    void SetBackgroundRect(const QRectF& rect);
    void SetBackgroundOpacity(int percent);
    void RemoveBackgroundImage();
    const QVector<QVector3D>& VertexPositions() const { return renderer.vertices; }
    /// The drawing scale of the last frame: scene units per widget pixel across and down.
    QVector2D UnitsPerPixel() const;

    PointEditorMeshRenderer renderer;
    int meshIndex = 0;
    int transformMode = 0;
    int interactionMode = 0;
    Viewport viewport;
    float rotationX = 0.0f;
    float rotationY = 0.0f;
    bool rotationLocked = false;
    QVector3D modelOffset;
    float cameraDistance = 200.0f;
    QRect lastViewport;
    bool rotating = false;
    QPoint lastMousePos;
    QPoint pressPos;
    bool fitRequested = true;
    QColor backgroundColour{200, 200, 200, 255};
    bool rubberBandActive = false;
    bool rubberBandShown = false;
    QPoint rubberStart;
    QPoint rubberEnd;
    bool leftDown = false;
    bool rightDown = false;
    bool dragging = false;
    float farPlane = 0.0f;
    float zoomFactor = 1.0f;
    QVector2D pan;
    QRectF viewRect;
    QVector3D pivot;
    int toolMode = 0;
    int selectionType = 0;
    bool scaleUniform = false;
    QVector3D transformValue;
    QVector3D transformAxis;
    QVector3D grabOffset;
    int curveAxis = 1;
    QVector3D curveCentre;
    QVector3D pressRayOrigin;
    AABoundingBox fitBox;
    QVector<int> faceIndices;
    QVector<QVector3D> facePoints;
    int hoverVertex = -1;
    bool ignoreBackFaces = false;
    bool pivotViewRotate = false;
    bool lockRotation = false;
    bool physicsBusy = false;
    bool constrainHorizontal = false;
    bool constrainVertical = false;
    bool panOverride = false;
    QVector<QVector3D> cutPoints;
    QVector<QVector2D> cutScreenPoints;
    QMatrix4x4 homeProjection;
    QMatrix4x4 homeView;
    QRect homeViewport;
    bool selectSimilar = false;
    int lastHoverVertex = -1;
    bool constrainCut = false;
    /// "Lock X and Z to centre": kept for the move tools; no step reads it yet.
    bool lockToCentre = false;
    QLineF verticalReference{0, 0, 0, 100};
    bool toolModeLocked = false;
    bool gizmoLocalOrientation = false;

Q_SIGNALS:
    void vertexSelectionChanged(QVector<int>& selectedIndexes, QVector<QVector3D>& selectedVerts);
    void selectionCentreChanged(const QVector3D& centre);
    void positionChanged(const QVector3D& value, const QVector3D& axis, bool final);
    void storeUndoData();
    void resetTransformData();
    void curveSelectionChanged(QVector<QVector3D>& points);
    void createFace(QVector<int>& indices, QVector<QVector3D>& points);
    void turnFace(QVector<QVector3D>& edge);
    void lockRotationtoMainWindow(float rotationX, float rotationY);
    void cutShape(const QVector<QVector3D>& points, const QVector<QVector2D>& screenPoints);
    void cutLine(const QVector<QVector3D>& points, const QVector<QVector2D>& screenPoints);
    void splitEdge(QVector<QVector3D>& edge);

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    /// The window, centre and radius a fit to fitBox gives for the widget's size.
    void FitWindow(QRectF& window, QVector3D& centre, float& radius) const;
    void Fit(const QRect& tile);
    /// Runs a step that touches the renderer; the program's errors are reported, never thrown out.
    template <typename Step>
    void Guarded(Step step);
    void Report(const QString& failure);
    /// Makes the view's context current when it is not; false before the view has one.
    bool Current() const;
    void PickRay(const QPoint& pos, QVector3D& origin, QVector3D& direction) const;
    /// Of the points accept lets through (all without it), the one whose projection lies nearest
    /// the pointer within the pick radius, the front one where projections (nearly) coincide; -1
    /// for none.
    int NearestInWindow(const QPoint& pos, const QVector<QVector3D>& points,
                        const std::function<bool(int)>& accept) const;
    /// The scene length of k pixels.
    float PixelLength(float k) const;
    QPoint DevicePos(const QPoint& pos) const;
    QVector2D ToWindow(const QVector3D& point) const;
    /// Window positions of every mesh vertex.
    QVector<QVector2D> WindowPositions() const;
    QMatrix4x4 ModelView() const;
    bool Faces(const QMatrix4x4& modelView, const QVector3D& a, const QVector3D& b, const QVector3D& c) const;
    /// The current mesh's vertex-to-triangle table, rebuilt when the mesh it was made for changed.
    const VertexFaceTable& Adjacency() const;
    /// Whether face f has three corners inside the vertex list, given as a, b, c.
    bool Triangle(int f, int& a, int& b, int& c) const;
    /// Hands a selection to the renderer with every entry inside the mesh.
    void StoreSelection(QVector<QVector3D> positions, QVector<int> points, const QVector<int>& faces,
                        const QVector<int>& edges, bool rebuildGrid);
    void BoxPlanes(const QRect& rect, Plane planes[4]) const;
    QVector3D CutCandidate(const QPoint& pos, QPointF& pixel);
    void DragStep(const QPoint& pos);
    void PressEvent(QMouseEvent* event);
    void MoveEvent(QMouseEvent* event);
    void ReleaseEvent(QMouseEvent* event);
    void ShowRubberBand(const QPoint& pos);

    const QVector<PointEditorMeshState>* m_records;
    bool m_initialised = false;
    mutable VertexFaceTable m_adjacency;
    mutable const Mesh* m_adjacencyMesh = nullptr;
    /// Squared length of the mesh's longest triangle edge; below 0 until the next edge pick works it out.
    float m_longestEdge = -1.0f;
    QImage m_pendingImage;
    QRectF m_pendingImageRect;
    int m_pendingImageOpacity = 100;
    QString m_lastFailure;
};

} // namespace ka
