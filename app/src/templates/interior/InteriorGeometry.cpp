/*
 * Works on outlines and triangle meshes held in plain arrays, and keeps no state between calls.
 * Outlines are flat rings whose y stands for the mesh's z. Meshes mostly travel as loose
 * triangles, three consecutive positions each, so the steps that cut or cap them derive flat
 * normals and running indices from position order alone. Tilting a fill surface clips the mesh
 * against a plane, chains the cut segments into a loop, and tessellates that loop as a cap.
 * Welding turns loose triangles into shared vertices with averaged normals.
 */
#include "templates/interior/InteriorGeometry.h"

#include "geometry/Tessellation.h"
#include "geometry/primitives/Intersection.h"

#include <QHash>
#include <QMatrix4x4>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

/// (width - amount) / width, or 1 for an axis without extent, which would divide by zero.
float InsetScale(float extent, float amount)
{
    return extent != 0.0f ? (extent - amount) / extent : 1.0f;
}

/// Coordinate within extent, or the middle for an axis without extent.
float PlanarCoordinate(float value, float minimum, float maximum)
{
    const float extent = maximum - minimum;
    return extent != 0.0f ? (value - minimum) / extent : 0.5f;
}

// Counts each exactly equal normal once, so a flat face split into several triangles doesn't pull
// the mean its way. With (1,0,0) twice and (0,0,1) once the sum is (1,0,1), not (2,0,1). Normals
// that cancel out give a zero vector.
QVector3D MeanOfDistinctNormals(const QVector<QVector3D>& list)
{
    QVector3D sum;
    for (int i = 0; i < list.size(); ++i) {
        bool repeated = false;
        for (int j = 0; j < i && !repeated; ++j)
            repeated = list[j] == list[i];
        if (!repeated)
            sum += list[i];
    }
    return sum.normalized();
}

void AverageVertexNormals(const QVector<QVector<QVector3D>>& lists, QVector<QVector3D>& out)
{
    out.clear();
    out.reserve(lists.size());
    for (const QVector<QVector3D>& list : lists) {
        // An empty list adds no entry, which would shift later normals against their vertices;
        // WeldVertices prevents this by starting every list with one normal.
        if (list.isEmpty())
            continue;
        out.append(list.size() == 1 ? list.first() : MeanOfDistinctNormals(list));
    }
}

// The cell is far wider than the tolerance, so a search box of twice the tolerance spans at most
// two cells per axis, or eight in all.
constexpr float WeldCell = 5.0f;
constexpr float WeldTolerance = 0.001f;

int CellOf(float value, float origin)
{
    // Floor rather than truncation keeps the cells on both sides of the origin apart: -0.5 falls
    // in cell -1 and 0.5 in cell 0.
    return int(std::floor((value - origin) / WeldCell));
}

quint64 CellKey(int cx, int cy, int cz)
{
    // Each cell number keeps only its low 16 bits. Distant cells that share a key merely add
    // candidates, since the lookup still compares real distances.
    return (quint64(quint16(cx)) << 16) | (quint64(quint16(cy)) << 32) | (quint64(quint16(cz)) << 48);
}

// Returns the first stored vertex closer than the tolerance, not necessarily the nearest, or -1.
int FindWeldedVertex(const QVector3D& p, const QHash<quint64, QVector<int>>& grid, const QVector3D& origin,
                     const QVector<QVector3D>& welded)
{
    const float limit = WeldTolerance * WeldTolerance;
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        // A point near a cell border must look on both sides: 4.9995 from the origin spans 4.9985
        // to 5.0005, so cells 0 and 1 are searched. The qint16 cast wraps as CellKey does, so
        // negative cells find their stored keys.
        lo[a] = qint16(CellOf(p[a] - WeldTolerance, origin[a]));
        hi[a] = qint16(CellOf(p[a] + WeldTolerance, origin[a]));
    }
    for (int x = lo[0]; x <= hi[0]; ++x)
        for (int y = lo[1]; y <= hi[1]; ++y)
            for (int z = lo[2]; z <= hi[2]; ++z) {
                const auto found = grid.constFind(CellKey(x, y, z));
                if (found == grid.constEnd())
                    continue;
                for (int index : *found)
                    if ((welded[index] - p).lengthSquared() < limit)
                        return index;
            }
    return -1;
}

} // namespace

