#pragma once

#include "editors/points/PointEditorMeshState.h"
#include "editors/points/SoftSelection.h"
#include "geometry/primitives/AABoundingBox.h"
#include "model/Mesh.h"

#include <QImage>
#include <QMatrix4x4>
#include <QRect>
#include <QRectF>
#include <QSharedPointer>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

#include <memory>

namespace ka {

class GizmoLine;
class ShaderProgram;
class Texture;
class VertexArray;
class Viewport;

/// \brief Draws the meshes of the model being edited in the point editor's OpenGL view.
///
/// Owns every GPU resource of that view: one vertex array per mesh record (positions with normals,
/// point colours, the visible, selected-face and selected-edge index buffers), the overlays, the
/// backdrop and the line gizmo. It keeps the working positions of the edited mesh, its selection
/// with the soft-selection weights, and its hidden faces. Every call assumes the view's context is
/// current.
class PointEditorMeshRenderer
{
public:
    explicit PointEditorMeshRenderer(const QVector<PointEditorMeshState>* entries);
    ~PointEditorMeshRenderer();
    PointEditorMeshRenderer(const PointEditorMeshRenderer&) = delete;
    PointEditorMeshRenderer& operator=(const PointEditorMeshRenderer&) = delete;

    // Mesh.
    void SetMesh(int meshIndex, bool rebuildAll);
    void LoadMesh(int meshIndex, bool rebuildAll);
    const Mesh& CurrentMesh() const;
    int CurrentIndex() const { return m_currentIndex; }
    void SetVertices(const QVector<QVector3D>& newVertices, const QVector<QVector3D>& positions,
                     const QVector<int>& points, const QVector<int>& faces, const QVector<int>& edges,
                     const QVector<float>& weightList);
    /// A drag step: the listed vertices (ascending) move, their runs of the vertex buffer are
    /// written and nothing else; the selection, its colours and the index buffers stay, and the
    /// selected points take selectedPositions. False (nothing done) without the current mesh's
    /// buffers or for an index outside the vertices.
    bool MoveVertices(const QVector<int>& indices, const QVector<QVector3D>& positions,
                      const QVector<QVector3D>& selectedPositions);
    /// The vertex-buffer writes of the last MoveVertices: runs and vertices written.
    int LastMoveRuns() const { return m_lastMoveRuns; }
    int LastMoveWritten() const { return m_lastMoveWritten; }

    // Selection.
    void SetSelection(const QVector<QVector3D>& positions, const QVector<int>& points, const QVector<int>& faces,
                      const QVector<int>& edges, bool resetOrigins, const QVector<float>& weightList,
                      bool matchCoincident);
    void ColourSelection(const QVector<int>& origins, const QVector<float>& weightList, bool matchCoincident);
    QVector<int> SelectedPointIndices() const { return m_soft.selectedPoints; }
    QVector<QVector3D> SelectedPointPositions() const { return m_soft.selectedPositions; }
    QVector<int> SelectedFaceIndices() const { return m_selectedFaces; }
    QVector<int> SelectedEdgeIndices() const { return m_selectedEdges; }
    QVector<float> SelectionWeights() const { return m_soft.selectionWeights; }
    QVector<int> SoftSelectionSeeds() const { return m_soft.softOrigins; }
    /// The vertices at exactly the position of vertex, itself included, ascending.
    QVector<int> CoincidentPoints(int vertex) { return m_soft.PointsAt(vertex); }
    /// The current record's hidden faces (the record holds the only list).
    QVector<int> HiddenFaces() const;
    /// The per-point weights of the last colouring: 0 at an origin, 1 outside the soft selection.
    const QVector<float>& Weights() const { return m_soft.weights; }
    /// Indices of the visible triangles drawn each frame.
    int DrawIndexCount() const { return m_drawIndexCount; }

