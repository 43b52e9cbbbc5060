#pragma once

#include <QVector>
#include <QVector2D>

class QMatrix4x4;

namespace ka {

class Mesh;
class Plane;

// Helpers on two-dimensional outlines: the cross-sections of the packs a shrink sleeve goes
// around, and the open curves of the carton, curved-fold and bag code. An outline is closed unless
// said otherwise: the edge after the last point leads back to the first, which is not repeated.
// Every function is pure.

/// The convex hull of points, counter-clockwise from the leftmost (lowest) point, without
/// collinear points and without repeating the first point. No point or one point give an empty
/// result, two points both.
QVector<QVector2D> OutlineHull(const QVector<QVector2D>& points);

/// Counts the vertices of mesh inside and outside planes. Each vertex is blended toward the
/// vertex of anim at the same position by t when anim is given, then mapped by m. A point is
/// inside when its signed distance to every plane is not above 0; with no planes every vertex
/// is inside.
void CountVerticesInsidePlanes(const Mesh& mesh, const Mesh* anim, float t, const QMatrix4x4& m,
                               const QVector<Plane>& planes, int& inside, int& outside);

/// The closed curve through the outline's points, made of cubic segments (smoothing factor 0.5)
/// flattened to 2 degrees. Coincident neighbouring points give NaN points.
QVector<QVector2D> SmoothClosedOutline(const QVector<QVector2D>& outline);

/// The smooth curve through an open polyline, sampled at 25 points per segment. With extension 0
/// it runs from the second point and ends at the last one; with another extension the polyline is
/// first lengthened by (0, -extension) before its first point and (0, extension) after its last.
/// resolution is not used. Fewer than three points give an empty result.
QVector<QVector2D> SmoothOpenOutline(const QVector<QVector2D>& points, float resolution, float extension);

/// Every point moved by d along the direction from the centre of the outline's bounding box to it
/// (outwards for a positive d); a point at the centre stays.
QVector<QVector2D> OffsetOutlineFromCentre(const QVector<QVector2D>& outline, float d);

/// Points spaced evenly along the closed outline, starting at its first point. The step shrinks
/// until the last point lies about one step before the first. A step that is not positive, or an
/// outline without length, gives the outline unchanged.
QVector<QVector2D> ResampleClosedOutline(const QVector<QVector2D>& outline, float step);

/// Whether the outline's points lie within tolerance of a circle about the centre of its bounding
/// box; radius becomes the largest distance when the box is square enough to be tried. An empty
/// outline is not circular. Only the points are measured, not the edges between them.
bool IsOutlineCircular(const QVector<QVector2D>& outline, float& radius, float tolerance);

/// The sum of all edge lengths, the closing edge included.
float ClosedOutlineLength(const QVector<QVector2D>& outline);

/// The outline offset from its centre so that its length becomes targetLength.
QVector<QVector2D> FitOutlineLength(const QVector<QVector2D>& outline, float targetLength);

/// The outline turned clockwise (y up) and rotated to start at the seam: a quarter of its length
/// before the point where it crosses the line through its centre, the vertical line when alongX
/// is set, else the horizontal one. An outline that never crosses that line is only turned.
QVector<QVector2D> RotateOutlineToSeam(const QVector<QVector2D>& outline, bool alongX);

} // namespace ka
