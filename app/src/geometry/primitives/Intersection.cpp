/*
 * Answers segment, moving-sphere and clipping questions with plain float arithmetic and keeps no
 * state between calls. The simple tests build up to the moving sphere against a triangle: the
 * plane is tried first, then the triangle's interior, and then the centre's path is tested against
 * a cylinder around each edge and a sphere around each corner. The two cylinder tests share their
 * setup and quadratic, and differ in how they treat the end planes. Several tests delay or guard a
 * division, so the order of their early returns matters.
 */
#include "geometry/primitives/Intersection.h"

#include "model/core/Plane.h"

#include <cmath>

namespace ka {

namespace {

enum class PlaneSide { Front, Behind, On };

// Twice the signed area of the 2D triangle xyz.
float SignedArea2D(const QVector2D& x, const QVector2D& y, const QVector2D& z)
{
    return (x.x() - z.x()) * (y.y() - z.y()) - (x.y() - z.y()) * (y.x() - z.x());
}

float PlanarCross(const QVector2D& u, const QVector2D& v)
{
    return u.x() * v.y() - u.y() * v.x();
}

// The parts of the capped and the wall-only cylinder tests that they share.
struct CylinderTerms
{
    // With d the axis, n the segment and m the vector from p to the segment's start, the paired
    // letters are dot products. k is the squared distance from p to the start, less the squared
    // radius. a and c are the outer coefficients of a·t² + 2b·t + c = 0 for the wall, and c <= 0
    // means that the start lies within the infinite cylinder.
    float md, nd, dd, nn, mn, a, k, c;
};

// False when the segment lies wholly beyond one of the cylinder's end planes.
bool CylinderSetup(const QVector3D& sa, const QVector3D& sb, const QVector3D& p, const QVector3D& q, float radius,
                   CylinderTerms& s)
{
    const QVector3D d = q - p;
    const QVector3D m = sa - p;
    const QVector3D n = sb - sa;
    s.md = QVector3D::dotProduct(m, d);
    s.nd = QVector3D::dotProduct(n, d);
    s.dd = QVector3D::dotProduct(d, d);
    // Both ends are projected on the axis, where 0 is the plane through p and dd the plane through
    // q. The remaining terms stay unset on these early returns, so callers may read them only
    // after true.
    if (s.md < 0.0f && s.md + s.nd < 0.0f)
        return false;
    if (s.md > s.dd && s.md + s.nd > s.dd)
        return false;
    s.nn = QVector3D::dotProduct(n, n);
    s.mn = QVector3D::dotProduct(m, n);
    s.a = s.dd * s.nn - s.nd * s.nd;
    s.k = QVector3D::dotProduct(m, m) - radius * radius;
    s.c = s.dd * s.k - s.md * s.md;
    return true;
}

// The first root of the segment against the infinite cylinder; false when it has none.
bool CylinderWallRoot(const CylinderTerms& s, float& tw)
{
    // This is half the linear coefficient, which is why the discriminant has no factor 4 and the
    // root no factor 2.
    const float b = s.dd * s.mn - s.nd * s.md;
    const float discriminant = b * b - s.a * s.c;
    if (discriminant < 0.0f)
        return false;
    // Because a is positive here, subtracting the square root gives the smaller root, where the
    // line enters. Callers must have ruled out an a near zero before this division. The root is
    // not limited to 0..1; that is also left to them.
    tw = (-b - std::sqrt(discriminant)) / s.a;
    return true;
}

// Compared with a, which equals the squared lengths of axis and segment times the squared sine of
// the angle between them. The cutoff therefore depends on both lengths as well as on the angle.
constexpr float kParallelToAxis = 1e-7f;

// The planar and spatial forms share their arithmetic (V is QVector2D or QVector3D).
template <typename V>
void BarycentricOf(const V& p, const V& a, const V& b, const V& c, float& u, float& v, float& w)
{
    // Solves for p - a as v·e0 + w·e1 by Cramer's rule. For a = (0,0), b = (2,0), c = (0,2) and p
    // = (1,0.5), the dot products are 4, 0, 4, 2 and 1, the denominator is 16, and v = 8/16, w =
    // 4/16, u = 0.25.
    const V e0 = b - a, e1 = c - a, e2 = p - a;
    const float d00 = V::dotProduct(e0, e0);
    const float d01 = V::dotProduct(e0, e1);
    const float d11 = V::dotProduct(e1, e1);
    const float d20 = V::dotProduct(e2, e0);
    const float d21 = V::dotProduct(e2, e1);
    const float denominator = d00 * d11 - d01 * d01;
    v = (d11 * d20 - d01 * d21) / denominator;
    w = (d00 * d21 - d01 * d20) / denominator;
    u = 1.0f - v - w;
}

template <typename V>
V ClosestPointOf(const V& a, const V& b, const V& p)
{
    const V ab = b - a;
    // t is the projection still multiplied by the squared length of ab, so both ends can be ruled
    // out before dividing.
    const float t = V::dotProduct(p - a, ab);
    const float abab = V::dotProduct(ab, ab);
    if (t < 0.0f)
        return a;
    // The equality matters: a segment of zero length has t = 0 and abab = 0, and leaves here
    // instead of reaching 0/0.
    if (abab <= t)
        return b;
    return a + (t / abab) * ab;
}

} // namespace

QVector3D TriangleNormal(const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    // Both edges start at b, yet the direction equals that of (b - a) x (c - a), so the winding
    // rule is the usual one.
    return QVector3D::crossProduct(c - b, a - b).normalized();
}

void Barycentric(const QVector3D& p, const QVector3D& a, const QVector3D& b, const QVector3D& c,
                 float& u, float& v, float& w)
{
    BarycentricOf(p, a, b, c, u, v, w);
}

void Barycentric(const QVector2D& p, const QVector2D& a, const QVector2D& b, const QVector2D& c,
                 float& u, float& v, float& w)
{
    BarycentricOf(p, a, b, c, u, v, w);
}

QVector3D BarycentricPoint(const QVector3D& a, const QVector3D& b, const QVector3D& c, float u, float v, float w)
{
    return u * a + v * b + w * c;
}

void ClosestPointOnSegment(const QVector3D& a, const QVector3D& b, const QVector3D& p, QVector3D& point)
{
    point = ClosestPointOf(a, b, p);
}

void ClosestPointOnSegment2D(const QVector2D& a, const QVector2D& b, const QVector2D& p, QVector2D& point)
{
    point = ClosestPointOf(a, b, p);
}

bool PointInTriangle(const QVector3D& p, const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    const QVector3D pa = a - p, pb = b - p, pc = c - p;
    const float ab = QVector3D::dotProduct(pa, pb);
    const float ac = QVector3D::dotProduct(pa, pc);
    const float bc = QVector3D::dotProduct(pb, pc);
    const float cc = QVector3D::dotProduct(pc, pc);
    // By Lagrange's identity this is the dot product of pb x pc and pc x pa, the normals of two of
    // the triangles that p forms with the edges. A negative value means they point opposite ways,
    // so p is outside. Only relative directions count, which is why either winding works.
    if (bc * ac - cc * ab < 0.0f)
        return false;
    const float bb = QVector3D::dotProduct(pb, pb);
    // The same comparison for pb x pc and pa x pb. Zero is accepted, which keeps border points
    // inside.
    return ab * bc - ac * bb >= 0.0f;
}

bool PointInTriangle2D(const QVector2D& p, const QVector2D& a, const QVector2D& b, const QVector2D& c)
{
    // p must lie to the left of, or on, each edge in turn. With clockwise corners the signs flip
    // and interior points fail.
    return PlanarCross(b - a, p - a) >= 0.0f && PlanarCross(c - b, p - b) >= 0.0f &&
           PlanarCross(a - c, p - c) >= 0.0f;
}

float Cross2D(const QVector2D& a, const QVector2D& b)
{
    // The sign is opposite to that of PlanarCross, so the two cannot be exchanged without turning
    // the comparisons round.
    return a.y() * b.x() - a.x() * b.y();
}

bool IntersectSegmentTriangle(const QVector3D& p, const QVector3D& q, const QVector3D& a, const QVector3D& b,
                              const QVector3D& c, float& u, float& v, float& w, float& t)
{
    constexpr float tolerance = 0.001f;
    const QVector3D ab = b - a;
    const QVector3D ac = c - a;
    const QVector3D qp = p - q;
    const QVector3D n = QVector3D::crossProduct(ab, ac);
    const float d = QVector3D::dotProduct(qp, n);
    // d is positive only when the segment runs against the normal. This drops parallel segments,
    // degenerate triangles and hits from behind, and lets the later tests compare with d without
    // caring about its sign.
    if (d <= 0.0f)
        return false;
    const QVector3D ap = p - a;
    // t, v and w stay multiplied by d until all tests have passed, so a miss costs no division.
    // The tolerance is applied to these scaled values: with d = 0.5 it amounts to 0.002 of a
    // barycentric unit. t itself gets none.
    t = QVector3D::dotProduct(ap, n);
    if (t < 0.0f || t > d)
        return false;
    const QVector3D e = QVector3D::crossProduct(qp, ap);
    v = QVector3D::dotProduct(ac, e);
    if (v < -tolerance || v > d + tolerance)
        return false;
    w = -QVector3D::dotProduct(ab, e);
    if (w < -tolerance || v + w > d + tolerance)
        return false;
    const float ood = 1.0f / d;
    t *= ood;
    v *= ood;
    w *= ood;
    // u is derived from the other two so that the three sum to 1; within the tolerance any of them
    // may be slightly negative.
    u = 1.0f - v - w;
    return true;
}

bool IntersectSegmentPlane(const QVector3D& a, const QVector3D& b, const Plane& plane, float& t)
{
    t = (plane.dist - QVector3D::dotProduct(plane.normal, a)) / QVector3D::dotProduct(plane.normal, b - a);
    // A parallel segment divides by zero and gives an infinity, or NaN when it lies in the plane.
    // Both fail this form of the test; a negated form such as !(t < 0 || t > 1) would let NaN
    // through as a hit.
    return t >= 0.0f && t <= 1.0f;
}

bool IntersectSegmentPlane(const QVector3D& a, const QVector3D& b, const Plane& plane, float& t, float tolerance)
{
    float s = (plane.dist - QVector3D::dotProduct(plane.normal, a)) / QVector3D::dotProduct(plane.normal, b - a);
    // With a tolerance of 0.01, -0.005 becomes 0 and 1.005 becomes 1, while 1.02 is left as it is
    // and fails the final test.
    if (-tolerance <= s && s <= 0.0f)
        s = 0.0f;
    else if (1.0f <= s && s <= 1.0f + tolerance)
        s = 1.0f;
    t = s;
    return -tolerance <= s && s <= 1.0f;
}

bool IntersectSegmentCylinder(const QVector3D& sa, const QVector3D& sb, const QVector3D& p, const QVector3D& q,
                              float radius, float& t)
{
    CylinderTerms s;
    if (!CylinderSetup(sa, sb, p, q, radius, s))
        return false;
    // A parallel segment has no usable wall root, so only its distance from the axis (the sign of
    // c) and the end caps decide.
    if (std::fabs(s.a) < kParallelToAxis) {
        if (s.c > 0.0f)
            return false;
        // Starting before p, the segment meets p's cap where its projection reaches p; starting
        // beyond q, it meets q's cap likewise. For an axis from z = 0 to 2 and a segment from z =
        // -1 to 3, mn = -4 and nn = 16 give t = 0.25, which is z = 0. CylinderSetup has already
        // turned away segments that stay beyond a plane, including those of zero length, so nn is
        // not zero in these divisions.
        if (s.md < 0.0f)
            t = -s.mn / s.nn;
        else if (s.md > s.dd)
            t = (s.nd - s.mn) / s.nn;
        else
            t = 0.0f;
        return true;
    }
    float tw;
    if (!CylinderWallRoot(s, tw))
        return false;
    t = tw;
    // A wall root beyond an end plane means the segment can only come in through that cap: it
    // reaches the infinite cylinder outside the capped one, so the cap test alone decides.
    if (s.md + tw * s.nd < 0.0f) {
        // The line is already before p's plane when it enters the infinite cylinder, so it must be
        // heading towards q to come back through the cap.
        if (s.nd <= 0.0f)
            return false;
        t = -s.md / s.nd;
        // The left side is the squared distance from p to the point on p's plane, less the squared
        // radius.
        return s.k + t * (2.0f * s.mn + t * s.nn) <= 0.0f;
    }
    if (s.md + tw * s.nd > s.dd) {
        if (s.nd >= 0.0f)
            return false;
        t = (s.dd - s.md) / s.nd;
        // The same test around q: the terms expand |m - d + t·n|² less the squared radius.
        return s.k + s.dd - 2.0f * s.md + t * (2.0f * (s.mn - s.nd) + t * s.nn) <= 0.0f;
    }
    return tw >= 0.0f && tw <= 1.0f;
}

bool IntersectSegmentCylinderWall(const QVector3D& sa, const QVector3D& sb, const QVector3D& p, const QVector3D& q,
                                  float radius, float& t)
{
    CylinderTerms s;
    if (!CylinderSetup(sa, sb, p, q, radius, s))
        return false;
    // A segment parallel to the axis never passes through the side wall, and this also protects
    // the division in CylinderWallRoot.
    if (std::fabs(s.a) < kParallelToAxis)
        return false;
    float tw;
    if (!CylinderWallRoot(s, tw))
        return false;
    t = tw;
    // The wall point must lie between the end planes.
    const float axial = s.md + tw * s.nd;
    if (axial < 0.0f || axial > s.dd)
        return false;
    // A start inside the wall has a negative first root and is no hit, since only entering counts.
    return tw >= 0.0f && tw <= 1.0f;
}

bool IntersectSegmentSphere(const QVector3D& p, const QVector3D& q, const QVector3D& centre, float radius,
                            float& t)
{
    const QVector3D m = p - centre;
    // With a unit direction the quadratic's leading coefficient is 1, and t comes out as a
    // distance. From the origin towards (10,0,0) with a sphere of radius 1 at (5,0,0), b = -5 and
    // c = 24, so t = 5 - 1 = 4.
    const QVector3D direction = (q - p).normalized();
    const float length = (q - p).length();
    const float b = QVector3D::dotProduct(m, direction);
    const float c = QVector3D::dotProduct(m, m) - radius * radius;
    // The start is outside and the segment leads away from the centre.
    if (c > 0.0f && b > 0.0f)
        return false;
    const float discriminant = b * b - c;
    if (discriminant < 0.0f)
        return false;
    t = -b - std::sqrt(discriminant);
    if (t < 0.0f)
        t = 0.0f;
    // Touching exactly at q does not count, and a segment of zero length never hits, even inside
    // the sphere.
    return t < length;
}

bool IntersectMovingSpherePlane(const QVector3D& p0, const QVector3D& p1, const Plane& plane, float radius,
                                QVector3D& contact, float& t, bool& embedded)
{
    embedded = false;
    const float dist = plane.Distance(p0);
    if (dist < 0.0f)
        return false;
    if (dist < radius) {
        t = 0.0f;
        contact = p0;
        embedded = true;
        return true;
    }
    const QVector3D direction = (p1 - p0).normalized();
    const float length = (p1 - p0).length();
    const float denominator = QVector3D::dotProduct(plane.normal, direction);
    // The centre is in front here, so the movement must run against the normal. A path of zero
    // length has a zero direction and stops here too, before anything is divided by its length.
    if (dist * denominator >= 0.0f)
        return false;
    // The distance along the path until the centre is radius away from the plane. With dist 5,
    // radius 1 and a straight approach (denominator -1), t = 4; on a path of length 8 it is
    // returned as 0.5.
    t = (radius - dist) / denominator;
    if (t > length)
        return false;
    // Needs t as a distance, so it must come before t is turned into a fraction.
    contact = p0 + t * direction - radius * plane.normal;
    t /= length;
    return true;
}

bool IntersectMovingSphereTriangle(const QVector3D& p0, const QVector3D& p1, const QVector3D& a,
                                   const QVector3D& b, const QVector3D& c, float radius, QVector3D& contact,
                                   float& t, bool& embedded)
{
    embedded = false;
    const QVector3D normal = QVector3D::crossProduct(b - a, c - a).normalized();
    // A triangle without area has no plane: every point would lie "in" it and count as embedded.
    if (normal.isNull())
        return false;
    const Plane plane(normal, QVector3D::dotProduct(normal, a));
    // The sphere cannot touch the triangle before it touches its plane from the front, so a miss
    // here settles the question.
    if (!IntersectMovingSpherePlane(p0, p1, plane, radius, contact, t, embedded))
        return false;
    if (embedded)
        return true;
    if (PointInTriangle(contact, a, b, c))
        return true;

    // The sphere meets the plane outside the triangle: the first contact is with an edge or a
    // corner. Edges count only where the sphere touches them between their end points, so corners
    // are always tested too and the earliest contact wins.
    constexpr float none = 1.1f;
    // Edge and corner hits have fractions of at most 1, so the first one found always replaces
    // this start value, and a value left unchanged means no hit.
    float best = none;
    const QVector3D path = p1 - p0;
    const QVector3D corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const QVector3D& from = corners[i];
        const QVector3D& to = corners[(i + 1) % 3];
        float te;
        // The sphere touches the edge exactly when its centre is radius away from it, so the
        // centre's path is tested against a cylinder of that radius around the edge.
        if (IntersectSegmentCylinderWall(p0, p1, from, to, radius, te) && te < best) {
            best = te;
            ClosestPointOnSegment(from, to, p0 + te * path, contact);
        }
    }
    const float length = path.length();
    for (const QVector3D& corner : corners) {
        float distance;
        // The sphere test returns a distance, which must be divided by the path length to compare
        // with the edges' fractions. The length is not zero, because the plane test rejects a path
        // without movement.
        if (IntersectSegmentSphere(p0, p1, corner, radius, distance) && distance / length < best) {
            best = distance / length;
            contact = corner;
        }
    }
    t = best;
    return best < none;
}

