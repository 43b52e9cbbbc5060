/*
 * Draws a mesh's UV layout over a label picture in an OpenGL widget and turns the mouse into
 * selection, camera moves and drag signals. Mouse and wheel handlers mostly record pending camera
 * state (zoomFactor, panOffset, fitPending) and ask for a repaint; DrawFrame then applies it to
 * viewRect, the visible area in UV pixels, which MapToScene uses to convert widget pixels back.
 * The selection is held by the renderer as a point list with a parallel position list, plus face
 * triples, and the methods here build new lists and hand them over whole. A drag moves no point by
 * itself: it emits storeUndoData once, then positionChanged for each step, and new coordinates
 * enter through SetUVPositions. Renderer calls made outside a frame go through Guarded, which
 * supplies the GL context and stops exceptions before they reach Qt's event loop.
 */
#include "editors/uv/UVPreview.h"

#include "common/StatusMessages.h"
#include "gl/RenderContext.h"
#include "model/core/Exception.h"
#include "scene/TimeLineFrame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QSet>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// Bounds of a pending zoom factor: however many wheel steps arrive before a frame, the visible area
// neither turns over nor vanishes.
constexpr float kMinZoomFactor = 0.05f;
constexpr float kMaxZoomFactor = 20.0f;
// The smallest visible area kept, in UV pixels.
constexpr double kMinViewSize = 1e-3;

// Halves round up for negative coordinates too, so −2.5 becomes −2 and 2.5 becomes 3. Pixel steps
// therefore stay even when a drag leaves the widget on the left or top.
QPoint Rounded(const QPointF& p)
{
    return QPoint(int(std::floor(p.x() + 0.5)), int(std::floor(p.y() + 0.5)));
}

// Works on x and y alone; z is ignored. The odd-even rule makes the winding of the corners
// irrelevant, so mirrored UV faces are hit as well.
bool InTriangle(const QPointF& p, const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    const QPolygonF triangle({QPointF(a.x(), a.y()), QPointF(b.x(), b.y()), QPointF(c.x(), c.y())});
    return triangle.containsPoint(p, Qt::OddEvenFill);
}

float Distance2D(const QVector3D& a, const QPointF& b)
{
    const float dx = a.x() - float(b.x());
    const float dy = a.y() - float(b.y());
    return std::sqrt(dx * dx + dy * dy);
}

/// Position of the triple (a, b, c) in a list of triangles, or −1.
int FindTriple(const QVector<int>& faces, int a, int b, int c)
{
    // The result is the place of the first index, a multiple of 3, and not the number of the
    // triangle. Only the same corner order matches: (1, 2, 0) is not found when (0, 1, 2) is asked
    // for. An incomplete triple at the end is not looked at.
    for (int i = 0; i + 3 <= faces.size(); i += 3)
        if (faces[i] == a && faces[i + 1] == b && faces[i + 2] == c)
            return i;
    return -1;
}

/// Removes the first entry of point from points and the entry at the same place of positions.
void RemovePoint(QVector<int>& points, QVector<QVector3D>& positions, int point)
{
    // Only one mention goes. In face mode a point is listed once for each selected face that uses
    // it, so taking one face away must leave the mentions of its neighbours.
    const int at = points.indexOf(point);
    if (at < 0)
        return;
    points.remove(at);
    if (at < positions.size())
        positions.remove(at);
}

// The finite checks catch the NaN and infinity that a division by an empty area yields, and the
// size checks also turn away negative widths and heights. Callers keep their old viewRect when
// this fails.
bool ValidRect(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height())
           && r.width() >= kMinViewSize && r.height() >= kMinViewSize;
}

} // namespace

UVPreview::UVPreview(const Mesh& sourceMesh, const QImage& image, const QSurfaceFormat& format, QWidget* parent)
    : OffscreenRendererSource(format, parent), mesh(sourceMesh), labelImage(image), labelWidth(image.width()),
      labelHeight(image.height())
{
    setFocusPolicy(Qt::NoFocus);
    PrepareLabelImage();
}

// The context is left current on return, because members are destroyed only after this body has
// run.
UVPreview::~UVPreview()
{
    // The renderer's buffers, programs and textures belong to this view's context.
    makeCurrent();
}

// Runs step with the context current and turns an Exception into a status message. Before
// initializeGL there is no context to use, yet the step still runs, so state set on the renderer
// early is not lost. It must not be used inside a frame: the doneCurrent at its end would take the
// context away from the rest of the drawing.
template <typename Step>
void UVPreview::Guarded(Step step)
{
    const bool current = m_initialised && context();
    if (current)
        makeCurrent();
    try {
        step();
    } catch (const Exception& failure) {
        // A step that threw may have left a program bound. A second failure while unbinding is
        // dropped, so that the first one is the one reported.
        if (current) {
            try {
                RenderContext::UseProgram({});
            } catch (const Exception&) {
            }
        }
        Report(failure);
    }
    if (current)
        doneCurrent();
}

// Compares with the latest message only, so a different failure is posted at once and becomes the
// one that is held back from then on.
void UVPreview::Report(const Exception& failure)
{
    // A frame that fails fails again on every repaint; the user hears of it once.
    if (failure.Message() == m_lastFailure)
        return;
    m_lastFailure = failure.Message();
    PostStatusMessage(tr("Unable to draw the UV editor view: %1").arg(failure.Message()), 0);
}

