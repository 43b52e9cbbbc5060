#include "editors/points/PointEditorPreview.h"

#include "common/StatusMessages.h"
#include "editors/points/PointEditorOps.h"
#include "editors/points/PositionClasses.h"
#include "geometry/primitives/Intersection.h"
#include "gl/RenderContext.h"
#include "model/core/Exception.h"
#include "scene/TimeLineFrame.h"
#include "view/RenderView.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPolygonF>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ka {

PointEditorPreview::PointEditorPreview(const QVector<PointEditorMeshState>* records, int index,
                                       const QSurfaceFormat& format, QWidget* parent)
    : OffscreenRendererSource(format, parent), renderer(records), meshIndex(index), m_records(records)
{
    setFocusPolicy(Qt::NoFocus);
    update();
}

PointEditorPreview::~PointEditorPreview()
{
    // The renderer's buffers, programs and textures belong to this view's context.
    makeCurrent();
}

template <typename Step>
void PointEditorPreview::Guarded(Step step)
{
    try {
        step();
    } catch (const Exception& failure) {
        try {
            RenderContext::UseProgram({});
        } catch (const Exception&) {
        }
        Report(failure.Message());
    } catch (const std::exception& failure) {
        // Out of memory on a huge selection, say: the event loop must not see it.
        Report(QString::fromLocal8Bit(failure.what()));
    }
}

void PointEditorPreview::Report(const QString& failure)
{
    // A frame that fails fails again on every repaint; the user hears of it once.
    if (failure == m_lastFailure)
        return;
    m_lastFailure = failure;
    PostStatusMessage(tr("Unable to draw the point editor view: %1").arg(failure), 0);
}

void PointEditorPreview::initializeGL()
{
    Guarded([this] {
        renderer.LoadMesh(meshIndex, true);
        m_adjacencyMesh = nullptr;
        m_longestEdge = -1.0f;
        fitBox = renderer.allBounds;
        m_initialised = true;
        if (!m_pendingImage.isNull())
            renderer.SetBackdropImage(m_pendingImage, m_pendingImageRect, m_pendingImageOpacity);
        m_pendingImage = QImage();
    });
}

void PointEditorPreview::paintGL()
{
    const qreal ratio = devicePixelRatioF();
    viewport.SetRect(QRect(0, 0, qRound(width() * ratio), qRound(height() * ratio)));
    Guarded([this] { DrawFrame(viewport, TimeLineFrame()); });
}

void PointEditorPreview::RequestViewFit()
{
    fitRequested = true;
    update();
}

void PointEditorPreview::FitWindow(QRectF& window, QVector3D& centre, float& radius) const
{
    const bool valid = fitBox.valid;
    radius = valid ? 0.5f * (fitBox.maxima - fitBox.minima).length() : 0.0f;
    centre = valid ? 0.5f * (fitBox.minima + fitBox.maxima) : QVector3D();
    const float w = float(std::max(width(), 1));
    const float h = float(std::max(height(), 1));
    const float a = w / h;
    const float sx = valid ? fitBox.maxima.x() - fitBox.minima.x() : 0.0f;
    const float sy = valid ? fitBox.maxima.y() - fitBox.minima.y() : 0.0f;
    float W;
    float H;
    // A box without height (a line along x, or nothing) fits its width; x / 0 would compare as inf.
    if (sy > 0.0f && a >= sx / sy) {
        W = a * sy;
        H = sy;
    } else {
        W = sx;
        H = sx * h / w;
    }
    const float m = 0.1f * 2.0f * radius;
    const float mv = m * h / w;
    window = QRectF(double(-(W / 2 + m)), double(H / 2 + mv), double(W + 2 * m), double(-(H + 2 * mv)));
}

void PointEditorPreview::Fit(const QRect& tile)
{
    fitBox = renderer.visibleBounds.valid ? renderer.visibleBounds : renderer.allBounds;
    QVector3D centre;
    float radius = 0.0f;
    FitWindow(viewRect, centre, radius);
    farPlane = 8.0f * radius;
    modelOffset = -centre;
    cameraDistance = 200.0f + 2.0f * radius;
    lastViewport = tile;
    fitRequested = false;
    zoomFactor = 1.0f;
    pan = QVector2D();
}

void PointEditorPreview::ComputeHomeView()
{
    fitBox = renderer.visibleBounds.valid ? renderer.visibleBounds : renderer.allBounds;
    QRectF window;
    QVector3D centre;
    float radius = 0.0f;
    FitWindow(window, centre, radius);
    homeView.setToIdentity();
    homeView.translate(0.0f, 0.0f, -(200.0f + 2.0f * radius));
    homeView.rotate(rotationX, 1, 0, 0);
    homeView.rotate(rotationY, 0, 1, 0);
    homeView.translate(pivotViewRotate ? -pivot : -centre);
    homeProjection = OrthoMatrix(float(window.x()), float(window.x() + window.width()),
                                 float(window.y() + window.height()), float(window.y()), 2.0f,
                                 std::max(500.0f, 8.0f * radius));
    homeViewport = RenderContext::GetViewport();
}

void PointEditorPreview::DrawFrame(const Viewport& frameViewport, const TimeLineFrame& frame)
{
    Q_UNUSED(frame);
    RenderContext::ClearErrors();
    const QRect tile = frameViewport.TileRect();
    bool fitted = false;
    if (fitRequested) {
        Fit(tile);
        fitted = true;
    } else if (tile != lastViewport && lastViewport.width() > 0 && lastViewport.height() > 0) {
        // Resized: the window grows about its centre, so a pixel keeps its size in scene units.
        const double kx = double(tile.width()) / lastViewport.width();
        const double ky = double(tile.height()) / lastViewport.height();
        const double dx = (kx - 1.0) * viewRect.width();
        const double dy = (ky - 1.0) * viewRect.height();
        viewRect = QRectF(viewRect.x() - dx / 2, viewRect.y() - dy / 2, viewRect.width() + dx, viewRect.height() + dy);
        lastViewport = tile;
    }
    RenderContext::SetViewport(tile);
    if (zoomFactor != 1.0f) {
        const QPointF c = viewRect.center();
        const double w = viewRect.width() * double(zoomFactor);
        const double h = viewRect.height() * double(zoomFactor);
        // Past these sizes single-precision picking and drawing fall apart; the window stays put.
        if (zoomFactor > 0.0f && std::isfinite(w) && std::abs(w) >= 1e-4 && std::abs(w) <= 1e8)
            viewRect = QRectF(c.x() - w / 2, c.y() - h / 2, w, h);
        lastViewport = tile;
        zoomFactor = 1.0f;
    }
    const QMatrix4x4 projection =
        OrthoMatrix(float(viewRect.x()), float(viewRect.x() + viewRect.width()),
                    float(viewRect.y() + viewRect.height()), float(viewRect.y()), 2.0f, std::max(500.0f, farPlane));
    RenderContext::SetMatrix(RenderContext::Projection, projection);

    QColor clear = backgroundColour;
    clear.setAlpha((frameViewport.GetFlags() & Viewport::KeepAlpha) ? 0 : 255);
    RenderContext::ClearColour(0, clear);
    RenderContext::ClearDepth(1.0f);
    RenderContext::SetDepthTest(3);
    RenderContext::SetCullMode(2);

    const QVector3D cameraTranslation(pan.x(), pan.y(), -cameraDistance);
    const QVector3D modelTranslation = pivotViewRotate ? -pivot : modelOffset;
    QMatrix4x4 view;
    view.translate(cameraTranslation);
    if (!(frameViewport.GetFlags() & Viewport::CallerOption)) {
        view.rotate(rotationX, 1, 0, 0);
        view.rotate(rotationY, 0, 1, 0);
    }
    view.translate(modelTranslation);
    RenderContext::SetMatrix(RenderContext::View, view);

    if (m_initialised && !renderer.busy) {
        if (renderer.pivotCrossEnabled)
            renderer.SetPivotCross(pivot);
        renderer.Draw(frameViewport, cameraTranslation, modelTranslation);
    }
    RenderContext::UseProgram({});
    if (fitted) {
        homeViewport = RenderContext::GetViewport();
        homeView = view;
        homeProjection = projection;
    }
}

QVector2D PointEditorPreview::UnitsPerPixel() const
{
    if (lastViewport.width() <= 0 || lastViewport.height() <= 0)
        return QVector2D();
    return QVector2D(float(viewRect.width() / lastViewport.width()),
                     float(std::abs(viewRect.height()) / lastViewport.height()));
}

// --- context and projection ---------------------------------------------------------------------

