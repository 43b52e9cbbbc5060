#include "model/core/PhysicsConstraint.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

PhysicsConstraint::PhysicsConstraint(const QVector3D& pointA, const QVector3D& pointB)
    : point3DA(pointA), point3DB(pointB)
{
}

void PhysicsConstraint::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("point3DA"), point3DA);
    reader.ReadValue(QStringLiteral("point3DB"), point3DB);
    reader.ReadValue(QStringLiteral("pointAIndexes"), pointAIndexes);
    reader.ReadValue(QStringLiteral("pointBIndexes"), pointBIndexes);
    reader.ReadValue(QStringLiteral("pA_to_pB"), pA_to_pB);
}

void PhysicsConstraint::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("point3DA"), point3DA);
    writer.WriteValue(QStringLiteral("point3DB"), point3DB);
    writer.WriteValue(QStringLiteral("pointAIndexes"), pointAIndexes);
    writer.WriteValue(QStringLiteral("pointBIndexes"), pointBIndexes);
    writer.WriteValue(QStringLiteral("pA_to_pB"), pA_to_pB);
}

bool PhysicsConstraint::operator==(const PhysicsConstraint& other) const
{
    return point3DA == other.point3DA && point3DB == other.point3DB && pointAIndexes == other.pointAIndexes
        && pointBIndexes == other.pointBIndexes && pA_to_pB == other.pA_to_pB;
}

} // namespace ka
