#include "editors/points/MeshCuts.h"

#include "editors/points/FaceTools.h"
#include "editors/points/PointEditorMeshRenderer.h"
#include "editors/points/PointEditorOps.h"
#include "editors/points/PositionClasses.h"
#include "geometry/Tessellation.h"
#include "geometry/primitives/Intersection.h"
#include "model/Progress.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

namespace ka {
namespace MeshCuts {

namespace {

/// Ear test threshold of the clipper (the single-precision epsilon).
constexpr float kEarThreshold = 1.1920929e-07f;
/// How far the line cut's box reaches beyond a face, and how far a chain end is stretched.
constexpr double kBoxMargin = 300.0;
constexpr double kExtension = 10000.0;
/// A face whose screen triangle is thinner than this (twice its area, square pixels) is seen
/// edge-on: nothing of it can be cut on screen.
constexpr float kEdgeOn = 1e-6f;
/// The share of a face's screen area its new triangles may miss before the face is left whole.
constexpr double kAreaSlack = 1e-3;

/// How near a new point must lie to a corner of its face (a share of the edge, or the barycentric
/// weight left for the other corners) to become that corner: no sliver thinner than this is made.
constexpr float kSnap = 2e-4f;
/// How near (a share of the edge's length) a new point must lie to a face's edge to count as on it.
constexpr float kOnEdge = 1e-5f;

/// An edge by its two ends (vertices or position classes), the lesser first.
std::pair<int, int> CutEdgeKey(int a, int b)
{
    return {std::min(a, b), std::max(a, b)};
}

bool SamePoint(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) <= 1e-12 && std::abs(a.y() - b.y()) <= 1e-12;
}

bool SameLine(const QLineF& a, const QLineF& b)
{
    return SamePoint(a.p1(), b.p1()) && SamePoint(a.p2(), b.p2());
}

/// Equal to about five significant digits per coordinate.
bool SameScreenPoint(const QVector2D& a, const QVector2D& b)
{
    for (int k = 0; k < 2; ++k)
        if (std::abs(a[k] - b[k]) * 100000.0f > std::min(std::abs(a[k]), std::abs(b[k])))
            return false;
    return true;
}

bool SameFarPoint(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) * 1e12 <= std::min(std::abs(a.x()), std::abs(b.x()))
        && std::abs(a.y() - b.y()) * 1e12 <= std::min(std::abs(a.y()), std::abs(b.y()));
}

template <typename T, typename Same>
void AppendUnique(QVector<T>& list, const QVector<T>& items, Same same)
{
    for (const T& item : items)
        if (std::none_of(list.begin(), list.end(), [&](const T& known) { return same(known, item); }))
            list.append(item);
}

QVector3D Channel(const QVector<QVector3D>& list, int v)
{
    return v >= 0 && v < list.size() ? list[v] : QVector3D();
}

float Cross(const QVector2D& a, const QVector2D& b, const QVector2D& c)
{
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

/// The known points of a face being cut, six values each.
struct FacePoints
{
    QVector<QVector2D> screen;
    QVector<QVector3D> position, uv, normal, tangent, bitangent;

    void Append(const QVector2D& s, const QVector3D& p, const QVector3D& t, const QVector3D& n, const QVector3D& tan,
                const QVector3D& bit)
    {
        screen << s;
        position << p;
        uv << t;
        normal << n;
        tangent << tan;
        bitangent << bit;
    }
    void AppendFrom(const FacePoints& other, int i)
    {
        Append(other.screen[i], other.position[i], other.uv[i], other.normal[i], other.tangent[i], other.bitangent[i]);
    }
    int Find(const QVector2D& s) const
    {
        for (int i = 0; i < screen.size(); ++i)
            if (SameScreenPoint(screen[i], s))
                return i;
        return -1;
    }
    int FindPosition(const QVector3D& p) const
    {
        return int(position.indexOf(p));
    }
    int Size() const { return screen.size(); }
};

/// One face under the knife: its corners, normal and known points.
struct FaceCut
{
    int face = -1;
    bool backFacing = false;
    QVector3D normal;
    QVector2D screen[3];
    QVector3D position[3];
    int vertex[3] = {-1, -1, -1};
    FacePoints points;
    double screenArea = 0.0;

    /// The values at barycentric weights (u, v, w) of the corners (the first three points).
    void AppendInterpolated(const QVector2D& s, float u, float v, float w)
    {
        // A point this near a corner is the corner (its screen place stays, for matching): the
        // sliver it would make has no area and goes with the clean-up.
        if (u > 1.0f - kSnap || v > 1.0f - kSnap || w > 1.0f - kSnap) {
            u = u > 1.0f - kSnap ? 1.0f : 0.0f;
            v = v > 1.0f - kSnap ? 1.0f : 0.0f;
            w = w > 1.0f - kSnap ? 1.0f : 0.0f;
        }
        auto mix = [&](const QVector<QVector3D>& list) { return BarycentricPoint(list[0], list[1], list[2], u, v, w); };
        points.Append(s, mix(points.position), mix(points.uv), Unit(mix(points.normal)), mix(points.tangent),
                      mix(points.bitangent));
    }
    /// An interpolated normal, or the face's where the corners have none.
    QVector3D Unit(const QVector3D& n) const { return n.isNull() ? normal : n.normalized(); }
    /// Appends the point of the screen triangle with values interpolated at it; false outside it.
    bool AppendAt(const QVector2D& s)
    {
        float u, v, w;
        Barycentric(s, screen[0], screen[1], screen[2], u, v, w);
        const float slack = 1e-4f;
        if (!std::isfinite(u) || !std::isfinite(v) || !std::isfinite(w) || u < -slack || v < -slack || w < -slack)
            return false;
        AppendInterpolated(s, u, v, w);
        return true;
    }
    /// Appends the point at fraction t along the edge from point a to point b of the list.
    void AppendOnEdge(int a, int b, float t)
    {
        const QVector2D s = points.screen[a] + (points.screen[b] - points.screen[a]) * t;
        // Near an end it is that end, as in AppendInterpolated.
        t = t < kSnap ? 0.0f : t > 1.0f - kSnap ? 1.0f : t;
        auto along = [&](const QVector<QVector3D>& list) { return list[a] + (list[b] - list[a]) * t; };
        points.Append(s, along(points.position), along(points.uv), Unit(along(points.normal)), along(points.tangent),
                      along(points.bitangent));
    }
    /// Appends the point where the stroke crosses corner edge k (k to k + 1), worked out from the
    /// edge's lesser end.
    void AppendCrossing(int k, const QVector2D& crossing)
    {
        int a = k, b = (k + 1) % 3;
        if (PointEditorOps::PositionBefore(position[b], position[a]))
            std::swap(a, b);
        const float length = (screen[b] - screen[a]).length();
        if (length > 0.0f)
            AppendOnEdge(a, b, (crossing - screen[a]).length() / length);
    }
};

/// Steps shared by both cuts: the face's corners, its edge crossings and the stroke points inside
/// it. False when the face is to be left alone (ignored back face, degenerate, edge-on).
bool BeginFace(const Mesh& mesh, int lastEdge, const QVector<PointEditorCutEdge>& edges,
               const QVector<QVector2D>& stroke, const QPolygonF& faceScreen, bool ignoreBackFaces, FaceCut& cut)
{
    if (lastEdge < 2 || lastEdge >= edges.size())
        return false;
    const PointEditorCutEdge* records = edges.constData() + lastEdge - 2;
    cut.face = records[0].face;
    cut.backFacing = records[0].backFacing;
    if (cut.backFacing && ignoreBackFaces)
        return false;
    for (int k = 0; k < 3; ++k) {
        cut.screen[k] = records[k].screenA;
        cut.position[k] = records[k].positionA;
        cut.vertex[k] = records[k].a;
    }
    cut.normal = TriangleNormal(cut.position[0], cut.position[1], cut.position[2]);
    const float doubled = Cross(cut.screen[0], cut.screen[1], cut.screen[2]);
    if (cut.normal.isNull() || std::abs(doubled) < kEdgeOn)
        return false;
    cut.screenArea = 0.5 * std::abs(double(doubled));
    const QVector<QVector3D> noUV;
    const QVector<QVector3D>& uv = mesh.textureCoords.isEmpty() ? noUV : mesh.textureCoords[0];
    for (int k = 0; k < 3; ++k) {
        const int v = records[k].a;
        cut.points.Append(cut.screen[k], cut.position[k], Channel(uv, v), Channel(mesh.normals, v),
                          Channel(mesh.tangents, v), Channel(mesh.bitangents, v));
    }
    for (int k = 0; k < 3; ++k)
        for (const QPointF& crossing : records[k].crossingPoints)
            cut.AppendCrossing(k, QVector2D(crossing));
    const QRectF box = faceScreen.boundingRect();
    for (const QVector2D& q : stroke)
        if (box.contains(q.toPointF()) && faceScreen.containsPoint(q.toPointF(), Qt::WindingFill)) {
            float u, v, w;
            Barycentric(q, cut.screen[0], cut.screen[1], cut.screen[2], u, v, w);
            cut.AppendInterpolated(q, u, v, w);
        }
    return true;
}

void SwapCorners(PointEditorTriangle& t, int i, int j)
{
    std::swap(t.positions[i], t.positions[j]);
    std::swap(t.indices[i], t.indices[j]);
    std::swap(t.textureCoords[i], t.textureCoords[j]);
    std::swap(t.normals[i], t.normals[j]);
    std::swap(t.tangents[i], t.tangents[j]);
    std::swap(t.bitangents[i], t.bitangents[j]);
    std::swap(t.select[i], t.select[j]);
}

/// The new triangles of the index triples into the list, wound as the face is on screen.
void EmitTriangles(const FaceCut& cut, const FacePoints& list, const QVector<int>& indices,
                   QVector<PointEditorTriangle>& triangles)
{
    for (int i = 0; i + 2 < indices.size(); i += 3) {
        PointEditorTriangle t;
        for (int k = 0; k < 3; ++k) {
            const int p = indices[i + k];
            t.positions[k] = list.position[p];
            t.textureCoords[k] = list.uv[p];
            t.normals[k] = list.normal[p];
            t.tangents[k] = list.tangent[p];
            t.bitangents[k] = list.bitangent[p];
        }
        OrientCutTriangle(list.screen[indices[i]], list.screen[indices[i + 1]], list.screen[indices[i + 2]], t);
        if (cut.backFacing)
            SwapCorners(t, 0, 2);
        triangles.append(t);
    }
}

/// A piece's own point list, each point found among the face's known points. A point the face
/// does not know yet (where the stroke crosses itself) is interpolated in the face and learnt, so
/// the other pieces share its values. False when a point lies outside the face.
bool GatherPiece(FaceCut& cut, const QPolygonF& piece, const QVector<QPointF>& insidePoints, FacePoints& own,
                 QVector<QVector3D>& newPoints)
{
    for (const QPointF& point : piece) {
        const QVector2D s(point);
        int found = cut.points.Find(s);
        if (found < 0) {
            if (!cut.AppendAt(s))
                return false;
            found = cut.points.Size() - 1;
        }
        own.AppendFrom(cut.points, found);
        if (std::any_of(insidePoints.begin(), insidePoints.end(), [&](const QPointF& p) { return SamePoint(p, point); }))
            newPoints.append(cut.points.position[found]);
    }
    return true;
}

/// The ear-clipped triangles of a gathered piece (its closing point left out).
void PieceTriangles(const FaceCut& cut, FacePoints own, QVector<PointEditorTriangle>& triangles)
{
    if (own.Size() > 1 && SameScreenPoint(own.screen.first(), own.screen.last())) {
        own.screen.removeLast();
    }
    QVector<int> indices;
    TriangulatePolygon(own.screen, indices);
    EmitTriangles(cut, own, indices, triangles);
}

/// The face less the closed outline that lies wholly inside it: the face's corners as the outer
/// contour and the outline as the hole, through the tessellator. Each tessellator vertex takes
/// the values of the known point at its position, or values interpolated in the face.
void RingTriangles(FaceCut& cut, const FacePoints& outline, QVector<PointEditorTriangle>& triangles)
{
    QVector<QVector3D> hole = outline.position;
    if (hole.size() > 1 && hole.first() == hole.last())
        hole.removeLast();
    if (hole.size() < 3)
        return;
    double turn = 0.0;
    for (int i = 0; i < hole.size(); ++i)
        turn += double(QVector3D::dotProduct(QVector3D::crossProduct(hole[i], hole[(i + 1) % hole.size()]), cut.normal));
    if (turn > 0.0)
        std::reverse(hole.begin(), hole.end());
    const QVector<QVector3D> outer = {cut.position[0], cut.position[1], cut.position[2]};
    QVector<QVector3D> vertices;
    QVector<uint> indices;
    if (!TessellatePolygon3D(outer, {hole}, vertices, indices, cut.normal))
        return;
    FacePoints list;
    for (const QVector3D& vertex : vertices) {
        const int known = cut.points.FindPosition(vertex);
        if (known >= 0) {
            list.AppendFrom(cut.points, known);
            continue;
        }
        float u, v, w;
        Barycentric(vertex, cut.position[0], cut.position[1], cut.position[2], u, v, w);
        if (!std::isfinite(u) || !std::isfinite(v) || !std::isfinite(w))
            return;
        // A vertex the tessellator made itself: values interpolated in the face, learnt.
        cut.AppendInterpolated(u * cut.screen[0] + v * cut.screen[1] + w * cut.screen[2], u, v, w);
        list.AppendFrom(cut.points, cut.points.Size() - 1);
    }
    QVector<int> triples;
    triples.reserve(indices.size());
    for (uint i : indices)
        triples << int(i);
    EmitTriangles(cut, list, triples, triangles);
}

/// The face's new triangles join the result only when they cover its screen triangle.
void Commit(const FaceCut& cut, const QVector<PointEditorTriangle>& made, const QVector<QVector2D>& cornerScreens,
            const QVector<QVector3D>& newPoints, CutResult& result)
{
    if (made.isEmpty())
        return;
    // The screen area of the new triangles, measured from their corner positions' barycentric
    // place in the face: the same screen the face was cut on.
    double area = 0.0;
    for (const PointEditorTriangle& t : made) {
        QVector2D s[3];
        for (int k = 0; k < 3; ++k) {
            float u, v, w;
            Barycentric(t.positions[k], cut.position[0], cut.position[1], cut.position[2], u, v, w);
            s[k] = u * cornerScreens[0] + v * cornerScreens[1] + w * cornerScreens[2];
        }
        area += 0.5 * std::abs(double(Cross(s[0], s[1], s[2])));
    }
    if (std::abs(area - cut.screenArea) > kAreaSlack * cut.screenArea)
        return;
    result.triangles += made;
    result.removedFaces.insert(cut.face);
    result.newPoints += newPoints;
    for (int k = 0; k < 3; ++k) {
        const QVector3D& a = cut.position[k];
        const QVector3D& b = cut.position[(k + 1) % 3];
        const float length = (b - a).length();
        QVector<QVector3D>& along = result.edgePoints[CutEdgeKey(cut.vertex[k], cut.vertex[(k + 1) % 3])];
        for (const PointEditorTriangle& t : made)
            for (const QVector3D& p : t.positions) {
                if (p == a || p == b || along.contains(p))
                    continue;
                QVector3D closest;
                ClosestPointOnSegment(a, b, p, closest);
                if ((closest - p).length() <= kOnEdge * length)
                    along.append(p);
            }
    }
}

/// The faces not cut that have a point of the cut inside one of their edges, each split into
/// triangles of its corners and those points (its winding kept, attributes interpolated in it).
void SplitNeighbours(const Mesh& mesh, CutResult& result)
{
    if (result.edgePoints.empty())
        return;
    const QVector<QVector3D>& at = mesh.vertices;
    const QVector<QVector3D> noUV;
    const QVector<QVector3D>& uv = mesh.textureCoords.isEmpty() ? noUV : mesh.textureCoords[0];
    // The edges by the positions of their ends: the faces across a seam meet the cut faces there
    // through other vertices.
    const PositionClasses classes(at);
    std::map<std::pair<int, int>, QVector<QVector3D>> edgePoints;
    for (const auto& edge : result.edgePoints) {
        const int a = classes.ClassOf(edge.first.first), b = classes.ClassOf(edge.first.second);
        if (a < 0 || b < 0)
            continue;
        QVector<QVector3D>& along = edgePoints[CutEdgeKey(a, b)];
        for (const QVector3D& p : edge.second)
            if (!along.contains(p))
                along.append(p);
    }
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        // A polygon of more corners is left whole: its first three are not all of it.
        if (result.removedFaces.contains(f) || mesh.faces.FaceVertexCount(f) != 3)
            continue;
        const uint* c = mesh.faces.Face(f);
        const int corner[3] = {int(c[0]), int(c[1]), int(c[2])};
        if (std::any_of(corner, corner + 3, [&](int v) { return v >= at.size(); }))
            continue;
        // The boundary: each corner, then the points on the edge it starts, in order along it.
        QVector<QVector3D> ring;
        QVector<int> ringCorner;
        bool split = false;
        for (int k = 0; k < 3; ++k) {
            const QVector3D& a = at[corner[k]];
            const QVector3D& b = at[corner[(k + 1) % 3]];
            ring << a;
            ringCorner << k;
            const int ca = classes.ClassOf(corner[k]), cb = classes.ClassOf(corner[(k + 1) % 3]);
            const auto found = ca < 0 || cb < 0 ? edgePoints.end() : edgePoints.find(CutEdgeKey(ca, cb));
            if (found == edgePoints.end() || found->second.isEmpty())
                continue;
            QVector<QVector3D> points = found->second;
            std::sort(points.begin(), points.end(),
                      [&a](const QVector3D& p, const QVector3D& q) { return (p - a).lengthSquared() < (q - a).lengthSquared(); });
            for (const QVector3D& p : qAsConst(points)) {
                ring << p;
                ringCorner << -1;
            }
            split = true;
        }
        if (!split)
            continue;
        const QVector3D normal = TriangleNormal(at[corner[0]], at[corner[1]], at[corner[2]]);
        if (normal.isNull())
            continue;
        // The ring flattened onto the plane of the face's largest normal component.
        int drop = 0;
        for (int k = 1; k < 3; ++k)
            if (std::abs(normal[k]) > std::abs(normal[drop]))
                drop = k;
        const int u = (drop + 1) % 3, v = (drop + 2) % 3;
        QVector<QVector2D> flat;
        for (const QVector3D& p : qAsConst(ring))
            flat << QVector2D(p[u], p[v]);
        QVector<int> indices;
        TriangulatePolygon(flat, indices);
        if (indices.size() != 3 * (ring.size() - 2))
            continue;
        QVector<PointEditorTriangle> made;
        for (int i = 0; i + 2 < indices.size(); i += 3) {
            PointEditorTriangle t;
            for (int k = 0; k < 3; ++k) {
                const int r = indices[i + k];
                const QVector3D& p = ring[r];
                float wa, wb, wc;
                if (ringCorner[r] >= 0) {
                    wa = ringCorner[r] == 0 ? 1.0f : 0.0f;
                    wb = ringCorner[r] == 1 ? 1.0f : 0.0f;
                    wc = ringCorner[r] == 2 ? 1.0f : 0.0f;
                } else {
                    Barycentric(p, at[corner[0]], at[corner[1]], at[corner[2]], wa, wb, wc);
                }
                const auto mix = [&](const QVector<QVector3D>& list) {
                    return BarycentricPoint(Channel(list, corner[0]), Channel(list, corner[1]), Channel(list, corner[2]),
                                            wa, wb, wc);
                };
                t.positions[k] = p;
                t.indices[k] = ringCorner[r] >= 0 ? corner[ringCorner[r]] : -1;
                const QVector3D n = mix(mesh.normals);
                t.normals[k] = n.isNull() ? normal : n.normalized();
                t.textureCoords[k] = mix(uv);
                t.tangents[k] = mix(mesh.tangents);
                t.bitangents[k] = mix(mesh.bitangents);
            }
            if (QVector3D::dotProduct(TriangleNormal(t.positions[0], t.positions[1], t.positions[2]), normal) < 0.0f)
                SwapCorners(t, 1, 2);
            made.append(t);
        }
        result.triangles += made;
        result.removedFaces.insert(f);
    }
}

/// Segments of a stroke binned on a coarse screen grid over the stroke's box.
class SegmentBins
{
public:
    explicit SegmentBins(const QVector<QVector2D>& stroke) : m_stroke(stroke)
    {
        const int segments = std::max(0, stroke.size() - 1);
        if (segments == 0)
            return;
        QPolygonF all;
        for (const QVector2D& p : stroke)
            all << p.toPointF();
        m_bounds = all.boundingRect();
        m_columns = m_rows = std::clamp(int(std::sqrt(double(segments))) + 1, 1, 64);
        m_cellWidth = m_bounds.width() > 0 ? m_bounds.width() / m_columns : 1.0;
        m_cellHeight = m_bounds.height() > 0 ? m_bounds.height() / m_rows : 1.0;
        m_cells.resize(m_columns * m_rows);
        m_seen.fill(-1, segments + 1);
        for (int k = 1; k <= segments; ++k) {
            const QRectF box = QRectF(stroke[k - 1].toPointF(), stroke[k].toPointF()).normalized();
            int c0, c1, r0, r1;
            Range(box, c0, c1, r0, r1);
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c)
                    m_cells[r * m_columns + c].append(k);
        }
    }