namespace {

constexpr int kNoHandle = 7;
constexpr float kPointPickPixels = 5.0f;
// The window's change for one wheel notch.
constexpr float kWheelNotchZoom = 1.1f;

/// Key of an edge whatever the order of its ends.
qint64 EdgeKey(int a, int b)
{
    return a < b ? (qint64(a) << 32) | quint32(b) : (qint64(b) << 32) | quint32(a);
}

/// Key of a triangle whatever the order of its corners.
bool Finite(const QVector3D& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

/// 1 + delta / extent, where a flat extent falls back to a length the mesh does have.
float ScaleFactor(float delta, float extent, float fallback)
{
    const float e = std::abs(extent) >= 1e-6f ? extent : (fallback >= 1e-6f ? fallback : 1.0f);
    const float f = 1.0f + delta / e;
    return std::isfinite(f) ? f : 1.0f;
}

} // namespace

bool PointEditorPreview::Current() const
{
    if (!m_initialised || !context())
        return false;
    if (context() != QOpenGLContext::currentContext())
        const_cast<PointEditorPreview*>(this)->makeCurrent();
    return true;
}

QPoint PointEditorPreview::DevicePos(const QPoint& pos) const
{
    const qreal ratio = devicePixelRatioF();
    return ratio == 1.0 ? pos : QPoint(qRound(pos.x() * ratio), qRound(pos.y() * ratio));
}

void PointEditorPreview::PickRay(const QPoint& pos, QVector3D& origin, QVector3D& direction) const
{
    const QPoint p = DevicePos(pos);
    RenderContext::UnprojectOrtho(p.x(), p.y(), viewRect, origin, direction);
    direction.normalize();
}

float PointEditorPreview::PixelLength(float k) const
{
    const int w = std::max(RenderContext::GetViewport().width(), 1);
    return k * float(std::abs(viewRect.width())) / float(w) * float(devicePixelRatioF());
}

QVector2D PointEditorPreview::ToWindow(const QVector3D& point) const
{
    const qreal ratio = devicePixelRatioF();
    const QVector2D p = renderer.ProjectToWidget(point);
    return ratio == 1.0 ? p : p / float(ratio);
}

QVector<QVector2D> PointEditorPreview::WindowPositions() const
{
    QVector<QVector2D> out = renderer.ProjectAllToWidget(renderer.vertices);
    const qreal ratio = devicePixelRatioF();
    if (ratio != 1.0)
        for (QVector2D& p : out)
            p /= float(ratio);
    return out;
}

QMatrix4x4 PointEditorPreview::ModelView() const
{
    return RenderContext::GetMatrix(RenderContext::View) * RenderContext::GetMatrix(RenderContext::Model);
}

QMatrix4x4 PointEditorPreview::ModelViewProjection() const
{
    if (!Current())
        return QMatrix4x4();
    return RenderContext::GetMatrix(RenderContext::Projection) * ModelView();
}

bool PointEditorPreview::Faces(const QMatrix4x4& modelView, const QVector3D& a, const QVector3D& b,
                               const QVector3D& c) const
{
    return TriangleNormal(modelView.map(a), modelView.map(b), modelView.map(c)).z() > 0.0f;
}

const VertexFaceTable& PointEditorPreview::Adjacency() const
{
    const Mesh& mesh = renderer.CurrentMesh();
    if (m_adjacencyMesh != &mesh || !m_adjacency.Fits(mesh.faces.FaceCount(-1), renderer.vertices.size())) {
        m_adjacency.Build(mesh.faces, renderer.vertices.size());
        m_adjacencyMesh = &mesh;
    }
    return m_adjacency;
}

bool PointEditorPreview::Triangle(int f, int& a, int& b, int& c) const
{
    // Callers fetch Adjacency() before their face loop, which keeps the table fresh.
    return m_adjacency.Triangle(f, a, b, c);
}

// --- mesh and selection -------------------------------------------------------------------------

void PointEditorPreview::ReloadMesh(int index, bool rebuildAll)
{
    if (index < 0)
        return;
    if (!m_initialised) {
        if (index < m_records->size())
            meshIndex = index;
        update(); // initializeGL loads it
        return;
    }
    Current();
    Guarded([&] {
        renderer.SetSelection({}, {}, {}, {}, true, {}, false);
        if (index < m_records->size()) {
            meshIndex = index;
            renderer.LoadMesh(index, rebuildAll);
        }
        m_adjacencyMesh = nullptr;
        m_longestEdge = -1.0f;
        renderer.SetGizmoDrag(kNoHandle, 0.0f, {}, {}, {});
        renderer.gizmoShown = false;
    });
    update();
}

void PointEditorPreview::ReloadMeshData()
{
    const QVector<int> points = renderer.SelectedPointIndices();
    const QVector<int> faces = renderer.SelectedFaceIndices();
    const QVector<int> edges = renderer.SelectedEdgeIndices();
    ReloadMesh(meshIndex, false);
    fitBox = renderer.allBounds;
    // The selection survives a change that kept every selected index inside the mesh.
    const int count = renderer.vertices.size();
    auto fits = [count](const QVector<int>& list) {
        return std::all_of(list.begin(), list.end(), [count](int i) { return i >= 0 && i < count; });
    };
    if (!points.isEmpty() && fits(points) && fits(faces) && fits(edges)) {
        QVector<QVector3D> moved;
        moved.reserve(points.size());
        for (int p : points)
            moved.append(renderer.vertices[p]);
        SetSelectionLists(moved, points, faces, edges, true, {}, false);
        UpdateSelectionCentre(moved);
    }
}

void PointEditorPreview::ClearSelection()
{
    if (!Current() || renderer.vertices.isEmpty())
        return;
    Guarded([&] {
        renderer.SetSelection({}, {}, {}, {}, true, {}, false);
        renderer.SetGizmoDrag(kNoHandle, 0.0f, {}, {}, {});
        renderer.gizmoShown = false;
    });
    Q_EMIT selectionCentreChanged(QVector3D());
    update();
}

void PointEditorPreview::StoreSelection(QVector<QVector3D> positions, QVector<int> points, const QVector<int>& faces,
                                        const QVector<int>& edges, bool rebuildGrid)
{
    // An entry outside the mesh would colour or move a vertex that is not there.
    const int n = renderer.vertices.size();
    int kept = 0;
    for (int k = 0; k < points.size(); ++k) {
        if (points[k] < 0 || points[k] >= n)
            continue;
        points[kept] = points[k];
        positions.resize(std::max(positions.size(), points.size()));
        positions[kept] = k < positions.size() ? positions[k] : renderer.vertices[points[k]];
        ++kept;
    }
    points.resize(kept);
    positions.resize(kept);
    renderer.SetSelection(positions, points, faces, edges, true, {}, rebuildGrid);
}

void PointEditorPreview::SetSelectionLists(const QVector<QVector3D>& positions, const QVector<int>& points,
                                           const QVector<int>& faces, const QVector<int>& edges, bool resetSeeds,
                                           const QVector<float>& weights, bool rebuildGrid)
{
    if (!Current())
        return;
    Guarded([&] { renderer.SetSelection(positions, points, faces, edges, resetSeeds, weights, rebuildGrid); });
    update();
}

void PointEditorPreview::SetSelectedPoints(const QVector<int>& points)
{
    if (!Current())
        return;
    Guarded([&] {
        QVector<QVector3D> positions;
        for (int p : points)
            positions.append(renderer.vertices.value(p));
        StoreSelection(positions, points, {}, {}, true);
        UpdateGizmoPosition();
    });
}

void PointEditorPreview::SetVertexPositions(const QVector<QVector3D>& vertices, const QVector<QVector3D>& positions,
                                            const QVector<int>& points, const QVector<int>& faces,
                                            const QVector<int>& edges, const QVector<float>& weights)
{
    if (!Current())
        return;
    m_longestEdge = -1.0f;
    Guarded([&] {
        renderer.SetVertices(vertices, positions, points, faces, edges, weights);
        UpdateSelectionCentre(positions);
    });
    QVector<int> selected = renderer.SelectedPointIndices();
    QVector<QVector3D> selectedPositions = renderer.SelectedPointPositions();
    Q_EMIT vertexSelectionChanged(selected, selectedPositions);
    NotifySelectionCentre();
    update();
}

bool PointEditorPreview::MoveVertexPositions(const MovedPoints& moved, const QVector<QVector3D>& selectedPositions)
{
    if (!Current())
        return false;
    m_longestEdge = -1.0f;
    bool done = false;
    Guarded([&] {
        done = renderer.MoveVertices(moved.Indices(), moved.Positions(), selectedPositions);
        if (done)
            UpdateSelectionCentre(selectedPositions);
    });
    if (!done)
        return false;
    QVector<int> selected = renderer.SelectedPointIndices();
    QVector<QVector3D> positions = selectedPositions;
    Q_EMIT vertexSelectionChanged(selected, positions);
    NotifySelectionCentre();
    update();
    return true;
}

void PointEditorPreview::SetSoftSelectionRadius(float radius)
{
    renderer.softRadius = radius;
    if (!Current())
        return;
    Guarded([&] {
        const QVector<int> seeds = renderer.SoftSelectionSeeds();
        if (radius > 0.0f) {
            renderer.ColourSelection(seeds, {}, true);
        } else {
            // Without a radius the seeds are the selection, each with its own position.
            QVector<QVector3D> positions;
            for (int p : seeds)
                positions << renderer.vertices.value(p);
            renderer.SetSelection(positions, seeds, renderer.SelectedFaceIndices(), renderer.SelectedEdgeIndices(),
                                  true, {}, true);
        }
        UpdateGizmoPosition();
    });
    update();
}

void PointEditorPreview::AnnounceSelection(QVector<int> points, QVector<QVector3D> positions)
{
    Guarded([&] {
        if (positions.isEmpty()) {
            renderer.gizmoShown = false;
        } else {
            UpdateGizmoPosition();
            renderer.gizmoShown = true;
            OrientGizmo(gizmoLocalOrientation);
        }
    });
    Q_EMIT resetTransformData();
    Q_EMIT vertexSelectionChanged(points, positions);
    if (transformMode == 2)
        Q_EMIT curveSelectionChanged(positions);
    NotifySelectionCentre();
    update();
}

void PointEditorPreview::UpdateSelectionCentre(const QVector<QVector3D>& positions)
{
    Q_UNUSED(positions);
    if (!Current())
        return;
    Guarded([&] {
        if (renderer.SelectedPointIndices().isEmpty()) {
            renderer.gizmoShown = false;
        } else {
            UpdateGizmoPosition();
            renderer.gizmoShown = true;
            OrientGizmo(gizmoLocalOrientation);
        }
    });
}

QVector3D PointEditorPreview::SelectionCentre(const QVector<int>& vertexIndices) const
{
    if (vertexIndices.isEmpty())
        return QVector3D();
    if (transformMode == 2)
        return curveCentre;
    AABoundingBox box;
    const int n = renderer.vertices.size();
    for (int v : vertexIndices)
        if (v >= 0 && v < n)
            box.AddPoint(renderer.vertices[v]);
    if (!box.valid)
        return QVector3D();
    return 0.5f * (box.minima + box.maxima);
}

QVector3D PointEditorPreview::SelectionCentre() const
{
    return SelectionCentre(renderer.SelectedPointIndices());
}

QVector<int> PointEditorPreview::SelectedElementIndices() const
{
    return selectionType == 1 ? renderer.SelectedEdgeIndices() : renderer.SelectedFaceIndices();
}

// --- whole selections ---------------------------------------------------------------------------

void PointEditorPreview::SelectAll()
{
    if (!Current() || renderer.vertices.isEmpty())
        return;
    const int n = renderer.vertices.size();
    QVector<int> points(n);
    std::iota(points.begin(), points.end(), 0);
    const QVector<QVector3D> positions = renderer.vertices;
    QVector<int> faces;
    QVector<int> edges;
    const int faceCount = Adjacency().FaceCount();
    std::unordered_set<qint64> seen;
    for (int f = 0; f < faceCount && selectionType != 0; ++f) {
        int a, b, c;
        if (!Triangle(f, a, b, c))
            continue;
        if (selectionType == 2) {
            faces << a << b << c;
        } else {
            // An edge two triangles share is one edge of the selection.
            const int ends[3][2] = {{a, b}, {b, c}, {c, a}};
            for (const auto& e : ends)
                if (seen.insert(EdgeKey(e[0], e[1])).second)
                    edges << e[0] << e[1];
        }
    }
    Guarded([&] { renderer.SetSelection(positions, points, faces, edges, true, {}, false); });
    AnnounceSelection(points, positions);
}

void PointEditorPreview::InvertSelection()
{
    if (!Current() || renderer.vertices.isEmpty())
        return;
    const QVector<int> old = renderer.SelectedPointIndices();
    const int n = renderer.vertices.size();
    QVector<char> selected(n, 0);
    for (int v : old)
        if (v >= 0 && v < n)
            selected[v] = 1;
    QVector<int> points;
    QVector<QVector3D> positions;
    for (int v = 0; v < n; ++v)
        if (!selected[v]) {
            points << v;
            positions << renderer.vertices[v];
        }
    QVector<int> faces;
    QVector<int> edges;
    std::unordered_set<qint64> oldEdges;
    for (int j = 0; j + 1 < old.size(); j += 2)
        oldEdges.insert(EdgeKey(old[j], old[j + 1]));
    std::unordered_set<qint64> seen;
    const int faceCount = Adjacency().FaceCount();
    for (int f = 0; f < faceCount && selectionType != 0; ++f) {
        int a, b, c;
        if (!Triangle(f, a, b, c))
            continue;
        if (selectionType == 2) {
            if (!selected[a] && !selected[b] && !selected[c])
                faces << a << b << c;
        } else {
            const int ends[3][2] = {{a, b}, {b, c}, {c, a}};
            for (const auto& e : ends) {
                const qint64 key = EdgeKey(e[0], e[1]);
                if (!oldEdges.count(key) && seen.insert(key).second)
                    edges << e[0] << e[1];
            }
        }
    }
    Guarded([&] { renderer.SetSelection(positions, points, faces, edges, true, {}, true); });
    AnnounceSelection(points, positions);
}

void PointEditorPreview::DropBackFacingSelection(QVector<QVector3D>& positions, QVector<int>& points,
                                                 QVector<int>& faces, QVector<int>& edges)
{
    if (points.isEmpty() || !ignoreBackFaces || !Current())
        return;
    const QMatrix4x4 mv = ModelView();
    const QVector<QVector3D>& v = renderer.vertices;
    const int n = v.size();
    auto faceFaces = [&](int f) {
        int a, b, c;
        return Triangle(f, a, b, c) && Faces(mv, v[a], v[b], v[c]);
    };
    // Whether any triangle of the vertex faces the viewer; a vertex in no triangle has none.
    const VertexFaceTable& table = Adjacency();
    auto vertexFaces = [&](int vertex) {
        if (vertex < 0 || vertex >= n)
            return false;
        const int count = table.FaceCountOf(vertex);
        const int* list = table.FacesOf(vertex);
        for (int i = 0; i < count; ++i)
            if (faceFaces(list[i]))
                return true;
        return false;
    };
    QVector<int> marked;
    const bool faceMode = faces.size() > 2;
    const bool edgeMode = !faceMode && edges.size() >= 2;
    if (faceMode) {
        for (int i = 0; i + 2 < faces.size(); i += 3) {
            const int a = faces[i], b = faces[i + 1], c = faces[i + 2];
            const bool inside = a >= 0 && a < n && b >= 0 && b < n && c >= 0 && c < n;
            if (!inside || !Faces(mv, v[a], v[b], v[c]))
                marked << i << i + 1 << i + 2;
        }
    } else if (edgeMode) {
        for (int j = 0; 2 * j + 1 < edges.size(); ++j)
            if (!vertexFaces(edges[2 * j + 1]))
                marked << 2 * j << 2 * j + 1;
    } else {
        for (int k = 0; k < points.size(); ++k)
            if (!vertexFaces(points[k]))
                marked << k;
    }
    std::sort(marked.begin(), marked.end(), std::greater<int>());
    const bool shared = &points == &edges;
    for (int k : qAsConst(marked)) {
        if (k < positions.size())
            positions.remove(k);
        if (k < points.size())
            points.remove(k);
        if (faceMode && k < faces.size())
            faces.remove(k);
        if (edgeMode && !shared && k < edges.size())
            edges.remove(k);
    }
}

void PointEditorPreview::BoxPlanes(const QRect& rect, Plane planes[4]) const
{
    QVector3D o1, d1, o2, d2;
    PickRay(rect.topLeft(), o1, d1);
    PickRay(QPoint(rect.x() + rect.width() - 1, rect.y() + rect.height() - 1), o2, d2);
    const QMatrix4x4 inverse = RenderContext::GetMatrix(RenderContext::View).inverted();
    const QVector3D right = inverse.column(0).toVector3D();
    const QVector3D up = inverse.column(1).toVector3D();
    planes[0] = Plane(QVector3D::crossProduct(up, d1).normalized(), o1);
    planes[1] = Plane(QVector3D::crossProduct(right, d1).normalized(), o1);
    planes[2] = Plane(QVector3D::crossProduct(-up, d2).normalized(), o2);
    planes[3] = Plane(QVector3D::crossProduct(-right, d2).normalized(), o2);
}

namespace {

QRect BandRect(const QPoint& a, const QPoint& b)
{
    return QRect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

bool InBox(const Plane planes[4], const QVector3D& p)
{
    for (int i = 0; i < 4; ++i)
        if (planes[i].Distance(p) > 0.0f)
            return false;
    return true;
}

/// Whether the window triangle overlaps the rectangle; the polygon clip runs only where the
/// bounding boxes leave it open.
bool TriangleMeetsRect(const QPointF& a, const QPointF& b, const QPointF& c, const QRectF& rect)
{
    const QRectF bounds = QPolygonF({a, b, c}).boundingRect();
    if (bounds.right() < rect.left() || bounds.left() > rect.right() || bounds.bottom() < rect.top() ||
        bounds.top() > rect.bottom())
        return false;
    if (rect.contains(a) || rect.contains(b) || rect.contains(c))
        return true;
    return !QPolygonF({a, b, c, a}).intersected(QPolygonF(rect)).isEmpty();
}

bool SegmentMeetsRect(const QPointF& p, const QPointF& q, const QRectF& rect)
{
    if (std::max(p.x(), q.x()) < rect.left() || std::min(p.x(), q.x()) > rect.right() ||
        std::max(p.y(), q.y()) < rect.top() || std::min(p.y(), q.y()) > rect.bottom())
        return false;
    if (rect.contains(p) && rect.contains(q))
        return true;
    const QLineF segment(p, q);
    const QLineF borders[4] = {{rect.topLeft(), rect.topRight()},
                               {rect.bottomLeft(), rect.bottomRight()},
                               {rect.topLeft(), rect.bottomLeft()},
                               {rect.topRight(), rect.bottomRight()}};
    QPointF at;
    for (const QLineF& border : borders)
        if (segment.intersects(border, &at) == QLineF::BoundedIntersection)
            return true;
    return false;
}

} // namespace

void PointEditorPreview::SelectFacesInRect(const QPoint& a, const QPoint& b, bool add, bool subtract)
{
    if (!Current() || renderer.vertices.isEmpty())
        return;
    QVector<QVector3D> positions = renderer.SelectedPointPositions();
    QVector<int> points = renderer.SelectedPointIndices();
    QVector<int> faces = renderer.SelectedFaceIndices();
    const QVector<int> hiddenList = renderer.HiddenFaces();
    const std::unordered_set<int> hidden(hiddenList.begin(), hiddenList.end());
    const QRect rect = BandRect(a, b);
    if (!add && !subtract) {
        positions.clear();
        points.clear();
        faces.clear();
    }
    Plane planes[4];
    BoxPlanes(rect, planes);
    const QRectF window(rect.x(), rect.y(), rect.width(), rect.height());
    const QMatrix4x4 mv = ModelView();
    const QVector<QVector3D>& v = renderer.vertices;
    std::unordered_set<PointEditorOps::TriangleKey, PointEditorOps::TriangleKeyHash> selected;
    for (int i = 0; i + 2 < faces.size(); i += 3)
        selected.insert(PointEditorOps::SortedTriangle(faces[i], faces[i + 1], faces[i + 2]));
    std::unordered_set<PointEditorOps::TriangleKey, PointEditorOps::TriangleKeyHash> removed;
    QVector<QVector2D> onWindow;
    const int faceCount = Adjacency().FaceCount();
    for (int f = 0; f < faceCount; ++f) {
        int i0, i1, i2;
        if ((!hidden.empty() && hidden.count(f)) || !Triangle(f, i0, i1, i2))
            continue;
        if (ignoreBackFaces && !Faces(mv, v[i0], v[i1], v[i2]))
            continue;
        bool hit = InBox(planes, v[i0]) || InBox(planes, v[i1]) || InBox(planes, v[i2]);
        if (!hit) {
            if (onWindow.isEmpty())
                onWindow = WindowPositions();
            hit = TriangleMeetsRect(onWindow[i0].toPointF(), onWindow[i1].toPointF(), onWindow[i2].toPointF(), window);
        }
        if (!hit)
            continue;
        const PointEditorOps::TriangleKey key = PointEditorOps::SortedTriangle(i0, i1, i2);
        if (subtract) {
            if (selected.count(key))
                removed.insert(key);
        } else if (selected.insert(key).second) {
            positions << v[i0] << v[i1] << v[i2];
            points << i0 << i1 << i2;
            faces << i0 << i1 << i2;
        }
    }
    if (!removed.empty()) {
        QVector<QVector3D> keptPositions;
        QVector<int> keptPoints;
        QVector<int> keptFaces;
        for (int i = 0; i + 2 < faces.size(); i += 3) {
            if (removed.count(PointEditorOps::SortedTriangle(faces[i], faces[i + 1], faces[i + 2])))
                continue;
            for (int k = i; k < i + 3; ++k) {
                keptFaces << faces[k];
                if (k < points.size())
                    keptPoints << points[k];
                if (k < positions.size())
                    keptPositions << positions[k];
            }
        }
        positions = keptPositions;
        points = keptPoints;
        faces = keptFaces;
    }
    Guarded([&] { StoreSelection(positions, points, faces, {}, true); });
    AnnounceSelection(renderer.SelectedPointIndices(), renderer.SelectedPointPositions());
}

void PointEditorPreview::SelectEdgesInRect(const QPoint& a, const QPoint& b, bool add, bool subtract)
{
    if (!Current() || renderer.vertices.isEmpty())
        return;
    QVector<int> edges = renderer.SelectedEdgeIndices();
    const QVector<int> hiddenList = renderer.HiddenFaces();
    const std::unordered_set<int> hidden(hiddenList.begin(), hiddenList.end());
    if (!add && !subtract)
        edges.clear();
    const QRect rect = BandRect(a, b);
    const QRectF window(rect.x(), rect.y(), rect.width(), rect.height());
    const QMatrix4x4 mv = ModelView();
    const QVector<QVector3D>& v = renderer.vertices;
    std::unordered_set<qint64> listed;
    for (int j = 0; j + 1 < edges.size(); j += 2)
        listed.insert(EdgeKey(edges[j], edges[j + 1]));
    std::unordered_set<qint64> removed;
    // Each vertex is projected once; the edges of its triangles reuse it.
    const QVector<QVector2D> onWindow = WindowPositions();
    auto at = [&](int i) { return onWindow[i].toPointF(); };
    const int faceCount = Adjacency().FaceCount();
    for (int f = 0; f < faceCount; ++f) {
        int i0, i1, i2;
        if ((!hidden.empty() && hidden.count(f)) || !Triangle(f, i0, i1, i2))
            continue;
        if (ignoreBackFaces && !Faces(mv, v[i0], v[i1], v[i2]))
            continue;
        const int ends[3][2] = {{i0, i1}, {i1, i2}, {i2, i0}};
        for (const auto& e : ends) {
            if (!SegmentMeetsRect(at(e[0]), at(e[1]), window))
                continue;
            const qint64 key = EdgeKey(e[0], e[1]);
            if (subtract) {
                removed.insert(key);
            } else if (listed.insert(key).second) {
                edges << e[0] << e[1];
            }
        }
    }
    if (!removed.empty()) {
        QVector<int> kept;
        for (int j = 0; j + 1 < edges.size(); j += 2)
            if (!removed.count(EdgeKey(edges[j], edges[j + 1])))
                kept << edges[j] << edges[j + 1];
        edges = kept;
    }
    edges.resize(edges.size() & ~1);
    QVector<QVector3D> positions;
    positions.reserve(edges.size());
    for (int e : qAsConst(edges))
        positions << v.value(e);
    QVector<int> noFaces;
    DropBackFacingSelection(positions, edges, noFaces, edges);
    Guarded([&] { StoreSelection(positions, edges, {}, edges, false); });
    AnnounceSelection(edges, positions);
}

void PointEditorPreview::AddCoincidentPoints(QVector<QVector3D>& positions, QVector<int>& points)
{
    const QVector<QVector3D>& v = renderer.vertices;
    std::unordered_set<int> listed(points.begin(), points.end());
    QVector<QVector3D> extraPositions;
    QVector<int> extraPoints;
    // A position its own point no longer stands on is looked up in one numbering of the mesh's
    // positions and the selected ones, made once when first needed.
    std::unique_ptr<PositionClasses> joint;
    for (int k = 0; k < positions.size(); ++k) {
        const int own = points.value(k, -1);
        QVector<int> same;
        if (own >= 0 && own < v.size() && v[own] == positions[k]) {
            same = renderer.CoincidentPoints(own);
        } else {
            if (!joint)
                joint = std::make_unique<PositionClasses>(v + positions);
            const int c = joint->ClassOf(v.size() + k);
            for (int m = 0; c >= 0 && m < joint->MemberCount(c) && joint->Members(c)[m] < v.size(); ++m)
                same << joint->Members(c)[m];
        }
        // A vertex joins once, however many selected points it lies on.
        for (int i : qAsConst(same))
            if (i != own && listed.insert(i).second) {
                extraPositions << v[i];
                extraPoints << i;
            }
    }
    positions << extraPositions;
    points << extraPoints;
}

bool PointEditorPreview::IsBackFacing(const QVector3D& a, const QVector3D& b, const QVector3D& c) const
{
    if (!Current())
        return false;
    return !Faces(ModelView(), a, b, c);
}

bool PointEditorPreview::IsVertexPickable(int vertex, const QMatrix4x4& modelView,
                                          const std::unordered_set<int>& hiddenFaces) const
{
    const VertexFaceTable& table = Adjacency();
    const int count = table.FaceCountOf(vertex);
    const int* list = table.FacesOf(vertex);
    const QVector<QVector3D>& v = renderer.vertices;
    for (int i = 0; i < count; ++i) {
        const int f = list[i];
        if (hiddenFaces.count(f) > 0)
            return false;
        int a, b, c;
        if (ignoreBackFaces && Triangle(f, a, b, c) && !Faces(modelView, v[a], v[b], v[c]))
            return false;
    }
    return true;
}

// --- modes --------------------------------------------------------------------------------------

void PointEditorPreview::SetToolMode(int mode)
{
    if (toolModeLocked)
        return;
    toolMode = mode;
    if (panOverride)
        return;
    rotationLocked = false;
    hoverVertex = -1;
    lastHoverVertex = -1;
    faceIndices.clear();
    facePoints.clear();
    cutPoints.clear();
    cutScreenPoints.clear();
    if (Current())
        Guarded([&] {
            renderer.SetMarkers(-1, {}, {});
            renderer.SetGuideLine({});
            renderer.SetPath({});
        });
    if (mode >= 2 && mode <= 6)
        ClearSelection();
    if (mode == 4 || mode == 5) {
        if (Current())
            ComputeHomeView();
        rotationLocked = true;
    }
    update();
}

void PointEditorPreview::SetTransformMode(int mode)
{
    curveCentre = GizmoCentre();
    transformMode = mode;
    static const int kStyles[5] = {0, 4, 3, 1, 2};
    const bool known = mode >= 0 && mode <= 4;
    if (Current())
        Guarded([&] {
            if (known && mode != 1)
                renderer.SetGizmoMode(kStyles[mode]);
            UpdateGizmoPosition();
            if (mode == 1)
                renderer.SetGizmoMode(kStyles[1]);
        });
    NotifySelectionCentre();
    update();
}

void PointEditorPreview::SetGizmoLocalOrientation(bool on)
{
    gizmoLocalOrientation = on;
    OrientGizmo(on);
    update();
}

void PointEditorPreview::SetRenderMode(int mode)
{
    renderer.renderMode = mode;
    update();
}

void PointEditorPreview::SetSelectionType(int type)
{
    selectionType = type;
    renderer.elementMode = type;
    update();
}

void PointEditorPreview::SetNormalDisplay(bool shown, float length)
{
    renderer.showNormals = shown;
    renderer.normalLength = length;
    update();
}

// --- pivot and gizmo ----------------------------------------------------------------------------

void PointEditorPreview::RefreshPivot()
{
    if (!Current())
        return;
    Guarded([&] {
        renderer.SetPivotCross(pivot);
        renderer.pivotCrossEnabled = true;
        UpdateGizmoPosition();
    });
    update();
}

void PointEditorPreview::SetPivotToSelectionCentre()
{
    pivot = SelectionCentre(renderer.SelectedPointIndices());
    RefreshPivot();
}

void PointEditorPreview::ResetPivot()
{
    pivot = QVector3D();
    RefreshPivot();
}

void PointEditorPreview::OrientGizmo(bool toSelection)
{
    if (!Current())
        return;
    if (!toSelection) {
        renderer.ResetGizmoAxes();
        update();
        return;
    }
    const QVector<int> points = renderer.SelectedPointIndices();
    if (points.isEmpty())
        return;
    const QVector<QVector3D>& v = renderer.vertices;
    const QVector<QVector3D>& meshNormals = renderer.CurrentMesh().normals;
    QVector<QVector3D> normals;
    if (selectionType == 2) {
        const QVector<int> faces = renderer.SelectedFaceIndices();
        for (int i = 0; i + 2 < faces.size(); i += 3)
            if (faces[i] < v.size() && faces[i + 1] < v.size() && faces[i + 2] < v.size() && faces[i] >= 0 &&
                faces[i + 1] >= 0 && faces[i + 2] >= 0)
                normals << TriangleNormal(v[faces[i]], v[faces[i + 1]], v[faces[i + 2]]);
    } else {
        for (int p : points)
            if (p >= 0 && p < meshNormals.size() && !normals.contains(meshNormals[p]))
                normals << meshNormals[p];
    }
    if (normals.isEmpty()) {
        update();
        return;
    }
    QVector3D n = normals.first();
    for (int i = 1; i < normals.size(); ++i)
        n = n + normals[i];
    // Normals that cancel (both sides of a sheet) or none that has a length give no direction.
    if (!Finite(n) || n.length() < 1e-6f) {
        renderer.ResetGizmoAxes();
        update();
        return;
    }
    n.normalize();
    // (0, 1, 0) x n vanishes for a normal along y, the top and bottom of every pack.
    const QVector3D reference = std::abs(n.y()) > 0.999f ? QVector3D(0, 0, -1) : QVector3D(0, 1, 0);
    const QVector3D x = QVector3D::crossProduct(reference, n).normalized();
    const QVector3D y = QVector3D::crossProduct(n, x).normalized();
    renderer.SetGizmoAxes(n, x, y);
    update();
}

void PointEditorPreview::GizmoAxes(QVector3D& normal, QVector3D& xAxis, QVector3D& yAxis) const
{
    if (gizmoLocalOrientation) {
        renderer.GizmoAxes(normal, xAxis, yAxis);
        return;
    }
    normal = QVector3D(0, 0, 1);
    xAxis = QVector3D(1, 0, 0);
    yAxis = QVector3D(0, 1, 0);
}

QVector3D PointEditorPreview::GizmoCentre() const
{
    if (transformMode == 3)
        return pivot;
    return SelectionCentre(renderer.softRadius > 0.0f ? renderer.SoftSelectionSeeds()
                                                      : renderer.SelectedPointIndices());
}

void PointEditorPreview::UpdateGizmoPosition()
{
    renderer.SetGizmoCentre(GizmoCentre());
}

void PointEditorPreview::NotifySelectionCentre()
{
    Q_EMIT selectionCentreChanged(transformMode == 3 ? pivot : SelectionCentre(renderer.SelectedPointIndices()));
}

// --- picking ------------------------------------------------------------------------------------

int PointEditorPreview::NearestInWindow(const QPoint& pos, const QVector<QVector3D>& points,
                                        const std::function<bool(int)>& accept) const
{
    // Compared in device pixels, where the projection lands: a scene-space distance to a ray from
    // the far-off camera cancels in float on small meshes.
    const QMatrix4x4 all = RenderContext::GetMatrix(RenderContext::Projection) * ModelView();
    const QRect& viewport = RenderContext::GetViewport();
    const double width = double(viewport.right() - viewport.left() + 1);
    const double height = double(viewport.bottom() - viewport.top() + 1);
    double m[16];
    for (int k = 0; k < 16; ++k)
        m[k] = double(all.constData()[k]); // column-major
    const QPoint device = DevicePos(pos);
    const double px = double(device.x()), py = double(device.y());
    const double radius = double(kPointPickPixels) * devicePixelRatioF();
    struct Candidate
    {
        int index;
        double distance, depth;
    };
    std::vector<Candidate> near;
    for (int i = 0; i < points.size(); ++i) {
        const double x = points[i].x(), y = points[i].y(), z = points[i].z();
        const double w = m[3] * x + m[7] * y + m[11] * z + m[15];
        if (!(w > 0.0))
            continue;
        const double cx = (m[0] * x + m[4] * y + m[8] * z + m[12]) / w;
        const double cy = (m[1] * x + m[5] * y + m[9] * z + m[13]) / w;
        const double dx = (cx + 1.0) * 0.5 * width - px, dy = (1.0 - cy) * 0.5 * height - py;
        const double distance = std::sqrt(dx * dx + dy * dy);
        if (distance <= radius && (!accept || accept(i)))
            near.push_back({i, distance, (m[2] * x + m[6] * y + m[10] * z + m[14]) / w});
    }
    if (near.empty())
        return -1;
    // The point nearest the pointer; of points drawn on (almost) the same spot, the one in front.
    double closest = near.front().distance;
    for (const Candidate& c : near)
        closest = std::min(closest, c.distance);
    const Candidate* best = nullptr;
    for (const Candidate& c : near)
        if (c.distance <= closest + 1.0 && (!best || c.depth < best->depth))
            best = &c;
    return best->index;
}

int PointEditorPreview::PickPoint(const QPoint& pos, const QVector<QVector3D>& points)
{
    if (!Current())
        return -1;
    return NearestInWindow(pos, points, {});
}

int PointEditorPreview::HoverVertex(const QPoint& pos)
{
    lastHoverVertex = -1;
    if (!Current())
        return -1;
    const QMatrix4x4 mv = ModelView();
    const QVector<int> hiddenList = renderer.HiddenFaces();
    const std::unordered_set<int> hidden(hiddenList.begin(), hiddenList.end());
    const int found = NearestInWindow(pos, renderer.vertices, [&](int i) { return IsVertexPickable(i, mv, hidden); });
    lastHoverVertex = found;
    return found;
}

bool PointEditorPreview::PickEdge(const QPoint& pos, QVector<QVector3D>& ends, QVector<int>& indices)
{
    if (!Current())
        return false;
    const QVector<int> hiddenList = renderer.HiddenFaces();
    const std::unordered_set<int> hidden(hiddenList.begin(), hiddenList.end());
    const QMatrix4x4 mv = ModelView();
    const QVector<QVector3D>& v = renderer.vertices;
    const QVector2D pointer(pos);
    float best = 10000.0f;
    int bestA = -1, bestB = -1;
    const VertexFaceTable& table = Adjacency();
    const int faceCount = table.FaceCount();
    // An edge whose midpoint circle (its half length across) holds the pointer has an end within its
    // length of the pointer, so only the triangles around vertices that near can hold it.
    if (m_longestEdge < 0.0f) {
        m_longestEdge = 0.0f;
        for (int f = 0; f < faceCount; ++f) {
            int a, b, c;
            if (table.Triangle(f, a, b, c))
                m_longestEdge = std::max({m_longestEdge, (v[a] - v[b]).lengthSquared(), (v[b] - v[c]).lengthSquared(),
                                          (v[c] - v[a]).lengthSquared()});
        }
    }
    // Window-space tests (the view is orthographic, so a distance from the pick line is a distance
    // on screen): in scene space they cancel in float on small meshes.
    const QVector<QVector2D> window = WindowPositions();
    const float pixelsPerUnit = float(width()) / std::max(float(std::abs(viewRect.width())), 1e-30f);
    const float reach = std::sqrt(m_longestEdge) * pixelsPerUnit;
    QVector<int> nearby;
    for (int i = 0; i < v.size() && nearby.size() < faceCount / 4; ++i)
        if ((window[i] - pointer).length() <= reach * 1.0001f + 1e-3f)
            for (int k = 0; k < table.FaceCountOf(i); ++k)
                nearby.append(table.FacesOf(i)[k]);
    const bool scanAll = nearby.size() >= faceCount / 4;
    if (!scanAll) {
        // Face order, as a scan of every face visits them: ties keep the first.
        std::sort(nearby.begin(), nearby.end());
        nearby.erase(std::unique(nearby.begin(), nearby.end()), nearby.end());
    }
    const int visits = scanAll ? faceCount : nearby.size();
    for (int visit = 0; visit < visits; ++visit) {
        const int f = scanAll ? visit : nearby[visit];
        int a, b, c;
        if ((!hidden.empty() && hidden.count(f)) || !Triangle(f, a, b, c))
            continue;
        if (ignoreBackFaces && !Faces(mv, v[a], v[b], v[c]))
            continue;
        const int pairs[3][2] = {{a, b}, {b, c}, {a, c}};
        for (const auto& e : pairs) {
            const QVector2D wp = window[e[0]], wq = window[e[1]];
            const float half = 0.5f * (v[e[1]] - v[e[0]]).length() * pixelsPerUnit;
            if ((0.5f * (wp + wq) - pointer).length() > half * 1.0001f + 1e-3f)
                continue;
            for (int k = 0; k <= 10; ++k) {
                const float dist = (wp + (wq - wp) * (float(k) / 12.0f) - pointer).length();
                if (dist < best) {
                    best = dist;
                    bestA = e[0];
                    bestB = e[1];
                }
            }
        }
    }
    if (bestA < 0 || best >= 20.0f)
        return false;
    ends = {v[bestA], v[bestB]};
    indices = {bestA, bestB};
    return true;
}

QVector3D PointEditorPreview::AlongAxes(const QVector3D& drag, const QVector3D& viewNormal, const QVector3D& a,
                                        const QVector3D& b)
{
    // Each axis as the view shows it (its part in the view plane); an axis seen end on cannot be
    // dragged along.
    constexpr float kEndOn = 1e-4f;
    const QVector3D u = a.normalized(), w = b.normalized();
    const QVector3D up = u - QVector3D::dotProduct(u, viewNormal) * viewNormal;
    const QVector3D wp = w - QVector3D::dotProduct(w, viewNormal) * viewNormal;
    const float uu = QVector3D::dotProduct(up, up), ww = QVector3D::dotProduct(wp, wp);
    const float uw = QVector3D::dotProduct(up, wp);
    const float du = QVector3D::dotProduct(drag, up), dw = QVector3D::dotProduct(drag, wp);
    const float det = uu * ww - uw * uw;
    if (!b.isNull() && det > kEndOn * std::max(uu, ww)) {
        // The move s a + t b whose view is the drag: the two axes' normal equations.
        const float sa = (du * ww - dw * uw) / det;
        const float tb = (dw * uu - du * uw) / det;
        return sa * u + tb * w;
    }
    if (uu >= ww || b.isNull())
        return uu > kEndOn ? (du / uu) * u : QVector3D();
    return ww > kEndOn ? (dw / ww) * w : QVector3D();
}

QVector3D PointEditorPreview::ScreenToPlane(const QPoint& pos)
{
    if (!Current())
        return QVector3D();
    QVector3D o, d;
    PickRay(pos, o, d);
    const QMatrix4x4& view = RenderContext::GetMatrix(RenderContext::View);
    const Plane plane(view.row(2).toVector3D(), QVector3D());
    const QVector3D end = o + 100000.0f * d;
    float t = 0.0f;
    if (IntersectSegmentPlane(o, end, plane, t))
        return o + t * (end - o);
    return QVector3D();
}

QVector3D PointEditorPreview::DragDelta(const QPoint& from, const QPoint& to)
{
    if (!Current())
        return QVector3D();
    QPoint a = from, b = to;
    if (constrainHorizontal) {
        a.setY(rubberStart.y());
        b.setY(rubberStart.y());
    }
    if (constrainVertical) {
        a.setX(rubberStart.x());
        b.setX(rubberStart.x());
    }
    const QMatrix4x4& view = RenderContext::GetMatrix(RenderContext::View);
    const Plane plane(view.row(2).toVector3D(), SelectionCentre(renderer.SelectedPointIndices()));
    auto onPlane = [&](const QPoint& p) {
        QVector3D o, d;
        PickRay(p, o, d);
        const QVector3D end = o + 100000.0f * d;
        float t = 0.0f;
        return IntersectSegmentPlane(o, end, plane, t) ? o + t * (end - o) : o;
    };
    return onPlane(a) - onPlane(b);
}

void PointEditorPreview::SelectAt(const QPoint& pos, bool add, bool remove)
{
    if (!Current() || renderer.vertices.isEmpty())
        return;
    if (selectionType == 1) {
        SelectEdgeAt(pos, add, remove);
        return;
    }
    if (selectionType == 2) {
        SelectFaceAt(pos, add, remove);
        return;
    }
    QVector<QVector3D> positions = renderer.SelectedPointPositions();
    QVector<int> points = renderer.SelectedPointIndices();
    if (!add && !remove) {
        positions.clear();
        points.clear();
    }
    const QVector<QVector3D>& v = renderer.vertices;
    const int found = NearestInWindow(pos, v, [&](int i) { return (renderer.vertexFlags.value(i) & 1) == 0; });
    if (found >= 0) {
        const int at = points.indexOf(found);
        if (!remove && at < 0) {
            positions << v[found];
            points << found;
        } else if (remove && at >= 0) {
            points.remove(at);
            if (at < positions.size())
                positions.remove(at);
        }
    }
    QVector<int> none;
    DropBackFacingSelection(positions, points, none, none);
    if (selectSimilar)
        AddCoincidentPoints(positions, points);
    Guarded([&] { StoreSelection(positions, points, {}, {}, true); });
    AnnounceSelection(renderer.SelectedPointIndices(), renderer.SelectedPointPositions());
}

void PointEditorPreview::SelectEdgeAt(const QPoint& pos, bool add, bool remove)
{
    QVector<int> edges = renderer.SelectedEdgeIndices();
    if (!add && !remove)
        edges.clear();
    QVector<QVector3D> ends;
    QVector<int> indices;
    if (PickEdge(pos, ends, indices) && indices.size() == 2) {
        const qint64 key = EdgeKey(indices[0], indices[1]);
        int at = -1;
        for (int j = 0; j + 1 < edges.size() && at < 0; j += 2)
            if (EdgeKey(edges[j], edges[j + 1]) == key)
                at = j;
        if (!remove && at < 0)
            edges << indices[0] << indices[1];
        else if (remove && at >= 0)
            edges.remove(at, 2);
    }
    QVector<QVector3D> positions;
    for (int e : qAsConst(edges))
        positions << renderer.vertices.value(e);
    QVector<int> none;
    DropBackFacingSelection(positions, edges, none, edges);
    Guarded([&] { StoreSelection(positions, edges, {}, edges, false); });
    AnnounceSelection(edges, positions);
}

void PointEditorPreview::SelectFaceAt(const QPoint& pos, bool add, bool remove)
{
    QVector<QVector3D> positions = renderer.SelectedPointPositions();
    QVector<int> points = renderer.SelectedPointIndices();
    QVector<int> faces = renderer.SelectedFaceIndices();
    if (!add && !remove) {
        positions.clear();
        points.clear();
        faces.clear();
    }
    QVector3D o, d;
    PickRay(pos, o, d);
    const QVector3D end = o + 10000.0f * d;
    const float length = (end - o).length();
    const QVector<int> hiddenList = renderer.HiddenFaces();
    const std::unordered_set<int> hidden(hiddenList.begin(), hiddenList.end());
    const QVector<QVector3D>& v = renderer.vertices;
    float best = 100000.0f;
    int fa = -1, fb = -1, fc = -1;
    const int faceCount = Adjacency().FaceCount();
    for (int f = 0; f < faceCount; ++f) {
        int a, b, c;
        if ((!hidden.empty() && hidden.count(f)) || !Triangle(f, a, b, c))
            continue;
        float u, w, x, t;
        if (!IntersectSegmentTriangle(o, end, v[a], v[b], v[c], u, w, x, t) &&
            !IntersectSegmentTriangle(o, end, v[c], v[b], v[a], u, w, x, t))
            continue;
        if (t * length < best) {
            best = t * length;
            fa = a;
            fb = b;
            fc = c;
        }
    }
    if (fa >= 0) {
        const PointEditorOps::TriangleKey key = PointEditorOps::SortedTriangle(fa, fb, fc);
        int at = -1;
        for (int i = 0; i + 2 < faces.size() && at < 0; i += 3)
            if (PointEditorOps::SortedTriangle(faces[i], faces[i + 1], faces[i + 2]) == key)
                at = i;
        if (!remove && at < 0) {
            faces << fa << fb << fc;
            points << fa << fb << fc;
            positions << v[fa] << v[fb] << v[fc];
        } else if (remove && at >= 0) {
            faces.remove(at, 3);
            if (at + 3 <= points.size())
                points.remove(at, 3);
            if (at + 3 <= positions.size())
                positions.remove(at, 3);
        }
    }
    QVector<int> none;
    DropBackFacingSelection(positions, points, faces, none);
    Guarded([&] { StoreSelection(positions, points, faces, {}, true); });
    AnnounceSelection(renderer.SelectedPointIndices(), renderer.SelectedPointPositions());
}

void PointEditorPreview::SelectInRect(const QPoint& a, const QPoint& b, bool add, bool remove)
{
    if (!Current() || renderer.vertices.isEmpty())
        return;
    if (selectionType == 1) {
        SelectEdgesInRect(a, b, add, remove);
        return;
    }
    if (selectionType == 2) {
        SelectFacesInRect(a, b, add, remove);
        return;
    }
    QVector<QVector3D> positions = renderer.SelectedPointPositions();
    QVector<int> points = renderer.SelectedPointIndices();
    if (!add && !remove) {
        positions.clear();
        points.clear();
    }
    Plane planes[4];
    BoxPlanes(BandRect(a, b), planes);
    const QVector<QVector3D>& v = renderer.vertices;
    QVector<char> inside(v.size(), 0);
    bool any = false;
    for (int i = 0; i < v.size(); ++i)
        if ((renderer.vertexFlags.value(i) & 1) == 0 && InBox(planes, v[i])) {
            inside[i] = 1;
            any = true;
        }
    if (any) {
        if (remove) {
            int kept = 0;
            for (int k = 0; k < points.size(); ++k) {
                const int p = points[k];
                if (p >= 0 && p < v.size() && inside[p])
                    continue;
                positions[kept] = positions.value(k);
                points[kept++] = p;
            }
            points.resize(kept);
            positions.resize(kept);
        } else {
            std::unordered_set<int> listed(points.begin(), points.end());
            for (int i = 0; i < v.size(); ++i)
                if (inside[i] && listed.insert(i).second) {
                    points << i;
                    positions << v[i];
                }
        }
    }
    QVector<int> none;
    DropBackFacingSelection(positions, points, none, none);
    Guarded([&] { StoreSelection(positions, points, {}, {}, false); });
    AnnounceSelection(renderer.SelectedPointIndices(), renderer.SelectedPointPositions());
}

int PointEditorPreview::GizmoHoverTest(const QPoint& pos)
{
    if (!Current())
        return kNoHandle;
    QVector3D o, d;
    PickRay(pos, o, d);
    const QVector3D end = o + 20000.0f * d;
    const float length = (end - o).length();
    const float s = renderer.gizmoShown ? renderer.GizmoScale() : 1.0f;
    const QVector3D c = GizmoCentre();
    QVector3D axes[3];
    renderer.GizmoAxes(axes[2], axes[0], axes[1]);
    for (QVector3D& axis : axes)
        if (!Finite(axis) || axis.length() < 1e-6f)
            axis = QVector3D();
    if (axes[0].isNull() || axes[1].isNull() || axes[2].isNull()) {
        axes[0] = QVector3D(1, 0, 0);
        axes[1] = QVector3D(0, 1, 0);
        axes[2] = QVector3D(0, 0, 1);
    }
    const int style = transformMode == 3 ? 1 : transformMode == 4 ? 2 : transformMode == 2 ? 3 : 0;
    int code = kNoHandle;
    float t = 0.0f;
    if (!IntersectSegmentSphere(o, end, c, s, t) && !(style == 1 && IntersectSegmentSphere(o, end, c, 1.2f * s, t))) {
        renderer.SetGizmoDrag(kNoHandle, 0.0f, {}, {}, {});
        return kNoHandle;
    }
    if (style == 1) {
        float best = 999999.0f;
        QVector3D bestPoint;
        auto consider = [&](int axis, float param) {
            const QVector3D hitPoint = o + param * (end - o);
            const float r = (hitPoint - c).length() / s;
            const float distance = param * length;
            if (r > 0.9f && r < 1.1f && distance < best) {
                best = distance;
                code = axis;
                bestPoint = hitPoint;
            }
        };
        for (int i = 0; i < 3; ++i)
            if (IntersectSegmentCylinder(o, end, c - 0.025f * s * axes[i], c + 0.025f * s * axes[i], s, t))
                consider(i, t);
        for (int i = 0; i < 3; ++i)
            if (IntersectSegmentPlane(o, end, Plane(axes[i], c), t))
                consider(i, t);
        if (code != kNoHandle) {
            const QVector3D u = (bestPoint - c).normalized();
            renderer.SetGizmoDrag(code, 0.0f, axes[code], u, QVector3D::crossProduct(u, axes[code]));
        } else {
            renderer.SetGizmoDrag(kNoHandle, 0.0f, {}, {}, {});
        }
        return code;
    }
    if (style == 0 && IntersectSegmentSphere(o, end, c, 0.1f * s, t)) {
        code = 6;
    } else {
        float best = 999999.0f;
        for (int i = 0; i < 3; ++i) {
            if (IntersectSegmentCylinder(o, end, c, c + s * axes[i], 0.05f * s, t) && t * length < best) {
                best = t * length;
                code = i;
            }
            if (IntersectSegmentSphere(o, end, c + s * axes[i], 0.2f * s, t) && t < best) {
                best = t;
                code = i;
            }
        }
        if (code == kNoHandle && (style == 0 || style == 2)) {
            const float f = style == 0 ? 0.25f : 0.17f;
            const QVector3D centres[3] = {c + f * s * (axes[0] + axes[1]), c + f * s * (axes[1] + axes[2]),
                                          c + f * s * (axes[0] + axes[2])};
            for (int i = 0; i < 3 && code == kNoHandle; ++i)
                if (IntersectSegmentSphere(o, end, centres[i], 0.1f * s, t))
                    code = 3 + i;
        }
    }
    renderer.SetGizmoDrag(code, 0.0f, {}, {}, {});
    return code;
}

// --- camera -------------------------------------------------------------------------------------

void PointEditorPreview::ZoomToRect(const QPoint& a, const QPoint& b)
{
    if (!Current())
        return;
    const QRectF visible = VisibleViewRect();
    const QRect& vp = RenderContext::GetViewport();
    const float W = float(std::max(vp.width(), 1));
    const float H = float(std::max(vp.height(), 1));
    const QPoint pa = DevicePos(a), pb = DevicePos(b);
    float x0 = float(std::min(pa.x(), pb.x()));
    float y0 = float(std::min(pa.y(), pb.y()));
    float w = float(std::abs(pa.x() - pb.x()));
    float h = float(std::abs(pa.y() - pb.y()));
    if (w < 1.0f && h < 1.0f)
        return; // a rectangle of no size would collapse the view
    const float k = float(std::abs(visible.width()) / std::max(std::abs(visible.height()), 1e-30));
    if (h <= w) {
        const float newH = w / k;
        y0 += (h - newH) / 2.0f;
        h = newH;
    } else {
        const float newW = k * h;
        x0 += (w - newW) / 2.0f;
        w = newW;
    }
    viewRect = QRectF(double(float(viewRect.x()) + x0 / W * float(visible.width())),
                      double(float(viewRect.y()) + y0 / H * float(visible.height())),
                      double(w / W * float(visible.width())), double(h / H * float(visible.height())));
    update();
}

void PointEditorPreview::Pan(const QVector2D& step)
{
    const QRect vp = Current() ? RenderContext::GetViewport() : lastViewport;
    const float W = float(std::max(vp.width(), 1));
    const float H = float(std::max(vp.height(), 1));
    pan.setX(pan.x() + 100.0f / W * step.x());
    pan.setY(pan.y() - 100.0f / H * step.y());
    update();
}

QRectF PointEditorPreview::VisibleViewRect() const
{
    const QRect vp = Current() ? RenderContext::GetViewport() : lastViewport;
    const int x1 = vp.left(), y1 = vp.top(), x2 = vp.right(), y2 = vp.bottom();
    const float width = float(std::max(x2 - x1 + 1, 1));
    const float height = float(std::max(y2 - y1 + 1, 1));
    const float sx = float(viewRect.width()) / width;
    const float sy = float(viewRect.height()) / height;
    const QPointF first(viewRect.x() + double(sx * x1), viewRect.y() + double(sy * y1));
    const QPointF second(viewRect.x() + double(sx * x2), viewRect.y() + double(sy * y2));
    return QRectF(first, QSizeF(second.x() - first.x(), second.y() - first.y()));
}

// --- drawing tools ------------------------------------------------------------------------------

void PointEditorPreview::FinishDrawing()
{
    if (toolMode == 2) {
        if (faceIndices.size() < 3 || faceIndices.size() != facePoints.size())
            return;
        // The polygon closes on its first point by itself: repeating that point would end the fan
        // with a triangle of no area over three extra vertices.
        QVector<int> indices = faceIndices;
        QVector<QVector3D> points = facePoints;
        faceIndices.clear();
        facePoints.clear();
        hoverVertex = -1;
        if (Current())
            Guarded([&] { renderer.SetMarkers(-1, {}, {}); });
        Q_EMIT createFace(indices, points);
        update();
    } else if (toolMode == 4) {
        if (cutPoints.size() < 3 || !Current())
            return;
        const float closeness = PixelLength(kPointPickPixels);
        if ((cutPoints.last() - cutPoints.first()).length() >= closeness) {
            cutPoints << cutPoints.first();
            if (!cutScreenPoints.isEmpty())
                cutScreenPoints << cutScreenPoints.first();
        } else {
            cutPoints.last() = cutPoints.first();
            if (!cutScreenPoints.isEmpty())
                cutScreenPoints.last() = cutScreenPoints.first();
        }
        FinishCutShape();
    } else if (toolMode == 5 && cutPoints.size() > 1) {
        FinishCutLine();
    }
}

void PointEditorPreview::FinishCutShape()
{
    if (cutPoints.size() < 3)
        return;
    fitRequested = true;
    update();
    const QVector<QVector3D> outline = cutPoints;
    QVector<QVector2D> projected;
    projected.reserve(outline.size());
    for (const QVector3D& p : outline)
        projected << renderer.ProjectToWidget(p, homeProjection, homeView, homeViewport);
    cutPoints.clear();
    cutScreenPoints.clear();
    if (Current())
        Guarded([&] { renderer.SetPath({}); });
    Q_EMIT cutShape(outline, projected);
}

void PointEditorPreview::FinishCutLine()
{
    fitRequested = true;
    update();
    const QVector<QVector3D> outline = cutPoints;
    QVector<QVector2D> projected;
    projected.reserve(outline.size());
    for (const QVector3D& p : outline)
        projected << renderer.ProjectToWidget(p, homeProjection, homeView, homeViewport);
    cutPoints.clear();
    cutScreenPoints.clear();
    if (Current())
        Guarded([&] { renderer.SetPath({}); });
    if (outline.size() >= 2)
        Q_EMIT cutLine(outline, projected);
}

void PointEditorPreview::CancelToolInput()
{
    if (toolMode == 2) {
        faceIndices.clear();
        facePoints.clear();
        hoverVertex = -1;
        if (Current())
            Guarded([&] { renderer.SetMarkers(-1, {}, {}); });
        update();
    } else if (toolMode == 4 || toolMode == 5) {
        cutPoints.clear();
        cutScreenPoints.clear();
        if (Current())
            Guarded([&] { renderer.SetPath({}); });
        update();
    }
}

void PointEditorPreview::ClearCutOutline()
{
    cutPoints.clear();
    cutScreenPoints.clear();
    if (Current())
        Guarded([&] { renderer.SetPath({}); });
    update();
}

QVector3D PointEditorPreview::CutCandidate(const QPoint& pos, QPointF& pixel)
{
    pixel = QPointF(pos);
    if (cutPoints.isEmpty() || !constrainCut)
        return ScreenToPlane(pos);
    const QVector2D last = ToWindow(cutPoints.last());
    const double angle = QLineF(last.toPointF(), QPointF(pos)).angleTo(verticalReference);
    const bool vertical = (angle >= 0 && angle <= 45) || (angle >= 135 && angle <= 225) || (angle >= 315 && angle <= 360);
    pixel = vertical ? QPointF(std::trunc(last.x()), pos.y()) : QPointF(pos.x(), std::trunc(last.y()));
    return ScreenToPlane(pixel.toPoint());
}

// --- mouse --------------------------------------------------------------------------------------

void PointEditorPreview::ShowRubberBand(const QPoint& pos)
{
    rubberEnd = pos;
    if (std::abs(pos.x() - rubberStart.x()) >= 6 || std::abs(pos.y() - rubberStart.y()) >= 6) {
        renderer.SetMarquee(DevicePos(rubberStart), DevicePos(rubberEnd));
        rubberBandShown = true;
    }
}

void PointEditorPreview::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!Current())
        return;
    Guarded([&] { PressEvent(event); });
}

