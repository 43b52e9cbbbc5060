#include "geometry/SimplifyOutline.h"

namespace ka {

namespace {

constexpr int kSamplesPerPiece = 25;

/// The two control points either side of p, from its neighbours before and after.
void ControlPoints(const QVector2D& before, const QVector2D& p, const QVector2D& after, QVector2D& in,
                   QVector2D& out)
{
    const QVector2D m1 = (before + p) * 0.5f;
    const QVector2D m2 = (p + after) * 0.5f;
    const float l1 = (p - before).length();
    const float l2 = (after - p).length();
    // Coincident neighbours give no direction: the control points stay on the point.
    if (!(l1 + l2 > 0.0f)) {
        in = out = p;
        return;
    }
    const QVector2D split = m1 + (m2 - m1) * (l1 / (l1 + l2));
    in = p + (m1 - split);
    out = p + (m2 - split);
}

QVector2D Bezier(const QVector2D& p0, const QVector2D& c0, const QVector2D& c1, const QVector2D& p1, float t)
{
    const float s = 1.0f - t;
    return p0 * (s * s * s) + c0 * (3.0f * s * s * t) + c1 * (3.0f * s * t * t) + p1 * (t * t * t);
}

} // namespace

QVector<QVector2D> SimplifyOutline(const QVector<QVector2D>& points, float lead, float unused)
{
    Q_UNUSED(unused);
    QVector<QVector2D> curve;
    const int n = points.size();
    if (n < 3)
        return curve;

    // Control points of every input point; the ends take the guides as neighbours when there are
    // guides, else their own position (a straight start).
    QVector<QVector2D> in(n), out(n);
    for (int i = 0; i < n; ++i) {
        const bool first = i == 0, last = i == n - 1;
        if ((first || last) && lead == 0.0f) {
            in[i] = out[i] = points[i];
            continue;
        }
        const QVector2D before = first ? QVector2D(points[0].x(), points[0].y() - lead) : points[i - 1];
        const QVector2D after = last ? QVector2D(points[i].x(), points[i].y() + lead) : points[i + 1];
        ControlPoints(before, points[i], after, in[i], out[i]);
    }

    curve.reserve((n - 1) * (kSamplesPerPiece - 1) + 1);
    for (int i = 0; i + 1 < n; ++i) {
        for (int k = i == 0 ? 0 : 1; k < kSamplesPerPiece; ++k) {
            const float t = float(k) / float(kSamplesPerPiece - 1);
            // The piece's ends are the input points themselves, not their rounded evaluation.
            if (k == 0)
                curve.append(points[i]);
            else if (k == kSamplesPerPiece - 1)
                curve.append(points[i + 1]);
            else
                curve.append(Bezier(points[i], out[i], in[i + 1], points[i + 1], t));
        }
    }
    if (curve.last() != points.last())
        curve.append(points.last());
    return curve;
}

} // namespace ka