bool IntersectSegmentTriangleEdges2D(const QVector2D& p, const QVector2D& q, const QVector2D& a,
                                     const QVector2D& b, const QVector2D& c, int& edge, float& t,
                                     int skippedEdge)
{
    edge = -1;
    const QVector2D corners[3] = {a, b, c};
    bool found = false;
    for (int i = 0; i < 3; ++i) {
        if (i == skippedEdge)
            continue;
        const QVector2D& start = corners[i];
        const QVector2D& end = corners[(i + 1) % 3];
        const float a1 = SignedArea2D(p, q, end);
        const float a2 = SignedArea2D(p, q, start);
        // The edge's two ends must lie strictly on opposite sides of pq. A segment passing exactly
        // through a corner gives a zero product and is no crossing.
        if (a1 * a2 < 0.0f) {
            const float a3 = SignedArea2D(start, end, p);
            // a4 is the signed area of start, end and q, obtained from the other three without
            // another evaluation. For pq from (0,0) to (4,0) and an edge from (1,-1) to (1,1), a1
            // = 4, a2 = -4, a3 = 2 and a4 = -6, so the crossing is at 2/8 = 0.25, which is x = 1.
            const float a4 = a3 + a2 - a1;
            if (a3 * a4 < 0.0f) {
                const float crossing = a3 / (a3 - a4);
                if (!found || crossing < t) {
                    found = true;
                    edge = i;
                    t = crossing;
                }
            }
        }
    }
    return found;
}