    /// The segment numbers k (point k - 1 to point k) whose boxes may touch the box, ascending.
    QVector<int> Near(const QRectF& box)
    {
        QVector<int> found;
        if (m_cells.isEmpty() || box.right() < m_bounds.left() || box.left() > m_bounds.right()
            || box.bottom() < m_bounds.top() || box.top() > m_bounds.bottom())
            return found;
        ++m_round;
        int c0, c1, r0, r1;
        Range(box, c0, c1, r0, r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                for (int k : qAsConst(m_cells[r * m_columns + c]))
                    if (m_seen[k] != m_round) {
                        m_seen[k] = m_round;
                        found.append(k);
                    }
        std::sort(found.begin(), found.end());
        return found;
    }

    QLineF Segment(int k) const { return QLineF(m_stroke[k - 1].toPointF(), m_stroke[k].toPointF()); }

private:
    void Range(const QRectF& box, int& c0, int& c1, int& r0, int& r1) const
    {
        auto cell = [](double value, double origin, double size, int count) {
            return std::clamp(int(std::floor((value - origin) / size)), 0, count - 1);
        };
        c0 = cell(box.left(), m_bounds.left(), m_cellWidth, m_columns);
        c1 = cell(box.right(), m_bounds.left(), m_cellWidth, m_columns);
        r0 = cell(box.top(), m_bounds.top(), m_cellHeight, m_rows);
        r1 = cell(box.bottom(), m_bounds.top(), m_cellHeight, m_rows);
    }

    const QVector<QVector2D>& m_stroke;
    QRectF m_bounds;
    int m_columns = 0;
    int m_rows = 0;
    double m_cellWidth = 1.0;
    double m_cellHeight = 1.0;
    QVector<QVector<int>> m_cells;
    QVector<int> m_seen;
    int m_round = 0;
};

QPolygonF FaceScreen(const PointEditorCutEdge* records)
{
    QPolygonF polygon;
    for (int k = 0; k < 3; ++k)
        polygon << records[k].screenA.toPointF();
    polygon << records[0].screenA.toPointF();
    return polygon;
}

/// Steps once per tenth of count items (at least once per item) over a section of 10.
class TenthSteps
{
public:
    TenthSteps(Progress& progress, int count) : m_progress(progress), m_interval(std::max(1, count / 10))
    {
        m_progress.BeginSection(10, QString());
    }
    ~TenthSteps() { m_progress.EndSection(); }
    void Item()
    {
        if (++m_items % m_interval == 0 && m_steps < 10) {
            m_progress.Step();
            ++m_steps;
        }
    }

private:
    Progress& m_progress;
    int m_interval;
    int m_items = 0;
    int m_steps = 0;
};

/// The driver of both cuts: edge records, crossings and inside segments through the bins, one
/// cut per touched face, then the faces replaced.
template <typename CutFace>
bool RunCut(Mesh& mesh, const QVector<QVector2D>& stroke, const CutView& view, const QVector<int>& hiddenFaces,
            bool line, CutResult& result, Progress& progress, CutFace cutFace)
{
    progress.BeginSection(4, QString());
    QVector<PointEditorCutEdge> edges;
    {
        TenthSteps steps(progress, mesh.faces.FaceCount() - hiddenFaces.size());
        QSet<int> hidden;
        for (int f : hiddenFaces)
            hidden.insert(f);
        for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
            if (hidden.contains(f) || mesh.faces.FaceVertexCount(f) < 3)
                continue;
            const uint* c = mesh.faces.Face(f);
            const int corner[3] = {int(c[0]), int(c[1]), int(c[2])};
            if (std::any_of(corner, corner + 3, [&](int v) { return v >= mesh.vertices.size(); }))
                continue;
            const bool back = view.BackFacing(mesh.vertices[corner[0]], mesh.vertices[corner[1]], mesh.vertices[corner[2]]);
            for (int k = 0; k < 3; ++k) {
                PointEditorCutEdge record;
                record.face = f;
                record.backFacing = back;
                record.a = corner[k];
                record.b = corner[(k + 1) % 3];
                record.positionA = mesh.vertices[record.a];
                record.positionB = mesh.vertices[record.b];
                record.screenA = view.Project(record.positionA);
                record.screenB = view.Project(record.positionB);
                edges.append(record);
            }
            steps.Item();
        }
    }
    progress.Step();

