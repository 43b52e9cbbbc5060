/*
 * Saves and loads one face's fold data as named values under the same keys in both directions,
 * taking counts, fold type and triangles as stored instead of working them out again.
 */
#include "carton/records/PFaceData.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

void PFaceData::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("faceID"), faceID);
    reader.ReadValue(QStringLiteral("faceIndexes"), faceIndexes);
    // These are positions in the fold list, not IDs, so reordering or removing fold records
    // without updating them makes them point at other folds.
    reader.ReadValue(QStringLiteral("connectedFolds"), connectedFolds);
    reader.ReadValue(QStringLiteral("faceConstraints"), faceConstraints);
    reader.ReadValue(QStringLiteral("numFlatFolds"), numFlatFolds);
    reader.ReadValue(QStringLiteral("numCurveFolds"), numCurveFolds);
    reader.ReadValue(QStringLiteral("faceFoldType"), faceFoldType);
    // Local indexes: with the face's first vertex at mesh position 40, the stored triple 0, 1, 2
    // means mesh vertices 40, 41 and 42. The other vertex lists here already hold mesh positions.
    reader.ReadValue(QStringLiteral("triIndices"), triIndices);
    reader.ReadValue(QStringLiteral("edgeVertIndexes"), edgeVertIndexes);
    reader.ReadValue(QStringLiteral("faceFoldIndexes"), faceFoldIndexes);
    reader.ReadValue(QStringLiteral("baseFaceFoldIndexes"), baseFaceFoldIndexes);
    // A stored -1 means that there is no such mesh, so test for it before using the value as a
    // position.
    reader.ReadValue(QStringLiteral("frontMeshIndex"), frontMeshIndex);
    reader.ReadValue(QStringLiteral("backMeshIndex"), backMeshIndex);
    reader.ReadValue(QStringLiteral("sideMeshIndex"), sideMeshIndex);
    reader.ReadValue(QStringLiteral("xScale"), xScale);
    reader.ReadValue(QStringLiteral("yScale"), yScale);
}

void PFaceData::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("faceID"), faceID);
    writer.WriteValue(QStringLiteral("faceIndexes"), faceIndexes);
    writer.WriteValue(QStringLiteral("connectedFolds"), connectedFolds);
    writer.WriteValue(QStringLiteral("faceConstraints"), faceConstraints);
    // The two counts also cover folds on inner faces, so their sum need not equal the size of
    // connectedFolds.
    writer.WriteValue(QStringLiteral("numFlatFolds"), numFlatFolds);
    writer.WriteValue(QStringLiteral("numCurveFolds"), numCurveFolds);
    writer.WriteValue(QStringLiteral("faceFoldType"), faceFoldType);
    writer.WriteValue(QStringLiteral("triIndices"), triIndices);
    writer.WriteValue(QStringLiteral("edgeVertIndexes"), edgeVertIndexes);
    writer.WriteValue(QStringLiteral("faceFoldIndexes"), faceFoldIndexes);
    writer.WriteValue(QStringLiteral("baseFaceFoldIndexes"), baseFaceFoldIndexes);
    writer.WriteValue(QStringLiteral("frontMeshIndex"), frontMeshIndex);
    writer.WriteValue(QStringLiteral("backMeshIndex"), backMeshIndex);
    writer.WriteValue(QStringLiteral("sideMeshIndex"), sideMeshIndex);
    writer.WriteValue(QStringLiteral("xScale"), xScale);
    writer.WriteValue(QStringLiteral("yScale"), yScale);
}

} // namespace ka