// Scales the ring about the box centre, so the amount is taken off the whole width and depth, half
// on each side. With a width of 100 and an amount of 4 the scale is 0.96, and a point 50 from the
// centre moves to 48. The box is then rebuilt from the moved points, ready for a further call.
void InteriorGeometry::InsetRing(float amount, Ring& ring, AABoundingBox& box)
{
    const QVector3D c = box.valid ? box.Centre() : QVector3D();
    const float sx = InsetScale(box.maxima.x() - box.minima.x(), amount);
    const float sy = InsetScale(box.maxima.y() - box.minima.y(), amount);
    QMatrix4x4 m;
    m.translate(c);
    m.scale(sx, sy, 1.0f);
    m.translate(-c);
    for (QVector2D& p : ring)
        p = m.map(QVector3D(p.x(), p.y(), 0.0f)).toVector2D();
    box = AABoundingBox(ring, 0, -1);
}

// Walks a quarter circle from (0,0) to (-r,r) and takes the x of the sample whose y lies nearest
// d. For r = 10 and d = 4, x is about -8 and the result about 2. It falls from r at d = 0 to 0 at
// d = r, and stays at those ends for d outside that range. The result is as fine as the 1001
// samples.
float InteriorGeometry::CornerInset(float r, float d)
{
    QPainterPath path;
    path.moveTo(0.0, 0.0);
    path.arcTo(QRectF(-r, 0.0, 2.0 * r, 2.0 * r), 90.0, 90.0);
    float best = 10000.0f;
    float x = 0.0f;
    for (int i = 0; i <= 1000; ++i) {
        const QPointF sample = path.pointAtPercent(double(i) / 1000.0);
        const float distance = std::fabs(float(sample.y()) - d);
        if (distance < best) {
            best = distance;
            x = float(sample.x());
        }
    }
    return r - std::fabs(x);
}

// Compares point by point in order, so the same outline started at another point counts as
// different.
bool InteriorGeometry::RingsEqual(const Ring& a, const Ring& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (std::fabs((a[i].x() + 1.0f) - (b[i].x() + 1.0f)) > 0.001f ||
            std::fabs((a[i].y() + 1.0f) - (b[i].y() + 1.0f)) > 0.001f)
            return false;
    }
    return true;
}

// Projects along y: u comes from x and v from z, each stretched over the mesh's own extent. With x
// running from -20 to 20, x = 10 gives u = 0.75.
void InteriorGeometry::PlanarTexCoords(const QVector<QVector3D>& V, QVector<QVector3D>& T)
{
    const AABoundingBox box(V, 0, -1);
    T.clear();
    T.reserve(V.size());
    for (const QVector3D& p : V)
        T.append(QVector3D(PlanarCoordinate(p.x(), box.minima.x(), box.maxima.x()),
                           PlanarCoordinate(p.z(), box.minima.z(), box.maxima.z()), 0.0f));
}

void InteriorGeometry::BuildCap(float fillAngle, QVector<QVector3D>& loop, const QVector3D& normal,
                                QVector<QVector3D>& V, QVector<QVector3D>& N, QVector<QVector3D>& T,
                                QVector<uint>& I, bool keepOrder)
{
    // Beyond a quarter turn the tilted up vector points downwards, so the loop is turned round, in
    // the caller's array too.
    if (fillAngle > 90.0f || fillAngle <= -90.0f)
        std::reverse(loop.begin(), loop.end());
    QVector<QVector3D> points;
    QVector<uint> indices;
    TessellatePolygon3D(loop, {}, points, indices, normal);
    for (int k = 0; 3 * k + 2 < indices.size(); ++k) {
        const uint a = indices[3 * k], b = indices[3 * k + 1], c = indices[3 * k + 2];
        if (keepOrder)
            V << points[int(a)] << points[int(b)] << points[int(c)];
        else
            V << points[int(c)] << points[int(b)] << points[int(a)];
        const int n = V.size();
        // Taken from the corners as just stored, so the normal follows the winding whichever order
        // was chosen.
        const QVector3D face = TriangleNormal(V[n - 3], V[n - 2], V[n - 1]);
        N << face << face << face;
    }
    PlanarTexCoords(V, T);
    for (int i = I.size(); i < V.size(); ++i)
        I.append(uint(i));
}