    SegmentBins bins(stroke);
    const int faces = edges.size() / 3;
    {
        // The crossing and inside tests, face by face through the bins.
        const int segments = std::max(1, stroke.size() - 1);
        progress.BeginSection(segments, QString());
        int stepped = 0;
        for (int i = 0; i < faces; ++i) {
            PointEditorCutEdge* records = edges.data() + 3 * i;
            const QPolygonF triangle = FaceScreen(records);
            for (int k : bins.Near(triangle.boundingRect())) {
                const QLineF segment = bins.Segment(k);
                for (int e = 0; e < 3; ++e) {
                    QPointF crossing;
                    // The edge runs from its lesser end: both faces on it meet the stroke alike.
                    const bool reversed = PointEditorOps::PositionBefore(records[e].positionB, records[e].positionA);
                    const QLineF edge(reversed ? records[e].screenB.toPointF() : records[e].screenA.toPointF(),
                                      reversed ? records[e].screenA.toPointF() : records[e].screenB.toPointF());
                    if (segment.intersects(edge, &crossing) == QLineF::BoundedIntersection) {
                        records[e].crossingSegments.append(segment);
                        records[e].crossingPoints.append(crossing);
                    }
                }
                if (triangle.containsPoint(segment.p1(), Qt::WindingFill)
                    && triangle.containsPoint(segment.p2(), Qt::WindingFill))
                    for (int e = 0; e < 3; ++e)
                        records[e].insideSegments.append(segment);
            }
            for (; stepped < segments * (i + 1) / faces; ++stepped)
                progress.Step();
        }
        progress.EndSection();
    }
    progress.Step();

