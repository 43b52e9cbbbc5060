#pragma once

#include <QVector>
#include <QVector2D>
#include <QVector3D>

namespace ka {

class Plane;

// Small geometric questions on single-precision vectors: normals, barycentric coordinates, closest
// points, segment tests against triangles, planes, cylinders and spheres, a moving sphere against a
// triangle, and clipping triangles by planes. Segment parameters are fractions from the first point
// to the second unless said otherwise. A function that answers false may still have written its
// outputs; use them only on true.

/// Unit normal of the counter-clockwise triangle abc; the zero vector for a degenerate triangle.
QVector3D TriangleNormal(const QVector3D& a, const QVector3D& b, const QVector3D& c);

/// Barycentric coordinates of p (projected into the triangle's plane); a degenerate triangle gives
/// non-finite values.
void Barycentric(const QVector3D& p, const QVector3D& a, const QVector3D& b, const QVector3D& c,
                 float& u, float& v, float& w);
void Barycentric(const QVector2D& p, const QVector2D& a, const QVector2D& b, const QVector2D& c,
                 float& u, float& v, float& w);

/// u·a + v·b + w·c.
QVector3D BarycentricPoint(const QVector3D& a, const QVector3D& b, const QVector3D& c, float u, float v, float w);

/// The point of segment ab closest to p (b for a segment of zero length).
void ClosestPointOnSegment(const QVector3D& a, const QVector3D& b, const QVector3D& p, QVector3D& point);
void ClosestPointOnSegment2D(const QVector2D& a, const QVector2D& b, const QVector2D& p, QVector2D& point);

/// Whether p, taken to lie in the triangle's plane, is inside or on the border of abc (either winding).
bool PointInTriangle(const QVector3D& p, const QVector3D& a, const QVector3D& b, const QVector3D& c);
/// Whether p is inside or on the border of the counter-clockwise triangle abc.
bool PointInTriangle2D(const QVector2D& p, const QVector2D& a, const QVector2D& b, const QVector2D& c);

/// a.y·b.x − a.x·b.y (the negated 2D cross product).
float Cross2D(const QVector2D& a, const QVector2D& b);

/// Whether segment pq enters the front face of triangle abc (one-sided, 0.001 tolerance on the
/// barycentric tests); gives the barycentric coordinates of the hit and its parameter t.
bool IntersectSegmentTriangle(const QVector3D& p, const QVector3D& q, const QVector3D& a, const QVector3D& b,
                              const QVector3D& c, float& u, float& v, float& w, float& t);

/// Whether segment ab crosses the plane with 0 <= t <= 1 (t is always written; a segment parallel
/// to the plane, in it or not, misses).
bool IntersectSegmentPlane(const QVector3D& a, const QVector3D& b, const Plane& plane, float& t);
/// The same with the hit range widened by tolerance at both ends; t is snapped into [0, 1].
bool IntersectSegmentPlane(const QVector3D& a, const QVector3D& b, const Plane& plane, float& t, float tolerance);

/// Whether segment sa-sb hits the cylinder of the given radius around the axis p-q, end caps
/// included; t is the parameter of the first contact.
bool IntersectSegmentCylinder(const QVector3D& sa, const QVector3D& sb, const QVector3D& p, const QVector3D& q,
                              float radius, float& t);
/// Whether segment sa-sb enters the side wall of that cylinder between its end planes (no caps).
bool IntersectSegmentCylinderWall(const QVector3D& sa, const QVector3D& sb, const QVector3D& p, const QVector3D& q,
                                  float radius, float& t);

/// Whether segment pq reaches the sphere; t is a distance along the segment (0 when it starts inside).
bool IntersectSegmentSphere(const QVector3D& p, const QVector3D& q, const QVector3D& centre, float radius,
                            float& t);

/// Whether a sphere whose centre moves from p0 to p1 touches the plane from its front side.
/// A centre that starts closer than radius is an embedded hit at t = 0 with contact p0.
bool IntersectMovingSpherePlane(const QVector3D& p0, const QVector3D& p1, const Plane& plane, float radius,
                                QVector3D& contact, float& t, bool& embedded);
/// Whether a sphere whose centre moves from p0 to p1 touches the front of triangle abc, and where
/// and when (t from 0 to 1) it first does. A centre that starts closer than radius to the
/// triangle's plane is an embedded hit at t = 0 with contact p0, wherever the triangle lies.
bool IntersectMovingSphereTriangle(const QVector3D& p0, const QVector3D& p1, const QVector3D& a,
                                   const QVector3D& b, const QVector3D& c, float radius, QVector3D& contact,
                                   float& t, bool& embedded);

/// Whether segment pq crosses an edge of triangle abc (edge i runs from corner i to corner i + 1),
/// leaving out skippedEdge (-1 for none). Gives the edge crossed first along pq (-1 when none) and
/// the parameter of that crossing. Collinear overlaps are no crossing.
bool IntersectSegmentTriangleEdges2D(const QVector2D& p, const QVector2D& q, const QVector2D& a,
                                     const QVector2D& b, const QVector2D& c, int& edge, float& t,
                                     int skippedEdge);

/// The world axis direction (+X, -X, +Y, -Y, +Z, -Z, the first of these on a tie) nearest to v's
/// direction; +X for the zero vector.
QVector3D SnapToAxis(const QVector3D& v);

/// Clips each triangle (three points each) by every plane in turn, keeping the part behind all of
/// them (negative signed distance), and appends what is left, fan-triangulated, to out. A triangle
/// with no point behind a plane is dropped. True when some triangle was cut.
bool ClipTrianglesByPlanes(const QVector<QVector3D>& triangles, const QVector<Plane>& planes,
                           QVector<QVector3D>& out);

} // namespace ka
