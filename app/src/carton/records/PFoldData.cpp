/*
 * Builds a fold record from geometry the caller supplies and saves or loads it as named values,
 * leaving the angle, children, lengths and curve flags for others to set.
 */
#include "carton/records/PFoldData.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

// The two index lists share one type, as do the two IDs and the two vectors, so a swapped pair
// still compiles. The curve fields are not derived from the lists: a record built with five
// foldIndexes has isCurveFold false and foldLength 0 until they are set.
PFoldData::PFoldData(const QVector<int>& foldIndexes, const QVector<int>& rotationIndexes, qint32 edgeID,
                     qint32 faceID, const QVector3D& foldRotationPnt, const QVector3D& foldRotationNormal)
    : foldRotationPnt(foldRotationPnt),
      foldRotationNormal(foldRotationNormal),
      rotationIndexes(rotationIndexes),
      foldIndexes(foldIndexes),
      edgeID(edgeID),
      faceID(faceID)
{
}

void PFoldData::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("foldRotationPnt"), foldRotationPnt);
    // Taken as stored, without normalising, so its unit length rests on the record that was
    // written.
    reader.ReadValue(QStringLiteral("foldRotationNormal"), foldRotationNormal);
    reader.ReadValue(QStringLiteral("angle"), angle);
    reader.ReadValue(QStringLiteral("foldIndexes"), foldIndexes);
    reader.ReadValue(QStringLiteral("rotationIndexes"), rotationIndexes);
    reader.ReadValue(QStringLiteral("edgeID"), edgeID);
    reader.ReadValue(QStringLiteral("faceID"), faceID);
    // These positions stay right only while the fold list is restored in the order in which it was
    // saved.
    reader.ReadValue(QStringLiteral("children"), children);
    reader.ReadValue(QStringLiteral("isSingleCurveFoldFace"), isSingleCurveFoldFace);
    reader.ReadValue(QStringLiteral("isCurveFold"), isCurveFold);
    reader.ReadValue(QStringLiteral("foldType"), foldType);
    reader.ReadValue(QStringLiteral("foldLength"), foldLength);
    reader.ReadValue(QStringLiteral("curveLength"), curveLength);
    reader.ReadValue(QStringLiteral("cyclicFold"), cyclicFold);
}

void PFoldData::Write(DocumentWriter& writer) const
{
    // Each key has its counterpart in Read; a field added to one of the two methods only would not
    // survive a save and load.
    writer.WriteValue(QStringLiteral("foldRotationPnt"), foldRotationPnt);
    writer.WriteValue(QStringLiteral("foldRotationNormal"), foldRotationNormal);
    writer.WriteValue(QStringLiteral("angle"), angle);
    writer.WriteValue(QStringLiteral("foldIndexes"), foldIndexes);
    writer.WriteValue(QStringLiteral("rotationIndexes"), rotationIndexes);
    writer.WriteValue(QStringLiteral("edgeID"), edgeID);
    writer.WriteValue(QStringLiteral("faceID"), faceID);
    writer.WriteValue(QStringLiteral("children"), children);
    writer.WriteValue(QStringLiteral("isSingleCurveFoldFace"), isSingleCurveFoldFace);
    writer.WriteValue(QStringLiteral("isCurveFold"), isCurveFold);
    writer.WriteValue(QStringLiteral("foldType"), foldType);
    writer.WriteValue(QStringLiteral("foldLength"), foldLength);
    writer.WriteValue(QStringLiteral("curveLength"), curveLength);
    writer.WriteValue(QStringLiteral("cyclicFold"), cyclicFold);
}

} // namespace ka
