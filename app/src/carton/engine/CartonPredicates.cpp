#include "carton/engine/CartonCommon.h"
#include "carton/engine/CartonCreate.h"
#include "geometry/primitives/Intersection.h"

#include <QLineF>
#include <QRectF>

namespace ka {

namespace {

QVector<QLineF> FacePredicateSegments(const DielineFace& face)
{
    QVector<QLineF> segments;
    for (const DielineEdge& edge : face.edges)
        for (int k = 1; k < edge.points.size(); ++k)
            segments.append(QLineF(edge.points[k - 1].toPointF(), edge.points[k].toPointF()));
    return segments;
}

} // namespace

bool DielineFaceInside(const DielineFace& inner, const DielineFace& outer)
{
    const QRectF ra = FaceRect(inner);
    const QRectF rb = FaceRect(outer);
    if (!ra.intersects(rb))
        return false;
    const QVector<QLineF> segments = FacePredicateSegments(outer);
    for (const DielineEdge& edge : inner.edges) {
        for (const QVector2D& point : edge.points) {
            const QPointF p = point.toPointF();
            bool onOutline = false;
            int crossings = 0;
            for (const QLineF& s : segments) {
                QVector2D closest;
                ClosestPointOnSegment2D(QVector2D(s.p1()), QVector2D(s.p2()), point, closest);
                if ((closest - point).lengthSquared() < 0.0001f) {
                    onOutline = true;
                    break;
                }
                // Even-odd count along a ray to the right; a segment counts when its ends lie on
                // either side of the ray's line, one of them possibly on it (half-open), so a
                // ray through a corner of the outline is counted once, not twice.
                const bool above1 = s.y1() > p.y();
                const bool above2 = s.y2() > p.y();
                if (above1 == above2)
                    continue;
                const double x = s.x1() + (p.y() - s.y1()) * (s.x2() - s.x1()) / (s.y2() - s.y1());
                if (x > p.x())
                    ++crossings;
            }
            if (!onOutline && crossings % 2 == 0)
                return false;
        }
    }
    return true;
}

bool IsCounterClockwise(const QVector<QVector2D>& polygon)
{
    const int n = polygon.size();
    if (n == 0)
        return true;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const int j = i == 0 ? n - 1 : i - 1;
        const float term = (polygon[j].x() + polygon[i].x()) * (polygon[j].y() - polygon[i].y());
        sum += term;
    }
    return !(sum > 0.0);
}

} // namespace ka
