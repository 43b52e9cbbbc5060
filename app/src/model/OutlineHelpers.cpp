#include "model/OutlineHelpers.h"

#include "geometry/primitives/AABoundingBox.h"
#include "geometry/primitives/BezierSegment.h"
#include "model/Mesh.h"
#include "model/core/Plane.h"

#include <QMatrix4x4>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// Restarts of the resampling with a smaller step before the last pass is taken as it is.
constexpr int kResampleMaxPasses = 200;
// The smallest step the resampling tries, as a fraction of the outline's length.
constexpr float kResampleMinStepFraction = 1.0e-5f;

// (a - o) x (b - o).
double OutlineCross(const QVector2D& o, const QVector2D& a, const QVector2D& b)
{
    return (double(a.x()) - o.x()) * (double(b.y()) - o.y()) - (double(a.y()) - o.y()) * (double(b.x()) - o.x());
}

QVector2D OutlineBoxCentre(const QVector<QVector2D>& outline)
{
    const AABoundingBox box(outline, 0, -1);
    if (!box.valid)
        return QVector2D(0.0f, 0.0f);
    return box.Centre().toVector2D();
}

// The control points of the segment from p1 to p2 with neighbours p0 and p3, smoothing 0.5.
void OutlineControlPoints(const QVector2D& p0, const QVector2D& p1, const QVector2D& p2, const QVector2D& p3,
                          QVector2D& c1, QVector2D& c2)
{
    const QVector2D m1 = (p0 + p1) / 2.0f;
    const QVector2D m2 = (p1 + p2) / 2.0f;
    const QVector2D m3 = (p2 + p3) / 2.0f;
    const float l1 = (p1 - p0).length();
    const float l2 = (p2 - p1).length();
    const float l3 = (p3 - p2).length();
    const float k1 = l1 / (l1 + l2);
    const float k2 = l2 / (l2 + l3);
    const QVector2D b1 = m1 + (m2 - m1) * k1;
    const QVector2D b2 = m2 + (m3 - m2) * k2;
    c1 = p1 + (m2 - b1) * 0.5f;
    c2 = p2 + (m2 - b2) * 0.5f;
}

// One pass of the resampling with a fixed step; the closing point may repeat the first.
QVector<QVector2D> ResampleOutlinePass(const QVector<QVector2D>& outline, float step)
{
    QVector<QVector2D> result;
    result.append(outline[0]);
    float carry = 0.0f;
    const int n = outline.size();
    for (int i = 0; i < n; ++i) {
        const QVector2D a = outline[i];
        const QVector2D b = outline[(i + 1) % n];
        const float length = (b - a).length();
        if (carry + length < step) {
            carry += length;
            continue;
        }
        const QVector2D direction = (b - a) / length;
        float along = step - carry;
        result.append(a + direction * along);
        while (length - along >= step) {
            along += step;
            result.append(a + direction * along);
        }
        carry = length - along;
    }
    return result;
}

} // namespace

QVector<QVector2D> OutlineHull(const QVector<QVector2D>& points)
{
    if (points.size() < 2)
        return {};
    QVector<QVector2D> sorted = points;
    std::sort(sorted.begin(), sorted.end(), [](const QVector2D& a, const QVector2D& b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    });
    const int n = sorted.size();
    QVector<QVector2D> hull(2 * n);
    int k = 0;
    for (int i = 0; i < n; ++i) {
        while (k >= 2 && OutlineCross(hull[k - 2], hull[k - 1], sorted[i]) <= 0.0)
            --k;
        hull[k++] = sorted[i];
    }
    for (int i = n - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && OutlineCross(hull[k - 2], hull[k - 1], sorted[i]) <= 0.0)
            --k;
        hull[k++] = sorted[i];
    }
    hull.resize(k - 1);
    return hull;
}