    {
        TenthSteps steps(progress, faces);
        for (int i = 0; i < faces; ++i) {
            const PointEditorCutEdge* records = edges.constData() + 3 * i;
            QVector<QPointF> crossingPoints;
            QVector<QLineF> crossingSegments, insideSegments;
            for (int e = 0; e < 3; ++e) {
                AppendUnique(crossingPoints, records[e].crossingPoints, SamePoint);
                AppendUnique(insideSegments, records[e].insideSegments, SameLine);
                if (line)
                    AppendUnique(crossingSegments, records[e].crossingSegments, SameLine);
            }
            if (!crossingPoints.isEmpty() || !insideSegments.isEmpty() || !crossingSegments.isEmpty())
                cutFace(3 * i + 2, edges, crossingPoints, crossingSegments, insideSegments, FaceScreen(records));
            steps.Item();
        }
    }
    progress.Step();

    bool changed = false;
    if (!result.removedFaces.isEmpty()) {
        SplitNeighbours(mesh, result);
        FaceTools::RemoveFaces(mesh, result.removedFaces.values().toVector());
        QVector<int> first, second;
        FaceTools::AppendTriangles(mesh, result.triangles, first, second);
        PointEditorOps::CleanMesh(mesh);
        changed = true;
    }
    progress.Step();
    progress.EndSection();
    return changed;
}

} // namespace

