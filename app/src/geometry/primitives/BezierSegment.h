#pragma once

#include <QMap>
#include <QVector>
#include <QVector2D>

namespace ka {

/// \brief One cubic Bezier segment in the plane, turned into polylines for outlines and artwork.
///
/// Runs from p0 to p1; c0 is the handle that belongs to p0 and c1 the one that belongs to p1.
class BezierSegment
{
public:
    BezierSegment(const QVector2D& p0, const QVector2D& p1, const QVector2D& c0, const QVector2D& c1);

    void Set(const QVector2D& p0, const QVector2D& p1, const QVector2D& c0, const QVector2D& c1);

    /// count points at even parameter steps from p0 to p1, both included; count 1 gives p0 alone
    /// and count 0 or less nothing.
    void Sample(int count, QVector<QVector2D>& out) const;

    /// Points in parameter order from p0 to p1, starting from the parameters 0, 0.5 and 1 and
    /// halving a range while the polyline turns at its middle by more than angleDegrees (or, with
    /// maxLength other than -1, while the chord after the middle is longer than maxLength) and the
    /// chord before the middle is at least 1 long. Subdivision stops after a bounded number of
    /// halvings, and a segment with a non-finite point is not subdivided at all.
    void SampleAdaptive(float angleDegrees, float maxLength, QVector<QVector2D>& out) const;

private:
    QVector2D Evaluate(float t) const;
    void Subdivide(float t0, float tm, float t1, float minDot, float maxLength, int depth,
                   QMap<float, QVector2D>& points) const;

    QVector<QVector2D> m_endPoints;
    QVector<QVector2D> m_handles;
};

/// A smooth polyline from points[1] to points[n - 2]: consecutive points joined by cubic Bezier
/// spans of 25 samples (joints not repeated), whose handles come from the length-weighted
/// midpoints of the neighbouring segments (smoothing 0.5); the first and last points only steer
/// the ends. A non-zero extension first adds a point that far below the first point and one that
/// far above the last point (in y). Empty for fewer than three points. The second argument is not
/// used.
QVector<QVector2D> SmoothOutline(const QVector<QVector2D>& points, float unused, float extension);

} // namespace ka
