/*
 * Finds the point of a triangle nearest to a given point, and the weights that express a point
 * through the triangle's corners. The distance routine tests the triangle's area first: a flat
 * triangle is handled as a segment, and the others go to a region test whose divisors a flat
 * triangle could make zero. The barycentric routine has its own size test and does not depend on
 * the distance routine.
 */
#include "geometry/PointTriangleDistance.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace ka {

namespace {

float Dot3(const QVector3D& a, const QVector3D& b)
{
    return QVector3D::dotProduct(a, b);
}

/// The closest point of a non-degenerate triangle (regions of the corners, edges and face).
QVector3D ClosestOnTriangle(const QVector3D& p, const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    const QVector3D ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Dot3(ab, ap), d2 = Dot3(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    const QVector3D bp = p - b;
    const float d3 = Dot3(ab, bp), d4 = Dot3(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    // vc carries the sign of the area between edge ab and the projection of p, so zero or less
    // puts the projection on or beyond that edge. d1 - d3 is the squared length of ab, which makes
    // the quotient the position along it.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return a + ab * (d1 / (d1 - d3));
    const QVector3D cp = p - c;
    const float d5 = Dot3(ab, cp), d6 = Dot3(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Here va, vb and vc are the unscaled weights of a, b and c. With a = (0, 0, 0), b = (4, 0,
    // 0), c = (0, 4, 0) and p = (1, 1, 3) they are 128, 64 and 64, which gives (1, 1, 0).
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

} // namespace

float distPointTriangleSquared(const QVector3D& p, const QVector3D& a, const QVector3D& b, const QVector3D& c,
                               QVector3D& nearest, bool tolerateDegenerate)
{
    const float area2 = QVector3D::crossProduct(b - a, c - a).lengthSquared();
    const float tiny = std::numeric_limits<float>::min();
    if (area2 > -tiny && area2 < tiny) {
        if (!tolerateDegenerate) {
            std::cerr << "distPointTriangleSquared: Degenerated triangle !" << std::endl;
            return -1.0f;
        }
        // The longest edge stands for the triangle.
        const QVector3D edges[3][2] = {{a, b}, {b, c}, {c, a}};
        int longest = 0;
        // Starting below zero lets the first edge win even when all three corners coincide; t is
        // then 0 and nearest becomes that corner.
        float best = -1.0f;
        for (int e = 0; e < 3; ++e) {
            const float l = (edges[e][1] - edges[e][0]).lengthSquared();
            if (l > best) {
                best = l;
                longest = e;
            }
        }
        const QVector3D s = edges[longest][0], dir = edges[longest][1] - s;
        float t = best > 0.0f ? Dot3(p - s, dir) / best : 0.0f;
        t = std::fmin(1.0f, std::fmax(0.0f, t));
        nearest = s + dir * t;
        return (p - nearest).lengthSquared();
    }
    nearest = ClosestOnTriangle(p, a, b, c);
    return (p - nearest).lengthSquared();
}

bool TriangleBarycentric(const QVector3D& p, const QVector3D& a, const QVector3D& b, const QVector3D& c,
                         QVector3D& weights)
{
    const QVector3D n = QVector3D::crossProduct(b - a, c - a);
    const float ax = std::fabs(n.x()), ay = std::fabs(n.y()), az = std::fabs(n.z());
    // The two kept axes, in cyclic order after the dropped one, so that their 2D cross product
    // of (b - a, c - a) is the dropped component of n.
    int i, j;
    float m;
    if (az >= ay && az >= ax) {
        i = 0, j = 1, m = n.z();
    } else if (ay >= ax) {
        i = 2, j = 0, m = n.y();
    } else {
        i = 1, j = 2, m = n.x();
    }
    if (std::fabs(m) + 1.0f == 1.0f)
        return false;
    const QVector3D e1 = b - a, e2 = c - a, q = p - a;
    // Adding and subtracting 1 rounds away weights too small to matter next to 1: 1e-9 becomes
    // exactly 0.
    const float wb = ((q[i] * e2[j] - q[j] * e2[i]) / m + 1.0f) - 1.0f;
    const float wc = ((e1[i] * q[j] - e1[j] * q[i]) / m + 1.0f) - 1.0f;
    weights = QVector3D(1.0f - wb - wc, wb, wc);
    return true;
}

} // namespace ka
