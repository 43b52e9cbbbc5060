#include "geometry/primitives/BezierSegment.h"

#include <cmath>

namespace ka {

namespace {

// Halvings below the first split of the whole range. Ranges then get no shorter than 2^-19 of the
// curve: chords of 1 on curves half a million units long, and a bound on the points (and the
// recursion) for curves longer than that or with huge coordinates.
constexpr int kMaxBezierDepth = 18;

bool FiniteBezierPoint(const QVector2D& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

BezierSegment::BezierSegment(const QVector2D& p0, const QVector2D& p1, const QVector2D& c0, const QVector2D& c1)
{
    Set(p0, p1, c0, c1);
}

void BezierSegment::Set(const QVector2D& p0, const QVector2D& p1, const QVector2D& c0, const QVector2D& c1)
{
    m_endPoints.clear();
    m_handles.clear();
    m_endPoints << p0 << p1;
    m_handles << c0 << c1;
}

// The curve point at parameter 1 - t, the factors of 1 - t in double precision and the rest in
// float; both sampling forms use it, so a parameter always gives the same point.
QVector2D BezierSegment::Evaluate(float t) const
{
    const double u = 1.0 - double(t);
    const float t3 = t * t * t;
    const float t2x3 = 3.0f * t * t;
    const float tx3 = 3.0f * t;
    const float w1 = float(double(t2x3) * u);
    const float w2 = float(double(tx3) * u * u);
    const float w3 = float(u * u * u);
    return t3 * m_endPoints[0] + w1 * m_handles[0] + w2 * m_handles[1] + w3 * m_endPoints[1];
}

void BezierSegment::Sample(int count, QVector<QVector2D>& out) const
{
    out.clear();
    if (count <= 0)
        return;
    if (count == 1) {
        out.append(m_endPoints[0]);
        return;
    }
    out.resize(count);
    for (int i = 0; i < count; ++i) {
        const float t = float(double(i) / double(count - 1));
        out[count - 1 - i] = Evaluate(t);
    }
}

void BezierSegment::SampleAdaptive(float angleDegrees, float maxLength, QVector<QVector2D>& out) const
{
    const QVector2D& p0 = m_endPoints[0];
    const QVector2D& p1 = m_endPoints[1];
    const QVector2D& c0 = m_handles[0];
    const QVector2D& c1 = m_handles[1];
    QMap<float, QVector2D> points;
    points.insert(0.0f, p0);
    points.insert(0.5f, 0.125f * p0 + 0.375f * c0 + 0.375f * c1 + 0.125f * p1);
    points.insert(1.0f, p1);
    const float minDot = float((1.0 - std::cos(double(angleDegrees) * M_PI / 180.0)) - 1.0);
    if (FiniteBezierPoint(p0) && FiniteBezierPoint(p1) && FiniteBezierPoint(c0) && FiniteBezierPoint(c1))
        Subdivide(0.0f, 0.5f, 1.0f, minDot, maxLength, 0, points);
    out.clear();
    out.reserve(points.size());
    for (auto it = points.cbegin(); it != points.cend(); ++it)
        out.append(it.value());
}

void BezierSegment::Subdivide(float t0, float tm, float t1, float minDot, float maxLength, int depth,
                              QMap<float, QVector2D>& points) const
{
    const QVector2D pm = points.value(tm);
    QVector2D a = pm - points.value(t0);
    const float aLength = a.length();
    if (aLength < 1.0f)
        return;
    a /= aLength;
    const QVector2D back = pm - points.value(t1);
    const QVector2D b = back.normalized();
    if (QVector2D::dotProduct(a, b) <= minDot) {
        if (maxLength == -1.0f)
            return;
        if (back.length() <= maxLength)
            return;
    }
    if (depth >= kMaxBezierDepth)
        return;
    const float tA = (t0 + tm) * 0.5f;
    const float tB = (tm + t1) * 0.5f;
    points.insert(tA, Evaluate(1.0f - tA));
    points.insert(tB, Evaluate(1.0f - tB));
    Subdivide(t0, tA, tm, minDot, maxLength, depth + 1, points);
    Subdivide(tm, tB, t1, minDot, maxLength, depth + 1, points);
}

namespace {

/// The handles at p1 between its neighbours p0 and p2: towards p0 (into) and towards p2 (out of),
/// placed about the midpoints of the two segments weighted by their lengths.
void SmoothingHandles(const QVector2D& p0, const QVector2D& p1, const QVector2D& p2, QVector2D& into,
                      QVector2D& outOf)
{
    constexpr float kSmoothing = 0.5f;
    const QVector2D m1 = (p0 + p1) * 0.5f;
    const QVector2D m2 = (p1 + p2) * 0.5f;
    const float l1 = (p1 - p0).length();
    const float l2 = (p2 - p1).length();
    const float k = l1 + l2 > 0.0f ? l1 / (l1 + l2) : 0.5f;
    const QVector2D bm = m1 + (m2 - m1) * k;
    into = p1 + (m1 - bm) * kSmoothing;
    outOf = p1 + (m2 - bm) * kSmoothing;
}

} // namespace

QVector<QVector2D> SmoothOutline(const QVector<QVector2D>& input, float unused, float extension)
{
    Q_UNUSED(unused)
    QVector<QVector2D> points = input;
    if (extension != 0.0f && !points.isEmpty()) {
        points.prepend(points.first() - QVector2D(0.0f, extension));
        points.append(points.last() + QVector2D(0.0f, extension));
    }
    QVector<QVector2D> out;
    if (points.size() < 3)
        return out;
    const int n = points.size();
    QVector<QVector2D> samples;
    for (int i = 1; i + 1 < n - 1; ++i) {
        QVector2D intoA, outA, intoB, outB;
        SmoothingHandles(points[i - 1], points[i], points[i + 1], intoA, outA);
        if (i + 2 < n)
            SmoothingHandles(points[i], points[i + 1], points[i + 2], intoB, outB);
        BezierSegment(points[i], points[i + 1], outA, intoB).Sample(25, samples);
        if (!out.isEmpty())
            samples.removeFirst();
        out += samples;
    }
    // Three points: no span between points[1] and points[n - 2], which are one point.
    if (out.isEmpty())
        out.append(points[1]);
    return out;
}

} // namespace ka