void UVPreview::PrepareLabelImage()
{
    // labelWidth and labelHeight keep the size taken in the constructor, and a null picture simply
    // stays null here. The work is done on the QImage alone and needs no GL context, which is why
    // the constructor can call it.
    if (labelImage.isNull())
        return;
    // The texture upload puts the last row at t = 0, so the flipped picture shows upright with y down.
    labelImage = labelImage.mirrored(false, true).convertToFormat(QImage::Format_ARGB32);
    // The conversion to ARGB32 has to come first, since QPainter cannot paint on indexed images.
    QPainter painter(&labelImage);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QBrush(Qt::black), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The fill lies over the whole picture: alpha 192 of 255 lets about a quarter of the label
    // show through the grey. The 4-pixel pen is centred on the outline, so roughly its inner half
    // is visible at the picture's border.
    painter.setBrush(QBrush(QColor(128, 128, 128, 192)));
    painter.drawRect(QRect(QPoint(0, 0), QPoint(labelWidth - 1, labelHeight - 1)));
    painter.end();
    update();
}

void UVPreview::initializeGL()
{
    // Set before the early return, so that a mesh which arrives later through SetMesh is uploaded
    // even if the view started with an empty one.
    m_initialised = true;
    if (mesh.vertices.isEmpty())
        return;
    // Qt makes the context current for this call and keeps it so for the first frame.
    try {
        renderer.SetMesh(mesh, labelImage);
    } catch (const Exception& failure) {
        Report(failure);
    }
}

void UVPreview::paintGL()
{
    ++m_frames;
    const qreal ratio = devicePixelRatioF();
    // The frame is drawn in device pixels: 300 widget pixels at a ratio of 1.5 give a viewport 450
    // wide. Mouse positions stay in widget pixels, which is why m_mapViewport is kept separately.
    viewport.SetRect(QRect(0, 0, qRound(width() * ratio), qRound(height() * ratio)));
    // paintGL runs with the context current and Qt's frame buffer bound; only errors are caught here.
    try {
        DrawFrame(viewport, TimeLineFrame());
    } catch (const Exception& failure) {
        try {
            RenderContext::UseProgram({});
        } catch (const Exception&) {
        }
        Report(failure);
    }
}

// --- camera -------------------------------------------------------------------------------------

QPointF UVPreview::MapToScene(const QPoint& p) const
{
    // Until a sized frame has been drawn the widget's own size stands in. Both areas start at (0,
    // 0), so no origin has to be subtracted from p.
    const QRect area = m_mapViewport.isValid() ? m_mapViewport : QRect(0, 0, width(), height());
    // QRect's right and bottom are the last pixel inside, hence the + 1.
    const int w = area.right() - area.left() + 1;
    const int h = area.bottom() - area.top() + 1;
    if (w <= 0 || h <= 0)
        return viewRect.topLeft();
    // With viewRect starting at x −20 and 440 wide in a widget of 220 pixels, sx is 2 and pixel 50
    // maps to 80. panOffset is not part of the result; code that compares it with UV points has to
    // take the pan off first, as MarqueeSelect does.
    const float sx = float(viewRect.width() / w);
    const float sy = float(viewRect.height() / h);
    return QPointF(viewRect.x() + double(float(p.x()) * sx), viewRect.y() + double(float(p.y()) * sy));
}

float UVPreview::PickTolerance() const
{
    // The length of ten widget pixels in UV pixels, so picking feels the same at any zoom: at 2 UV
    // pixels per widget pixel the tolerance is 20.
    return float(QLineF(MapToScene(QPoint(20, 10)), MapToScene(QPoint(10, 10))).length());
}

float UVPreview::HandleSize() const
{
    // The added 10 cancels against the second point at x = 10. A default size of 8 measures from
    // 18 to 10, giving the scene length of 8 widget pixels. The value changes with the zoom, so it
    // is worked out anew for each renderer call that needs it.
    const int side = int(renderer.DefaultHandleSize() + 10);
    return float(QLineF(MapToScene(QPoint(side, 10)), MapToScene(QPoint(10, 10))).length());
}

void UVPreview::RequestFit()
{
    // Only noted here, because Fit divides by the widget's width and height. DrawFrame carries it
    // out in the first frame that has a size, and until then the request stays pending.
    fitPending = true;
    update();
}

