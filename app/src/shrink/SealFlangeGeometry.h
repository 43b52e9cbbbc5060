#pragma once

#include <QLineF>
#include <QPointF>
#include <QVector2D>
#include <QVector>

namespace ka {

/// \brief The box and circle round a hole or a flange quad, for the quick test of whether a hole
/// may reach into a quad of the seal flange.
struct HoleBounds
{
    QVector2D min;
    QVector2D max;
    QVector2D centre;
    float radius = 0.0f;

    HoleBounds() = default;
    explicit HoleBounds(const QVector<QVector2D>& points);

    /// On each axis the centres lie within the two radii and the ranges overlap (bounds inclusive).
    bool Touches(const HoleBounds& other) const;
};

/// Whether any of the holes may touch the quad.
bool AnyHoleTouches(const QVector<HoleBounds>& holes, const QVector<QVector2D>& quad);

/// The nearest point where the ray from `from` along `direction` (10000 units long) crosses a seal
/// edge inside both segments; false when it crosses none.
bool NearestSealEdgeHit(const QVector2D& from, const QVector2D& direction, const QVector<QLineF>& seamlines,
                        QPointF& hit);

/// Twice the signed area of the closed polygon (positive counter-clockwise).
double TwiceSignedArea(const QVector<QVector2D>& polygon);

/// Tessellates the polygon minus the holes, whatever their windings, into counter-clockwise
/// triangles; false when the tessellator failed.
bool TessellateAroundHoles(const QVector<QVector2D>& polygon, const QVector<QVector<QVector2D>>& holes,
                           QVector<QVector2D>& vertices, QVector<uint>& triangles);

} // namespace ka
