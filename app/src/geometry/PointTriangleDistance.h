#pragma once

#include <QVector3D>

namespace ka {

// Closest points on triangles for the remesher's projection back onto its reference surface.

/// Squared distance from p to triangle abc; nearest becomes the closest point of the triangle
/// (interior, edge or corner). A degenerate triangle (cross product of squared length below the
/// smallest normal float) is measured against its longest edge when tolerateDegenerate is set;
/// otherwise the routine reports it on the standard error stream, returns -1 and leaves nearest
/// as it was.
float distPointTriangleSquared(const QVector3D& p, const QVector3D& a, const QVector3D& b, const QVector3D& c,
                               QVector3D& nearest, bool tolerateDegenerate);

/// Barycentric weights (of a, b and c) of p, taken in the coordinate plane the triangle faces
/// most. False, weights unchanged, for a triangle too small to solve.
bool TriangleBarycentric(const QVector3D& p, const QVector3D& a, const QVector3D& b, const QVector3D& c,
                         QVector3D& weights);

} // namespace ka
