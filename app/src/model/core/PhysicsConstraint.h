#pragma once

#include "model/core/Serialise.h"

#include <QVector>
#include <QVector3D>

namespace ka {

/// \brief A link between two sets of vertices of one mesh, kept for the physics net that moves
/// points together.
///
/// Stored as a nested record ("point3DA", "point3DB", "pointAIndexes", "pointBIndexes",
/// "pA_to_pB"); a key missing from a file leaves its field as it was.
class PhysicsConstraint : public Serialise
{
public:
    PhysicsConstraint() = default;
    PhysicsConstraint(const QVector3D& pointA, const QVector3D& pointB);
    PhysicsConstraint(const PhysicsConstraint& other) = default;
    PhysicsConstraint& operator=(const PhysicsConstraint& other) = default;

    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// Exact comparison of all five fields (index lists in order; a NaN is never equal).
    bool operator==(const PhysicsConstraint& other) const;
    bool operator!=(const PhysicsConstraint& other) const { return !(*this == other); }

    QVector3D point3DA;
    QVector3D point3DB;
    /// Vertex indices in the owning mesh tied to end A and to end B.
    QVector<int> pointAIndexes;
    QVector<int> pointBIndexes;
    /// The offset from end A to end B, set by the physics code that builds the link.
    QVector3D pA_to_pB;
};

} // namespace ka