// Adds up slabs, each ring's area times its height above the ring before. The first ring adds
// nothing, as its step is 0. Two 50 by 50 squares at heights 20 and 60 give 2500 * 40 * 0.001 =
// 100.
float InteriorGeometry::VolumeMl(const QVector<Ring>& rings, const QVector<float>& heights)
{
    if (rings.isEmpty())
        return 0.0f;
    // Sums in double: in float the rounding of a hundred slices reaches the label's sixth digit.
    const float h0 = heights[0];
    float previous = 0.0f;
    double total = 0.0;
    for (int i = 0; i < rings.size() && i < heights.size(); ++i) {
        const Ring& ring = rings[i];
        double sum = 0.0;
        // No edge is added from the last point to the first, so a ring must repeat its first point
        // at the end. The winding doesn't matter, because the absolute value is taken below.
        for (int j = 1; j < ring.size(); ++j)
            sum += (double(ring[j - 1].x()) + ring[j].x()) * (double(ring[j - 1].y()) - ring[j].y());
        const double area = std::fabs(sum) * 0.5;
        const float dh = (heights[i] - h0) - previous;
        previous = heights[i] - h0;
        total += area * double(dh);
    }
    return float(total * 0.001);
}

// Expects loose triangles: the incoming indices and normals are not read, only replaced. The clip
// reads positions and texCoords, so results are gathered in local arrays and assigned at the end.
void InteriorGeometry::TiltFillSurface(float fillAngle, float angleDirection, float height,
                                       const AABoundingBox& topBox, QVector<QVector3D>& positions,
                                       QVector<QVector3D>& normals, QVector<QVector3D>& texCoords,
                                       QVector<uint>& indices, bool keepOrder)
{
    QMatrix4x4 m;
    m.rotate(angleDirection, 0.0f, 1.0f, 0.0f);
    // The tilt acts first and the turn about y second. A tilt of 30 with no turn gives the up
    // vector (-0.5, 0.866, 0), so the surface rises towards +x.
    m.rotate(fillAngle, 0.0f, 0.0f, 1.0f);
    // The up vector through the normal matrix: its middle column.
    const QMatrix3x3 normalMatrix = m.normalMatrix();
    const QVector3D up(normalMatrix(0, 1), normalMatrix(1, 1), normalMatrix(2, 1));
    // The plane passes through the middle of the top box at the given height, so tilting pivots
    // about that point.
    const QVector3D point = topBox.valid ? QVector3D((topBox.minima.x() + topBox.maxima.x()) / 2.0f, height,
                                                     (topBox.minima.y() + topBox.maxima.y()) / 2.0f)
                                         : QVector3D(0.0f, height, 0.0f);
    const Plane plane(up, point);
    QVector<QVector3D> P, N, T;
    QVector<uint> I;
    Segments cuts;
    ClipBelowPlane(positions, texCoords, plane, P, N, T, I, cuts);
    // Fewer than three segments can't enclose an area, so no cap is built.
    if (cuts.size() >= 3) {
        QVector<QVector3D> loop;
        ChainSegments(cuts, loop, 0);
        QVector<QVector3D> capP, capN, capT;
        QVector<uint> capI;
        BuildCap(fillAngle, loop, plane.normal, capP, capN, capT, capI, keepOrder);
        // Must be read before the cap's positions are appended, as the cap's indices start from 0.
        const uint offset = uint(P.size());
        P += capP;
        N += capN;
        T += capT;
        for (uint index : qAsConst(capI))
            I.append(index + offset);
    }
    positions = P;
    normals = N;
    texCoords = T;
    indices = I;
}

