/*
 * Turns a mesh's UV layout into GPU buffers and draws it over the label image, together with the
 * selected faces, the points, seam edges, the marquee and the transform frame. SetMesh has to run
 * first, since it creates the shader programs and the arrays the other calls fill. Changes of
 * positions, selection and alignment points then pass through SetSelection, which updates the
 * frame, the point colours, the face indices and the seams from the same state. The points and the
 * selection live in m_soft, which computes the colours and writes them through a sink into the
 * layout's colour buffer. Draw builds no geometry and shows what the earlier calls left in the
 * buffers.
 */
#include "editors/uv/UVPreviewRenderer.h"

#include "editors/points/PositionClasses.h"
#include "editors/points/VertexColourSink.h"
#include "gl/GizmoLine.h"
#include "gl/IndexBuffer.h"
#include "gl/RenderContext.h"
#include "gl/RenderScopes.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"

#include <QSet>
#include <QVector4D>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// SetMesh loads entry p into m_programs[p] and Draw picks programs by enumerator, so the order
// here has to match the order of those enumerators.
const char* const kProgramNames[] = {":/resource/line", ":/resource/point", ":/resource/pointselect",
                                     ":/resource/uvLabelImage"};

// RenderContext primitives.
constexpr int kTriangles = 0;
constexpr int kLines = 3;
constexpr int kLineLoop = 4;
constexpr int kPoints = 6;

// BuildFrame writes 4 outline corners and 8 squares of 4 corners, 36 vertices in all, which fits
// this capacity.
constexpr int kFrameVertices = 72;
// Eight squares of two triangles each: 8 * 2 * 3 = 48. Draw passes this as the index count, so it
// must change together with the squares in BuildFrame.
constexpr int kFrameIndices = 48;

QVector<uchar> Attributes(const char* names)
{
    return ShaderProgram::DefaultAttributes(QString::fromLatin1(names));
}

// A NaN coordinate would spread into the bounds and the vertex buffer, so it becomes 0. Infinite
// values pass through unchanged.
float NumberOrZero(float value)
{
    return std::isnan(value) ? 0.0f : value;
}

/// Writes indices from the start of the buffer, in its own element size.
void FillIndices(IndexBuffer& buffer, const QVector<uint>& indices)
{
    // An empty list leaves the buffer as it was; callers draw by their own index count, so old
    // contents do not show.
    if (indices.isEmpty())
        return;
    buffer.Lock(2, 0, indices.size());
    try {
        if (buffer.Use32()) {
            buffer.Add(indices.constData(), indices.size());
        } else {
            // The narrowing loses nothing as long as the buffer's element size was chosen from the
            // point count, as BuildUVArray does.
            QVector<ushort> narrow;
            narrow.reserve(indices.size());
            for (uint i : indices)
                narrow << ushort(i);
            buffer.Add(narrow.constData(), narrow.size());
        }
    } catch (...) {
        // The buffer must not stay locked when adding fails, so it is unlocked before the error
        // travels on.
        buffer.Unlock();
        throw;
    }
    buffer.Unlock();
}

/// An index buffer of at least capacity elements holding indices.
QSharedPointer<IndexBuffer> IndexBufferOf(bool use32, const QVector<uint>& indices, qint64 capacity)
{
    // The capacity is raised to at least one element, so an empty list still yields a buffer that
    // can sit in its slot.
    QSharedPointer<IndexBuffer> buffer = IndexBuffer::Create(use32, std::max<qint64>(capacity, 1), true);
    FillIndices(*buffer, indices);
    return buffer;
}

/// Writes the selection colours into the UV array's colour buffer; the grid-alignment points are
/// painted right after the reset, so a soft-selection colour drawn later still wins over them.
class UVColourSink : public PointColourSink
{
public:
    // The two lists are held by reference and must outlive the sink. ColourSelection passes the
    // renderer's own lists and keeps the sink as a local, which satisfies this.
    UVColourSink(VertexBuffer& buffer, const QVector<int>& yellow, const QVector<int>& magenta, float alpha)
        : m_inner(buffer), m_yellow(yellow), m_magenta(magenta), m_alpha(alpha)
    {
    }

