#pragma once

#include "editors/points/SoftSelection.h"
#include "geometry/primitives/AABoundingBox.h"
#include "model/Mesh.h"

#include <QImage>
#include <QMatrix4x4>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSharedPointer>
#include <QSize>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

#include <memory>

namespace ka {

class GizmoLine;
class ShaderProgram;
class Texture;
class VertexArray;

/// \brief Draws the UV layout of one mesh over its label artwork in the UV editor's view.
///
/// Works in label pixels (x right, y down, v = 1 at the top edge): the label picture, every face's
/// outline, the selected faces, the points coloured by the shared soft selection, the seam edges,
/// the rubber band and the transform frame around the selection. It keeps the UV points and the
/// selection lists and owns every GPU resource of the view; every call assumes that view's context
/// is current.
class UVPreviewRenderer
{
public:
    UVPreviewRenderer();
    ~UVPreviewRenderer();
    UVPreviewRenderer(const UVPreviewRenderer&) = delete;
    UVPreviewRenderer& operator=(const UVPreviewRenderer&) = delete;

    /// The UV point of vertex i is (w u, h − h v, 0) of texture channel 0, a coordinate that is not a
    /// number counting as 0; one point per vertex index up to the highest the faces use.
    static QVector<QVector3D> UVPointsOf(const Mesh& mesh, const QSize& imageSize);

    /// A null image keeps the label picture and its size.
    void SetMesh(const Mesh& mesh, const QImage& labelImage);
    void SetLabelImage(const QImage& image);
    void SetSelection(float handleSize, const QVector<QVector3D>& positions, const QVector<int>& points,
                      const QVector<int>& faces, bool resetOrigins, const QVector<float>& weights,
                      bool matchCoincident);
    void SetUVPositions(float handleSize, const QVector<QVector3D>& uvPoints, const QVector<QVector3D>& positions,
                        const QVector<int>& points, const QVector<int>& faces, const QVector<float>& weights);
    void SetAlignmentPoints(float handleSize, const QVector<int>& yellow, const QVector<int>& magenta);
    void ColourSelection(const QVector<int>& origins, const QVector<float>& weights, bool matchCoincident);
    void SetOpacity(float opacity, float handleSize);
    void ShowTransformFrame(float handleSize, bool on);
    float HandleSize() const { return m_handleSize; }
    float DefaultHandleSize() const { return 15.0f; }
    void SetShowSeams(bool on);
    bool ShowSeams() const { return m_showSeams; }
    /// Rubber-band corners in widget pixels.
    void SetMarquee(const QPoint& a, const QPoint& b);
    /// Widget coordinates (y down) of a scene point through the current context's matrices and viewport.
    QVector2D ProjectToWidget(const QVector3D& point) const;
    float GizmoScale() const;
    void Draw();

    const Mesh& CurrentMesh() const { return m_mesh; }
    const QVector<QVector3D>& UVPoints() const { return m_soft.Points(); }
    const AABoundingBox& UVBounds() const { return m_uvBounds; }
    QSize ImageSize() const { return m_imageSize; }
    QVector<QVector3D> SelectedPositions() const { return m_soft.selectedPositions; }
    QVector<int> SelectedPoints() const { return m_soft.selectedPoints; }
    QVector<int> SelectedFaces() const { return m_selectedFaces; }
    QVector<float> SelectionWeights() const { return m_soft.selectionWeights; }
    /// Per point: 0 at an origin, 1 outside the soft selection.
    const QVector<float>& Weights() const { return m_soft.weights; }
    QVector<int> SoftOrigins() const { return m_soft.softOrigins; }
    const QVector<int>& SeamEdges() const { return m_seamEdges; }
    const QRectF& FrameRect() const { return m_frameRect; }
    bool FrameShown() const { return m_frameShown; }
    int OutlineAlpha() const { return m_alpha; }
    float Opacity() const { return m_opacity; }
    /// Indices of the selected faces written for drawing.
    int SelectedFaceIndexCount() const { return m_faceIndexCount; }
    /// Element size of the outline and selected-face index buffers (2 or 4 bytes; 0 before a mesh).
    int IndexElementSize() const;

    bool busy = true;
    bool marqueeShown = false;
    bool pointsShown = true;
    /// Soft-selection radius in UV pixels.
    float softRadius = 0.0f;

private:
    enum Program
    {
        Line,
        Point,
        PointSelect,
        LabelImage,
        ProgramCount
    };
    void BuildUVArray();
    void BuildFrame();
    void BuildSeamEdges();
    void WriteSelectedFaces();
    void SetFrameRectFromSelection();

    Mesh m_mesh;
    QSharedPointer<ShaderProgram> m_programs[ProgramCount];
    QSharedPointer<Texture> m_labelTexture;
    QSize m_imageSize{-1, -1};
    AABoundingBox m_uvBounds;
    QVector<int> m_selectedFaces;
    QVector<int> m_alignmentA;
    QVector<int> m_alignmentB;
    /// UV points, selection and its soft fall-off; m_soft.Points() are the UV points.
    SoftSelection m_soft;
    QSharedPointer<VertexArray> m_uvArray;
    QSharedPointer<VertexArray> m_marqueeArray;
    QSharedPointer<VertexArray> m_labelQuad;
    QSharedPointer<VertexArray> m_frameArray;
    QSharedPointer<VertexArray> m_seamArray;
    bool m_use32 = false;
    int m_outlineIndexCount = 0;
    int m_faceIndexCount = 0;
    bool m_frameShown = false;
    QRectF m_frameRect{0, 0, 0, 0};
    float m_handleSize = 15.0f;
    std::unique_ptr<GizmoLine> m_gizmo;
    int m_alpha = 255;
    float m_opacity = 1.0f;
    QVector<int> m_seamEdges;
    bool m_showSeams = false;
};

} // namespace ka