// Keeps the part of each triangle on the back side of the plane and appends it to the outputs,
// whose position and index counts must match on entry. Missing attributes count as zero.
void InteriorGeometry::ClipBelowPlane(const QVector<QVector3D>& positions, const QVector<QVector3D>& attributes,
                                      const Plane& plane, QVector<QVector3D>& outPositions,
                                      QVector<QVector3D>& outNormals, QVector<QVector3D>& outAttributes,
                                      QVector<uint>& outIndices, Segments& cutSegments)
{
    auto emitTriangle = [&](const QVector3D* q, const QVector3D* a, int i0, int i1, int i2) {
        outPositions << q[i0] << q[i1] << q[i2];
        outAttributes << a[i0] << a[i1] << a[i2];
        const QVector3D n = TriangleNormal(q[i0], q[i1], q[i2]);
        outNormals << n << n << n;
    };
    for (int k = 0; 3 * k + 2 < positions.size(); ++k) {
        QVector3D p[3], a[3];
        float d[4];
        int side[4];
        bool anyBack = false, anyFront = false;
        for (int i = 0; i < 3; ++i) {
            p[i] = positions[3 * k + i];
            a[i] = 3 * k + i < attributes.size() ? attributes[3 * k + i] : QVector3D();
            d[i] = plane.Distance(p[i]);
            side[i] = d[i] > 0.0f ? 1 : (d[i] < 0.0f ? -1 : 0);
            anyBack |= side[i] < 0;
            anyFront |= side[i] > 0;
        }
        d[3] = d[0];
        side[3] = side[0];
        // This also drops triangles lying in the plane itself.
        if (!anyBack)
            continue;
        if (!anyFront) {
            emitTriangle(p, a, 0, 1, 2);
            continue;
        }
        QVector3D q[4], qa[4];
        int m = 0;
        QVector<QVector3D> segment;
        for (int i = 0; i < 3; ++i) {
            if (side[i] <= 0) {
                q[m] = p[i];
                qa[m++] = a[i];
            }
            // Only edges running strictly from one side to the other are split, so the divisor
            // below is never zero. With distances -1 and 3, t is 0.25, a quarter of the way from
            // the back corner.
            if (side[i] != 0 && side[i + 1] != 0 && side[i + 1] != side[i]) {
                // Interpolated from the back corner whichever way the edge runs, so that the two
                // triangles sharing an edge get the very same crossing point and the clipped
                // surface stays closed.
                const int j = (i + 1) % 3;
                const int from = side[i] < 0 ? i : j, to = side[i] < 0 ? j : i;
                const float t = d[from] / (d[from] - d[to]);
                q[m] = p[from] + (p[to] - p[from]) * t;
                qa[m] = a[from] + (a[to] - a[from]) * t;
                // Prepending makes the segment run against the clipped triangle's own cut edge,
                // the direction a neighbouring face would use.
                segment.prepend(q[m]);
                ++m;
            }
        }
        if (!segment.isEmpty())
            cutSegments.append(segment);
        // One back corner leaves a triangle; two leave four points, fanned into (0,1,2) and
        // (0,2,3).
        if (m < 4)
            emitTriangle(q, qa, 0, 1, 2);
        else
            for (int f = 1; f <= m - 2; ++f)
                emitTriangle(q, qa, 0, f, f + 1);
    }
    for (int i = outIndices.size(); i < outPositions.size(); ++i)
        outIndices.append(uint(i));
}

// Starts with the first segment and keeps attaching whichever waiting one touches the free end,
// turned round if needed. Succeeds only if every segment is used and the end meets the start, so
// two separate outlines fail. After a failure the loop may hold a partial chain.
bool InteriorGeometry::ChainSegments(const Segments& segments, QVector<QVector3D>& loop, int orientation)
{
    loop.clear();
    int room = 0;
    for (const auto& segment : segments)
        room += std::max(0, segment.size() - 1);
    loop.reserve(room);
    if (segments.isEmpty())
        return false;
    constexpr float tolerance = 0.001f;
    QVector3D end = AppendSegmentPoints(segments[0], false, loop);
    QVector<int> waiting;
    for (int i = 1; i < segments.size(); ++i)
        waiting.append(i);
    while (!waiting.isEmpty()) {
        bool found = false;
        for (int w = 0; w < waiting.size() && !found; ++w) {
            const QVector<QVector3D>& segment = segments[waiting[w]];
            if (segment.isEmpty())
                continue;
            bool reversed = false;
            if (PointsCoincide(segment.first(), end, tolerance))
                found = true;
            else if (PointsCoincide(segment.last(), end, tolerance))
                found = reversed = true;
            if (found) {
                end = AppendSegmentPoints(segment, reversed, loop);
                waiting.remove(w);
            }
        }
        if (!found)
            return false;
    }
    if (loop.isEmpty() || !PointsCoincide(end, loop.first(), tolerance))
        return false;
    // Orientation 0 asks for a positive sum and 1 for zero or less; other values leave the chained
    // order. The x, z square (0,0), (1,0), (1,1), (0,1) sums to -2, so 0 reverses it and 1 keeps
    // it.
    if (orientation == 0 || orientation == 1) {
        double s = 0.0;
        for (int i = 0; i < loop.size(); ++i) {
            const QVector3D& prev = loop[(i + loop.size() - 1) % loop.size()];
            const QVector3D& p = loop[i];
            s += double((prev.x() + p.x()) * (prev.z() - p.z()));
        }
        if ((s <= 0.0 ? 1 : 0) != orientation)
            std::reverse(loop.begin(), loop.end());
    }
    return true;
}