    // Indices outside the filled range are skipped. Magenta is painted after yellow, so a point in
    // both lists ends up magenta.
    void Fill(int count, const QVector4D& colour) override
    {
        m_inner.Fill(count, colour);
        for (int p : m_yellow)
            if (p >= 0 && p < count)
                m_inner.Set(p, QVector4D(1, 1, 0, m_alpha));
        for (int p : m_magenta)
            if (p >= 0 && p < count)
                m_inner.Set(p, QVector4D(1, 0, 1, m_alpha));
    }

    void Set(int point, const QVector4D& colour) override { m_inner.Set(point, colour); }

private:
    VertexColourSink m_inner;
    const QVector<int>& m_yellow;
    const QVector<int>& m_magenta;
    float m_alpha;
};

} // namespace

UVPreviewRenderer::UVPreviewRenderer() : m_gizmo(std::make_unique<GizmoLine>()) {}

// Defined here because std::unique_ptr needs the complete GizmoLine type to destroy it.
UVPreviewRenderer::~UVPreviewRenderer() = default;

// Scales the first texture channel to image pixels and flips v, so that v = 1 lands on y = 0. With
// a 200 by 100 image, (0.25, 0.75) becomes (50, 100 - 75) = (50, 25). A point without a coordinate
// counts as (0, 0) and lands at the bottom left, (0, 100).
QVector<QVector3D> UVPreviewRenderer::UVPointsOf(const Mesh& mesh, const QSize& imageSize)
{
    // With faces present the count follows the highest index they use, not the vertex count, so
    // each face corner has a UV point.
    const int count = mesh.faces.IsEmpty() ? mesh.vertices.size() : int(mesh.faces.HighestIndex()) + 1;
    const QVector<QVector3D> channel = mesh.textureCoords.value(0);
    const float w = float(imageSize.width());
    const float h = float(imageSize.height());
    QVector<QVector3D> points(count);
    for (int i = 0; i < count; ++i) {
        const QVector3D uv = channel.value(i);
        points[i] = QVector3D(w * NumberOrZero(uv.x()), h - h * NumberOrZero(uv.y()), 0.0f);
    }
    return points;
}

// Bytes per index, or 0 before the UV array exists. With 65535 points the highest index is 65534
// and the size is 2; one point more makes it 4.
int UVPreviewRenderer::IndexElementSize() const
{
    if (!m_uvArray)
        return 0;
    return m_use32 ? 4 : 2;
}

// Replaces the mesh and rebuilds whatever depends on it. The order matters: the image size scales
// the points, the points give the bounds, and BuildUVArray reads the points back from m_soft. A
// mesh without vertices ends the call before any of this.
void UVPreviewRenderer::SetMesh(const Mesh& mesh, const QImage& labelImage)
{
    m_mesh = mesh;
    m_soft.weights = QVector<float>(mesh.vertices.size(), 1.0f);
    if (mesh.vertices.isEmpty())
        return;
    // Draw returns at once while this is set, so it cannot use arrays that are half rebuilt.
    busy = true;
    // This must come before UVPointsOf, which multiplies by the size. Without an image the
    // previous size stays in force.
    if (!labelImage.isNull())
        m_imageSize = labelImage.size();
    m_soft.selectedPositions.clear();
    m_soft.selectedPoints.clear();
    m_selectedFaces.clear();
    m_faceIndexCount = 0;
    m_alignmentA.clear();
    m_alignmentB.clear();
    m_uvArray.reset();
    m_marqueeArray.reset();

    const QVector<QVector3D> points = UVPointsOf(mesh, m_imageSize);
    m_uvBounds = AABoundingBox(points, 0, points.size());
    m_soft.ClearRings();
    m_soft.SetGeometry(points, mesh.faces, m_uvBounds);

    // Programs do not depend on the mesh, so they are created once and kept for later meshes. They
    // also exist before m_uvArray does, which Draw relies on.
    for (int p = 0; p < ProgramCount; ++p)
        if (!m_programs[p])
            m_programs[p] = ShaderProgram::Create(QString::fromLatin1(kProgramNames[p]));
    if (!labelImage.isNull())
        SetLabelImage(labelImage);

    BuildUVArray();
    m_marqueeArray = VertexArray::Create(VertexBuffer::Make("2f", 4, 1), Attributes("a_vertex"));
    m_frameArray = VertexArray::Create(VertexBuffer::Make("3f", kFrameVertices, 1), Attributes("a_vertex"));
    // Slot 1 holds the handle squares. Slot 0 is the one Draw selects when it draws a plain vertex
    // range.
    m_frameArray->SetIndexBufferAt(1, IndexBuffer::Create(false, kFrameIndices, true));
    m_frameArray->SetIndexBuffer(0);
    // A starting capacity of two vertices per point; BuildSeamEdges replaces the array when the
    // edges need more.
    m_seamArray = VertexArray::Create(VertexBuffer::Make("3f", std::max(2 * points.size(), 1), 1),
                                      Attributes("a_vertex"));
    busy = false;
}

