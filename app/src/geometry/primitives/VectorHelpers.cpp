/*
 * Small stateless helpers for directions and angles: rotations and bases built from vectors, the
 * closest axis, and wrapping and differences in degrees. Most of the code deals with the inputs
 * where the general formula breaks down.
 */
#include "geometry/primitives/VectorHelpers.h"

#include <cmath>

namespace ka {

QQuaternion RotationBetween(const QVector3D& from, const QVector3D& to)
{
    // Both vectors must have unit length for d to be the cosine of the angle.
    const float d = QVector3D::dotProduct(from, to);
    if (d >= 1.0f)
        return QQuaternion();
    // For opposite vectors the cross product vanishes, so a half turn about any perpendicular axis
    // is used; Y replaces X when from lies along X.
    if (d < -0.999999f) {
        QVector3D axis = QVector3D::crossProduct(QVector3D(1.0f, 0.0f, 0.0f), from);
        const double lengthSquared = double(axis.x()) * axis.x() + double(axis.y()) * axis.y() +
                                     double(axis.z()) * axis.z();
        if (lengthSquared < 1e-12)
            axis = QVector3D::crossProduct(QVector3D(0.0f, 1.0f, 0.0f), from);
        return QQuaternion::fromAxisAndAngle(axis.normalized(), 180.0f);
    }
    // s is twice the cosine of half the angle. At 90 degrees d = 0 and s = 1.414, so the scalar
    // and the vector part both have length 0.707.
    const double s = std::sqrt(2.0 * (1.0 + double(d)));
    const QVector3D c = QVector3D::crossProduct(from, to);
    return QQuaternion(float(s / 2.0), float(c.x() / s), float(c.y() / s), float(c.z() / s)).normalized();
}

void PerpendicularBasis(const QVector3D& n, QVector3D& u, QVector3D& v)
{
    const float ax = std::fabs(n.x());
    QVector3D t;
    // Each branch includes the largest component, so t cannot vanish unless n is zero. For a unit
    // n, u x v gives n back.
    if (ax >= std::fabs(n.y()) && ax >= std::fabs(n.z()))
        t = QVector3D(-n.y(), n.x(), 0.0f);
    else
        t = QVector3D(0.0f, n.z(), -n.y());
    t.normalize();
    v = t;
    u = QVector3D::crossProduct(v, n);
}

QVector3D NearestAxis(const QVector3D& direction)
{
    static const QVector3D axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const QVector3D n = direction.normalized();
    QVector3D best;
    // A NaN direction passes no comparison and returns the zero vector.
    float bestDistance = 2.0f;
    for (const QVector3D& axis : axes) {
        const float distance = std::fabs(1.0f - QVector3D::dotProduct(n, axis));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = axis;
        }
    }
    return best;
}

float WrapAngle360(float degrees)
{
    // fmod rather than repeated steps of 360: above about 1e10 a step no longer changes the value,
    // and an infinite angle would never come into range.
    if (!std::isfinite(degrees))
        return 0.0f;
    float r = std::fmod(degrees, 360.0f);
    // -90 becomes 270, while a positive multiple such as 720 becomes 360 rather than 0.
    if (r < 0.0f)
        r += 360.0f;
    else if (r == 0.0f && degrees > 0.0f)
        r = 360.0f;
    return r;
}

float ShortestAngleDelta(float from, float to)
{
    const float direct = to - from;
    // Both angles are expected in 0..360. From 350 to 10 the direct way is -340 and the way
    // through zero 10 + 10, so the result is 20; the reverse gives -20.
    const float fromToZero = from < 180.0f ? from : 360.0f - from;
    const float toToZero = to < 180.0f ? to : 360.0f - to;
    const float wrap = fromToZero + toToZero;
    if (wrap >= std::fabs(direct))
        return direct;
    return to > from ? -wrap : wrap;
}

double Log2(double x)
{
    return std::log2(x);
}

} // namespace ka
