#include "model/ModelMetaData.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

ModelMetaData::ModelMetaData(const QString& filename) : filename(filename) {}

void ModelMetaData::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("filename"), filename);
    reader.ReadValue(QStringLiteral("name"), name);
    reader.ReadValue(QStringLiteral("category"), category);
    reader.ReadValue(QStringLiteral("icon"), icon);
    qint32 type = 0;
    if (reader.ReadValue(QStringLiteral("modelType"), type))
        modelType = ModelType(type);
    reader.ReadValue(QStringLiteral("interpolation"), interpolation);
    // Before the offsets became a vector, a single float held the shelf offset along z.
    float legacyShelfOffset = 0.0f;
    const bool hasLegacyShelfOffset = reader.ReadValue(QStringLiteral("shelfOffset"), legacyShelfOffset);
    reader.ReadValue(QStringLiteral("shelfOffsets"), shelfOffsets);
    reader.ReadValue(QStringLiteral("shelfNodeIndex"), shelfNodeIndex);
    reader.ReadValue(QStringLiteral("editableDataType"), editableDataType);
    reader.ReadValue(QStringLiteral("editableData"), editableData);
    if (hasLegacyShelfOffset)
        shelfOffsets.setZ(legacyShelfOffset);
}

void ModelMetaData::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("filename"), filename);
    writer.WriteValue(QStringLiteral("name"), name);
    writer.WriteValue(QStringLiteral("category"), category);
    writer.WriteValue(QStringLiteral("icon"), icon);
    writer.WriteValue(QStringLiteral("modelType"), qint32(modelType));
    writer.WriteValue(QStringLiteral("interpolation"), interpolation);
    writer.WriteValue(QStringLiteral("shelfOffsets"), shelfOffsets);
    writer.WriteValue(QStringLiteral("shelfNodeIndex"), shelfNodeIndex);
    writer.WriteValue(QStringLiteral("editableDataType"), editableDataType);
    writer.WriteValue(QStringLiteral("editableData"), editableData);
}

} // namespace ka