// Lays out the array that the rest of the class addresses by number: vertex buffer 0 holds
// positions and 1 holds colours, index slot 1 holds the outline and 2 the selected faces.
void UVPreviewRenderer::BuildUVArray()
{
    const QVector<QVector3D>& points = m_soft.Points();
    const int n = points.size();
    // Buffers get at least one vertex even without points. Draw takes its count from m_soft, so
    // that filler vertex is not drawn.
    const int size = std::max(n, 1);
    QVector<QVector3D> positions = points;
    positions.resize(size);
    // Points are opaque blue until ColourSelection first writes to this buffer.
    QVector<QVector4D> blue(size, QVector4D(0, 0, 1, 1));
    m_uvArray = VertexArray::Create(VertexBuffer::Make("3f", size, positions.constData(), 1), Attributes("a_vertex"));
    m_uvArray->AddVertexBuffer(VertexBuffer::Make("4f", size, blue.constData(), 1), Attributes("a_colour0"), 0);

    // The outline: each face's triangle of its first three corners as three edges. A corner beyond the
    // UV points cannot occur (the points reach the highest index), but a face of fewer corners can.
    QVector<uint> outline;
    outline.reserve(6 * m_mesh.faces.FaceCount());
    for (int f = 0; f < m_mesh.faces.FaceCount(); ++f) {
        if (m_mesh.faces.FaceVertexCount(f) < 3)
            continue;
        const uint* c = m_mesh.faces.Face(f);
        if (c)
            outline << c[0] << c[1] << c[1] << c[2] << c[2] << c[0];
    }
    // Sixteen-bit elements only while every vertex index fits them: a mesh of few faces may still use
    // high vertex indices. 65535 itself is kept clear, as it is the restart index of 16-bit buffers.
    m_use32 = n - 1 >= 65535;
    m_uvArray->SetIndexBufferAt(1, IndexBufferOf(m_use32, outline, outline.size()));
    // Starts with no contents but room for as many indices as the mesh has; WriteSelectedFaces
    // fills it and swaps in a larger one if needed.
    m_uvArray->SetIndexBufferAt(2, IndexBufferOf(m_use32, {}, m_mesh.faces.IndexCount()));
    m_uvArray->SetIndexBuffer(0);
    m_outlineIndexCount = outline.size();
}

// Replaces the label texture and the quad it is drawn on; a null image keeps the present ones. UV
// points are not rescaled here, that happens in SetMesh.
void UVPreviewRenderer::SetLabelImage(const QImage& image)
{
    if (image.isNull())
        return;
    m_imageSize = image.size();
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    m_labelTexture = Texture::MakeFromImage(image.convertToFormat(format), Texture::NoCompression);
    m_labelTexture->SetWrap(1);
    m_labelTexture->SetFilter(0);
    const float w = float(m_imageSize.width());
    const float h = float(m_imageSize.height());
    // Each corner is x, y, then texture coordinates. The quad spans 0 to w and 0 to h with the
    // texture's 0 at y = 0, the same pixel space the UV points use, so artwork and layout line up.
    const float corners[] = {w, 0, 1, 0, 0, 0, 0, 0, 0, h, 0, 1, w, h, 1, 1};
    const ushort indices[] = {0, 1, 2, 2, 3, 0};
    m_labelQuad = VertexArray::Create(VertexBuffer::Make("2f2f", 4, corners, 0),
                                      Attributes("a_vertex,a_multitexcoord0"),
                                      IndexBuffer::Create(false, indices, 6, false), 0);
}