// Leaves out the segment's end point and returns it, because the next segment begins there. A, B,
// C appends A and B and returns C; reversed, it appends C and B and returns A.
QVector3D InteriorGeometry::AppendSegmentPoints(const QVector<QVector3D>& segment, bool reversed,
                                                QVector<QVector3D>& loop)
{
    const int n = segment.size();
    if (n == 0)
        return QVector3D();
    if (!reversed) {
        for (int i = 0; i < n - 1; ++i)
            loop.append(segment[i]);
        return segment[n - 1];
    }
    for (int i = n - 1; i >= 1; --i)
        loop.append(segment[i]);
    return segment[0];
}

// Either test is enough. The relative one grows with the coordinates: near 500 it accepts about
// 0.005 per axis, more than a tolerance of 0.001. Adding 1 keeps it usable for values around zero.
bool InteriorGeometry::PointsCoincide(const QVector3D& a, const QVector3D& b, float tolerance)
{
    bool relative = true;
    for (int c = 0; c < 3 && relative; ++c) {
        const float u = a[c] + 1.0f, v = b[c] + 1.0f;
        relative = std::fabs(u - v) * 100000.0f <= std::min(std::fabs(u), std::fabs(v));
    }
    return relative || (a - b).lengthSquared() < tolerance * tolerance;
}

void InteriorGeometry::InvertSurface(QVector<QVector3D>& normals, QVector<uint>& indices)
{
    for (QVector3D& n : normals)
        n = -n;
    // Swapping the outer corners reverses the winding, which has to change together with the
    // normals.
    for (int k = 0; 3 * k + 2 < indices.size(); ++k)
        std::swap(indices[3 * k], indices[3 * k + 2]);
}

// Every input vertex yields exactly one index, so triangles keep their order, and one whose
// corners merge stays with repeated indices. A shared vertex keeps the position and texture
// coordinate of the first one met, while its normal averages all that were merged.
void InteriorGeometry::WeldVertices(QVector<QVector3D>& V, QVector<QVector3D>& N, QVector<QVector3D>& T,
                                    QVector<uint>& I)
{
    I.clear();
    const AABoundingBox box(V, 0, -1);
    const QVector3D origin = box.valid ? box.Centre() : QVector3D();
    QHash<quint64, QVector<int>> grid;
    QVector<QVector3D> weldedV, weldedN, weldedT;
    QVector<QVector<QVector3D>> perVertex;
    for (int k = 0; k < V.size(); ++k) {
        const int index = FindWeldedVertex(V[k], grid, origin, weldedV);
        const QVector3D normal = k < N.size() ? N[k] : QVector3D();
        if (index < 0) {
            weldedV.append(V[k]);
            weldedT.append(k < T.size() ? T[k] : QVector3D());
            perVertex.append({normal});
            weldedN.append(normal);
            const int added = weldedV.size() - 1;
            I.append(uint(added));
            grid[CellKey(CellOf(V[k].x(), origin.x()), CellOf(V[k].y(), origin.y()), CellOf(V[k].z(), origin.z()))]
                .append(added);
        } else {
            I.append(uint(index));
            perVertex[index].append(normal);
        }
    }
    AverageVertexNormals(perVertex, weldedN);
    V = weldedV;
    N = weldedN;
    T = weldedT;
}

} // namespace ka