QVector2D CutView::Project(const QVector3D& position) const
{
    return PointEditorMeshRenderer::ProjectToWidget(position, projection, modelView, viewport);
}

bool CutView::BackFacing(const QVector3D& a, const QVector3D& b, const QVector3D& c) const
{
    return TriangleNormal(modelView.map(a), modelView.map(b), modelView.map(c)).z() <= 0.0f;
}

bool CutShape(Mesh& mesh, const QVector<QVector2D>& outline, const CutView& view, const QVector<int>& hiddenFaces,
              bool ignoreBackFaces, CutResult& result, Progress& progress)
{
    return RunCut(mesh, outline, view, hiddenFaces, false, result, progress,
                  [&](int lastEdge, const QVector<PointEditorCutEdge>& edges, const QVector<QPointF>& crossingPoints,
                      const QVector<QLineF>&, const QVector<QLineF>&, const QPolygonF& faceScreen) {
                      CutFaceByShape(mesh, lastEdge, edges, crossingPoints, outline, faceScreen, ignoreBackFaces,
                                     result);
                  });
}

bool CutLine(Mesh& mesh, const QVector<QVector2D>& line, const CutView& view, bool ignoreBackFaces, CutResult& result,
             Progress& progress)
{
    return RunCut(mesh, line, view, {}, true, result, progress,
                  [&](int lastEdge, const QVector<PointEditorCutEdge>& edges, const QVector<QPointF>&,
                      const QVector<QLineF>& crossingSegments, const QVector<QLineF>& insideSegments,
                      const QPolygonF& faceScreen) {
                      CutFaceByLine(mesh, lastEdge, edges, crossingSegments, insideSegments, line, faceScreen,
                                    ignoreBackFaces, result);
                  });
}