void PointEditorPreview::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!Current())
        return;
    Guarded([&] { MoveEvent(event); });
}

void PointEditorPreview::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!Current())
        return;
    Guarded([&] { ReleaseEvent(event); });
}

void PointEditorPreview::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (toolMode == 2 || toolMode == 4 || toolMode == 5)
        Guarded([&] { FinishDrawing(); });
}

void PointEditorPreview::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    // As in the main view: the way Preferences' "Mouse Wheel Up Zooms In" says, a tenth a notch (a
    // notch moves the main view's camera 30 mm at its usual 300 mm). A burst compounds instead of
    // adding up past zero, and the pending zoom stays within a range that neither inverts nor
    // collapses.
    const float notches = float(delta) / 120.0f;
    const float step = std::clamp(std::pow(kWheelNotchZoom, RenderView::WheelZoomDirection() * notches), 0.5f, 2.0f);
    zoomFactor = std::clamp(zoomFactor * step, 0.01f, 100.0f);
    update();
}

void PointEditorPreview::PressEvent(QMouseEvent* event)
{
    const QPoint pos = event->localPos().toPoint();
    const bool add = event->modifiers() & Qt::ShiftModifier;
    const bool remove = event->modifiers() & Qt::AltModifier;
    if (event->button() == Qt::RightButton) {
        rightDown = true;
        rotating = !rotationLocked;
    } else if (interactionMode != 0 && event->button() == Qt::LeftButton) {
        leftDown = true;
        if (interactionMode == 1) {
            setCursor(Qt::ClosedHandCursor);
        } else if (interactionMode == 2) {
            zoomFactor = 1.1f;
        } else if (interactionMode == 3) {
            zoomFactor = 0.9f;
        } else if (interactionMode == 4) {
            rubberBandActive = true;
            rubberStart = pos;
        }
    } else {
        if ((toolMode == 1 && physicsBusy) || event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        leftDown = true;
        dragging = false;
        if (toolMode == 0 || toolMode == 1) {
            if (transformMode == 1) {
                if (PickPoint(pos, renderer.SelectedPointPositions()) == -1) {
                    rubberBandActive = true;
                    rubberStart = pos;
                    SelectAt(pos, add, remove);
                }
                if (PickPoint(pos, renderer.SelectedPointPositions()) != -1) {
                    dragging = true;
                    Q_EMIT storeUndoData();
                }
            } else if (renderer.ActiveGizmoHandle() != kNoHandle && renderer.gizmoShown && !add && !remove) {
                QVector3D o, d;
                PickRay(pos, o, d);
                dragging = true;
                grabOffset = o - GizmoCentre();
                // A release before any drag step hands on no value of an earlier drag.
                transformValue = QVector3D();
                transformAxis = QVector3D();
                pressRayOrigin = o;
                Q_EMIT storeUndoData();
            } else {
                rubberBandActive = true;
                rubberStart = pos;
            }
        } else if (toolMode == 2) {
            hoverVertex = HoverVertex(pos);
            if (hoverVertex == -1) {
                const int first = PickPoint(pos, facePoints);
                if (first != 0 || facePoints.size() < 3) {
                    faceIndices << -2;
                    facePoints << ScreenToPlane(pos);
                } else {
                    FinishDrawing();
                }
            } else if (faceIndices.contains(hoverVertex)) {
                if (faceIndices.first() == hoverVertex && faceIndices.size() > 2 &&
                    faceIndices.size() == facePoints.size())
                    FinishDrawing();
            } else {
                faceIndices << hoverVertex;
                facePoints << renderer.vertices[hoverVertex];
            }
            if (!faceIndices.isEmpty()) {
                hoverVertex = -1;
                renderer.SetMarkers(hoverVertex, faceIndices, facePoints);
            }
            update();
        } else if (toolMode == 3 || toolMode == 6) {
            QVector<QVector3D> ends;
            QVector<int> indices;
            if (PickEdge(pos, ends, indices) && ends.size() == 2) {
                if (toolMode == 3)
                    Q_EMIT turnFace(ends);
                else
                    Q_EMIT splitEdge(ends);
            }
            update();
        }
    }
    lastMousePos = pressPos = pos;
}

void PointEditorPreview::MoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->localPos().toPoint();
    if (rotating) {
        rotationX += float(pos.y() - lastMousePos.y());
        rotationY += float(pos.x() - lastMousePos.x());
        lastMousePos = pos;
        if (lockRotation)
            Q_EMIT lockRotationtoMainWindow(rotationX, rotationY);
        update();
    }
    if (interactionMode != 0) {
        if (interactionMode == 1 && leftDown) {
            const QRect& vp = RenderContext::GetViewport();
            const float W = float(std::max(vp.width(), 1));
            const float H = float(std::max(vp.height(), 1));
            const float dx = float(pos.x() - lastMousePos.x());
            const float dy = float(pos.y() - lastMousePos.y());
            Pan(QVector2D(4.0f * dx * float(viewRect.width()) / W, -4.0f * dy * float(viewRect.height()) / H));
        } else if (interactionMode == 4 && leftDown && rubberBandActive) {
            ShowRubberBand(pos);
        }
        lastMousePos = pos;
        update();
        return;
    }
    if (toolMode >= 2 && toolMode <= 6) {
        if (toolMode == 2) {
            hoverVertex = HoverVertex(pos);
            renderer.SetMarkers(hoverVertex, faceIndices, facePoints);
        } else if (toolMode == 3 || toolMode == 6) {
            QVector<QVector3D> ends;
            QVector<int> indices;
            renderer.SetGuideLine(PickEdge(pos, ends, indices) && ends.size() == 2 ? ends : QVector<QVector3D>());
        } else {
            QPointF pixel;
            renderer.SetPath(QVector<QVector3D>(cutPoints) << CutCandidate(pos, pixel));
        }
        lastMousePos = pos;
        update();
        return;
    }
    if (toolMode == 1 && physicsBusy) {
        event->ignore();
        return;
    }
    if (!dragging && rubberBandActive) {
        ShowRubberBand(pos);
        update();
    }
    if (renderer.SelectedPointIndices().isEmpty()) {
        lastMousePos = pos;
        return;
    }
    if (!dragging && transformMode != 1) {
        if (!leftDown)
            GizmoHoverTest(pos);
    } else if (!(renderer.ActiveGizmoHandle() == kNoHandle && transformMode != 1)) {
        DragStep(pos);
        UpdateGizmoPosition();
        NotifySelectionCentre();
    }
    update();
    lastMousePos = pos;
}