bool ClipTrianglesByPlanes(const QVector<QVector3D>& triangles, const QVector<Plane>& planes,
                           QVector<QVector3D>& out)
{
    bool cut = false;
    QVector<QVector3D> polygon;
    QVector<QVector3D> clipped;
    QVector<float> distances;
    QVector<PlaneSide> sides;
    // One or two points left over at the end are ignored. out must not be the same vector as
    // triangles, since the loop would then keep reading what it appends.
    for (int first = 0; first + 2 < triangles.size(); first += 3) {
        polygon.clear();
        polygon << triangles[first] << triangles[first + 1] << triangles[first + 2];
        for (const Plane& plane : planes) {
            if (polygon.isEmpty())
                break;
            const int count = polygon.size();
            // One extra entry repeats the first point, so the closing edge can read i + 1 like the
            // others.
            distances.resize(count + 1);
            sides.resize(count + 1);
            int front = 0;
            int behind = 0;
            for (int i = 0; i < count; ++i) {
                const float d = plane.Distance(polygon[i]);
                distances[i] = d;
                if (d > 0.0f) {
                    sides[i] = PlaneSide::Front;
                    ++front;
                } else if (d < 0.0f) {
                    sides[i] = PlaneSide::Behind;
                    ++behind;
                } else {
                    sides[i] = PlaneSide::On;
                }
            }
            distances[count] = distances[0];
            sides[count] = sides[0];
            // Nothing lies behind the plane, so the triangle is dropped; the emptied polygon ends
            // the plane loop on its next round. Dropping does not set cut.
            if (behind == 0) {
                polygon.clear();
                continue;
            }
            if (front == 0)
                continue;
            clipped.clear();
            for (int i = 0; i < count; ++i) {
                const QVector3D& p = polygon[i];
                if (sides[i] != PlaneSide::Front)
                    clipped.append(p);
                if (sides[i + 1] != PlaneSide::On && sides[i + 1] != sides[i]) {
                    const QVector3D& next = polygon[(i + 1) % count];
                    // The distances have opposite signs on a crossing edge, so the difference is
                    // their total span: 3 and -1 give s = 0.75, three quarters of the way to next.
                    const float s = distances[i] / (distances[i] - distances[i + 1]);
                    clipped.append(p + s * (next - p));
                    cut = true;
                }
            }
            // Clipping reads one buffer and writes the other; swapping makes the result the input
            // for the next plane.
            polygon.swap(clipped);
        }
        const int n = polygon.size();
        if (n == 0)
            continue;
        if (n < 4) {
            out += polygon;
            continue;
        }
        // A triangle clipped by planes stays convex, so a fan from its first point covers it: five
        // points give 0-1-2, 0-2-3 and 0-3-4.
        for (int i = 1; i + 1 < n; ++i)
            out << polygon[0] << polygon[i] << polygon[i + 1];
    }
    return cut;
}

QVector3D SnapToAxis(const QVector3D& v)
{
    static const QVector3D axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const QVector3D n = v.normalized();
    QVector3D best = axes[0];
    float bestError = std::fabs(1.0f - QVector3D::dotProduct(n, axes[0]));
    for (const QVector3D& axis : axes) {
        const float error = std::fabs(1.0f - QVector3D::dotProduct(n, axis));
        // The strict comparison keeps the earlier axis on a tie. The zero vector has an error of 1
        // against each axis and so keeps +X.
        if (error < bestError) {
            bestError = error;
            best = axis;
        }
    }
    return best;
}

} // namespace ka