void CutFaceByShape(const Mesh& mesh, int lastEdge, const QVector<PointEditorCutEdge>& edges,
                    const QVector<QPointF>& crossingPoints, const QVector<QVector2D>& outline,
                    const QPolygonF& faceScreen, bool ignoreBackFaces, CutResult& result)
{
    FaceCut cut;
    if (outline.size() < 4 || !BeginFace(mesh, lastEdge, edges, outline, faceScreen, ignoreBackFaces, cut))
        return;
    if (outline.first() != outline.last())
        return;
    QPolygonF shape;
    for (const QVector2D& p : outline)
        shape << p.toPointF();

    QVector<QPolygonF> pieces;
    const bool hole = crossingPoints.isEmpty();
    if (hole)
        pieces << shape;
    else
        pieces = SplitLoops(faceScreen.intersected(shape));
    QVector<QPointF> insidePoints;
    for (const QPolygonF& piece : qAsConst(pieces))
        AppendUnique(insidePoints, QVector<QPointF>(piece), SamePoint);
    if (!hole)
        pieces += SplitLoops(faceScreen.subtracted(shape));

    const QVector<QVector2D> corners = {cut.screen[0], cut.screen[1], cut.screen[2]};
    QVector<PointEditorTriangle> made;
    QVector<QVector3D> newPoints;
    for (int i = 0; i < pieces.size(); ++i) {
        FacePoints own;
        if (!GatherPiece(cut, pieces[i], insidePoints, own, newPoints))
            return;
        if (hole) {
            // The outline lies wholly in the face: the face less the outline, and the inside.
            RingTriangles(cut, own, made);
            if (made.isEmpty())
                return;
        }
        PieceTriangles(cut, own, made);
    }
    Commit(cut, made, corners, newPoints, result);
}