void PointEditorPreview::DragStep(const QPoint& pos)
{
    if (!dragging)
        return;
    transformValue = QVector3D();
    transformAxis = QVector3D();
    const int code = renderer.ActiveGizmoHandle();
    const QVector3D d = ScreenToPlane(pos) - ScreenToPlane(pressPos);
    QVector3D X, Y, Z;
    renderer.GizmoAxes(Z, X, Y);
    switch (transformMode) {
    case 0: {
        if (!gizmoLocalOrientation) {
            const bool x = code == 0 || code == 3 || code == 5 || code == 6;
            const bool y = code == 1 || code == 3 || code == 4 || code == 6;
            const bool z = code == 2 || code == 4 || code == 5 || code == 6;
            transformValue = QVector3D(x ? d.x() : 0.0f, y ? d.y() : 0.0f, z ? d.z() : 0.0f);
        } else {
            // The drag (in the view plane) projected on the handle's local axes: the selection moves
            // along the arrow or plane dragged, under the pointer; the centre handle moves freely.
            const QVector3D n = RenderContext::GetMatrix(RenderContext::View).row(2).toVector3D().normalized();
            const QVector3D* one[3] = {&X, &Y, &Z};
            const int pairs[3][2] = {{0, 1}, {1, 2}, {0, 2}};
            if (code >= 0 && code <= 2)
                transformValue = AlongAxes(d, n, *one[code], QVector3D());
            else if (code >= 3 && code <= 5)
                transformValue = AlongAxes(d, n, *one[pairs[code - 3][0]], *one[pairs[code - 3][1]]);
            else if (code == 6)
                transformValue = d;
        }
        Q_EMIT positionChanged(transformValue, transformAxis, false);
        pressPos = pos;
        break;
    }
    case 2: {
        QVector3D o, dir;
        PickRay(pos, o, dir);
        transformValue = o - grabOffset;
        if (code >= 0 && code <= 2) {
            transformAxis = code == 0 ? QVector3D(1, 0, 0) : code == 1 ? QVector3D(0, 1, 0) : QVector3D(0, 0, 1);
            curveAxis = code;
            Q_EMIT positionChanged(transformValue, transformAxis, false);
        }
        pressPos = pos;
        break;
    }
    case 3: {
        const QPointF p = ToWindow(pivot).toPointF();
        double a = QLineF(p, QPointF(pressPos)).angleTo(QLineF(p, QPointF(pos)));
        if (!std::isfinite(a))
            a = 0.0;
        if (a > 180.0)
            a -= 360.0;
        if (code == 0)
            transformAxis.setX(float(-a));
        else if (code == 1)
            transformAxis.setY(float(a));
        else if (code == 2)
            transformAxis.setZ(float(-a));
        Q_EMIT positionChanged(transformValue, transformAxis, false);
        pressPos = pos;
        break;
    }
    case 4: {
        const AABoundingBox& box = renderer.allBounds;
        const QVector3D e = box.valid ? box.maxima - box.minima : QVector3D();
        // A flat mesh (a sheet, a plane primitive) has no extent to divide by along its normal.
        const float fallback = e.length() >= 1e-6f ? e.length() : renderer.GizmoScale();
        const float fx = ScaleFactor(d.x(), e.x(), fallback);
        const float fy = ScaleFactor(d.y(), e.y(), fallback);
        const float fz = ScaleFactor(d.z(), e.z(), fallback);
        QVector3D f(1, 1, 1);
        if (!scaleUniform) {
            switch (code) {
            case 0: f.setX(fx); break;
            case 1: f.setY(fy); break;
            case 2: f.setZ(fz); break;
            case 3: f.setX(fy); f.setY(fy); break;
            case 4: f.setY(fy); f.setZ(fy); break;
            case 5: f.setX(fx); f.setZ(fx); break;
            case 6: f = QVector3D(fx, fx, fx); break;
            default: break;
            }
        } else {
            const float u = code == 0 ? fx : code == 1 ? fy : code == 2 ? fz : 1.0f;
            f = QVector3D(u, u, u);
        }
        transformValue = f;
        Q_EMIT positionChanged(transformValue, transformAxis, false);
        pressPos = pos;
        break;
    }
    case 1: {
        transformValue = DragDelta(pressPos, pos);
        Q_EMIT positionChanged(transformValue, transformAxis, false);
        pressPos = pos;
        break;
    }
    default:
        break;
    }
}