// Must be called with a non-empty widget and inside a frame. It replaces the whole camera: visible
// area, depth range, pending zoom and pan.
void UVPreview::Fit(const QRect& tile)
{
    AABoundingBox box = renderer.UVBounds();
    // The origin and the label's far corner always count, so the label stays framed even when the
    // points fill only a small part of it.
    box.AddPoint(QVector3D(0, 0, 0));
    box.AddPoint(QVector3D(float(labelWidth), float(labelHeight), 0));
    const float radius = 0.5f * (box.maxima - box.minima).length();
    // Points at z 0 stay inside the depth range for every radius. DrawFrame uses a far plane of at
    // least 500: at radius 0 the distance is 200 against 500, at radius 250 it is 700 against
    // 1000.
    farPlane = 4.0f * radius;
    cameraDistance = 2.0f * radius + 200.0f;
    const float a = float(width()) / float(height());
    const float b = float(height()) / float(width());
    // A layout without extent (no label, no points) frames one pixel rather than dividing by zero.
    const float dx = std::max(box.maxima.x() - box.minima.x(), 1.0f);
    const float dy = std::max(box.maxima.y() - box.minima.y(), 1.0f);
    float x, y, w, h;
    // The side that has room to spare is widened to the widget's aspect and the layout centred in
    // it. For a 512 × 512 layout in an 800 × 400 widget, a is 2, so w is 1024 and x is −276.
    if (a >= dx / dy) {
        w = a * dy;
        h = dy;
        x = -(a * dy - dx) / 2 - 20;
        y = 0;
    } else {
        w = dx;
        h = b * dx;
        x = -20;
        y = -(b * dx - dy) / 2;
    }
    // The margin of 20 on each side is scaled by b vertically to keep the aspect. In the 800 × 400
    // case the area ends as y −10, w 1064, h 532, still 2 to 1 and centred on 256.
    y -= 20 * b;
    w += 40;
    h += 40 * b;
    viewRect = QRectF(x, y, w, h);
    // Taking over the tile keeps DrawFrame's resize step, which runs next, from scaling the fresh
    // area again.
    lastTileRect = tile;
    fitPending = false;
    zoomFactor = 1.0f;
    panOffset = QPointF(0, 0);
    // Called directly and not through Guarded, because the frame being drawn still needs the
    // context afterwards.
    if (transformMode == FrameMove)
        renderer.ShowTransformFrame(HandleSize(), true);
}

// The order matters: a pending fit first, then the resize, then the pending zoom, and only then
// the matrices, so that the frame shows the camera it has just settled on.
void UVPreview::DrawFrame(const Viewport& frameViewport, const TimeLineFrame& frame)
{
    Q_UNUSED(frame);
    RenderContext::ClearErrors();
    const QRect tile = frameViewport.TileRect();
    // A collapsed view (a dock folded to nothing) has no scale to keep: the camera waits for a size.
    const bool sized = tile.width() > 0 && tile.height() > 0 && width() > 0 && height() > 0;
    if (sized) {
        m_mapViewport = QRect(0, 0, width(), height());
        if (fitPending)
            Fit(tile);
        // A resize keeps the scale and the centre and shows more or less of the layout. When the
        // tile goes from 400 to 600 wide, an area 1000 wide becomes 1500 and starts 250 further
        // left, still 2.5 UV pixels per tile pixel.
        if (tile != lastTileRect) {
            // Without an earlier tile there is nothing to compare with, and the ratio would divide
            // by zero.
            if (lastTileRect.width() > 0 && lastTileRect.height() > 0) {
                const float rx = float(tile.width()) / float(lastTileRect.width());
                const float ry = float(tile.height()) / float(lastTileRect.height());
                const double dw = rx * viewRect.width() - viewRect.width();
                const double dh = ry * viewRect.height() - viewRect.height();
                viewRect = QRectF(viewRect.x() - dw / 2, viewRect.y() - dh / 2, viewRect.width() + dw,
                                  viewRect.height() + dh);
            }
            lastTileRect = tile;
        }
    }
    RenderContext::SetViewport(tile);
    // The factor scales the visible area about its centre, so values below 1 zoom in: 0.9 leaves
    // 90 percent of the width and height.
    if (sized && zoomFactor != 1.0f) {
        const QPointF c = viewRect.center();
        const double w = viewRect.width() * double(zoomFactor);
        const double h = viewRect.height() * double(zoomFactor);
        const QRectF zoomed(c.x() - w / 2, c.y() - h / 2, w, h);
        if (ValidRect(zoomed))
            viewRect = zoomed;
        // Reset even when the new area was refused; otherwise each later repaint would zoom once
        // more.
        zoomFactor = 1.0f;
        lastTileRect = tile;
    }
    // The lower edge, y plus height, is passed before the upper one so that y grows downwards, in
    // agreement with MapToScene.
    RenderContext::SetMatrix(RenderContext::Projection,
                             OrthoMatrix(float(viewRect.x()), float(viewRect.x() + viewRect.width()),
                                         float(viewRect.y() + viewRect.height()), float(viewRect.y()), 2.0f,
                                         std::max(500.0f, farPlane)));
    RenderContext::ClearColour(0, clearColour);
    RenderContext::ClearDepth(1.0f);
    RenderContext::SetDepthTest(3);
    RenderContext::SetCullMode(2);
    QMatrix4x4 view;
    // The pan exists only in the view matrix and viewRect does not move with it. A UV point at 70
    // under a pan of 30 is therefore seen at scene position 100.
    view.translate(float(panOffset.x()), float(panOffset.y()), -cameraDistance);
    RenderContext::SetMatrix(RenderContext::View, view);
    // While the renderer is busy the frame is only cleared, and a later repaint shows the layout
    // again.
    if (sized && !renderer.busy)
        renderer.Draw();
    RenderContext::UseProgram({});
}