    // Overlays, backdrop and projection.
    void SetMarkers(int hover, const QVector<int>& markerList, const QVector<QVector3D>& positions);
    int MarkerCount() const { return m_markerCount; }
    void SetPath(const QVector<QVector3D>& points);
    const QVector<QVector3D>& Path() const { return m_path; }
    /// The first two points; fewer clear the guide line.
    void SetGuideLine(const QVector<QVector3D>& points);
    const QVector<QVector3D>& GuideLine() const { return m_guideLine; }
    void SetLinkLines(const QVector<int>& vertexPairs);
    const QVector<int>& LinkLines() const { return m_linkLines; }
    void SetMarquee(const QPoint& a, const QPoint& b);
    void SetPivotCross(const QVector3D& point);
    void SetBackdropImage(const QImage& image, const QRectF& rect, int opacityPercent);
    void SetBackdropOpacity(int percent);
    void SetBackdropRect(const QRectF& rect);
    void ClearBackdrop();
    bool BackdropShown() const { return m_backdropShown; }
    const QImage& BackdropImage() const { return m_backdropImage; }
    /// Widget coordinates (y down, viewport origin not added) of a world point through the current
    /// context's matrices and viewport.
    QVector2D ProjectToWidget(const QVector3D& point) const;
    /// The same through the matrices a · b into a viewport of that size.
    static QVector2D ProjectToWidget(const QVector3D& point, const QMatrix4x4& a, const QMatrix4x4& b,
                                     const QRect& viewport);
    /// Every point through the current context's matrices, as ProjectToWidget gives each.
    QVector<QVector2D> ProjectAllToWidget(const QVector<QVector3D>& points) const;
    /// One frame; pan and centre are the view matrix's two translations, which the backdrop follows.
    void Draw(const Viewport& viewport, const QVector3D& pan, const QVector3D& centre);

    // Gizmo.
    int ActiveGizmoHandle() const;
    float GizmoScale() const;
    void GizmoAxes(QVector3D& a, QVector3D& b, QVector3D& c) const;
    void SetGizmoAxes(const QVector3D& a, const QVector3D& b, const QVector3D& c);
    void ResetGizmoAxes();
    void SetGizmoCentre(const QVector3D& centre);
    void SetGizmoMode(int mode);
    void SetGizmoDrag(int handle, float value, const QVector3D& a, const QVector3D& b, const QVector3D& c);

    // Set and read by the view and the point editor.
    bool busy = true;
    QVector<QVector3D> vertices;
    AABoundingBox allBounds;
    AABoundingBox visibleBounds;
    /// Bit 0: the last triangle in face order that uses the vertex is hidden.
    QVector<int> vertexFlags;
    int renderMode = 0;   ///< 1 shaded, 0 wireframe
    int elementMode = 0;  ///< what a click selects: 0 points, 1 edges, 2 triangles
    float softRadius = 0.0f;
    bool gizmoShown = false;
    bool pivotCrossEnabled = false;
    bool marqueeShown = false;
    bool showNormals = false;
    float normalLength = 10.0f;

private:
    enum Program
    {
        Line,
        LineLit,
        Point,
        PointSelect,
        BackImage,
        Normals,
        ProgramCount
    };
    int RecordCount() const;
    void BuildMeshArray(int record);
    void BuildOverlays();
    void WriteSelectionIndices(int slot, const QVector<int>& list, int perPrimitive, int& written);
    void BuildBackdropTexture(int opacityPercent);
    void BuildBackdropQuad();
    QVector2D ToDevice(const QPointF& widget) const;
    void DrawTriangles(const QSharedPointer<VertexArray>& array, int slot, int primitive, int count);

    const QVector<PointEditorMeshState>* m_entries;
    int m_currentIndex = 0;
    Mesh m_mesh;
    QSharedPointer<ShaderProgram> m_programs[ProgramCount];
    QVector<QVector3D> m_normals;
    QVector<int> m_selectedFaces;
    QVector<int> m_selectedEdges;
    int m_faceIndexCount = 0;  ///< indices of the selected faces written to index buffer 1
    int m_edgeIndexCount = 0;  ///< indices of the selected edges written to index buffer 2
    QVector<QSharedPointer<VertexArray>> m_meshArrays;
    QVector<int> m_arrayIndexCounts;
    SoftSelection m_soft;
    bool m_pivotCrossSet = false;
    std::unique_ptr<GizmoLine> m_gizmo;
    int m_hoverVertex = -1;
    QVector<int> m_markers;
    QVector<QVector3D> m_markerPositions;
    int m_markerCount = 0;
    QVector<QVector3D> m_guideLine;
    QVector<QVector3D> m_path;
    QVector<int> m_linkLines;
    QSharedPointer<VertexArray> m_marqueeArray;
    QSharedPointer<VertexArray> m_pivotArray;
    QSharedPointer<VertexArray> m_markerArray;
    QSharedPointer<VertexArray> m_guideArray;
    QSharedPointer<VertexArray> m_pathArray;
    QSharedPointer<VertexArray> m_linkArray;
    QSharedPointer<VertexArray> m_backdropQuad;
    QSharedPointer<Texture> m_backdropTexture;
    int m_backdropSize[2] = {-1, -1};
    bool m_backdropShown = false;
    QRect m_tileRect;
    QRectF m_backdropRect{0, 0, 0, 0};
    QImage m_backdropImage;
    int m_drawIndexCount = 0;
    int m_lastMoveRuns = 0;
    int m_lastMoveWritten = 0;
    QVector<float> m_moveScratch;
    QVector3D m_pivotPoint;
};

} // namespace ka