void PointEditorPreview::ReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->localPos().toPoint();
    const bool add = event->modifiers() & Qt::ShiftModifier;
    const bool remove = event->modifiers() & Qt::AltModifier;
    auto clearFlags = [this] {
        rubberBandShown = false;
        rubberBandActive = false;
        rotating = false;
        leftDown = false;
        rightDown = false;
        dragging = false;
        grabOffset = QVector3D();
    };
    if (interactionMode != 0) {
        if (interactionMode == 4 && leftDown && rubberBandShown)
            ZoomToRect(rubberStart, rubberEnd);
        if (interactionMode == 1)
            unsetCursor();
        renderer.marqueeShown = false;
        clearFlags();
        update();
        return;
    }
    if (toolMode == 0 || toolMode == 1) {
        const bool free = renderer.ActiveGizmoHandle() == kNoHandle || !renderer.gizmoShown || add || remove;
        if (rubberBandShown && leftDown) {
            if (free)
                SelectInRect(rubberStart, rubberEnd, add, remove);
            rubberBandShown = false;
        } else if (leftDown && free && !dragging) {
            // A point drag is no click: it keeps the selection it moved.
            SelectAt(pos, add, remove);
        }
        renderer.marqueeShown = false;
        if (leftDown && dragging) {
            if (transformMode == 4)
                Q_EMIT positionChanged(QVector3D(1, 1, 1), QVector3D(), true);
            else if (transformMode == 2)
                Q_EMIT positionChanged(transformValue, transformAxis, true);
            else
                Q_EMIT positionChanged(QVector3D(), QVector3D(), true);
        }
    } else if (toolMode == 4 || toolMode == 5) {
        QPointF pixel;
        const QVector3D candidate = CutCandidate(pos, pixel);
        cutPoints << candidate;
        cutScreenPoints << QVector2D(pixel);
        if (toolMode == 4 && cutPoints.size() > 2 &&
            (candidate - cutPoints.first()).length() < PixelLength(kPointPickPixels)) {
            cutPoints.last() = cutPoints.first();
            cutScreenPoints.last() = cutScreenPoints.first();
            renderer.SetPath(cutPoints);
            FinishCutShape();
        } else {
            renderer.SetPath(cutPoints);
        }
    }
    clearFlags();
    update();
}

void PointEditorPreview::SetConstraintLines(const QVector<int>& vertexPairs)
{
    if (!Current())
        return;
    Guarded([&] { renderer.SetLinkLines(vertexPairs); });
    update();
}

void PointEditorPreview::SetBackgroundImage(const QImage& image, const QRectF& rect, int opacityPercent)
{
    if (!m_initialised) {
        // Drawn once the view has its context.
        m_pendingImage = image;
        m_pendingImageRect = rect;
        m_pendingImageOpacity = opacityPercent;
        return;
    }
    Current();
    Guarded([&] { renderer.SetBackdropImage(image, rect, opacityPercent); });
    update();
}

void PointEditorPreview::SetBackgroundRect(const QRectF& rect)
{
    if (!Current())
        return;
    Guarded([&] { renderer.SetBackdropRect(rect); });
    update();
}

void PointEditorPreview::SetBackgroundOpacity(int percent)
{
    if (!Current())
        return;
    Guarded([&] { renderer.SetBackdropOpacity(percent); });
    update();
}

void PointEditorPreview::RemoveBackgroundImage()
{
    if (!Current())
        return;
    Guarded([&] { renderer.ClearBackdrop(); });
    update();
}

} // namespace ka
