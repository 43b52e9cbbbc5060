#include "model/core/Plane.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

#include <cmath>

namespace ka {

Plane::Plane(float a, float b, float c, float d) : normal(a, b, c), dist(d) {}

Plane::Plane(const QVector3D& normal, float dist) : normal(normal), dist(dist) {}

Plane::Plane(const QVector3D& normal, const QVector3D& point)
    : normal(normal.normalized()), dist(QVector3D::dotProduct(this->normal, point))
{
}

Plane::Plane(const QVector3D& a, const QVector3D& b, const QVector3D& c)
    : normal(QVector3D::crossProduct(b - a, c - a).normalized()), dist(QVector3D::dotProduct(normal, a))
{
}

void Plane::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("normal"), normal);
    reader.ReadValue(QStringLiteral("dist"), dist);
}

void Plane::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("normal"), normal);
    writer.WriteValue(QStringLiteral("dist"), dist);
}

void Plane::Normalise()
{
    *this /= normal.length();
}

Plane Plane::Normalised() const
{
    return *this / normal.length();
}

Plane& Plane::operator/=(float s)
{
    normal /= s;
    dist /= s;
    return *this;
}

Plane operator/(const Plane& plane, float s)
{
    return Plane(plane.normal / s, plane.dist / s);
}

bool Plane::IsSimilar(const Plane& other, float normalTolerance, float distTolerance) const
{
    return std::fabs(other.dist - dist) <= distTolerance &&
           1.0f - QVector3D::dotProduct(other.normal, normal) <= normalTolerance;
}

bool Plane::IntersectSegment(const QVector3D& a, const QVector3D& b, QVector3D& hit) const
{
    const QVector3D d = b - a;
    const float t = (dist - QVector3D::dotProduct(normal, a)) / QVector3D::dotProduct(normal, d);
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    hit = a + t * d;
    return true;
}

} // namespace ka