// The common path for selection changes. The positions serve the transform frame, while the point
// indices serve colouring and seams, and the faces are index triples for the red overlay.
void UVPreviewRenderer::SetSelection(float handleSize, const QVector<QVector3D>& positions, const QVector<int>& points,
                                     const QVector<int>& faces, bool resetOrigins, const QVector<float>& weights,
                                     bool matchCoincident)
{
    m_soft.selectedPositions = positions;
    m_soft.selectedPoints = points;
    m_selectedFaces = faces;
    // With a soft radius in force the earlier origins are kept unless a reset is asked for, so
    // SetUVPositions can move points without changing where the soft selection spreads from.
    // Without a radius the origins follow the selected points.
    if (!(softRadius > 0.0f) || resetOrigins)
        m_soft.softOrigins = points;
    m_handleSize = handleSize;
    // A single position has no extent, so a frame needs at least two. Draw tests the same
    // condition before showing it.
    if (m_frameShown && m_soft.selectedPositions.size() > 1) {
        SetFrameRectFromSelection();
        BuildFrame();
    }
    ColourSelection(m_soft.softOrigins, weights, matchCoincident);
    if (!faces.isEmpty())
        WriteSelectedFaces();
    else
        m_faceIndexCount = 0;
    // Seam edges depend on both the selected points and their UV positions, so they are rebuilt
    // after a change of either.
    if (m_showSeams)
        BuildSeamEdges();
}

void UVPreviewRenderer::WriteSelectedFaces()
{
    // Cleared first, so Draw skips the faces if the method leaves early or a buffer call fails.
    m_faceIndexCount = 0;
    if (!m_uvArray)
        return;
    // Whole triangles of existing points only; the buffer grows to any list, so a selection that names
    // a face more than once still draws.
    const int n = m_soft.Points().size();
    QVector<uint> indices;
    indices.reserve(m_selectedFaces.size());
    // Takes the list three at a time and ignores an incomplete tail: seven entries give two
    // triangles and the seventh is dropped.
    for (int i = 0; i + 3 <= m_selectedFaces.size(); i += 3) {
        const int a = m_selectedFaces[i], b = m_selectedFaces[i + 1], c = m_selectedFaces[i + 2];
        if (a >= 0 && a < n && b >= 0 && b < n && c >= 0 && c < n)
            indices << uint(a) << uint(b) << uint(c);
    }
    const QSharedPointer<IndexBuffer> buffer = m_uvArray->IndexBuffers().value(2);
    if (!buffer || buffer->Count() < indices.size()) {
        // A new buffer replaces one that is missing or too small, with the same element size as
        // the outline.
        m_uvArray->SetIndexBufferAt(2, IndexBufferOf(m_use32, indices, indices.size()));
    } else {
        FillIndices(*buffer, indices);
    }
    m_uvArray->SetIndexBuffer(0);
    m_faceIndexCount = indices.size();
}

void UVPreviewRenderer::ColourSelection(const QVector<int>& origins, const QVector<float>& weights,
                                        bool matchCoincident)
{
    if (!m_uvArray || m_soft.Points().isEmpty())
        return;
    // The radius is copied over just before use, so a new value of softRadius takes effect at the
    // next colouring.
    m_soft.softRadius = softRadius;
    UVColourSink sink(*m_uvArray->Bindings().at(1).buffer, m_alignmentA, m_alignmentB, m_opacity);
    m_soft.ColourSelection(origins, weights, matchCoincident, sink, m_opacity);
}

