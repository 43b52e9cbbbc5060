/*
 * Plane geometry for the seal flange: a cheap bounds test of holes against a quad, a ray cast onto
 * the seal edges, and tessellation of a polygon with holes. The bounds test can report a touch
 * where the shapes themselves do not meet, but the tessellation takes the real outlines, turned by
 * the sign of their area.
 */
#include "shrink/SealFlangeGeometry.h"

#include "geometry/Tessellation.h"

#include <algorithm>

namespace ka {

namespace {
constexpr double kSealRayLength = 10000.0;
}

HoleBounds::HoleBounds(const QVector<QVector2D>& points)
{
    if (points.isEmpty())
        return;
    min = max = points.first();
    for (const QVector2D& p : points) {
        min = QVector2D(qMin(min.x(), p.x()), qMin(min.y(), p.y()));
        max = QVector2D(qMax(max.x(), p.x()), qMax(max.y(), p.y()));
    }
    centre = (min + max) / 2.0f;
    // Half the box diagonal: a 6 by 8 box gives 5.
    radius = (max - centre).length();
}

bool HoleBounds::Touches(const HoleBounds& other) const
{
    for (int axis = 0; axis < 2; ++axis) {
        if (qAbs(centre[axis] - other.centre[axis]) > radius + other.radius)
            return false;
        if (min[axis] > other.max[axis] || other.min[axis] > max[axis])
            return false;
    }
    return true;
}

bool AnyHoleTouches(const QVector<HoleBounds>& holes, const QVector<QVector2D>& quad)
{
    const HoleBounds quadBounds(quad);
    for (const HoleBounds& hole : holes) {
        if (hole.Touches(quadBounds))
            return true;
    }
    return false;
}

bool NearestSealEdgeHit(const QVector2D& from, const QVector2D& direction, const QVector<QLineF>& seamlines,
                        QPointF& hit)
{
    const QPointF start = from.toPointF();
    // The direction is not normalised here, so the ray has its stated length only for a unit
    // vector; one of length 2 reaches 20000.
    const QLineF ray(start, start + direction.toPointF() * kSealRayLength);
    double best = -1.0;
    for (const QLineF& edge : seamlines) {
        QPointF point;
        if (ray.intersects(edge, &point) != QLineF::BoundedIntersection)
            continue;
        const double distance = QLineF(start, point).length();
        // A negative best means no crossing yet. At equal distances the earlier edge stays, and
        // without a crossing hit is left untouched.
        if (best < 0.0 || distance < best) {
            best = distance;
            hit = point;
        }
    }
    return best >= 0.0;
}

double TwiceSignedArea(const QVector<QVector2D>& polygon)
{
    double a = 0.0;
    // j trails i and starts at the last point, which brings in the closing edge. The square (0,0),
    // (1,0), (1,1), (0,1) sums to 2.
    for (int i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
        a += double(polygon[j].x()) * double(polygon[i].y()) - double(polygon[i].x()) * double(polygon[j].y());
    return a;
}

bool TessellateAroundHoles(const QVector<QVector2D>& polygon, const QVector<QVector<QVector2D>>& holes,
                           QVector<QVector2D>& vertices, QVector<uint>& triangles)
{
    // The tessellator fills positive winding: a counter-clockwise outside, clockwise holes.
    QVector<QVector2D> outline = polygon;
    if (TwiceSignedArea(outline) < 0.0)
        std::reverse(outline.begin(), outline.end());
    QVector<QVector<QVector2D>> inner = holes;
    for (QVector<QVector2D>& hole : inner) {
        if (TwiceSignedArea(hole) > 0.0)
            std::reverse(hole.begin(), hole.end());
    }
    return TessellatePolygon(outline, inner, vertices, triangles);
}

} // namespace ka
