#include "scene/EnvironmentMetaData.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

void EnvironmentMetaData::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("preview"), preview);
}

void EnvironmentMetaData::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("preview"), preview);
}

} // namespace ka
