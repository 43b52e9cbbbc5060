/*
 * Saves and loads one curved face as five named values, in the same order in both directions.
 */
#include "carton/records/PCurveFaceData.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

void PCurveFaceData::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("masterEdgeIndex"), masterEdgeIndex);
    // The four lists are read separately and their lengths are not compared here; entry k stays
    // matched across them because Write stores each list as it stands.
    reader.ReadValue(QStringLiteral("angles"), angles);
    reader.ReadValue(QStringLiteral("edgeIndexes"), edgeIndexes);
    reader.ReadValue(QStringLiteral("edgeLines"), edgeLines);
    reader.ReadValue(QStringLiteral("edgeIDs"), edgeIDs);
}

void PCurveFaceData::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("masterEdgeIndex"), masterEdgeIndex);
    writer.WriteValue(QStringLiteral("angles"), angles);
    writer.WriteValue(QStringLiteral("edgeIndexes"), edgeIndexes);
    writer.WriteValue(QStringLiteral("edgeLines"), edgeLines);
    writer.WriteValue(QStringLiteral("edgeIDs"), edgeIDs);
}

} // namespace ka