// Turns a mouse step in widget pixels into scene units and adds it to the pan. In a view 400
// pixels wide at 2 units per pixel, the span between the outer pixels is 798, so a step of 10 at
// scale 1 moves the layout by 19.95.
void UVPreview::PanBy(const QPoint& d)
{
    const QRect area = m_mapViewport.isValid() ? m_mapViewport : QRect(0, 0, width(), height());
    const QPointF span = MapToScene(area.bottomRight()) - MapToScene(area.topLeft());
    const float scale = renderer.GizmoScale();
    const float w = float(area.right() - area.left() + 1);
    const float h = float(area.bottom() - area.top() + 1);
    // Written as a negated comparison so that a NaN scale is turned away along with zero and
    // negative ones.
    if (w <= 0 || h <= 0 || !(scale > 0.0f))
        return;
    panOffset.rx() += double(float(d.x()) / scale * float(span.x()) / w);
    panOffset.ry() += double(float(d.y()) / scale * float(span.y()) / h);
    update();
}

// a and b are opposite corners of the band in widget pixels, in any order. panOffset can stay as
// it is, because both the band and viewRect are in scene coordinates that already contain the pan.
void UVPreview::ZoomToArea(const QPointF& a, const QPointF& b)
{
    const QRect area = m_mapViewport.isValid() ? m_mapViewport : QRect(0, 0, width(), height());
    const QPointF span = MapToScene(area.bottomRight()) - MapToScene(area.topLeft());
    const float W = float(area.right() - area.left() + 1);
    const float H = float(area.bottom() - area.top() + 1);
    const float rx = float(std::min(a.x(), b.x())), ry = float(std::min(a.y(), b.y()));
    const float rw = float(std::abs(a.x() - b.x())), rh = float(std::abs(a.y() - b.y()));
    const float aspect = std::abs(float(span.x())) / std::abs(float(span.y()));
    float x = rx, y = ry, w = rw, h = rh;
    // The longer side of the band is kept and the other recomputed from the view's aspect about
    // the band's middle. At aspect 2, a band 200 × 60 at y 100 becomes 100 high and starts at y
    // 80.
    if (rw >= rh) {
        h = rw / aspect;
        y = ry + rh / 2 - h / 2;
    } else {
        w = aspect * rh;
        x = rx + rw / 2 - w / 2;
    }
    const float sx = float(span.x()) / W, sy = float(span.y()) / H;
    const QRectF zoomed(double(float(viewRect.x()) + x * sx), double(float(viewRect.y()) + y * sy), double(w * sx),
                        double(h * sy));
    // A band that came back to its start has no area to show.
    if (!ValidRect(zoomed))
        return;
    viewRect = zoomed;
    if (transformMode == FrameMove)
        Guarded([this] { renderer.ShowTransformFrame(HandleSize(), true); });
    update();
}

// --- selection ----------------------------------------------------------------------------------

QVector<int> UVPreview::ValidPoints(const QVector<int>& points) const
{
    // Order and repeated entries are kept; only indices outside the renderer's UV points fall out.
    const int n = renderer.UVPoints().size();
    QVector<int> valid;
    valid.reserve(points.size());
    for (int p : points)
        if (p >= 0 && p < n)
            valid << p;
    return valid;
}

QVector<int> UVPreview::ValidFaces(const QVector<int>& faces) const
{
    const int n = renderer.UVPoints().size();
    QVector<int> valid;
    QSet<QPair<qint64, int>> seen;
    for (int i = 0; i + 3 <= faces.size(); i += 3) {
        const int a = faces[i], b = faces[i + 1], c = faces[i + 2];
        if (a < 0 || a >= n || b < 0 || b >= n || c < 0 || c >= n)
            continue;
        // The three indices form one key: a in the upper 32 bits, b in the lower, c beside them.
        // From (0, 1, 2), (0, 1, 2), (1, 2, 0) the second is dropped and the third kept, since
        // another corner order counts as another face.
        const QPair<qint64, int> key(qint64(a) << 32 | qint64(uint(b)), c);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        valid << a << b << c;
    }
    return valid;
}

// The result has one entry for each entry of points, whatever the indices: value() yields a zero
// vector for an index out of range. SetUVPositions relies on this to walk both lists with one
// counter.
QVector<QVector3D> UVPreview::PositionsOf(const QVector<int>& points) const
{
    const QVector<QVector3D>& uv = renderer.UVPoints();
    QVector<QVector3D> positions;
    positions.reserve(points.size());
    for (int p : points)
        positions << uv.value(p);
    return positions;
}

// positions must run parallel to points. Callers emit their own signal after this returns, so
// listeners find the new selection already in the renderer.
void UVPreview::ApplySelection(const QVector<QVector3D>& positions, const QVector<int>& points,
                               const QVector<int>& faces, bool matchCoincident)
{
    Guarded([&] { renderer.SetSelection(HandleSize(), positions, points, faces, true, {}, matchCoincident); });
    update();
}

void UVPreview::SelectAll()
{
    const int n = renderer.UVPoints().size();
    QVector<int> points(n);
    for (int i = 0; i < n; ++i)
        points[i] = i;
    QVector<int> faces;
    if (selectMode == 1) {
        for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
            // A face with more than three corners is represented by its first three here, as in
            // the other face searches of this class.
            const uint* c = mesh.faces.Face(f);
            if (c && mesh.faces.FaceVertexCount(f) >= 3)
                faces << int(c[0]) << int(c[1]) << int(c[2]);
        }
        faces = ValidFaces(faces);
    }
    ApplySelection(renderer.UVPoints(), points, faces, false);
    Q_EMIT selectionChanged();
}