void CutFaceByLine(const Mesh& mesh, int lastEdge, const QVector<PointEditorCutEdge>& edges,
                   const QVector<QLineF>& crossingSegments, const QVector<QLineF>& insideSegments,
                   const QVector<QVector2D>& line, const QPolygonF& faceScreen, bool ignoreBackFaces,
                   CutResult& result)
{
    FaceCut cut;
    if (!BeginFace(mesh, lastEdge, edges, line, faceScreen, ignoreBackFaces, cut))
        return;
    QVector<QVector<QLineF>> chains = ChainSegments(crossingSegments + insideSegments);
    QPolygonF polygon;
    BuildLineCutPolygon(chains, faceScreen, polygon);
    std::reverse(polygon.begin(), polygon.end());

    QVector<QVector2D> crossings;
    QVector<int> crossingEdges;
    LineEdgeCrossings(chains, faceScreen, crossings, crossingEdges);
    for (int i = 0; i < crossings.size(); ++i)
        if (!cut.points.screen.contains(crossings[i]))
            cut.AppendCrossing(crossingEdges[i], crossings[i]);
    if (polygon.size() < 3 || !SamePoint(polygon.first(), polygon.last()))
        return;

    QVector<QPolygonF> pieces = SplitLoops(faceScreen.intersected(polygon));
    QVector<QPointF> insidePoints;
    for (const QPolygonF& piece : qAsConst(pieces))
        AppendUnique(insidePoints, QVector<QPointF>(piece), SamePoint);
    pieces += SplitLoops(faceScreen.subtracted(polygon));

    const QVector<QVector2D> corners = {cut.screen[0], cut.screen[1], cut.screen[2]};
    QVector<PointEditorTriangle> made;
    QVector<QVector3D> newPoints;
    for (const QPolygonF& piece : qAsConst(pieces)) {
        FacePoints own;
        if (!GatherPiece(cut, piece, insidePoints, own, newPoints))
            return;
        PieceTriangles(cut, own, made);
    }
    Commit(cut, made, corners, newPoints, result);
}

void TriangulatePolygon(const QVector<QVector2D>& polygon, QVector<int>& indices)
{
    indices.clear();
    const int n = polygon.size();
    if (n < 3)
        return;
    double area = 0.0;
    for (int i = 0, prev = n - 1; i < n; prev = i++)
        area += double(polygon[prev].x()) * polygon[i].y() - double(polygon[i].x()) * polygon[prev].y();
    QVector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = area > 0.0 ? i : n - 1 - i;

    auto isEar = [&](int u, int v, int w, int remaining) {
        const QVector2D& a = polygon[order[u]];
        const QVector2D& b = polygon[order[v]];
        const QVector2D& c = polygon[order[w]];
        if (Cross(a, b, c) < kEarThreshold)
            return false;
        for (int p = 0; p < remaining; ++p) {
            if (p == u || p == v || p == w)
                continue;
            const QVector2D& q = polygon[order[p]];
            if (Cross(a, b, q) >= 0.0f && Cross(b, c, q) >= 0.0f && Cross(c, a, q) >= 0.0f)
                return false;
        }
        return true;
    };

    int remaining = n;
    int budget = 2 * remaining;
    int v = remaining - 1;
    while (remaining > 2) {
        if (budget-- <= 0)
            return;
        int u = v;
        if (u >= remaining)
            u = 0;
        v = u + 1;
        if (v >= remaining)
            v = 0;
        int w = v + 1;
        if (w >= remaining)
            w = 0;
        if (isEar(u, v, w, remaining)) {
            indices << order[u] << order[v] << order[w];
            order.remove(v);
            --remaining;
            budget = 2 * remaining;
        }
    }
}

void OrientCutTriangle(const QVector2D& a, const QVector2D& b, const QVector2D& c, PointEditorTriangle& triangle)
{
    const QVector2D p[3] = {a, b, c};
    double s = 0.0;
    for (int i = 0; i < 3; ++i) {
        const QVector2D& prev = p[(i + 2) % 3];
        const QVector2D& next = p[i];
        s += (double(prev.y()) - next.y()) * (double(prev.x()) + next.x());
    }
    if (s <= 0.0)
        SwapCorners(triangle, 1, 2);
}

QVector<QVector<QLineF>> ChainSegments(const QVector<QLineF>& segments)
{
    QVector<QVector<QLineF>> chains;
    QVector<QLineF> remaining = segments;
    for (int round = 0; !remaining.isEmpty() && round < 2 * segments.size(); ++round) {
        QVector<QLineF> rest;
        const QVector<QLineF> chain = GrowSegmentChain(remaining, rest);
        if (!chain.isEmpty())
            chains.append(chain);
        remaining = rest;
    }
    return chains;
}