// Writes moved points into the existing position buffer instead of rebuilding the array. When the
// positions do not match the present point count they are left out, but the selection is still
// applied.
void UVPreviewRenderer::SetUVPositions(float handleSize, const QVector<QVector3D>& uvPoints,
                                       const QVector<QVector3D>& positions, const QVector<int>& points,
                                       const QVector<int>& faces, const QVector<float>& weights)
{
    // Positions of another point count belong to another mesh: the buffers cannot take them.
    if (!uvPoints.isEmpty() && uvPoints.size() == m_soft.Points().size() && m_uvArray) {
        VertexBuffer& buffer = *m_uvArray->Bindings().at(0).buffer;
        {
            // The inner block ends the lock's lifetime as soon as the points are written.
            VertexBufferLock lock(buffer);
            for (const QVector3D& p : uvPoints)
                buffer.Add(p);
        }
        m_uvBounds = AABoundingBox(uvPoints, 0, uvPoints.size());
        // m_soft must have the new points before SetSelection runs, because colouring and the seam
        // buffer read them from there.
        m_soft.SetGeometry(uvPoints, m_mesh.faces, m_uvBounds);
    }
    SetSelection(handleSize, positions, points, faces, false, weights, false);
}

// Stores the lists and repeats the current selection, since the sink paints these points during a
// colour reset. The reset flag also makes the selected points the soft-selection origins again.
void UVPreviewRenderer::SetAlignmentPoints(float handleSize, const QVector<int>& yellow, const QVector<int>& magenta)
{
    m_alignmentA = yellow;
    m_alignmentB = magenta;
    SetSelection(handleSize, m_soft.selectedPositions, m_soft.selectedPoints, m_selectedFaces, true, {}, false);
}

void UVPreviewRenderer::SetOpacity(float opacity, float handleSize)
{
    m_opacity = opacity;
    const int v = int(opacity * 255.0f);
    // Alpha for the outline and the faces, from 10 to 255 for opacities of 0 to 1. The floor keeps
    // the outline faintly visible at 0, and values from 253 up snap to opaque: 0.5 gives 127, 0.99
    // gives 252 and 1 gives 255.
    m_alpha = std::max(10, v < 253 ? v : 255);
    // With a soft radius just the colours are redone, which leaves the soft origins alone;
    // otherwise the whole selection is applied again.
    if (!(softRadius > 0.0f))
        SetSelection(handleSize, m_soft.selectedPositions, m_soft.selectedPoints, m_selectedFaces, true, {}, true);
    else
        ColourSelection(m_soft.softOrigins, {}, true);
}

// Reads the first position without a check, so the selection must not be empty. Both callers make
// sure it has more than one position.
void UVPreviewRenderer::SetFrameRectFromSelection()
{
    const QVector<QVector3D>& positions = m_soft.selectedPositions;
    float minX = positions[0].x(), maxX = minX, minY = positions[0].y(), maxY = minY;
    for (const QVector3D& p : positions) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    m_frameRect = QRectF(minX, minY, maxX - minX, maxY - minY);
}

// Turning the frame off changes just the flag; turning it on measures the selection again, as it
// may have changed while the frame was hidden.
void UVPreviewRenderer::ShowTransformFrame(float handleSize, bool on)
{
    m_frameShown = on;
    m_handleSize = handleSize;
    if (on && m_soft.selectedPositions.size() > 1) {
        SetFrameRectFromSelection();
        BuildFrame();
    }
}