void CountVerticesInsidePlanes(const Mesh& mesh, const Mesh* anim, float t, const QMatrix4x4& m,
                               const QVector<Plane>& planes, int& inside, int& outside)
{
    inside = 0;
    outside = 0;
    if (planes.isEmpty()) {
        inside = mesh.vertices.size();
        return;
    }
    for (int i = 0; i < mesh.vertices.size(); ++i) {
        QVector3D p = mesh.vertices[i];
        if (anim && i < anim->vertices.size())
            p += (anim->vertices[i] - p) * t;
        p = m.map(p);
        const bool in = std::all_of(planes.cbegin(), planes.cend(),
                                    [&p](const Plane& plane) { return plane.Distance(p) <= 0.0f; });
        ++(in ? inside : outside);
    }
}

QVector<QVector2D> SmoothClosedOutline(const QVector<QVector2D>& outline)
{
    QVector<QVector2D> result;
    const int n = outline.size();
    QVector<QVector2D> piece;
    for (int i = 0; i < n; ++i) {
        const QVector2D& p0 = outline[(i + n - 1) % n];
        const QVector2D& p1 = outline[i];
        const QVector2D& p2 = outline[(i + 1) % n];
        const QVector2D& p3 = outline[(i + 2) % n];
        QVector2D c1, c2;
        OutlineControlPoints(p0, p1, p2, p3, c1, c2);
        BezierSegment(p1, p2, c1, c2).SampleAdaptive(2.0f, -1.0f, piece);
        piece.removeLast();
        result += piece;
    }
    return result;
}

QVector<QVector2D> SmoothOpenOutline(const QVector<QVector2D>& points, float resolution, float extension)
{
    Q_UNUSED(resolution);
    if (points.size() < 3)
        return {};
    QVector<QVector2D> copy = points;
    if (extension != 0.0f) {
        copy.prepend(QVector2D(points.first().x(), points.first().y() - extension));
        copy.append(QVector2D(points.last().x(), points.last().y() + extension));
    }
    QVector<QVector2D> result;
    QVector<QVector2D> piece;
    for (int i = 1; i <= copy.size() - 3; ++i) {
        QVector2D c1, c2;
        OutlineControlPoints(copy[i - 1], copy[i], copy[i + 1], copy[i + 2], c1, c2);
        BezierSegment(copy[i], copy[i + 1], c1, c2).Sample(25, piece);
        piece.removeLast();
        result += piece;
    }
    if (result.isEmpty() || result.last() != points.last())
        result.append(points.last());
    return result;
}

QVector<QVector2D> OffsetOutlineFromCentre(const QVector<QVector2D>& outline, float d)
{
    const QVector2D centre = OutlineBoxCentre(outline);
    QVector<QVector2D> result;
    result.reserve(outline.size());
    for (const QVector2D& p : outline)
        result.append(p + (p - centre).normalized() * d);
    return result;
}

QVector<QVector2D> ResampleClosedOutline(const QVector<QVector2D>& outline, float step)
{
    const float length = ClosedOutlineLength(outline);
    if (outline.isEmpty() || !(step > 0.0f) || !(length > 0.0f) || !std::isfinite(step) || !std::isfinite(length))
        return outline;
    // Below this step a pass would place more points than the outline is worth, and a step that
    // shrinks this far means the outline is much shorter than the step asked for.
    const float minStep = length * kResampleMinStepFraction;
    if (step < minStep)
        return outline;
    QVector<QVector2D> result;
    for (int pass = 0; pass < kResampleMaxPasses; ++pass) {
        result = ResampleOutlinePass(outline, step);
        const float gap = (result.first() - result.last()).length();
        if (gap > step - 0.01f)
            return result;
        const float smaller = step - std::abs(gap - step) / float(result.size());
        if (!(smaller >= minStep))
            break;
        step = smaller;
    }
    // The step did not settle: keep the last pass, without a closing point that repeats the first.
    if (result.size() > 1 && (result.first() - result.last()).length() <= step - 0.01f)
        result.removeLast();
    return result;
}

