#include "model/PhysicalFoldData.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

void PhysicalFoldData::Read(DocumentReader& reader)
{
    meshID = 0;
    reader.ReadValue(QStringLiteral("meshID"), meshID);
    reader.ReadValue(QStringLiteral("folds"), folds);
    reader.ReadValue(QStringLiteral("faces"), faces);
    reader.ReadValue(QStringLiteral("bridges"), bridges);
    reader.ReadValue(QStringLiteral("frontFaceIndex"), frontFaceIndex);
    reader.ReadValue(QStringLiteral("frontFaceID"), frontFaceID);
    reader.ReadValue(QStringLiteral("thickness"), thickness);
    reader.ReadValue(QStringLiteral("linkedEdges"), linkedEdges);
    reader.ReadValue(QStringLiteral("m_foldHash"), m_foldHash);
}

void PhysicalFoldData::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("meshID"), meshID);
    writer.WriteValue(QStringLiteral("folds"), folds);
    writer.WriteValue(QStringLiteral("faces"), faces);
    writer.WriteValue(QStringLiteral("bridges"), bridges);
    writer.WriteValue(QStringLiteral("frontFaceIndex"), frontFaceIndex);
    writer.WriteValue(QStringLiteral("frontFaceID"), frontFaceID);
    writer.WriteValue(QStringLiteral("thickness"), thickness);
    writer.WriteValue(QStringLiteral("linkedEdges"), linkedEdges);
    writer.WriteValue(QStringLiteral("m_foldHash"), m_foldHash);
}

} // namespace ka