// Fills vertices 0 to 3 with the outline and the rest with the handle squares, which are set
// inwards from the edges. For a frame of 100 by 60 at the origin and a handle size of 10, the top
// middle square covers x 45 to 55 and y 0 to 10.
void UVPreviewRenderer::BuildFrame()
{
    if (!m_frameArray)
        return;
    const float x = float(m_frameRect.x()), y = float(m_frameRect.y());
    const float w = float(m_frameRect.width()), h = float(m_frameRect.height());
    const float s = m_handleSize;
    // Corner squares first (clockwise from the top left), then the squares centred on the top, right,
    // bottom and left sides, each as [x0, x1] × [y0, y1].
    const float squares[8][4] = {
        {x, x + s, y, y + s},
        {x + w - s, x + w, y, y + s},
        {x + w - s, x + w, y + h - s, y + h},
        {x, x + s, y + h - s, y + h},
        {x + w / 2 - s / 2, x + w / 2 + s / 2, y, y + s},
        {x + w - s, x + w, y + h / 2 - s / 2, y + h / 2 + s / 2},
        {x + w / 2 - s / 2, x + w / 2 + s / 2, y + h - s, y + h},
        {x, x + s, y + h / 2 - s / 2, y + h / 2 + s / 2},
    };
    VertexBuffer& buffer = *m_frameArray->Bindings().at(0).buffer;
    {
        VertexBufferLock lock(buffer);
        buffer.Add(x, y, 0.0f);
        buffer.Add(x + w, y, 0.0f);
        buffer.Add(x + w, y + h, 0.0f);
        buffer.Add(x, y + h, 0.0f);
        for (const auto& q : squares) {
            buffer.Add(q[0], q[2], 0.0f);
            buffer.Add(q[1], q[2], 0.0f);
            buffer.Add(q[1], q[3], 0.0f);
            buffer.Add(q[0], q[3], 0.0f);
        }
    }
    QVector<ushort> indices;
    for (int k = 0; k < 8; ++k) {
        // Square k starts after the four outline corners. For k = 2 that is vertex 12, giving the
        // triangles 12, 13, 14 and 12, 14, 15.
        const ushort first = ushort(4 + 4 * k);
        indices << first << ushort(first + 1) << ushort(first + 2) << first << ushort(first + 2) << ushort(first + 3);
    }
    IndexBuffer& handles = *m_frameArray->IndexBuffers().at(1);
    handles.Lock(2, 0, indices.size());
    handles.Add(indices.constData(), indices.size());
    handles.Unlock();
}

void UVPreviewRenderer::SetShowSeams(bool on)
{
    m_showSeams = on;
    // SetSelection does not maintain the edges while seams are hidden, so they are built from the
    // current selection here.
    if (on)
        BuildSeamEdges();
}

// Collects an edge from each triangle that has exactly two corners at the mesh position of a
// selected point. Comparing positions instead of indices finds the other side of a UV seam: with 1
// and 2 selected, and 7 and 8 at the same two places, triangle 7, 8, 9 adds edge 7-8.
void UVPreviewRenderer::BuildSeamEdges()
{
    m_seamEdges.clear();
    const QVector<int>& selected = m_soft.selectedPoints;
    if (selected.isEmpty())
        return;
    // Matching uses the mesh's 3D vertices, while the edges are drawn at the UV points of the same
    // indices.
    const QVector<QVector3D>& vertices = m_mesh.vertices;
    // Exact equality: the classes of the selected points' positions, asked per corner.
    const PositionClasses classes(vertices);
    QVector<uchar> selectedClass(classes.ClassCount(), 0);
    QSet<int> selectedSet;
    for (int p : selected) {
        if (p >= 0 && p < vertices.size()) {
            if (classes.ClassOf(p) >= 0)
                selectedClass[classes.ClassOf(p)] = 1;
            selectedSet.insert(p);
        }
    }
    // An index without a vertex, or a vertex without a class, counts as not collected, which keeps
    // the lookups in range.
    auto atCollected = [&](uint index) {
        const int c = index < uint(vertices.size()) ? classes.ClassOf(int(index)) : -1;
        return c >= 0 && selectedClass[c] != 0;
    };
    for (int f = 0; f < m_mesh.faces.FaceCount(); ++f) {
        if (m_mesh.faces.FaceVertexCount(f) < 3)
            continue;
        const uint* c = m_mesh.faces.Face(f);
        if (!c)
            continue;
        // A triangle whose three corners are themselves selected lies inside the selection and has
        // no edge to show. This test compares indices, unlike the position test that follows.
        if (selectedSet.contains(int(c[0])) && selectedSet.contains(int(c[1])) && selectedSet.contains(int(c[2])))
            continue;
        const bool a = atCollected(c[0]), b = atCollected(c[1]), d = atCollected(c[2]);
        // Three matches can still occur here, when a corner shares a selected position without
        // being selected. Such a triangle names no single edge and is skipped, as are those with
        // one match or none.
        if (int(a) + int(b) + int(d) != 2)
            continue;
        if (a && b)
            m_seamEdges << int(c[0]) << int(c[1]);
        else if (b && d)
            m_seamEdges << int(c[1]) << int(c[2]);
        else
            m_seamEdges << int(c[2]) << int(c[0]);
    }
    if (m_seamEdges.size() < 2 || !m_seamArray)
        return;
    const QVector<QVector3D>& points = m_soft.Points();
    // Several triangles can contribute edges at the same points, so the list may outgrow the
    // starting capacity.
    if (m_seamArray->Bindings().at(0).buffer->VertexCount() < m_seamEdges.size())
        m_seamArray = VertexArray::Create(VertexBuffer::Make("3f", m_seamEdges.size(), 1), Attributes("a_vertex"));
    VertexBuffer& buffer = *m_seamArray->Bindings().at(0).buffer;
    VertexBufferLock lock(buffer);
    for (int v : qAsConst(m_seamEdges))
        buffer.Add(points.value(v));
}