bool IsOutlineCircular(const QVector<QVector2D>& outline, float& radius, float tolerance)
{
    if (outline.isEmpty())
        return false;
    const AABoundingBox box(outline, 0, -1);
    const QVector2D centre = box.valid ? box.Centre().toVector2D() : QVector2D(0.0f, 0.0f);
    const float width = box.maxima.x() - box.minima.x();
    const float height = box.maxima.y() - box.minima.y();
    if (std::abs(width - height) > 2.0f * std::sqrt(tolerance * tolerance * 0.5f))
        return false;
    float smallest = 99999.0f;
    float largest = -99999.0f;
    for (const QVector2D& p : outline) {
        const float distance = (p - centre).length();
        smallest = std::min(smallest, distance);
        largest = std::max(largest, distance);
    }
    radius = largest;
    return largest - smallest < tolerance;
}

float ClosedOutlineLength(const QVector<QVector2D>& outline)
{
    float length = 0.0f;
    const int n = outline.size();
    for (int i = 0; i < n; ++i)
        length += (outline[(i + 1) % n] - outline[i]).length();
    return length;
}

QVector<QVector2D> FitOutlineLength(const QVector<QVector2D>& outline, float targetLength)
{
    const float l0 = ClosedOutlineLength(outline);
    if (l0 == targetLength)
        return outline;
    const float l1 = ClosedOutlineLength(OffsetOutlineFromCentre(outline, 1.0f));
    return OffsetOutlineFromCentre(outline, (targetLength - l0) / (l1 - l0));
}

QVector<QVector2D> RotateOutlineToSeam(const QVector<QVector2D>& outline, bool alongX)
{
    const int n = outline.size();
    if (n == 0)
        return {};
    const QVector2D centre = OutlineBoxCentre(outline);

    double orientation = 0.0;
    for (int i = 0; i < n; ++i) {
        const QVector2D& prev = outline[(i + n - 1) % n];
        const QVector2D& p = outline[i];
        orientation += double((prev.y() - p.y()) * (prev.x() + p.x()));
    }
    QVector<QVector2D> points = outline;
    if (!(orientation > 0.0))
        std::reverse(points.begin(), points.end());

    const QVector2D direction = alongX ? QVector2D(1.0f, 0.0f) : QVector2D(0.0f, 1.0f);
    const float reference = QVector2D::dotProduct(centre, direction);
    int start = -1;
    QVector2D crossing;
    for (int i = 0; i < n && start < 0; ++i) {
        const int j = (i + 1) % n;
        const float a = QVector2D::dotProduct(points[i], direction) - reference;
        const float b = QVector2D::dotProduct(points[j], direction) - reference;
        if (a >= 0.0f && b < 0.0f) {
            start = i;
            crossing = points[i] + (points[j] - points[i]) * (a / (a - b));
        }
    }
    if (start < 0)
        return points;

    // Back from the crossing by a quarter of the length; one round at most, so points that are
    // not finite cannot keep the walk going.
    float remaining = ClosedOutlineLength(points) * 0.25f;
    int k = start;
    int seam = start;
    for (int round = 0; round <= n; ++round) {
        const QVector2D p = points[k];
        const float distance = (p - crossing).length();
        if (std::abs(distance - remaining) < 0.01f) {
            seam = k;
            break;
        }
        if (distance > remaining) {
            points.insert(k + 1, crossing + (p - crossing).normalized() * remaining);
            seam = k + 1;
            break;
        }
        remaining -= distance;
        crossing = p;
        k = k == 0 ? points.size() - 1 : k - 1;
        seam = k;
    }

    QVector<QVector2D> result;
    result.reserve(points.size());
    for (int i = 0; i < points.size(); ++i)
        result.append(points[(seam + i) % points.size()]);
    return result;
}

} // namespace ka
