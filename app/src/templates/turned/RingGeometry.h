#pragma once

#include <QPointF>
#include <QString>
#include <QVector>
#include <QVector3D>

namespace ka {

class Mesh;
class Spinner3DObject;

// Geometry over the cross-section rings a swept bag or a modeller stack is built from.

/// The ring between a and b at t: both taken at their natural size and relative to their centres,
/// blended point by point and lowered by yOffset; *scale gets the blend of their widths and depths.
/// Rings of different sample counts cannot blend: a's own points come back and *scale is untouched.
QVector<QVector3D> InterpolateShapePoints(const Spinner3DObject& a, const Spinner3DObject& b, QPointF* scale,
                                          float t, float yOffset);

/// Cuts the ring sequence of a sweep (each ring, then its interim or arc rings, then one closing
/// ring) into mesh sections at the rings listed in groupEnds (ascending ring indices) and appends
/// each section's running indices to groups. An end ring closes its section; its extra rings open
/// the next one.
/// Whether the two rings' 2-D outline lines agree in number and, within 1e-12, in every coordinate.
bool SameRingOutline(const Spinner3DObject& a, const Spinner3DObject& b);

/// How many in-between rings go from a to b: none between equal outlines, else one for about
/// every 2 mm of height between them.
int InBetweenRingCount(const Spinner3DObject& a, const Spinner3DObject& b);

/// count rings evenly between a and b (a's copies, a's sampling at steps): each blended from both
/// outlines at its fraction f = k / (count + 1), at the blended height, size, centre and tilts
/// (both taken signed, as SignedAngle gives them). The caller owns the rings.
QVector<Spinner3DObject*> InBetweenRings(const Spinner3DObject& a, const Spinner3DObject& b, int count,
                                         const QVector<float>& steps);

/// The rings as the loft takes them: each followed by its arc rings when it is an arc, else by its
/// interim rings.
QVector<Spinner3DObject*> FlattenedRings(const QVector<Spinner3DObject*>& rings);

/// One exported loft section as a triangle mesh named name (flags 0, material 0, one texture set
/// of two components). False, with mesh untouched, when the index count is not a whole number of
/// triangles.
bool SweepSectionMesh(const QString& name, const QVector<QVector3D>& vertices, const QVector<QVector3D>& normals,
                      const QVector<QVector3D>& texCoords, const QVector<int>& indices, Mesh& mesh);

void RingIndexGroups(const QVector<Spinner3DObject*>& rings, const QVector<int>& groupEnds,
                     QVector<QVector<int>>& groups);

} // namespace ka