// Stores the rectangle in device coordinates, from -1 to 1 with y up, so pan and zoom do not
// affect it. In a 400 by 300 viewport the widget point (100, 75) becomes (-0.5, 0.5). Draw shows
// the marquee until marqueeShown is cleared.
void UVPreviewRenderer::SetMarquee(const QPoint& a, const QPoint& b)
{
    if (!m_marqueeArray)
        m_marqueeArray = VertexArray::Create(VertexBuffer::Make("2f", 4, 1), Attributes("a_vertex"));
    const QRect& viewport = RenderContext::GetViewport();
    const double cx = viewport.width() * 0.5;
    const double cy = viewport.height() * 0.5;
    auto device = [&](int x, int y) {
        // An empty viewport would mean dividing by zero, so all corners collapse to the origin
        // instead.
        if (cx <= 0.0 || cy <= 0.0)
            return QVector2D();
        return QVector2D(float((x - cx) / cx), float(-(y - cy) / cy));
    };
    VertexBuffer& buffer = *m_marqueeArray->Bindings().at(0).buffer;
    {
        VertexBufferLock lock(buffer);
        buffer.Add(device(a.x(), a.y()));
        buffer.Add(device(b.x(), a.y()));
        buffer.Add(device(b.x(), b.y()));
        buffer.Add(device(a.x(), b.y()));
    }
    marqueeShown = true;
}

// Uses the matrices and viewport that RenderContext holds at the time of the call, so they must
// belong to the wanted view. The model matrix applies first, then view and projection. Device
// (-0.5, 0.5) in a 400 by 300 viewport gives (100, 75).
QVector2D UVPreviewRenderer::ProjectToWidget(const QVector3D& point) const
{
    const QMatrix4x4 transform = RenderContext::GetMatrix(RenderContext::Projection)
                                 * RenderContext::GetMatrix(RenderContext::View)
                                 * RenderContext::GetMatrix(RenderContext::Model);
    const QVector4D clip = transform * QVector4D(point, 1.0f);
    const QVector3D ndc = clip.toVector3D() / clip.w();
    const QRect& viewport = RenderContext::GetViewport();
    // QRect::right() is left + width - 1, hence the added 1; the same goes for bottom().
    const float width = float(viewport.right() - viewport.left() + 1);
    const float height = float(viewport.bottom() - viewport.top() + 1);
    return QVector2D((ndc.x() + 1.0f) * 0.5f * width, (1.0f - ndc.y()) * 0.5f * height);
}

float UVPreviewRenderer::GizmoScale() const
{
    return m_gizmo->Size();
}

