#pragma once

#include <QQuaternion>
#include <QVector3D>

namespace ka {

/// The shortest rotation that turns the unit direction from into the unit direction to (neither is
/// normalised here); opposite directions give a half turn about an axis perpendicular to from.
QQuaternion RotationBetween(const QVector3D& from, const QVector3D& to);

/// Fills u and v with two vectors perpendicular to n and to each other (unit when n is).
void PerpendicularBasis(const QVector3D& n, QVector3D& u, QVector3D& v);

/// The positive or negative coordinate axis closest to direction; ties go to the first of
/// +x, -x, +y, -y, +z, -z; a zero direction gives +x and one with a NaN component the zero vector.
QVector3D NearestAxis(const QVector3D& direction);

/// The angle in degrees brought into [0, 360]: positive multiples of 360 give 360, zero and negative
/// multiples give 0. Infinite and NaN angles (from files, say) give 0.
float WrapAngle360(float degrees);

/// The signed change in degrees that turns from into to the short way round, for angles in
/// [0, 360); when both ways are equally long it is to - from.
float ShortestAngleDelta(float from, float to);

/// The base-2 logarithm.
double Log2(double x);

} // namespace ka