void UVPreview::InvertSelection()
{
    const QVector<int> selected = renderer.SelectedPoints();
    const int n = renderer.UVPoints().size();
    QVector<bool> isSelected(n, false);
    for (int p : selected)
        if (p >= 0 && p < n)
            isSelected[p] = true;
    QVector<int> points;
    for (int i = 0; i < n; ++i)
        if (!isSelected[i])
            points << i;
    QVector<int> faces;
    if (selectMode == 1) {
        for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
            const uint* c = mesh.faces.Face(f);
            if (!c || mesh.faces.FaceVertexCount(f) < 3)
                continue;
            // A face joins the inverse only if none of its three corners was selected. With point
            // 2 selected, (0, 1, 2) stays out although 0 and 1 are now selected points, while (3,
            // 4, 5) goes in.
            bool any = false;
            for (int k = 0; k < 3; ++k)
                any = any || (int(c[k]) < n && isSelected[int(c[k])]);
            if (!any)
                faces << int(c[0]) << int(c[1]) << int(c[2]);
        }
        // An index past the UV points counted as unselected above, so faces that name one are
        // removed here.
        faces = ValidFaces(faces);
    }
    ApplySelection(PositionsOf(points), points, faces, false);
    Q_EMIT selectionChanged();
}

// Differs from SetSelection only in the signal: this one and ClearSelection emit
// selectionSetChanged, SetSelection emits selectionChanged. Listeners can tell the two apart, so
// the methods are not interchangeable.
void UVPreview::SelectSet(const QVector<int>& points, const QVector<int>& faces)
{
    const QVector<int> valid = ValidPoints(points);
    ApplySelection(PositionsOf(valid), valid, ValidFaces(faces), false);
    Q_EMIT selectionSetChanged();
}

void UVPreview::SetSelection(const QVector<int>& points, const QVector<int>& faces)
{
    const QVector<int> valid = ValidPoints(points);
    ApplySelection(PositionsOf(valid), valid, ValidFaces(faces), false);
    Q_EMIT selectionChanged();
}

void UVPreview::ClearSelection()
{
    ApplySelection({}, {}, {}, false);
    Q_EMIT selectionSetChanged();
}

// Moves points in the renderer only; mesh is not changed. Picking reads the renderer's points and
// so follows at once. records must be in the order of points, because the full list is written by
// record.index but the selected positions by the place in the list.
void UVPreview::SetUVPositions(const QVector<UVPointRecord>& records, const QVector<int>& points,
                               const QVector<int>& faces, const QVector<float>& weights)
{
    QVector<QVector3D> positions = renderer.UVPoints();
    const int n = positions.size();
    QVector<QVector3D> selected = PositionsOf(points);
    // The k-th record moves the k-th selected point; records beyond the selection, and any index
    // outside the UV points, are ignored.
    for (int k = 0; k < records.size() && k < selected.size(); ++k) {
        const UVPointRecord& record = records[k];
        if (record.index < 0 || record.index >= n)
            continue;
        positions[record.index] = record.position;
        selected[k] = record.position;
    }
    QVector<int> keptPoints;
    QVector<QVector3D> keptPositions;
    QVector<float> keptWeights;
    // Weights are filtered with the points only if there is one for each: points 3, −1, 5 with
    // weights 1, 0.5, 0.2 leave 3, 5 with 1, 0.2. A list of another length cannot be matched and
    // is passed on unchanged.
    const bool parallelWeights = weights.size() == points.size();
    for (int k = 0; k < points.size(); ++k) {
        if (points[k] < 0 || points[k] >= n)
            continue;
        keptPoints << points[k];
        keptPositions << selected[k];
        if (parallelWeights)
            keptWeights << weights[k];
    }
    if (!parallelWeights)
        keptWeights = weights;
    const QVector<int> keptFaces = ValidFaces(faces);
    Guarded([&] {
        const float handle = HandleSize();
        renderer.SetUVPositions(handle, positions, keptPositions, keptPoints, keptFaces, keptWeights);
        // The frame is refreshed after the positions are in place, as it has to enclose the moved
        // points.
        if (transformMode == FrameMove)
            renderer.ShowTransformFrame(handle, true);
    });
    update();
}

// Before initialisation the mesh is only stored, and initializeGL uploads it later.
void UVPreview::SetMesh(const Mesh& newMesh)
{
    mesh = newMesh;
    if (m_initialised)
        Guarded([this] { renderer.SetMesh(mesh, QImage()); });
    update();
}

void UVPreview::SetTransformMode(int mode)
{
    transformMode = mode;
    Guarded([this] { renderer.ShowTransformFrame(HandleSize(), transformMode == FrameMove); });
    update();
}

void UVPreview::SetGridAlignmentLines(const QVector<int>& horizontal, const QVector<int>& vertical)
{
    Guarded([&] { renderer.SetAlignmentPoints(HandleSize(), horizontal, vertical); });
    update();
}

void UVPreview::SetSoftSelectionRadius(float radius)
{
    renderer.softRadius = radius;
    Guarded([this] { renderer.ColourSelection(renderer.SoftOrigins(), {}, true); });
    update();
}

void UVPreview::SetTransparency(float opacity)
{
    Guarded([&] { renderer.SetOpacity(opacity, HandleSize()); });
    update();
}

void UVPreview::SetShowPoints(bool on)
{
    renderer.pointsShown = on;
    update();
}

void UVPreview::SetShowSeams(bool on)
{
    Guarded([&] { renderer.SetShowSeams(on); });
    update();
}

