/*
 * Keeps the GPU buffers of the point editor's meshes and overlays up to date and draws them
 * through RenderContext. LoadMesh comes first: it copies the chosen entry, resets the selection
 * and builds the vertex arrays, without which SetVertices, MoveVertices and Draw return early. In
 * a mesh array, binding 0 holds positions with normals, binding 1 holds colours, and index slots
 * 0, 1 and 2 hold visible triangles, selected faces and selected edges. The setters fill buffers
 * and record counts, and Draw uses those counts to choose its passes. The marquee and pivot cross
 * are converted to device coordinates when set, so a changed viewport needs them set again.
 */
#include "editors/points/PointEditorMeshRenderer.h"

#include "editors/points/VertexColourSink.h"
#include "gl/GizmoLine.h"
#include "gl/IndexBuffer.h"
#include "gl/RenderContext.h"
#include "gl/RenderScopes.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "gl/Viewport.h"

#include <QPainter>
#include <QSet>
#include <QVector4D>

#include <cmath>

namespace ka {

namespace {

// Entry p is the source of m_programs[p], so this order has to match the program constants (Line,
// LineLit, Point and so on) that Draw indexes with. Swapping two names would make passes run with
// the wrong shader and set uniforms on it.
const char* const kProgramNames[] = {":/resource/line",        ":/resource/linelit",   ":/resource/point",
                                     ":/resource/pointselect", ":/resource/backimage", ":/resource/normalshader"};

// RenderContext primitives.
constexpr int kTriangles = 0;
constexpr int kLines = 3;
constexpr int kLineLoop = 4;
constexpr int kLineStrip = 5;
constexpr int kPoints = 6;

const QVector4D kMarkerColour(1, 1, 0, 1);
const QVector4D kHoverColour(0, 1, 1, 1);
const QColor kSelection(192, 0, 0, 255);
// The same red as kSelection at alpha 128 of 255, about half opaque, so that a blended pass lets
// the mesh beneath show through.
const QColor kSelectionHalf(192, 0, 0, 128);

QVector<uchar> Attributes(const char* names)
{
    return ShaderProgram::DefaultAttributes(QString::fromLatin1(names));
}

/// The triangles of a mesh (faces of exactly three corners that name existing vertices), as index
/// triples, with the face each came from.
void Triangles(const Mesh& mesh, QVector<uint>& indices, QVector<int>& faceOf)
{
    const uint n = uint(mesh.vertices.size());
    const int faceCount = mesh.faces.FaceCount();
    indices.reserve(3 * faceCount);
    for (int f = 0; f < faceCount; ++f) {
        // Faces with another corner count are skipped rather than split, so a quad adds nothing to
        // the index list.
        if (mesh.faces.FaceVertexCount(f) != 3)
            continue;
        const uint* c = mesh.faces.Face(f);
        if (!c || c[0] >= n || c[1] >= n || c[2] >= n)
            continue;
        indices << c[0] << c[1] << c[2];
        // Triangle numbers and face numbers drift apart once a face is skipped. With a triangle, a
        // quad and a triangle as faces 0, 1 and 2, faceOf becomes {0, 2}, so triangle 1 is still
        // matched to face 2 when hidden faces are looked up.
        faceOf << f;
    }
}

// Makes an index buffer with room for capacity indices and fills its start. The capacity must be
// at least indices.size(). It is raised to 1 when zero, so an empty selection or a mesh without
// triangles still gets a buffer object.
QSharedPointer<IndexBuffer> IndexBufferOf(const QVector<uint>& indices, qint64 capacity)
{
    QSharedPointer<IndexBuffer> buffer = IndexBuffer::Create(true, qMax<qint64>(capacity, 1), false);
    if (!indices.isEmpty()) {
        buffer->Lock(2, 0, indices.size());
        buffer->Add(indices.constData(), indices.size());
        buffer->Unlock();
    }
    return buffer;
}

// Makes an unfilled array of at least one element; the caller writes the positions later through
// binding 0.
QSharedPointer<VertexArray> PositionArray(const char* format, qint64 count, const char* attributes)
{
    return VertexArray::Create(VertexBuffer::Make(format, qMax<qint64>(count, 1), 1), Attributes(attributes));
}

/// Positions with a colour each, in one array of two buffers (markers, path).
QSharedPointer<VertexArray> ColouredPoints(const QVector<QVector3D>& points, const QVector<QVector4D>& colours,
                                           qint64 capacity)
{
    // Both buffers get the same size, which is never below the number of points. The colours list
    // must have one entry per point, since the two are matched by position in their buffers.
    const qint64 size = qMax<qint64>(capacity, qMax(points.size(), 1));
    QSharedPointer<VertexBuffer> positions = VertexBuffer::Make("3f", size, 1);
    QSharedPointer<VertexBuffer> colourBuffer = VertexBuffer::Make("4f", size, 1);
    if (!points.isEmpty()) {
        VertexBufferLock p(*positions);
        for (const QVector3D& v : points)
            positions->Add(v);
        VertexBufferLock c(*colourBuffer);
        for (const QVector4D& v : colours)
            colourBuffer->Add(v);
    }
    QSharedPointer<VertexArray> array = VertexArray::Create(positions, Attributes("a_vertex"));
    array->AddVertexBuffer(colourBuffer, Attributes("a_colour0"), 0);
    return array;
}

} // namespace

// Keeps a pointer to the caller's list without copying it, so the list has to outlive this object.
// The gizmo is made here, which lets the gizmo methods use it without a null check.
PointEditorMeshRenderer::PointEditorMeshRenderer(const QVector<PointEditorMeshState>* entries)
    : m_entries(entries), m_gizmo(std::make_unique<GizmoLine>())
{
}

// Defined here because deleting the GizmoLine held by the unique_ptr needs its full type, which
// this file includes.
PointEditorMeshRenderer::~PointEditorMeshRenderer() = default;

// A null entry list counts as empty, so the range checks against this number also cover a null
// pointer.
int PointEditorMeshRenderer::RecordCount() const
{
    return m_entries ? m_entries->size() : 0;
}

// Returns a reference into the caller's list while the current index is valid there, and otherwise
// the copy taken by LoadMesh. The reference lasts only as long as that list is left unchanged.
// Positions changed by SetVertices or MoveVertices go into vertices and do not appear in this
// mesh.
const Mesh& PointEditorMeshRenderer::CurrentMesh() const
{
    if (m_currentIndex >= 0 && m_currentIndex < RecordCount())
        return m_entries->at(m_currentIndex).mesh;
    return m_mesh;
}

QVector<int> PointEditorMeshRenderer::HiddenFaces() const
{
    if (m_currentIndex >= 0 && m_currentIndex < RecordCount())
        return m_entries->at(m_currentIndex).hiddenFaces;
    return {};
}

void PointEditorMeshRenderer::SetMesh(int meshIndex, bool rebuildAll)
{
    if (meshIndex >= 0 && meshIndex < RecordCount())
        LoadMesh(meshIndex, rebuildAll);
}

// Makes an entry current and resets what belonged to the old mesh. An index out of range leaves
// everything as it was. The order matters: m_currentIndex, vertices, the geometry in m_soft and
// the cleared flags must be in place before BuildMeshArray and BuildOverlays, which read them.
void PointEditorMeshRenderer::LoadMesh(int meshIndex, bool rebuildAll)
{
    if (meshIndex < 0 || meshIndex >= RecordCount())
        return;
    // Worked out before m_currentIndex is overwritten, because it asks whether the same entry is
    // being loaded again. In that case the arrays of the other entries are kept, unless rebuildAll
    // is set or no array exists for this index yet.
    const bool onlyCurrent = meshIndex == m_currentIndex && meshIndex < m_meshArrays.size() && !rebuildAll;
    m_currentIndex = meshIndex;
    m_mesh = m_entries->at(meshIndex).mesh;
    // Draw returns at once while this is set, so it cannot use half-built arrays.
    busy = true;

    vertices = m_mesh.vertices;
    m_normals = m_mesh.normals;
    allBounds = AABoundingBox(vertices, 0, vertices.size());
    m_soft.softOrigins.clear();
    m_soft.selectedPoints.clear();
    m_soft.selectedPositions.clear();
    m_soft.selectionWeights.clear();
    m_soft.ClearRings();
    // One weight per vertex, back at full strength, so the list length follows the new mesh.
    m_soft.weights = QVector<float>(vertices.size(), 1.0f);
    m_soft.SetGeometry(vertices, m_mesh.faces, allBounds);
    // The index buffers of the face and edge selections are rebuilt empty, so the lists go with them:
    // a selection of the old mesh must not be drawn from, or reported for, the new one.
    m_selectedFaces.clear();
    m_selectedEdges.clear();
    m_faceIndexCount = 0;
    m_edgeIndexCount = 0;
    m_guideLine.clear();
    m_pivotCrossSet = false;

    // Programs are created on the first load and reused by later ones.
    for (int p = 0; p < ProgramCount; ++p)
        if (!m_programs[p])
            m_programs[p] = ShaderProgram::Create(QString::fromLatin1(kProgramNames[p]));

    // Must be sized and zeroed before BuildMeshArray, which sets and clears bits by vertex index
    // for the current entry.
    vertexFlags = QVector<int>(vertices.size(), 0);
    if (onlyCurrent) {
        m_meshArrays[meshIndex].reset();
        BuildMeshArray(meshIndex);
    } else {
        // The array list and the count list are replaced together at the entry count, so index i
        // means the same entry in both.
        m_meshArrays = QVector<QSharedPointer<VertexArray>>(RecordCount());
        m_arrayIndexCounts = QVector<int>(RecordCount(), 0);
        for (int r = 0; r < RecordCount(); ++r)
            BuildMeshArray(r);
    }
    BuildOverlays();
    busy = false;
}

// Builds the vertex array of one entry. For the current entry it also sets vertexFlags,
// visibleBounds and m_drawIndexCount; for other entries these stay untouched, so m_currentIndex
// must already be right.
void PointEditorMeshRenderer::BuildMeshArray(int record)
{
    const PointEditorMeshState& entry = m_entries->at(record);
    const Mesh& mesh = entry.mesh;
    const int n = mesh.vertices.size();
    QVector<float> interleaved;
    interleaved.reserve(6 * n);
    for (int i = 0; i < n; ++i) {
        const QVector3D& p = mesh.vertices[i];
        // value() yields a zero vector when the mesh has fewer normals than vertices, which keeps
        // six floats per vertex.
        const QVector3D normal = mesh.normals.value(i);
        interleaved << p.x() << p.y() << p.z() << normal.x() << normal.y() << normal.z();
    }
    QSharedPointer<VertexBuffer> positions = VertexBuffer::Make("3f3f", qMax(n, 1), interleaved.constData(), 1);
    // All vertices start blue; ColourSelection later rewrites this buffer through binding 1.
    QVector<QVector4D> blue(qMax(n, 1), QVector4D(0, 0, 1, 1));
    QSharedPointer<VertexBuffer> colours = VertexBuffer::Make("4f", blue.size(), blue.constData(), 1);

    QVector<uint> triangles;
    QVector<int> faceOf;
    Triangles(mesh, triangles, faceOf);
    const bool current = record == m_currentIndex;
    // Starts as all triangles and is filtered only when something is hidden. Hiding one of three
    // triangles leaves 6 indices to draw, while the buffer keeps room for 9.
    QVector<uint> visible = triangles;
    if (!entry.hiddenFaces.isEmpty()) {
        QVector<uchar> hidden(mesh.faces.FaceCount(), 0);
        // Hidden face numbers outside the mesh are ignored, so a list that no longer fits the mesh
        // cannot write past the table.
        for (int f : entry.hiddenFaces)
            if (f >= 0 && f < hidden.size())
                hidden[f] = 1;
        visible.clear();
        QVector<QVector3D> visiblePositions;
        for (int t = 0; t < faceOf.size(); ++t) {
            const bool isHidden = hidden[faceOf[t]] != 0;
            for (int k = 0; k < 3; ++k) {
                const uint v = triangles[3 * t + k];
                if (current) {
                    // The last triangle in face order that uses a vertex decides its flag.
                    if (isHidden)
                        vertexFlags[int(v)] |= 1;
                    else
                        vertexFlags[int(v)] &= ~1;
                }
                if (!isHidden) {
                    visible << v;
                    if (current)
                        visiblePositions << mesh.vertices[int(v)];
                }
            }
        }
        // With hidden faces the bounds cover only the corners of visible triangles. Without them
        // they cover all vertices, including those that no triangle uses.
        if (current)
            visibleBounds = AABoundingBox(visiblePositions, 0, visiblePositions.size());
    } else if (current) {
        visibleBounds = AABoundingBox(mesh.vertices, 0, n);
    }

    const qint64 triangleIndices = triangles.size();
    QSharedPointer<VertexArray> array = VertexArray::Create(positions, Attributes("a_vertex,a_normal"));
    array->AddVertexBuffer(colours, Attributes("a_colour0"), 0);
    array->SetIndexBufferAt(0, IndexBufferOf(visible, triangleIndices));
    // Slots 1 and 2 start empty with room for twice the triangle indices. That fits three edges of
    // two indices for each triangle: 12 triangles give 36 indices and room for 72.
    // WriteSelectionIndices replaces a buffer that proves too small.
    array->SetIndexBufferAt(1, IndexBufferOf({}, 2 * triangleIndices));
    array->SetIndexBufferAt(2, IndexBufferOf({}, 2 * triangleIndices));
    // Slot 0 is the resting choice; code that selects another slot puts this one back.
    array->SetIndexBuffer(0);
    m_meshArrays[record] = array;
    m_arrayIndexCounts[record] = visible.size();
    if (current)
        m_drawIndexCount = visible.size();
}

// Recreates the overlay arrays after a load. It must follow m_soft.SetGeometry, because SetMarkers
// asks m_soft for the points at a vertex. Path, markers and links are carried over to the new
// mesh, whereas LoadMesh has already cleared the guide line and pivot cross.
void PointEditorMeshRenderer::BuildOverlays()
{
    m_marqueeArray = PositionArray("2f", 4, "a_vertex");
    m_pivotArray = PositionArray("2f", 4, "a_vertex");
    m_guideArray = PositionArray("3f", 2, "a_vertex");
    // What the overlays hold is re-applied to the new mesh; vertex indices it lacks are dropped.
    SetMarkers(m_hoverVertex, m_markers, m_markerPositions);
    if (!m_path.isEmpty())
        SetPath(m_path);
    m_linkArray.reset();
    if (m_linkLines.size() >= 2)
        SetLinkLines(m_linkLines);
}

// Replaces all positions at once and then applies the selection. An empty list, or one of another
// length, skips the position update but still applies the selection. Without an array for the
// current entry nothing happens at all.
void PointEditorMeshRenderer::SetVertices(const QVector<QVector3D>& newVertices, const QVector<QVector3D>& positions,
                                          const QVector<int>& points, const QVector<int>& faces,
                                          const QVector<int>& edges, const QVector<float>& weightList)
{
    const QSharedPointer<VertexArray> array = m_meshArrays.value(m_currentIndex);
    if (!array)
        return;
    // Moved positions of another vertex count belong to another mesh: the buffers cannot take them.
    if (!newVertices.isEmpty() && newVertices.size() == vertices.size()) {
        vertices = newVertices;
        VertexBuffer& buffer = *array->Bindings().at(0).buffer;
        {
            VertexBufferLock lock(buffer);
            // Position and normal alternate here just as BuildMeshArray laid them out. The normals
            // are the loaded ones, since moving vertices does not recompute them.
            for (int i = 0; i < vertices.size(); ++i) {
                buffer.Add(vertices[i]);
                buffer.Add(m_normals.value(i));
            }
        }
        allBounds = AABoundingBox(vertices, 0, vertices.size());
        m_soft.SetGeometry(vertices, m_mesh.faces, allBounds);
    }
    // Origins are not reset, so with a soft radius above zero the falloff keeps the origins it had
    // before the move.
    SetSelection(positions, points, faces, edges, false, weightList, true);
}

// Writes only the moved vertices, which suits small changes to a large mesh better than
// SetVertices. Indices must be in ascending order, one position for each. Returns false before
// changing anything if there is no array, the list lengths differ or an index check fails. Colours
// and selection indices are left alone.
bool PointEditorMeshRenderer::MoveVertices(const QVector<int>& indices, const QVector<QVector3D>& positions,
                                           const QVector<QVector3D>& selectedPositions)
{
    const QSharedPointer<VertexArray> array = m_meshArrays.value(m_currentIndex);
    const int n = vertices.size();
    // Only the first and last index are checked, which covers the whole list because it is
    // ascending.
    if (!array || indices.size() != positions.size()
        || (!indices.isEmpty() && (indices.first() < 0 || indices.last() >= n)))
        return false;
    // Runs of moved vertices, a short gap of unmoved ones written along to save calls.
    constexpr int kGap = 8;
    VertexBuffer& buffer = *array->Bindings().at(0).buffer;
    // Statistics of this call: the number of buffer updates, and the vertices written including
    // unmoved ones inside gaps.
    m_lastMoveRuns = 0;
    m_lastMoveWritten = 0;
    const int count = indices.size();
    int k = 0;
    while (k < count) {
        const int first = indices[k];
        int last = first;
        vertices[first] = positions[k];
        allBounds.AddPoint(positions[k]);
        ++k;
        // Extends the run while the next index is at most 8 further on. Indices {3, 4, 10, 30}
        // give a run from 3 to 10, since the steps are 1 and 6, and a second run of just 30. That
        // makes 2 updates and 9 vertices written. A repeated index is not greater than last, so it
        // starts a new run.
        while (k < count && indices[k] > last && indices[k] - last <= kGap) {
            last = indices[k];
            vertices[last] = positions[k];
            allBounds.AddPoint(positions[k]);
            ++k;
        }
        const int length = last - first + 1;
        m_moveScratch.resize(6 * length);
        float* out = m_moveScratch.data();
        // Reads from vertices, which already has the new positions of this run. Unmoved vertices
        // in a gap are therefore written with their current values and do not change.
        for (int v = first; v <= last; ++v) {
            const QVector3D& p = vertices[v];
            const QVector3D normal = m_normals.value(v);
            *out++ = p.x();
            *out++ = p.y();
            *out++ = p.z();
            *out++ = normal.x();
            *out++ = normal.y();
            *out++ = normal.z();
        }
        buffer.Update(first, length, m_moveScratch.constData());
        ++m_lastMoveRuns;
        m_lastMoveWritten += length;
    }
    m_soft.MovePoints(indices, positions);
    m_soft.selectedPositions = selectedPositions;
    return true;
}

// Stores the selection, recolours the vertices and fills the index slots for faces and edges. The
// faces list holds three vertex indices per triangle and the edges list two per edge, not face or
// edge numbers.
void PointEditorMeshRenderer::SetSelection(const QVector<QVector3D>& positions, const QVector<int>& points,
                                           const QVector<int>& faces, const QVector<int>& edges, bool resetOrigins,
                                           const QVector<float>& weightList, bool matchCoincident)
{
    // With soft selection on, the origins stay fixed unless the caller asks for a reset, so a
    // wider selection does not become the new centre of the falloff. Written as a negated
    // comparison, the test also treats a NaN radius as soft selection off.
    if (!(softRadius > 0.0f) || resetOrigins)
        m_soft.softOrigins = points;
    m_soft.selectedPositions = positions;
    m_soft.selectedPoints = points;
    m_selectedFaces = faces;
    m_selectedEdges = edges;
    ColourSelection(m_soft.softOrigins, weightList, matchCoincident);
    if (!faces.isEmpty())
        WriteSelectionIndices(1, faces, 3, m_faceIndexCount);
    else
        m_faceIndexCount = 0;
    if (!edges.isEmpty())
        WriteSelectionIndices(2, edges, 2, m_edgeIndexCount);
    else
        m_edgeIndexCount = 0;
}

// Filters a list into whole primitives and puts them in one index slot. The written parameter
// refers to the count that Draw reads, m_faceIndexCount or m_edgeIndexCount.
void PointEditorMeshRenderer::WriteSelectionIndices(int slot, const QVector<int>& list, int perPrimitive, int& written)
{
    // Zeroed before the early return, so a missing array leaves nothing to draw.
    written = 0;
    const QSharedPointer<VertexArray> array = m_meshArrays.value(m_currentIndex);
    if (!array)
        return;
    // Whole triangles or edges whose corners exist; the buffer grows to hold any list.
    QVector<uint> indices;
    indices.reserve(list.size());
    const int n = vertices.size();
    // A trailing partial primitive is ignored: 7 entries at 3 per triangle give two triangles and
    // drop the seventh. One bad corner drops its whole primitive, which keeps the remaining
    // indices aligned.
    for (int i = 0; i + perPrimitive <= list.size(); i += perPrimitive) {
        bool valid = true;
        for (int k = 0; k < perPrimitive; ++k)
            valid = valid && list[i + k] >= 0 && list[i + k] < n;
        if (valid)
            for (int k = 0; k < perPrimitive; ++k)
                indices << uint(list[i + k]);
    }
    QSharedPointer<IndexBuffer> buffer = array->IndexBuffers().value(slot);
    // A buffer that is large enough is reused and only its start is overwritten. After 6 indices
    // and then 3, the last 3 old ones are still there, which is why drawing goes by the written
    // count and not the buffer size.
    if (!buffer || buffer->Count() < indices.size()) {
        array->SetIndexBufferAt(slot, IndexBufferOf(indices, indices.size()));
    } else if (!indices.isEmpty()) {
        buffer->Lock(2, 0, indices.size());
        buffer->Add(indices.constData(), indices.size());
        buffer->Unlock();
    }
    array->SetIndexBuffer(0);
    written = indices.size();
}

// Hands the weighting to m_soft, which puts out colours through the sink into binding 1 of the
// current mesh. Positions and indices are not touched.
void PointEditorMeshRenderer::ColourSelection(const QVector<int>& origins, const QVector<float>& weightList,
                                              bool matchCoincident)
{
    const QSharedPointer<VertexArray> array = m_meshArrays.value(m_currentIndex);
    if (!array || vertices.isEmpty())
        return;
    // Passed on here because softRadius is a field of this class that can change between calls,
    // while m_soft works with its own copy.
    m_soft.softRadius = softRadius;
    VertexColourSink sink(*array->Bindings().at(1).buffer);
    m_soft.ColourSelection(origins, weightList, matchCoincident, sink, 1.0f);
}

// Rebuilds the marker points from a hovered vertex and a marker list. The arguments are stored
// before the early return, so BuildOverlays can apply them again after a load.
void PointEditorMeshRenderer::SetMarkers(int hover, const QVector<int>& markerList, const QVector<QVector3D>& positions)
{
    // Draw tests this count, so returning early hides the markers even though the previous array
    // still exists.
    m_markerCount = 0;
    m_hoverVertex = hover;
    m_markers = markerList;
    m_markerPositions = positions;
    if (hover == -1 && (markerList.isEmpty() || positions.isEmpty()))
        return;
    QVector<QVector3D> points;
    QVector<QVector4D> colours;
    auto addVertex = [&](int v, const QVector4D& colour) {
        // One vertex can yield several points, one for each index that PointsAt returns, so the
        // count can exceed the length of the marker list.
        for (int q : m_soft.PointsAt(v)) {
            points << vertices[q];
            colours << colour;
        }
    };
    // A hovered vertex that is also in the list is left to the loop below, which gives it the
    // marker colour instead of the hover colour.
    if (hover >= 0 && !markerList.contains(hover))
        addVertex(hover, kHoverColour);
    for (int k = 0; k < markerList.size(); ++k) {
        // The value -2 means a free position, taken from the same place k in positions. With the
        // list {4, -2}, the first entry marks vertex 4 and ignores positions[0], and the second
        // uses positions[1]. Other negative values add nothing.
        if (markerList[k] == -2) {
            if (k < positions.size()) {
                points << positions[k];
                colours << kMarkerColour;
            }
        } else if (markerList[k] >= 0) {
            addVertex(markerList[k], kMarkerColour);
        }
    }
    // The buffers have 50 spare elements. Draw passes m_markerCount, so with 3 points the size is
    // 53 and the spare part is not drawn.
    m_markerArray = ColouredPoints(points, colours, points.size() + 50);
    m_markerCount = points.size();
}

// An empty path keeps the old array, but Draw checks m_path first and so shows nothing.
void PointEditorMeshRenderer::SetPath(const QVector<QVector3D>& points)
{
    m_path = points;
    if (!points.isEmpty())
        m_pathArray = ColouredPoints(points, QVector<QVector4D>(points.size(), kMarkerColour), points.size());
}

// Fewer than two points remove the line. LoadMesh clears it too, so it has to be set again after a
// load.
void PointEditorMeshRenderer::SetGuideLine(const QVector<QVector3D>& points)
{
    if (points.size() < 2) {
        m_guideLine.clear();
        return;
    }
    // The line runs through the first two points; any further point has no place in it.
    m_guideLine = points.mid(0, 2);
    if (!m_guideArray)
        m_guideArray = PositionArray("3f", 2, "a_vertex");
    VertexBuffer& buffer = *m_guideArray->Bindings().at(0).buffer;
    VertexBufferLock lock(buffer);
    buffer.Add(m_guideLine[0]);
    buffer.Add(m_guideLine[1]);
}

// Draws a line for each pair of vertex indices. Positions are copied at the time of the call, so
// the lines follow moved vertices only when this is called again. An odd last index is ignored.
void PointEditorMeshRenderer::SetLinkLines(const QVector<int>& vertexPairs)
{
    if (vertexPairs.size() < 2) {
        m_linkLines.clear();
        m_linkArray.reset();
        return;
    }
    // Collected in a separate list because BuildOverlays passes m_linkLines itself as the
    // argument, which must stay readable until the loop is done.
    QVector<int> pairs;
    const int n = vertices.size();
    for (int i = 0; i + 1 < vertexPairs.size(); i += 2) {
        const int a = vertexPairs[i], b = vertexPairs[i + 1];
        if (a >= 0 && a < n && b >= 0 && b < n)
            pairs << a << b;
    }
    // Only the valid pairs are kept. With 10 vertices, {0, 5, 2, 99} becomes {0, 5}, and the
    // dropped pair does not return when a larger mesh is loaded later.
    m_linkLines = pairs;
    m_linkArray.reset();
    if (pairs.isEmpty())
        return;
    m_linkArray = PositionArray("3f", pairs.size(), "a_vertex");
    VertexBuffer& buffer = *m_linkArray->Bindings().at(0).buffer;
    VertexBufferLock lock(buffer);
    for (int v : qAsConst(pairs))
        buffer.Add(vertices[v]);
}

// Turns widget pixels with y down into device coordinates from -1 to 1 with y up. In an 800 by 600
// viewport, (200, 150) becomes (-0.5, 0.5). A viewport without width or height gives (0, 0) and
// avoids the division by zero.
QVector2D PointEditorMeshRenderer::ToDevice(const QPointF& widget) const
{
    const QRect& viewport = RenderContext::GetViewport();
    const double cx = viewport.width() * 0.5;
    const double cy = viewport.height() * 0.5;
    if (cx <= 0.0 || cy <= 0.0)
        return QVector2D();
    return QVector2D(float((widget.x() - cx) / cx), float(-(widget.y() - cy) / cy));
}

// The corners run around the rectangle, as the line loop in Draw needs, so a and b may be any two
// opposite corners whichever way the drag went. It stays visible until marqueeShown is set to
// false.
void PointEditorMeshRenderer::SetMarquee(const QPoint& a, const QPoint& b)
{
    if (!m_marqueeArray)
        m_marqueeArray = PositionArray("2f", 4, "a_vertex");
    VertexBuffer& buffer = *m_marqueeArray->Bindings().at(0).buffer;
    {
        VertexBufferLock lock(buffer);
        buffer.Add(ToDevice(QPointF(a.x(), a.y())));
        buffer.Add(ToDevice(QPointF(b.x(), a.y())));
        buffer.Add(ToDevice(QPointF(b.x(), b.y())));
        buffer.Add(ToDevice(QPointF(a.x(), b.y())));
    }
    marqueeShown = true;
}

// Places a cross of fixed pixel size over a 3D point, using the matrices and viewport in force
// now. After the camera moves, it must be called again for the cross to follow the point.
void PointEditorMeshRenderer::SetPivotCross(const QVector3D& point)
{
    if (!m_pivotArray)
        m_pivotArray = PositionArray("2f", 4, "a_vertex");
    const QVector2D centre = ProjectToWidget(point);
    const float x = centre.x(), y = centre.y();
    // Truncating puts the arms on whole pixels: for a centre at x 100.7 the horizontal arm runs
    // from 75 to 125.
    auto device = [&](float px, float py) { return ToDevice(QPointF(std::trunc(px), std::trunc(py))); };
    VertexBuffer& buffer = *m_pivotArray->Bindings().at(0).buffer;
    {
        VertexBufferLock lock(buffer);
        // The order is two separate segments, first horizontal and then vertical, because Draw
        // uses these four points as line pairs.
        buffer.Add(device(x - 25, y));
        buffer.Add(device(x + 25, y));
        buffer.Add(device(x, y + 25));
        buffer.Add(device(x, y - 25));
    }
    m_pivotPoint = point;
    m_pivotCrossSet = true;
}

// Makes the texture from the unfaded m_backdropImage each time, so repeated opacity changes do not
// add up. The image must be set beforehand. Percentages are clamped, so 150 acts as 100.
void PointEditorMeshRenderer::BuildBackdropTexture(int opacityPercent)
{
    const int w = m_backdropImage.width(), h = m_backdropImage.height();
    QImage faded(w, h, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so without this fill the border that the painter leaves
    // out would hold random data.
    faded.fill(Qt::transparent);
    {
        // The one-pixel border stays transparent, so clamping at the edges repeats nothing.
        QPainter painter(&faded);
        painter.setOpacity(qBound(0, opacityPercent, 100) / 100.0);
        painter.drawImage(QPoint(1, 1), m_backdropImage, QRect(1, 1, w - 2, h - 2));
    }
    m_backdropTexture = Texture::MakeFromImage(faded, Texture::NoCompression);
    m_backdropTexture->SetWrap(1);
    m_backdropTexture->SetFilter(0);
}

void PointEditorMeshRenderer::BuildBackdropQuad()
{
    const float x = float(m_backdropRect.x()), y = float(m_backdropRect.y());
    const float w = float(m_backdropRect.width()), h = float(m_backdropRect.height());
    // Each corner is x, y, z followed by two texture coordinates. Corner 0 is at (x + w, y + h), 1
    // at (x, y + h), 2 at (x, y) and 3 at (x + w, y). The two triangles below share the diagonal
    // from 0 to 2 and wind the same way.
    const float corners[] = {x + w, y + h, 0, 1, 1, x, y + h, 0, 0, 1, x, y, 0, 0, 0, x + w, y, 0, 1, 0};
    const ushort indices[] = {2, 1, 0, 3, 2, 0};
    m_backdropQuad = VertexArray::Create(VertexBuffer::Make("3f2f", 4, corners, 0),
                                         Attributes("a_vertex,a_multitexcoord0"),
                                         IndexBuffer::Create(false, indices, 6, false), 0);
}

// A null image is ignored and leaves the present backdrop in place. The image is stored before the
// texture is built and the rectangle before the quad, because both builders read the fields.
void PointEditorMeshRenderer::SetBackdropImage(const QImage& image, const QRectF& rect, int opacityPercent)
{
    if (image.isNull())
        return;
    m_backdropImage = image;
    BuildBackdropTexture(opacityPercent);
    m_backdropRect = rect;
    // The stored size drops fractions, while the quad uses the rectangle's own values: a width of
    // 640.9 is stored as 640.
    m_backdropSize[0] = int(rect.width());
    m_backdropSize[1] = int(rect.height());
    BuildBackdropQuad();
    m_backdropShown = true;
}

void PointEditorMeshRenderer::SetBackdropOpacity(int percent)
{
    if (!m_backdropImage.isNull())
        BuildBackdropTexture(percent);
}

// A rectangle without width or height is refused, so the last usable quad stays. The texture does
// not depend on the rectangle and is not rebuilt.
void PointEditorMeshRenderer::SetBackdropRect(const QRectF& rect)
{
    if (rect.width() == 0 || rect.height() == 0 || m_backdropImage.isNull())
        return;
    m_backdropRect = rect;
    m_backdropSize[0] = int(rect.width());
    m_backdropSize[1] = int(rect.height());
    BuildBackdropQuad();
}

// Emptying the image also turns SetBackdropOpacity and SetBackdropRect into no-ops until
// SetBackdropImage supplies a new one.
void PointEditorMeshRenderer::ClearBackdrop()
{
    m_backdropShown = false;
    m_backdropImage = QImage();
    m_backdropQuad.reset();
    m_backdropTexture.reset();
    m_backdropRect = QRectF(0, 0, 0, 0);
}

QVector2D PointEditorMeshRenderer::ProjectToWidget(const QVector3D& point) const
{
    const QMatrix4x4 viewModel = RenderContext::GetMatrix(RenderContext::View) * RenderContext::GetMatrix(RenderContext::Model);
    return ProjectToWidget(point, RenderContext::GetMatrix(RenderContext::Projection), viewModel,
                           RenderContext::GetViewport());
}

namespace {

/// Window position (y down) of a point through one combined matrix into a viewport of that size.
QVector2D ThroughMatrix(const QMatrix4x4& all, const QVector3D& point, float width, float height)
{
    const QVector4D clip = all * QVector4D(point, 1.0f);
    // Dividing by w turns clip space into the range -1 to 1. In an 800 by 600 viewport, (0, 0)
    // then lands at (400, 300), and y = 1 lands at 0, the top edge.
    const QVector3D ndc = clip.toVector3D() / clip.w();
    return QVector2D((ndc.x() + 1.0f) * 0.5f * width, (1.0f - ndc.y()) * 0.5f * height);
}

} // namespace

// Matrix b is applied to the point first and then a, so a is the projection and b the combined
// view and model matrix. The viewport gives only its size; its origin is not added to the result.
QVector2D PointEditorMeshRenderer::ProjectToWidget(const QVector3D& point, const QMatrix4x4& a, const QMatrix4x4& b,
                                                   const QRect& viewport)
{
    // QRect::right() is left + width - 1, so the added 1 restores the full width: 0 to 799 is 800
    // pixels.
    return ThroughMatrix(a * b, point, float(viewport.right() - viewport.left() + 1),
                         float(viewport.bottom() - viewport.top() + 1));
}

// Gives the same result as ProjectToWidget for each point, but multiplies the matrices just once.
// Results keep the order of the input.
QVector<QVector2D> PointEditorMeshRenderer::ProjectAllToWidget(const QVector<QVector3D>& points) const
{
    const QMatrix4x4 viewModel = RenderContext::GetMatrix(RenderContext::View) * RenderContext::GetMatrix(RenderContext::Model);
    const QMatrix4x4 all = RenderContext::GetMatrix(RenderContext::Projection) * viewModel;
    const QRect& viewport = RenderContext::GetViewport();
    const float width = float(viewport.right() - viewport.left() + 1);
    const float height = float(viewport.bottom() - viewport.top() + 1);
    QVector<QVector2D> out(points.size());
    for (int i = 0; i < points.size(); ++i)
        out[i] = ThroughMatrix(all, points[i], width, height);
    return out;
}

// Draws count indices from one slot and then selects slot 0 again. Despite its name it serves
// lines as well, when given kLines and the edge slot. A count of zero draws nothing.
void PointEditorMeshRenderer::DrawTriangles(const QSharedPointer<VertexArray>& array, int slot, int primitive, int count)
{
    if (count <= 0)
        return;
    array->SetIndexBuffer(slot);
    RenderContext::Draw(primitive, array, count);
    array->SetIndexBuffer(0);
}

// Draws in a fixed order: backdrop, other meshes, current mesh with its selection, normals,
// markers, lines, marquee, pivot cross and gizmo. Render state carries over from pass to pass, so
// moving a pass means checking which settings it takes from the one before.
void PointEditorMeshRenderer::Draw(const Viewport& viewport, const QVector3D& pan, const QVector3D& centre)
{
    const QSharedPointer<VertexArray> mesh = m_meshArrays.value(m_currentIndex);
    if (busy || !mesh)
        return;
    m_tileRect = viewport.TileRect();
    const QVector2D pivot = ProjectToWidget(m_pivotPoint);
    // Tested with the pivot's present projection, so a cross that was set earlier is hidden once
    // its point leaves the tile.
    const bool inside = QRectF(m_tileRect.left(), m_tileRect.top(), m_tileRect.width(), m_tileRect.height())
                            .contains(QPointF(pivot.x(), pivot.y()));
    const QSharedPointer<ShaderProgram>& line = m_programs[Line];
    const QSharedPointer<ShaderProgram>& lit = m_programs[LineLit];
    const QSharedPointer<ShaderProgram>& point = m_programs[Point];

    lit->SetUniform("u_lightdirection", QVector3D(-0.5f, 0.75f, 1.0f).normalized());
    RenderContext::SetMatrix(RenderContext::Model, QMatrix4x4());
    RenderContext::SetBlendMode(0);
    RenderContext::SetProgramPointSize(true);

    if (m_backdropShown && m_backdropQuad && m_backdropTexture) {
        // The backdrop uses a view of pan and centre alone, so it does not turn with the camera.
        // The real view must be put back afterwards, or all later passes would be drawn with the
        // flat one.
        const QMatrix4x4 saved = RenderContext::GetMatrix(RenderContext::View);
        QMatrix4x4 flat;
        flat.translate(pan);
        flat.translate(centre);
        RenderContext::SetMatrix(RenderContext::View, flat);
        RenderContext::SetBlendMode(1);
        RenderContext::SetCullMode(0);
        RenderContext::SetDepthTest(0);
        RenderContext::SetPolygonMode(0);
        RenderContext::UseProgram(m_programs[BackImage]);
        RenderContext::BindTexture(m_backdropTexture, m_programs[BackImage]->GetTextureUnit(QStringLiteral("u_decal")));
        RenderContext::Draw(kTriangles, m_backdropQuad);
        RenderContext::SetBlendMode(0);
        RenderContext::SetMatrix(RenderContext::View, saved);
    }

    // The other meshes come before the current one. In render mode 1 they are filled at half alpha
    // and then drawn again in dark grey; otherwise they get one pass in their own colour.
    if (m_meshArrays.size() > 1) {
        for (int i = 0; i < m_meshArrays.size(); ++i) {
            const QSharedPointer<VertexArray>& other = m_meshArrays[i];
            if (i == m_currentIndex || !other)
                continue;
            // value() here and on the next line falls back to zero or a default entry if the lists
            // have become shorter than the arrays, and a zero count draws nothing.
            const int count = m_arrayIndexCounts.value(i);
            const QColor colour = m_entries->value(i).colour;
            RenderContext::SetBlendMode(0);
            RenderContext::SetDepthTest(3);
            RenderContext::UseProgram(line);
            if (renderMode == 1) {
                RenderContext::SetBlendMode(1);
                RenderContext::SetCullMode(2);
                RenderContext::SetPolygonMode(0);
                line->SetUniform("u_basecolour", QColor(colour.red(), colour.green(), colour.blue(), 128));
                DrawTriangles(other, 0, kTriangles, count);
                RenderContext::SetBlendMode(0);
                RenderContext::SetPolygonMode(1);
                line->SetUniform("u_basecolour", QColor(64, 64, 64, 255));
                DrawTriangles(other, 0, kTriangles, count);
            } else {
                RenderContext::SetCullMode(0);
                RenderContext::SetPolygonMode(1);
                line->SetUniform("u_basecolour", QColor(colour.red(), colour.green(), colour.blue(), 255));
                DrawTriangles(other, 0, kTriangles, count);
            }
        }
    }

    const int triangles = m_drawIndexCount;
    const bool faceSelection = m_faceIndexCount > 0;
    const bool edgeSelection = m_edgeIndexCount > 0;
    if (renderMode == 1) {
        RenderContext::SetDepthTest(3);
        RenderContext::SetCullMode(1);
        RenderContext::SetPolygonMode(0);
        RenderContext::UseProgram(lit);
        lit->SetUniform("u_basecolour", QColor(160, 160, 160, 255));
        DrawTriangles(mesh, 0, kTriangles, triangles);
        RenderContext::SetPolygonMode(1);
        RenderContext::UseProgram(line);
        line->SetUniform("u_basecolour", QColor(192, 192, 192, 255));
        DrawTriangles(mesh, 0, kTriangles, triangles);
        RenderContext::SetCullMode(2);
        RenderContext::SetPolygonMode(0);
        RenderContext::UseProgram(lit);
        const QColor colour = m_entries->value(m_currentIndex).colour;
        lit->SetUniform("u_basecolour", QColor(colour.red(), colour.green(), colour.blue(), 255));
        DrawTriangles(mesh, 0, kTriangles, triangles);
        RenderContext::SetCullMode(1);
        if (faceSelection) {
            RenderContext::SetBlendMode(1);
            lit->SetUniform("u_basecolour", kSelectionHalf);
            DrawTriangles(mesh, 1, kTriangles, m_faceIndexCount);
            // Blending is turned off again after the half-opaque faces, so it does not affect the
            // opaque passes that follow.
            RenderContext::SetBlendMode(0);
        }
        if (edgeSelection) {
            RenderContext::SetBlendMode(1);
            RenderContext::UseProgram(line);
            line->SetUniform("u_basecolour", kSelection);
            DrawTriangles(mesh, 2, kLines, m_edgeIndexCount);
            RenderContext::SetBlendMode(0);
        }
        // Nothing is drawn in this block: it prepares the program, the white colour and the modes
        // for the shared pass after the branches.
        RenderContext::SetPolygonMode(1);
        RenderContext::UseProgram(line);
        line->SetUniform("u_basecolour", QColor(255, 255, 255, 255));
        RenderContext::SetDepthTest(0);
    } else {
        if (faceSelection) {
            RenderContext::SetDepthTest(0);
            RenderContext::SetCullMode(1);
            RenderContext::SetPolygonMode(0);
            RenderContext::UseProgram(lit);
            lit->SetUniform("u_basecolour", kSelection);
            DrawTriangles(mesh, 1, kTriangles, m_faceIndexCount);
        }
        if (edgeSelection) {
            RenderContext::SetDepthTest(0);
            RenderContext::SetCullMode(1);
            RenderContext::SetPolygonMode(0);
            RenderContext::UseProgram(line);
            line->SetUniform("u_basecolour", kSelection);
            DrawTriangles(mesh, 2, kLines, m_edgeIndexCount);
        }
        RenderContext::SetDepthTest(0);
        RenderContext::SetCullMode(1);
        RenderContext::SetPolygonMode(2);
        RenderContext::UseProgram(point);
        point->SetUniform("u_pointsize", 5.0f);
        // Vertices are shown as points only in element mode 0 and while no faces or edges are
        // selected; the point pass after the branches has the same condition.
        if (!faceSelection && !edgeSelection && elementMode == 0)
            DrawTriangles(mesh, 0, kTriangles, triangles);
        RenderContext::UseProgram(line);
        RenderContext::SetPolygonMode(1);
        line->SetUniform("u_basecolour", QColor(255, 255, 255, 255));
        DrawTriangles(mesh, 0, kTriangles, triangles);
    }
    // Uses the line program and white colour that both branches leave bound, and changes only the
    // cull mode. Any edit to the end of either branch has to keep that state.
    RenderContext::SetCullMode(2);
    DrawTriangles(mesh, 0, kTriangles, triangles);

    RenderContext::SetPolygonMode(2);
    RenderContext::UseProgram(point);
    point->SetUniform("u_pointsize", 5.0f);
    RenderContext::SetBlendMode(0);
    if (!faceSelection && !edgeSelection && elementMode == 0) {
        DrawTriangles(mesh, 0, kTriangles, triangles);
    } else {
        if (faceSelection) {
            RenderContext::SetPolygonMode(0);
            RenderContext::UseProgram(lit);
            lit->SetUniform("u_basecolour", kSelectionHalf);
            DrawTriangles(mesh, 1, kTriangles, m_faceIndexCount);
            RenderContext::SetPolygonMode(2);
        }
        if (edgeSelection) {
            RenderContext::SetPolygonMode(0);
            RenderContext::UseProgram(line);
            line->SetUniform("u_basecolour", kSelection);
            DrawTriangles(mesh, 2, kLines, m_edgeIndexCount);
            RenderContext::SetPolygonMode(2);
        }
    }

    if (showNormals) {
        RenderContext::SetPolygonMode(0);
        RenderContext::SetDepthTest(0);
        RenderContext::UseProgram(m_programs[Normals]);
        m_programs[Normals]->SetUniform("u_colour", QColor(0, 255, 0, 255));
        m_programs[Normals]->SetUniform("u_normallen", normalLength);
        DrawTriangles(mesh, 0, kTriangles, triangles);
        // The blocks above that change the polygon mode set it back to 2, because the marker pass
        // below does not set it itself.
        RenderContext::SetPolygonMode(2);
    }
    if (m_markerCount > 0 && m_markerArray) {
        RenderContext::UseProgram(point);
        point->SetUniform("u_pointsize", 10.0f);
        RenderContext::Draw(kPoints, m_markerArray, 0, m_markerCount);
    }
    if (!m_path.isEmpty() && m_pathArray) {
        RenderContext::SetPolygonMode(2);
        RenderContext::SetDepthTest(0);
        RenderContext::UseProgram(point);
        point->SetUniform("u_pointsize", 10.0f);
        // The path is drawn twice from one array, first as points and then as a strip joining them
        // in order. A single point shows as a dot without a line.
        RenderContext::Draw(kPoints, m_pathArray, 0, m_path.size());
        RenderContext::UseProgram(line);
        RenderContext::SetPolygonMode(1);
        line->SetUniform("u_basecolour", QColor(255, 255, 0, 255));
        RenderContext::Draw(kLineStrip, m_pathArray, 0, m_path.size());
    }
    if (m_linkLines.size() >= 2 && m_linkArray) {
        RenderContext::UseProgram(line);
        line->SetUniform("u_basecolour", QColor(0, 255, 0, 255));
        RenderContext::SetDepthTest(0);
        RenderContext::Draw(kLines, m_linkArray, 0, m_linkLines.size());
        RenderContext::SetDepthTest(3);
    }
    if (m_guideLine.size() >= 2 && m_guideArray) {
        RenderContext::UseProgram(line);
        line->SetUniform("u_basecolour", QColor(255, 0, 0, 255));
        RenderContext::SetDepthTest(0);
        RenderContext::Draw(kLines, m_guideArray, 0, m_guideLine.size());
        RenderContext::SetDepthTest(3);
    }
    if (marqueeShown && m_marqueeArray) {
        RenderContext::UseProgram(m_programs[PointSelect]);
        m_programs[PointSelect]->SetUniform("u_basecolour", QColor(251, 197, 102, 255));
        // The loop joins the fourth corner to the first, so four vertices are enough for the
        // closed rectangle.
        RenderContext::Draw(kLineLoop, m_marqueeArray, 0, 4);
    }
    if (m_pivotCrossSet && pivotCrossEnabled && inside && m_pivotArray) {
        RenderContext::UseProgram(m_programs[PointSelect]);
        m_programs[PointSelect]->SetUniform("u_basecolour", QColor(255, 0, 255, 255));
        RenderContext::SetDepthTest(0);
        RenderContext::Draw(kLines, m_pivotArray, 0, 4);
        RenderContext::SetDepthTest(3);
    }
    // Drawn last, over the state left by the other passes, and given the tile size noted at the
    // start of this call.
    if (gizmoShown) {
        RenderContext::SetPolygonMode(0);
        m_gizmo->Draw(QSize(m_tileRect.width(), m_tileRect.height()), 0, 1);
    }
    // Undoes the setting made near the start, so that point size control does not leak into later
    // drawing. A new early return after that start would have to do the same.
    RenderContext::SetProgramPointSize(false);
}

int PointEditorMeshRenderer::ActiveGizmoHandle() const
{
    return m_gizmo->ActiveAxis();
}

float PointEditorMeshRenderer::GizmoScale() const
{
    return m_gizmo->Size();
}

void PointEditorMeshRenderer::GizmoAxes(QVector3D& a, QVector3D& b, QVector3D& c) const
{
    m_gizmo->Frame(a, b, c);
}

void PointEditorMeshRenderer::SetGizmoAxes(const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    m_gizmo->SetFrame(a, b, c);
}

void PointEditorMeshRenderer::ResetGizmoAxes()
{
    m_gizmo->ResetFrame();
}

void PointEditorMeshRenderer::SetGizmoCentre(const QVector3D& centre)
{
    m_gizmo->SetCentre(centre);
}

void PointEditorMeshRenderer::SetGizmoMode(int mode)
{
    m_gizmo->SetMode(mode);
}

// Puts the gizmo into the state of a running drag: the active handle, the value as its angle, and
// the three vectors written through the reference that Picked() returns.
void PointEditorMeshRenderer::SetGizmoDrag(int handle, float value, const QVector3D& a, const QVector3D& b,
                                           const QVector3D& c)
{
    m_gizmo->SetActiveAxis(handle);
    m_gizmo->SetAngle(value);
    m_gizmo->Picked() = {a, b, c};
}

} // namespace ka
