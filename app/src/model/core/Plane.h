#pragma once

#include "model/core/Serialise.h"

#include <QVector3D>

namespace ka {

/// \brief A plane in normal-and-distance form: p lies on it when normal · p = dist.
///
/// Used by geometry, picking, clipping and folding code, and stored as a nested record
/// ("normal", "dist"). The normal is unit length only after the normalising constructors and
/// operations; the other forms keep what they are given.
class Plane : public Serialise
{
public:
    Plane() = default;
    Plane(float a, float b, float c, float d);
    Plane(const QVector3D& normal, float dist);
    /// The plane through point with the given normal, normalised.
    Plane(const QVector3D& normal, const QVector3D& point);
    /// The plane through a, b and c, facing the side from which they run counter-clockwise.
    Plane(const QVector3D& a, const QVector3D& b, const QVector3D& c);
    Plane(const Plane& other) = default;
    Plane& operator=(const Plane& other) = default;

    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// normal · p − dist: signed, and the true distance when the normal has unit length.
    float Distance(const QVector3D& p) const { return QVector3D::dotProduct(p, normal) - dist; }

    /// Divides normal and dist by the normal's length.
    void Normalise();
    Plane Normalised() const;

    Plane& operator/=(float s);
    /// The same plane facing the other way.
    Plane operator-() const { return Plane(-normal, -dist); }

    bool IsSimilar(const Plane& other, float normalTolerance, float distTolerance) const;

    /// Where segment ab meets the plane, when it does with 0 <= t <= 1; hit is unchanged otherwise.
    bool IntersectSegment(const QVector3D& a, const QVector3D& b, QVector3D& hit) const;

    QVector3D normal;
    float dist = 0.0f;
};

Plane operator/(const Plane& plane, float s);

} // namespace ka