AABoundingBox UVPreview::SelectionBounds() const
{
    const QVector<int> points = ValidPoints(renderer.SelectedPoints());
    if (points.isEmpty())
        return AABoundingBox();
    const QVector<QVector3D> positions = PositionsOf(points);
    return AABoundingBox(positions, 0, positions.size());
}

// The middle of the bounding box, not the mean of the points: x values 0, 0, 0 and 10 give 5, and
// points listed twice do not pull it. AngleAt uses it as the pivot, and without a valid box it is
// the origin.
QVector3D UVPreview::SelectionCentre() const
{
    const AABoundingBox box = SelectionBounds();
    return box.valid ? box.Centre() : QVector3D();
}

// --- mouse --------------------------------------------------------------------------------------

int UVPreview::HitTestTransformFrame(const QPoint& p) const
{
    const QPointF s = SceneAt(p);
    const QRectF frame = renderer.FrameRect();
    // The handle squares lie within the frame's outline, so a position outside means 0, no hit.
    if (!frame.contains(s))
        return 0;
    const double x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    const double side = renderer.HandleSize();
    // Corners before sides, and the bottom side before the right one, so that on a frame smaller
    // than two handles the corners win.
    const struct
    {
        // Codes 1 to 4 are the corners from top left to bottom right in reading order; 5, 6, 7 and
        // 8 are the middles of the top, left, right and bottom sides. The 9 returned after the
        // loop is the inside of the frame away from its handles.
        int code;
        QRectF square;
    } handles[] = {
        {1, QRectF(x, y, side, side)},
        {2, QRectF(x + w - side, y, side, side)},
        {3, QRectF(x, y + h - side, side, side)},
        {4, QRectF(x + w - side, y + h - side, side, side)},
        {5, QRectF(x + w / 2 - side / 2, y, side, side)},
        {6, QRectF(x, y + h / 2 - side / 2, side, side)},
        {8, QRectF(x + w / 2 - side / 2, y + h - side, side, side)},
        {7, QRectF(x + w - side, y + h / 2 - side / 2, side, side)},
    };
    for (const auto& handle : handles)
        if (handle.square.contains(s))
            return handle.code;
    return 9;
}

bool UVPreview::IsOverSelection(const QPoint& p) const
{
    const QPointF s = SceneAt(p);
    const QVector<QVector3D> positions = renderer.SelectedPositions();
    if (selectMode == 1) {
        // In face mode the selected positions are read as triples, one for each face.
        for (int i = 0; i + 3 <= positions.size(); i += 3)
            if (InTriangle(s, positions[i], positions[i + 1], positions[i + 2]))
                return true;
        return false;
    }
    const float tolerance = PickTolerance();
    for (const QVector3D& position : positions)
        if (Distance2D(position, s) < tolerance)
            return true;
    return false;
}

// Degrees from the line drawn at the press to the line through p, in the range from 0 up to 360.
// Crossing the start makes a step jump, for instance from 359 to 1 as −358, which is the same
// rotation as +2.
float UVPreview::AngleAt(const QPoint& p) const
{
    const QVector3D centre = SelectionCentre();
    return float(pressLine.angleTo(QLineF(QPointF(centre.x(), centre.y()), SceneAt(p))));
}

void UVPreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        update();
        return;
    }
    const QPoint p = Rounded(event->localPos());
    buttonDown = true;
    dragging = false;
    // The modifiers are remembered from the press, so letting go of Shift or Alt before the button
    // does not change what the gesture does.
    shiftAtPress = event->modifiers().testFlag(Qt::ShiftModifier);
    altAtPress = event->modifiers().testFlag(Qt::AltModifier);
    switch (interactionMode) {
    case SelectEdit: {
        grabbedHandle = transformMode == FrameMove ? HitTestTransformFrame(p) : 0;
        bool over = false;
        if (transformMode != FrameMove || grabbedHandle == 0) {
            over = IsOverSelection(p);
            // Away from the selection, or with a modifier held, the press may become a marquee. It
            // is only armed here; mouseMoveEvent decides whether the mouse has travelled far
            // enough.
            if (!over || shiftAtPress || altAtPress) {
                marqueeArmed = true;
                marqueeStart = p;
            }
        }
        if (!renderer.SelectedPoints().isEmpty())
            over = IsOverSelection(p);
        // Shift or Alt on a selected point changes the selection instead of dragging it. In
        // FrameMove any non-zero code starts a drag whatever the modifiers, including 9 for the
        // inside of the frame.
        if ((transformMode < FrameMove && over && !shiftAtPress && !altAtPress)
            || (transformMode == FrameMove && grabbedHandle != 0)) {
            marqueeArmed = false;
            dragging = true;
            // Sent before the first positionChanged, while the points are still where they were.
            Q_EMIT storeUndoData();
        }
        break;
    }
    case ZoomOut:
    case ZoomIn:
        // A click zooms by one step about the centre of the view, not about the mouse; DrawFrame
        // applies the factor.
        zoomFactor = interactionMode == ZoomOut ? 1.1f : 0.9f;
        if (transformMode == FrameMove)
            Guarded([this] { renderer.ShowTransformFrame(HandleSize(), true); });
        break;
    case Pan:
        setCursor(Qt::ClosedHandCursor);
        break;
    case ZoomArea:
        marqueeArmed = true;
        marqueeStart = p;
        break;
    default:
        break;
    }
    lastMousePos = pressPos = p;
    const QVector3D centre = SelectionCentre();
    // The reference for the angles of this drag. AngleAt measures from it, so lastAngle starts at
    // 0.
    pressLine = QLineF(QPointF(centre.x(), centre.y()), SceneAt(p));
    lastAngle = 0.0f;
    event->accept();
    update();
}