// Draws from back to front: label, outline, selected faces, points, seams, marquee, frame.
// Blending makes this order visible, so moving a step changes what covers what.
void UVPreviewRenderer::Draw()
{
    // An existing m_uvArray implies that the programs were created, so they are used below without
    // a null check.
    if (busy || !m_uvArray)
        return;
    const QSharedPointer<ShaderProgram>& line = m_programs[Line];
    const QSharedPointer<ShaderProgram>& point = m_programs[Point];
    point->SetUniform("u_pointsize", 5.0f);
    RenderContext::SetMatrix(RenderContext::Model, QMatrix4x4());
    RenderContext::SetBlendMode(0);

    if (m_labelTexture && m_labelQuad) {
        const QSharedPointer<ShaderProgram>& label = m_programs[LabelImage];
        RenderContext::UseProgram(label);
        RenderContext::BindTexture(m_labelTexture, label->GetTextureUnit(QStringLiteral("u_decal")));
        RenderContext::SetCullMode(0);
        RenderContext::SetDepthTest(0);
        RenderContext::Draw(kTriangles, m_labelQuad, 6);
        RenderContext::SetDepthTest(3);
    }

    RenderContext::UseProgram(line);
    RenderContext::SetBlendMode(1);
    // The line program is shared by several steps with different colours, so each sets this
    // uniform before it draws.
    line->SetUniform("u_basecolour", QColor(251, 197, 102, m_alpha));
    RenderContext::SetCullMode(0);
    if (m_outlineIndexCount > 0) {
        m_uvArray->SetIndexBuffer(1);
        RenderContext::Draw(kLines, m_uvArray, m_outlineIndexCount);
    }

    if (m_faceIndexCount > 0) {
        // Half the outline's alpha, 127 at full opacity, lets the artwork and the outline show
        // through the red faces.
        line->SetUniform("u_basecolour", QColor(255, 0, 0, m_alpha / 2));
        m_uvArray->SetIndexBuffer(2);
        RenderContext::Draw(kTriangles, m_uvArray, m_faceIndexCount);
    }
    // The points are drawn as a plain vertex range, so the face indices must be deselected first.
    m_uvArray->SetIndexBuffer(0);

    const int pointCount = m_soft.Points().size();
    if (pointsShown && pointCount > 0) {
        RenderContext::UseProgram(point);
        RenderContext::SetProgramPointSize(true);
        RenderContext::Draw(kPoints, m_uvArray, 0, pointCount);
    }

    if (m_showSeams && !m_seamEdges.isEmpty() && m_seamArray) {
        RenderContext::UseProgram(line);
        line->SetUniform("u_basecolour", QColor(0, 255, 0, 255));
        RenderContext::SetCullMode(0);
        // The list holds two vertex indices per edge, so its size is already the number of
        // vertices to draw.
        RenderContext::Draw(kLines, m_seamArray, 0, m_seamEdges.size());
    }

    if (marqueeShown && m_marqueeArray) {
        RenderContext::UseProgram(m_programs[PointSelect]);
        m_programs[PointSelect]->SetUniform("u_basecolour", QColor(255, 255, 255, 255));
        RenderContext::SetDepthTest(0);
        RenderContext::Draw(kLineLoop, m_marqueeArray, 0, 4);
        RenderContext::SetDepthTest(3);
    }

    if (m_frameShown && m_soft.selectedPositions.size() > 1 && m_frameArray) {
        RenderContext::UseProgram(line);
        line->SetUniform("u_basecolour", QColor(0, 255, 0, 255));
        RenderContext::SetDepthTest(0);
        // The outline is a loop over the first four vertices; the squares then need slot 1, and
        // slot 0 is selected again for the next frame.
        m_frameArray->SetIndexBuffer(0);
        RenderContext::Draw(kLineLoop, m_frameArray, 0, 4);
        RenderContext::SetCullMode(0);
        m_frameArray->SetIndexBuffer(1);
        RenderContext::Draw(kTriangles, m_frameArray, kFrameIndices);
        m_frameArray->SetIndexBuffer(0);
        RenderContext::SetDepthTest(3);
    }
    RenderContext::SetBlendMode(0);
}

} // namespace ka