QVector<QLineF> GrowSegmentChain(const QVector<QLineF>& segments, QVector<QLineF>& rest)
{
    rest.clear();
    if (segments.isEmpty())
        return {};
    QVector<QLineF> chain = {segments.first()};
    rest = segments.mid(1);
    for (int pass = 0; pass < 2 * segments.size() && !rest.isEmpty(); ++pass) {
        const QVector<QLineF> previous = rest;
        rest.clear();
        for (const QLineF& s : previous) {
            const QLineF first = chain.first(), last = chain.last();
            if (SamePoint(s.p1(), first.p1()))
                chain.prepend(QLineF(s.p2(), s.p1()));
            else if (SamePoint(s.p2(), first.p1()))
                chain.prepend(s);
            else if (SamePoint(s.p1(), last.p2()))
                chain.append(s);
            else if (SamePoint(s.p2(), last.p2()))
                chain.append(QLineF(s.p2(), s.p1()));
            else
                rest.append(s);
        }
    }
    return chain;
}

void ExtendToBoundary(QPointF& end, const QPointF& from, const QVector<QLineF>& box, int& edge)
{
    edge = -1;
    if (!SameFarPoint(from, end)) {
        const QLineF direction = QLineF(from, end).unitVector();
        end = from + (direction.p2() - direction.p1()) * kExtension;
    }
    // The stretch may enter the box before it leaves it (a long segment that starts far out):
    // the end stops where it leaves, the hit farthest from where it came from.
    const QLineF stretch(from, end);
    double farthest = -1.0;
    QPointF stop = end;
    for (int k = 0; k < box.size(); ++k) {
        QPointF hit;
        if (stretch.intersects(box[k], &hit) != QLineF::BoundedIntersection)
            continue;
        const double distance = QLineF(from, hit).length();
        if (distance > farthest) {
            farthest = distance;
            stop = hit;
            edge = k;
        }
    }
    end = stop;
}

void BuildLineCutPolygon(QVector<QVector<QLineF>>& chains, const QPolygonF& faceScreen, QPolygonF& cut)
{
    cut.clear();
    const QRectF box = faceScreen.boundingRect().adjusted(-kBoxMargin, -kBoxMargin, kBoxMargin, kBoxMargin);
    const QVector<QLineF> edges = {QLineF(box.topLeft(), box.topRight()), QLineF(box.topRight(), box.bottomRight()),
                                   QLineF(box.bottomRight(), box.bottomLeft()),
                                   QLineF(box.bottomLeft(), box.topLeft())};
    const QPointF corners[4] = {box.topRight(), box.bottomRight(), box.bottomLeft(), box.topLeft()};

    struct Hit
    {
        QPointF point;
        int edge;
    };
    QVector<Hit> hits;
    for (QVector<QLineF>& chain : chains) {
        if (chain.isEmpty())
            continue;
        QPointF start = chain.first().p1(), end = chain.last().p2();
        int startEdge, endEdge;
        ExtendToBoundary(start, chain.first().p2(), edges, startEdge);
        ExtendToBoundary(end, chain.last().p1(), edges, endEdge);
        if (startEdge >= 0) {
            chain.first().setP1(start);
            hits.append({start, startEdge});
        }
        if (endEdge >= 0) {
            chain.last().setP2(end);
            hits.append({end, endEdge});
        }
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.edge < b.edge; });

    for (int k = 1; k < hits.size(); k += 2) {
        const Hit& a = hits[k - 1];
        const Hit& b = hits[k];
        const auto chain = std::find_if(chains.cbegin(), chains.cend(), [&](const QVector<QLineF>& c) {
            return !c.isEmpty() && (SamePoint(c.first().p1(), a.point) || SamePoint(c.last().p2(), a.point));
        });
        if (chain == chains.cend())
            continue;
        cut << a.point;
        for (int e = a.edge; e < b.edge; ++e)
            cut << corners[e];
        cut << b.point;
        if (SamePoint(chain->last().p2(), cut.first())) {
            for (int s = chain->size() - 1; s >= 0; --s)
                cut.prepend((*chain)[s].p1());
        } else {
            for (int s = chain->size() - 1; s >= 0; --s)
                cut << (*chain)[s].p1();
        }
    }
}

void LineEdgeCrossings(const QVector<QVector<QLineF>>& chains, const QPolygonF& faceScreen, QVector<QVector2D>& points,
                       QVector<int>& edges)
{
    if (faceScreen.size() < 4)
        return;
    for (const QVector<QLineF>& chain : chains)
        for (const QLineF& segment : chain)
            for (int e = 0; e < 3; ++e) {
                QPointF hit;
                if (segment.intersects(QLineF(faceScreen[e], faceScreen[e + 1]), &hit) == QLineF::BoundedIntersection) {
                    points << QVector2D(hit);
                    edges << e;
                }
            }
}

QVector<QPolygonF> SplitLoops(const QPolygonF& result)
{
    QVector<QPolygonF> loops;
    if (result.size() <= 2)
        return loops;
    const QPointF first = result.first();
    QPolygonF loop;
    loop << first;
    auto close = [&] {
        if (loop.size() > 2) {
            if (!SamePoint(loop.last(), loop.first()))
                loop << loop.first();
            loops << loop;
        }
        loop.clear();
    };
    for (int i = 1; i < result.size(); ++i) {
        if (SamePoint(result[i], first))
            close();
        else
            loop << result[i];
    }
    close();
    return loops;
}

} // namespace MeshCuts
} // namespace ka
