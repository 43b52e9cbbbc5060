/*
 * Stores and restores one bridge record, with its two faces' IDs, positions and vertex lists, as
 * named values.
 */
#include "carton/records/PBridgeData.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

void PBridgeData::Read(DocumentReader& reader)
{
    // Each key must be spelled as in Write, because the name is what ties a stored value to its
    // field.
    reader.ReadValue(QStringLiteral("edgeID"), edgeID);
    reader.ReadValue(QStringLiteral("faceID0"), faceID0);
    reader.ReadValue(QStringLiteral("faceID1"), faceID1);
    reader.ReadValue(QStringLiteral("edgeIndexes0"), edgeIndexes0);
    reader.ReadValue(QStringLiteral("edgeIndexes1"), edgeIndexes1);
    reader.ReadValue(QStringLiteral("faceIndex0"), faceIndex0);
    reader.ReadValue(QStringLiteral("faceIndex1"), faceIndex1);
}

void PBridgeData::Write(DocumentWriter& writer) const
{
    // Values go out in the order in which Read asks for them; a new field needs a line in both
    // methods.
    writer.WriteValue(QStringLiteral("edgeID"), edgeID);
    writer.WriteValue(QStringLiteral("faceID0"), faceID0);
    writer.WriteValue(QStringLiteral("faceID1"), faceID1);
    writer.WriteValue(QStringLiteral("edgeIndexes0"), edgeIndexes0);
    writer.WriteValue(QStringLiteral("edgeIndexes1"), edgeIndexes1);
    writer.WriteValue(QStringLiteral("faceIndex0"), faceIndex0);
    writer.WriteValue(QStringLiteral("faceIndex1"), faceIndex1);
}

} // namespace ka