void UVPreview::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = Rounded(event->localPos());
    bool changed = false;
    if ((interactionMode == SelectEdit || interactionMode == ZoomArea) && !dragging && marqueeArmed) {
        marqueeEnd = p;
        // Six pixels along either axis turn a press into a marquee: from (100, 100), (104, 103) is
        // still a click and (106, 100) is not. Once marqueeMoved is set, returning to the start
        // does not make it a click again.
        if (std::abs(p.x() - marqueeStart.x()) >= 6 || std::abs(p.y() - marqueeStart.y()) >= 6) {
            Guarded([this] {
                if (m_initialised)
                    renderer.SetMarquee(marqueeStart, marqueeEnd);
            });
            marqueeMoved = true;
        }
        changed = true;
    }
    if (interactionMode == SelectEdit && dragging) {
        // Offset and angle are steps since the last event, not totals since the press, so a
        // listener has to add them up. As a difference of two mapped points, the offset does not
        // depend on where viewRect starts.
        const QPointF offset = MapToScene(p) - MapToScene(lastMousePos);
        const float angle = AngleAt(p);
        Q_EMIT positionChanged(offset, angle - lastAngle, grabbedHandle, true, false);
        lastAngle = angle;
        changed = true;
    }
    if (interactionMode == Pan && buttonDown) {
        PanBy(p - lastMousePos);
        changed = true;
    }
    // Has to follow the drag and pan code above, which needs the previous position.
    lastMousePos = p;
    // A hover that changes nothing draws nothing.
    if (changed)
        update();
}

void UVPreview::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint p = Rounded(event->localPos());
    if (marqueeMoved) {
        if (interactionMode == SelectEdit)
            MarqueeSelect(marqueeStart, marqueeEnd, shiftAtPress, altAtPress);
        else if (interactionMode == ZoomArea)
            ZoomToArea(QPointF(marqueeStart), QPointF(marqueeEnd));
        // Cleared here so that the next press starts as a possible click again.
        marqueeMoved = false;
    } else if (!dragging && interactionMode == SelectEdit && buttonDown) {
        // Not reached after a drag, so a plain click on a point already selected leaves the
        // selection as it is.
        ClickSelect(p, shiftAtPress, altAtPress);
    }
    renderer.marqueeShown = false;
    if (interactionMode == SelectEdit && dragging) {
        const QPointF offset = MapToScene(p) - MapToScene(lastMousePos);
        const float angle = AngleAt(p);
        // The last flag marks the end of the drag. This is sent even if the mouse never moved, so
        // each storeUndoData is followed by a closing positionChanged when the button is released.
        Q_EMIT positionChanged(offset, angle - lastAngle, grabbedHandle, true, true);
        lastAngle = angle;
    }
    if (interactionMode == Pan)
        setCursor(Qt::OpenHandCursor);
    // Comes last because the branches above still read these flags.
    shiftAtPress = altAtPress = marqueeArmed = buttonDown = dragging = false;
    grabbedHandle = 0;
    event->accept();
    update();
}

void UVPreview::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // Some wheels and modifier keys deliver only horizontal movement, which then zooms as well.
    const int steps = delta.y() != 0 ? delta.y() : delta.x();
    // Steps add up until a frame uses them. One notch of 120 makes 1.012, two before the next
    // frame 1.024, which widens the visible area by 2.4 percent; negative steps narrow it.
    zoomFactor = std::clamp(zoomFactor + float(steps) * 0.0001f, kMinZoomFactor, kMaxZoomFactor);
    if (transformMode == FrameMove)
        Guarded([this] { renderer.ShowTransformFrame(HandleSize(), true); });
    event->accept();
    update();
}

