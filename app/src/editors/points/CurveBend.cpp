#include "editors/points/CurveBend.h"

#include "editors/points/PositionClasses.h"
#include "geometry/ArcPath.h"

#include <QHash>
#include <QLineF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>

namespace ka {
namespace CurveBend {
namespace {

/// Slices whose first members lie this close along the slice axis are one slice.
constexpr float kSliceTolerance = 0.001f;
/// How far each perpendicular bisector reaches from its chord's middle.
constexpr double kBisectorReach = 1.0e7;

QLineF Bisector(const QPointF& a, const QPointF& b)
{
    const QPointF middle = (a + b) * 0.5;
    const QPointF along = b - a;
    const double length = std::hypot(along.x(), along.y());
    const QPointF across = QPointF(-along.y(), along.x()) / length * kBisectorReach;
    return QLineF(middle - across, middle + across);
}

} // namespace

Coincidence Coincidence::Of(const QVector<QVector3D>& positions)
{
    Coincidence result;
    const PositionClasses classes(positions);
    result.groups.resize(classes.ClassCount());
    for (int c = 0; c < classes.ClassCount(); ++c)
        result.groups[c] = QVector<int>(classes.Members(c), classes.Members(c) + classes.MemberCount(c));
    result.groupOf.resize(positions.size());
    for (int v = 0; v < positions.size(); ++v) {
        result.groupOf[v] = classes.ClassOf(v);
        // A position that is not a number equals none: a group of its own.
        if (result.groupOf[v] < 0) {
            result.groupOf[v] = result.groups.size();
            result.groups.append(QVector<int>{v});
        }
    }
    return result;
}

void CoincidentVertices(const Coincidence& coincidence, int vertex, QSet<int>& vertices)
{
    if (vertex < 0 || vertex >= coincidence.groupOf.size())
        return;
    for (int v : coincidence.groups[coincidence.groupOf[vertex]])
        vertices.insert(v);
}

int DragAxis(const QVector3D& axis)
{
    if (axis == QVector3D(1, 0, 0))
        return 0;
    if (axis == QVector3D(0, 0, 1))
        return 2;
    return 1;
}

int SliceAxis(int dragAxis, bool swap)
{
    switch (dragAxis) {
    case 0:
        return swap ? 1 : 2;
    case 2:
        return swap ? 1 : 0;
    default:
        return swap ? 2 : 0;
    }
}

Slices BuildCurveSlices(int dragAxis, bool swap, const QVector<QVector3D>& positions,
                        const QVector<int>& selected, const Coincidence& coincidence)
{
    const int k = dragAxis;
    const int u = SliceAxis(k, swap);
    const int n = positions.size();
    struct Slice
    {
        float u;
        QVector<int> vertices;
    };
    QVector<Slice> slices;
    // The slices by the slice coordinate of their first member: no two are within the tolerance
    // of each other, so a lookup meets at most three.
    std::multimap<float, int> byU;
    QVector<bool> taken(n, false);
    for (int v : selected) {
        if (v < 0 || v >= n || taken[v])
            continue;
        QVector<int> members;
        if (v < coincidence.groupOf.size())
            members = coincidence.groups[coincidence.groupOf[v]];
        else
            members = {v};
        const float at = positions[v][u];
        int into = -1;
        for (auto it = byU.lower_bound(at - kSliceTolerance); it != byU.end() && it->first <= at + kSliceTolerance;
             ++it)
            if (std::fabs(it->first - at) <= kSliceTolerance && (into < 0 || it->second < into))
                into = it->second;
        if (into < 0) {
            into = slices.size();
            slices.append(Slice{at, {}});
            if (std::isfinite(at))
                byU.emplace(at, into);
        }
        for (int m : members)
            if (m >= 0 && m < n && !taken[m]) {
                taken[m] = true;
                slices[into].vertices.append(m);
            }
    }
    std::stable_sort(slices.begin(), slices.end(), [](const Slice& a, const Slice& b) { return a.u < b.u; });

    Slices result;
    AABoundingBox all;
    QVector<AABoundingBox> boxes;
    for (const Slice& slice : qAsConst(slices)) {
        QVector<QVector3D> at;
        AABoundingBox box;
        for (int v : slice.vertices) {
            at.append(positions[v]);
            box.AddPoint(positions[v]);
        }
        all = all.United(box);
        boxes.append(box);
        result.vertices.append(slice.vertices);
        result.positions.append(at);
    }
    if (boxes.isEmpty())
        return result;
    const int t = 3 - k - u;
    const QVector3D centre = all.Centre();
    result.start[u] = all.minima[u];
    result.start[k] = boxes.first().maxima[k];
    result.start[t] = centre[t];
    result.end[u] = all.maxima[u];
    result.end[k] = boxes.last().maxima[k];
    result.end[t] = centre[t];
    if (k == 2 && swap)
        std::swap(result.start[u], result.end[u]);
    result.middle = centre;
    return result;
}

bool CircleThroughPoints(const QPointF& a, const QPointF& b, const QPointF& c, float& radius, QPointF& centre)
{
    radius = 500.0f;
    centre = QPointF(0, 0);
    if (a == b || b == c)
        return false;
    QPointF meet;
    if (Bisector(a, b).intersects(Bisector(b, c), &meet) != QLineF::BoundedIntersection)
        return false;
    centre = meet;
    radius = float(QLineF(meet, a).length());
    return true;
}

Result Bend(const Input& in)
{
    Result result;
    // A null axis: the handle was let go without a drag step, so there is nothing to bend to.
    if (in.selected.size() < 3 || in.axis.isNull() || !in.coincidence)
        return result;
    const int k = DragAxis(in.axis);
    const int u = SliceAxis(k, in.swap);
    const Slices slices = BuildCurveSlices(k, in.swap, in.positions, in.selected, *in.coincidence);
    const int count = slices.vertices.size();
    if (count < 2)
        return result;

    const auto baseOf = [&](int v) { return v < in.base.size() ? in.base[v] : in.positions[v]; };
    AABoundingBox firstSlice;
    for (int v : slices.vertices.first())
        firstSlice.AddPoint(baseOf(v));
    const float half = 0.5f * (firstSlice.maxima[k] - firstSlice.minima[k]);
    QVector3D handle = in.handle;
    handle[k] += half;
    const QVector3D& a = slices.start;
    const QVector3D& c = slices.end;
    const bool towards = !(handle[k] < a[k]);

    float radius = 0.0f;
    QPointF centre;
    const bool circle =
        in.swap && k == 2
            ? CircleThroughPoints(QPointF(c[u], c[k]), QPointF(slices.middle[u], handle[k]), QPointF(a[u], a[k]),
                                  radius, centre)
            : CircleThroughPoints(QPointF(a[u], a[k]), QPointF(handle[u], handle[k]), QPointF(c[u], c[k]), radius,
                                  centre);
    if (!circle)
        return result;
    if (towards)
        radius = -radius;

    const float length = (a - c).length();
    QPointF arcCentre;
    const QPainterPath arc = ArcPathBetween(radius, QPointF(0, 0), QPointF(0, double(length)), &arcCentre);
    QVector<QPointF> samples;
    SamplePathEvenly(arc, samples, count - 1);
    if (samples.size() < count)
        return result;
    // Both end slices keep the offset of the chord's start.
    samples.last() = samples.first();

    // Every vertex bends by its own weight; a vertex that joined through another one's position
    // takes that one's weight.
    QHash<int, float> ownWeight;
    QHash<int, float> positionWeight;
    for (int i = 0; i < in.selected.size(); ++i) {
        const int v = in.selected[i];
        const float w = in.weights.value(i, 0.0f);
        if (!ownWeight.contains(v))
            ownWeight.insert(v, w);
        if (v >= 0 && v < in.coincidence->groupOf.size() && !positionWeight.contains(in.coincidence->groupOf[v]))
            positionWeight.insert(in.coincidence->groupOf[v], w);
    }
    const auto weightOf = [&](int v) {
        const auto own = ownWeight.constFind(v);
        if (own != ownWeight.constEnd())
            return own.value();
        return v < in.coincidence->groupOf.size() ? positionWeight.value(in.coincidence->groupOf[v], 0.0f) : 0.0f;
    };

    AABoundingBox bent;
    for (int i = 0; i < count; ++i) {
        const float offset = float(samples[i].x());
        for (int v : slices.vertices[i]) {
            QVector3D q = in.positions[v];
            // From the base, not from the last step: a soft point does not creep on with every
            // mouse move.
            const float factor = in.softRadius > 0.0f ? 1.0f - weightOf(v) : 1.0f;
            q[k] = baseOf(v)[k] + factor * offset;
            result.moved.insert(v, q);
            bent.AddPoint(q);
        }
    }

    const QVector3D middle = bent.Centre();
    result.handle = middle;
    result.handle[k] = bent.maxima[k] < in.baseBox.maxima[k] || bent.minima[k] < in.baseBox.minima[k]
                           ? bent.minima[k] + half
                           : bent.maxima[k] - half;
    return result;
}

} // namespace CurveBend
} // namespace ka
