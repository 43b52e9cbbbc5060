#pragma once

#include "model/core/Serialise.h"

#include <QVector>
#include <QVector3D>

namespace ka {

/// \brief One side of a carton fold: the axis its face turns about, the vertices on the fold and
/// those that turn with it, and the fold's place in the fold tree.
///
/// A plain value stored in the "folds" list of the carton's fold data.
class PFoldData : public Serialise
{
public:
    PFoldData() = default;
    /// A fold record as the fold-data builder makes it: angle 0, every other field at its default.
    PFoldData(const QVector<int>& foldIndexes, const QVector<int>& rotationIndexes, qint32 edgeID, qint32 faceID,
              const QVector3D& foldRotationPnt, const QVector3D& foldRotationNormal);
    PFoldData(const PFoldData& other) = default;
    PFoldData& operator=(const PFoldData& other) = default;

    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// A point on the fold's axis and the axis's unit direction.
    QVector3D foldRotationPnt;
    QVector3D foldRotationNormal;
    /// The fold's current angle.
    float angle = 0.0f;
    /// Mesh indexes of the vertices that turn about this fold.
    QVector<int> rotationIndexes;
    /// Mesh indexes of the vertices on the fold, in order along it.
    QVector<int> foldIndexes;
    /// The die-line ID of the fold edge; -1 none.
    qint32 edgeID = -1;
    /// The ID of the face this record belongs to; -1 none.
    qint32 faceID = -1;
    /// Positions, in the fold records, of the same fold edge on the faces beyond it.
    QVector<int> children;
    bool isSingleCurveFoldFace = false;
    /// A curved fold (more than two fold vertices).
    bool isCurveFold = false;
    /// The fold type of the die-line edge.
    qint32 foldType = 1;
    /// Straight distance between the first and last fold vertex, and length along the vertices.
    float foldLength = 0.0f;
    float curveLength = 0.0f;
    bool cyclicFold = false;
};

} // namespace ka