void UVPreview::ClickSelect(const QPoint& p, bool add, bool remove)
{
    const QVector<QVector3D>& uv = renderer.UVPoints();
    if (uv.isEmpty())
        return;
    const QPointF s = SceneAt(p);
    QVector<QVector3D> positions = renderer.SelectedPositions();
    QVector<int> points = renderer.SelectedPoints();
    QVector<int> faces;
    if (selectMode == 1)
        faces = renderer.SelectedFaces();
    // Without a modifier the lists start empty, so a click that hits nothing clears the selection.
    if (!add && !remove) {
        positions.clear();
        points.clear();
        faces.clear();
    }
    if (selectMode == 1) {
        for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
            const uint* c = mesh.faces.Face(f);
            if (!c || mesh.faces.FaceVertexCount(f) < 3)
                continue;
            const int a = int(c[0]), b = int(c[1]), d = int(c[2]);
            if (a >= uv.size() || b >= uv.size() || d >= uv.size() || !InTriangle(s, uv[a], uv[b], uv[d]))
                continue;
            // A face is listed once: adding a selected face again takes it away instead.
            const int listed = FindTriple(faces, a, b, d);
            // With (0, 1, 2) and (2, 1, 3) selected and points 0 1 2 2 1 3, Shift on the second
            // face takes out one mention each of 2, 1 and 3. What remains is 0 2 1, so the corners
            // of the first face are still selected.
            if (remove || listed >= 0) {
                for (int v : {a, b, d})
                    RemovePoint(points, positions, v);
                if (listed >= 0)
                    faces.remove(listed, 3);
            } else {
                faces << a << b << d;
                points << a << b << d;
                positions << uv[a] << uv[b] << uv[d];
            }
            // Where faces overlap in UV space, the first one in face order takes the click.
            break;
        }
    } else {
        const float tolerance = PickTolerance();
        float best = 100000.0f;
        int hit = -1;
        for (int i = 0; i < uv.size(); ++i) {
            const float distance = Distance2D(uv[i], s);
            // The nearest point within the tolerance wins, and at equal distance the lowest index,
            // because the comparison is strict.
            if (distance < tolerance && distance < best) {
                best = distance;
                hit = i;
            }
        }
        if (hit >= 0) {
            if (remove) {
                RemovePoint(points, positions, hit);
            } else {
                points << hit;
                positions << uv[hit];
            }
        }
    }
    Guarded([&] { renderer.SetSelection(HandleSize(), positions, points, faces, true, {}, true); });
    Q_EMIT selectionChanged();
    update();
}

void UVPreview::MarqueeSelect(const QPoint& a, const QPoint& b, bool add, bool remove)
{
    // The smaller coordinate and the absolute difference give a proper rectangle whichever way the
    // band was drawn. Taking off the pan brings it to UV coordinates: with a pan of 30, a band
    // from 100 to 200 covers 70 to 170.
    const QPointF sa = MapToScene(a), sb = MapToScene(b);
    const QRectF rect = QRectF(std::min(sa.x(), sb.x()), std::min(sa.y(), sb.y()), std::abs(sa.x() - sb.x()),
                               std::abs(sa.y() - sb.y()))
                            .translated(-panOffset);
    const QVector<QVector3D>& uv = renderer.UVPoints();
    QVector<QVector3D> positions = renderer.SelectedPositions();
    QVector<int> points = renderer.SelectedPoints();
    QVector<int> faces;
    if (selectMode == 1)
        faces = renderer.SelectedFaces();
    if (!add && !remove) {
        positions.clear();
        points.clear();
        faces.clear();
    }
    auto contains = [&rect](const QVector3D& v) { return rect.contains(QPointF(v.x(), v.y())); };
    if (selectMode == 1) {
        if (uv.isEmpty())
            return;
        const QPointF corners[] = {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()};
        const QLineF sides[] = {QLineF(rect.topLeft(), rect.topRight()), QLineF(rect.topRight(), rect.bottomRight()),
                                QLineF(rect.bottomLeft(), rect.bottomRight()),
                                QLineF(rect.topLeft(), rect.bottomLeft())};
        for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
            const uint* c = mesh.faces.Face(f);
            if (!c || mesh.faces.FaceVertexCount(f) < 3)
                continue;
            const int ia = int(c[0]), ib = int(c[1]), ic = int(c[2]);
            if (ia >= uv.size() || ib >= uv.size() || ic >= uv.size())
                continue;
            const QVector3D& pa = uv[ia];
            const QVector3D& pb = uv[ib];
            const QVector3D& pc = uv[ic];
            // Three tests are needed to find every overlap: a face corner inside the band, a band
            // corner inside the face, and crossing edges.
            bool hit = contains(pa) || contains(pb) || contains(pc);
            for (const QPointF& corner : corners)
                hit = hit || InTriangle(corner, pa, pb, pc);
            // Catches a long thin face that passes right through the band, where neither shape has
            // a corner inside the other. BoundedIntersection demands that the crossing lies on
            // both segments and not on their extensions.
            if (!hit) {
                const QLineF edges[] = {QLineF(pa.x(), pa.y(), pb.x(), pb.y()), QLineF(pb.x(), pb.y(), pc.x(), pc.y()),
                                        QLineF(pc.x(), pc.y(), pa.x(), pa.y())};
                QPointF crossing;
                for (const QLineF& edge : edges)
                    for (const QLineF& side : sides)
                        hit = hit || edge.intersects(side, &crossing) == QLineF::BoundedIntersection;
            }
            if (!hit)
                continue;
            const int listed = FindTriple(faces, ia, ib, ic);
            // Unlike a click, a marquee does not toggle: a face already listed stays selected
            // unless the band removes.
            if (remove) {
                for (int v : {ia, ib, ic})
                    RemovePoint(points, positions, v);
                if (listed >= 0)
                    faces.remove(listed, 3);
            } else if (listed < 0) {
                faces << ia << ib << ic;
                points << ia << ib << ic;
                positions << pa << pb << pc;
            }
        }
    } else {
        for (int i = 0; i < uv.size(); ++i) {
            if (!contains(uv[i]))
                continue;
            // Alt takes out one mention of each point in the band and leaves the points outside it
            // selected.
            if (remove) {
                RemovePoint(points, positions, i);
            } else {
                points << i;
                positions << uv[i];
            }
        }
    }
    Guarded([&] { renderer.SetSelection(HandleSize(), positions, points, faces, true, {}, false); });
    Q_EMIT selectionChanged();
    update();
}

} // namespace ka
